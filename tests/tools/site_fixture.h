#pragma once
// Making sites in-process for the vrlinit tests, and reading their files.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/password.h"
#include "data/records.h"
#include "services/core/clock.h"
#include "services/recfile/recfile.h"
#include "tests/harness/tempdir.h"
#include "tools/vrlinit/site.h"

namespace vrlinit_test {

// Tuesday, December 22, 2026, 7:53 in the morning.
inline const svc::Date kToday = svc::date_of(12, 22, 2026);
inline const svc::Time kNow = svc::time_of(7, 53);

struct MadeSite {
  testing_support::TempDir dir;
  vrlinit::SitePaths paths;
  std::string log;

  std::string data(std::string_view base) const { return paths.data_dir + std::string(base) + ".DAT"; }
  std::string program(std::string_view name) const { return paths.program_dir + std::string(name); }
};

inline vrlinit::Options options_for(const MadeSite& s) {
  vrlinit::Options o;
  o.program_dir = s.dir.path() + "site";
  o.admin.user_id = "BOSS";
  o.admin.password = "Secret";
  o.admin.last = "Boss";
  o.admin.first = "Big";
  return o;
}

// Makes a site in a fresh temporary directory; `adjust` may change the
// options first.
template <class F>
void make_site(MadeSite& s, F&& adjust) {
  data::use_minimum_cost_for_tests();
  vrlinit::Options o = options_for(s);
  adjust(o);
  s.paths = vrlinit::resolve_paths(o);
  std::ostringstream log;
  svc::FixedClock clock(kToday, kNow);
  ASSERT_EQ(vrlinit::create_site(o, clock, log), vrlinit::Outcome::Created);
  s.log = log.str();
}
inline void make_site(MadeSite& s) {
  make_site(s, [](vrlinit::Options&) {});
}

// Every record of a data file in record order.
template <class T>
std::vector<T> all(const std::string& path) {
  svc::RecFile<T> f;
  EXPECT_EQ(f.open(path), svc::kOk) << path << ": " << f.error();
  std::vector<T> out;
  f.set_order();
  while (f.next() == svc::kOk) out.push_back(f.rec);
  return out;
}

}  // namespace vrlinit_test
