// A large site for benchmarks, and hashing several passwords at once.

#include <algorithm>
#include <cstdio>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/hours.h"
#include "data/password.h"
#include "tools/vrlinit/company.h"

namespace vrlinit {
namespace {

constexpr const char* kLast[] = {
    "Adams",  "Baker",   "Clark",   "Davis",  "Ellis",   "Foster", "Garcia",  "Harris", "Irwin",  "Jones",
    "King",   "Lewis",   "Miller",  "Nash",   "Owens",   "Parker", "Quincy",  "Reed",   "Smith",  "Turner",
    "Upton",  "Vaughn",  "Walker",  "Young",  "Zimmer",  "Abbott", "Bishop",  "Cooper", "Dixon",  "Evans",
    "Fisher", "Graham",  "Hughes",  "Ingram", "Jensen",  "Keller", "Lawson",  "Morgan", "Norris", "Ortiz"};
constexpr const char* kFirst[] = {"Alice", "Brian", "Carla", "David", "Emma",  "Frank", "Grace", "Henry", "Ivy",
                                  "Jack",  "Kate",  "Leo",   "Mia",   "Noah",  "Olive", "Paul",  "Quinn", "Rosa",
                                  "Sam",   "Tara",  "Umar",  "Vera",  "Will",  "Xena",  "Yusuf"};
constexpr const char* kDepts[] = {"ADMIN", "SHOP", "SHIP", "SALES", "MAINT"};
constexpr const char* kAccounts[] = {"1000-ADM", "2000-PRD", "3000-SHP", "4000-SLS", "5000-MNT"};
constexpr int kLastCount = static_cast<int>(std::size(kLast));
constexpr int kFirstCount = static_cast<int>(std::size(kFirst));

std::string numbered(const char* prefix, int n) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%06d", prefix, n);
  return b;
}

data::EmpRec bulk_employee(int i, const svc::Verifier& verifier, svc::Date today) {
  data::EmpRec e;
  e.EMPNAME.LAST = kLast[i % kLastCount];
  e.EMPNAME.FIRST = kFirst[(i / kLastCount) % kFirstCount];
  // Past 1,000 employees the first and last names repeat; the middle name
  // keeps every name group apart.
  if (i >= kLastCount * kFirstCount) e.EMPNAME.MID = std::to_string(i / (kLastCount * kFirstCount));
  e.EMP = numbered("", i + 1);
  e.DEPT = kDepts[i % 5];
  e.ACCOUNT = kAccounts[i % 5];
  e.STATUS = "FTIME";
  e.EXEMPT = "N";
  e.HIRED = today - 100 - i % 3000;
  e.SENIORITY = e.HIRED;
  e.USERID = numbered("U", i + 1);
  e.PASSWORD = verifier;
  e.LEVEL = 3;
  return e;
}

// Progress at every tenth of the work.
struct Progress {
  std::ostream& log;
  const char* what;
  std::int64_t total;
  std::int64_t stride = std::max<std::int64_t>(total / 10, 1);
  std::int64_t next = stride;
  void step(std::int64_t done) {
    if (done < next && done != total) return;
    log << "  " << what << ": " << done << " of " << total << "\n" << std::flush;
    next = done + stride;
  }
};

// The working days (Monday to Friday) before today, oldest first: `wanted`
// of them, or all there are back to the calendar's first day.
std::vector<svc::Date> working_days(svc::Date today, std::int64_t wanted) {
  const svc::Date first = svc::date_of(1, 1, 1801);
  std::vector<svc::Date> out;
  for (svc::Date d = today - 1; d >= first && std::ssize(out) < wanted; --d)
    if (svc::weekday_of(d) != 0 && svc::weekday_of(d) != 6) out.push_back(d);
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<svc::Verifier> make_verifiers(const std::vector<std::string>& passwords) {
  // Each hash takes a tenth of a second and 64 MB; a few at a time keeps
  // both the wait and the memory small.
  std::size_t lanes = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<svc::Verifier> out(passwords.size());
  for (std::size_t i = 0; i < passwords.size(); i += lanes) {
    std::vector<std::future<svc::Verifier>> batch;
    for (std::size_t j = i; j < std::min(passwords.size(), i + lanes); ++j)
      batch.push_back(std::async(std::launch::async, [&p = passwords[j]] { return data::make_verifier(p); }));
    for (std::size_t j = 0; j < batch.size(); ++j) out[i + j] = batch[j].get();
  }
  return out;
}

void add_bulk(DataFiles& f, const BulkSize& size, const svc::Clock& clock, std::ostream& log) {
  svc::Date today = clock.today();
  log << "Adding " << size.employees << " employees and " << size.punches << " punches:\n" << std::flush;
  // Hashing one password per employee would take minutes; they share one.
  svc::Verifier shared = data::make_verifier("BENCH");

  std::vector<data::EmpRec> staff;
  staff.reserve(static_cast<std::size_t>(size.employees));
  Progress emp_progress{log, "employees", size.employees};
  must(f.emp, f.emp.lock(30), "lock");
  for (int i = 0; i < size.employees; ++i) {
    staff.push_back(bulk_employee(i, shared, today));
    add(f.emp, staff.back());
    emp_progress.step(i + 1);
  }
  must(f.emp, f.emp.unlock(), "commit");

  // Each employee gets an even share of the punches as In/Out pairs on the
  // working days up to yesterday, one pair a day, or as many as it takes to
  // stay within the calendar (which starts on January 1, 1801); an odd share
  // ends with an In, which puts that employee on duty.
  const std::int64_t most = size.punches / size.employees + (size.punches % size.employees ? 1 : 0);
  const std::vector<svc::Date> days = working_days(today, (most + 1) / 2);
  const std::int64_t per_day = days.empty() ? 1 : ((most + 1) / 2 + std::ssize(days) - 1) / std::ssize(days);
  Progress punch_progress{log, "punches", size.punches};
  std::int64_t done = 0;
  must(f.vti, f.vti.lock(30), "lock");
  for (int i = 0; i < size.employees && size.employees > 0; ++i) {
    std::int64_t share = size.punches / size.employees + (i < size.punches % size.employees ? 1 : 0);
    const data::EmpRec& e = staff[static_cast<std::size_t>(i)];
    const std::int64_t pairs = (share + 1) / 2;
    const std::int64_t first = std::ssize(days) - (pairs + per_day - 1) / per_day;  // his first day in `days`
    data::VtiRec v;
    v.EMP = e.EMP;
    v.EMPNAME = e.EMPNAME;
    v.DEPT = e.DEPT;
    v.ABS_CODE = "W";
    v.ACCOUNT = e.ACCOUNT;
    for (std::int64_t k = 0; k < share; ++k) {
      bool in = k % 2 == 0;
      int wobble = static_cast<int>((k * 7 + i) % 17);
      v.DATE = days[static_cast<std::size_t>(first + k / 2 / per_day)];
      if (per_day == 1) {
        v.ATIME = in ? svc::time_of(7, 50 + wobble % 10) : svc::time_of(16, 25 + wobble);
      } else {
        // Several pairs a day: each in its own slice of whole minutes.
        const std::int64_t slot = std::max<std::int64_t>(24 * 60 / per_day, 2);
        const std::int64_t start = (k / 2 % per_day) * slot % (24 * 60 - 1);
        v.ATIME = 1 + static_cast<svc::Time>((in ? start : start + 1) * svc::kMinute);
      }
      v.PUNCH = in ? "I" : "O";
      add(f.vti, v);
      punch_progress.step(++done);
    }
  }
  must(f.vti, f.vti.unlock(), "commit");
  if (size.punches == 0) punch_progress.step(0);

  must(f.trx, f.trx.lock(30), "lock");
  for (const auto& e : staff) {
    for (svc::Date d = today; d < today + 7; ++d) {
      if (svc::weekday_of(d) == 0 || svc::weekday_of(d) == 6) continue;
      data::TrxRec t;
      t.EMPNAME = e.EMPNAME;
      t.EMP = e.EMP;
      t.DEPT = e.DEPT;
      t.DATE = d;
      t.START = svc::time_of(8, 0);
      t.END = svc::time_of(16, 30);
      t.HOURS = common::net_hours(t.START, t.END, svc::time_of(0, 30));
      t.WORK_CODE = "W";
      t.ACCOUNT = e.ACCOUNT;
      add(f.trx, t);
    }
  }
  must(f.trx, f.trx.unlock(), "commit");
  log << "  schedules for the coming week\n";
}

}  // namespace vrlinit
