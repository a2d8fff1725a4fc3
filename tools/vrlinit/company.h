#pragma once
// The sample company of a demo site, and the large site for benchmarks.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "data/records.h"
#include "services/core/clock.h"
#include "tools/vrlinit/files.h"
#include "tools/vrlinit/site.h"

namespace vrlinit {

// A sign-on of the demo company (the README lists them).
struct DemoUser {
  const char* user_id;
  const char* password;
  int level;
  const char* last;
  const char* first;
};
std::span<const DemoUser> demo_users();

// The demo company's settings: company name and address, user-code
// captions, default work code, global account code and default breaks.
void demo_setup(data::VtsRec& vts);
// Department, account and the other codes of the administrator's record.
void demo_admin(data::EmpRec& admin);

// Adds the code tables of the demo company (departments, ABSence and work
// codes, EEO, account, key-event and the two user-defined lists).
void add_demo_codes(DataFiles& files);

// Adds the demo company: employees with their sign-ons, a month of punches up
// to yesterday, schedules for that month and the coming week, messages of
// every type and to-do notes, all dated from `clock`. `admin` is the first
// administrator's record, already on file.
void add_demo_company(DataFiles& files, const data::EmpRec& admin, const svc::Clock& clock, std::ostream& log);

// Adds a large site for benchmarks: `size.employees` employees (user ids
// U000001..., all with the password "BENCH") and `size.punches` punches
// spread over them and over the days up to yesterday, plus a week of
// schedules ahead. Each file is loaded in one transaction.
void add_bulk(DataFiles& files, const BulkSize& size, const svc::Clock& clock, std::ostream& log);

// Verifiers for several passwords, hashed side by side.
std::vector<svc::Verifier> make_verifiers(const std::vector<std::string>& passwords);

}  // namespace vrlinit
