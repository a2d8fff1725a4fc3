// The on-duty table against the raw engine, in the same run on the same
// site of 1,000 employees and 1,000,000 punches (vrlinit --size):
//   - ONDUTY from the Enter that starts the search to the table shown and
//     left, scratch file made, filled and removed, on a headless console;
//   - one SQL statement that finds each employee's latest punch and keeps
//     those that are an In.
// The two are timed in turn, run after run, and each prints its min and
// median; the ratio (ONDUTY / raw) is given for both. The goal is a ratio
// of at most 2.
//
// Usage: bench_onduty_bench [site directory] [runs]
// A missing site is made with the vrlinit of the build tree; every second
// employee then gets an In punch today, so that half the staff is on duty.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "admin/context.h"
#include "admin/onduty.h"
#include "admin/timecards.h"
#include "common/dos.h"
#include "common/onduty_scan.h"
#include "data/records.h"
#include "services/core/clock.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"
#include "services/tui/keys.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Figures {
  double min = 0;
  double median = 0;
};
Figures figures_of(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  const std::size_t n = t.size();
  return {t.front(), n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2};
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::string vrlinit_path() { return (fs::read_symlink("/proc/self/exe").parent_path() / "../tools/vrlinit").string(); }

std::string data_dir_of(const std::string& site) {
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(site + "VRLSET.DAT") != svc::kOk) fail("no site at " + site + ": " + vts.error());
  vts.set_order();
  if (vts.next() != svc::kOk) fail("no setup record in " + site);
  return vts.rec.DATA_PATH.str();
}

void make_site(const std::string& site) {
  std::printf("making a site of 1,000 employees and 1,000,000 punches in %s ...\n", site.c_str());
  auto t = Clock::now();
  svc::RunOptions quiet;
  quiet.capture_output = true;
  auto r = svc::run_program(vrlinit_path(),
                            {"--size", "1000:1000000", "--admin-user", "BENCHADM", "--admin-password", "bench1", site},
                            quiet);
  if (!r.ok()) fail("vrlinit failed: " + r.error + r.output);
  // Half the staff punched in this morning.
  const std::string data = data_dir_of(site);
  svc::RecFile<data::EmpRec> emp;
  svc::RecFile<data::VtiRec> vti;
  if (emp.open(data + "EMPWIN.DAT") != svc::kOk || vti.open(data + "VTIME.DAT") != svc::kOk) fail("cannot open files");
  svc::SystemClock clock;
  if (vti.lock(10) != svc::kOk) fail(vti.error());
  emp.set_order();
  for (int i = 0; emp.next() == svc::kOk; ++i) {
    if (i % 2 != 0 || emp.rec.USERID.blank()) continue;
    vti.clear();
    vti.rec.EMP = emp.rec.EMP;
    vti.rec.EMPNAME = emp.rec.EMPNAME;
    vti.rec.DEPT = emp.rec.DEPT;
    vti.rec.DATE = clock.today();
    vti.rec.ATIME = svc::time_of(7, 30);
    vti.rec.PUNCH = "I";
    if (vti.add() != svc::kOk) fail(vti.error());
  }
  if (vti.unlock() != svc::kOk) fail(vti.error());
  std::printf("  made in %.1f s\n", seconds_since(t));
}

// The raw statement: every employee with a user id whose latest punch along
// VTIME's first key is an In.
long raw_on_duty(const std::string& data) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((data + "EMPWIN.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("open");
  std::string attach = "ATTACH '" + data + "VTIME.DAT' AS t";  // a path of our own making
  sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
  const char* sql =
      "SELECT e.EMP, e.LAST, e.MID, e.FIRST, l.DEPT, l.DATE, l.ATIME FROM EMPWIN e JOIN t.VTIME l ON l.POS = "
      "(SELECT v.POS FROM t.VTIME v WHERE v.LAST = e.LAST AND v.MID = e.MID AND v.FIRST = e.FIRST AND v.EMP = e.EMP "
      "AND NOT (v.LAST = '' AND v.MID = '' AND v.FIRST = '' AND v.EMP = '' AND v.DATE = 0 AND v.ATIME = 0) "
      "ORDER BY v.DATE DESC, v.ATIME DESC, v.POS DESC LIMIT 1) "
      "WHERE e.USERID <> '' AND l.PUNCH = 'I'";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  long rows = 0;
  long long sink = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    sink += sqlite3_column_int64(st, 5) + sqlite3_column_int64(st, 6) + sqlite3_column_bytes(st, 1);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sink == 42 ? -1 : rows;
}

}  // namespace

int main(int argc, char** argv) {
  std::string site = argc > 1 && argv[1][0] ? argv[1] : (fs::temp_directory_path() / "vrlbench_onduty").string();
  if (site.back() != '/') site += '/';
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!fs::exists(site + "VRLSET.DAT")) make_site(site);
  const std::string data = data_dir_of(site);

  svc::FixedClock clock(svc::SystemClock().today(), svc::time_of(12, 0));
  auto backend = std::make_unique<svc::HeadlessBackend>(clock);
  svc::HeadlessBackend& keys = *backend;
  svc::Console con(std::move(backend), clock);
  common::DosServices dos("", std::vector<std::string>{});
  admin::Context ctx(con, clock, dos);
  ctx.program_dir = site;
  ctx.data_dir = data;
  ctx.set_beeps_off(true);
  ctx.user.USERID = "BENCHADM";
  ctx.user.LEVEL = 1;
  if (ctx.EMP.open(data + "EMPWIN.DAT") != svc::kOk || ctx.VTI.open(data + "VTIME.DAT") != svc::kOk ||
      ctx.MES.open(data + "MESYS.DAT") != svc::kOk)
    fail("cannot open the site's files");
  const long employees = static_cast<long>(ctx.EMP.records());
  const long punches = static_cast<long>(ctx.VTI.records());

  // One run of each in turn, so that a busy moment of the machine falls on
  // both alike.
  std::vector<double> onduty, search, raw;
  long found = 0;
  long rows = 0;
  for (int i = 0; i < runs; ++i) {
    keys.clear_script();
    keys.push_key(svc::key::kEnter);    // starts the search
    keys.push_idle(employees + 10, 0);  // no key waiting during the scan
    keys.push_key(svc::key::kF(9));     // leaves the table
    auto t = Clock::now();
    try {
      admin::ONDUTY(ctx);
    } catch (const svc::ScriptEnded&) {
      fail("ONDUTY waited for a key the script did not have");
    }
    onduty.push_back(seconds_since(t));

    // The search alone through the record layer: what ONDUTY does besides
    // its windows and its scratch file.
    t = Clock::now();
    found = 0;
    if (common::scan_on_duty(
            ctx.EMP, ctx.VTI, [] { return true; },
            [&](const data::EmpRec&, const data::VtiRec&) {
              ++found;
              return true;
            }) != common::OnDutyScan::kDone)
      fail("search");
    search.push_back(seconds_since(t));

    t = Clock::now();
    rows = raw_on_duty(data);
    raw.push_back(seconds_since(t));
  }
  if (found != rows) fail("the search found " + std::to_string(found) + ", the raw statement " + std::to_string(rows));

  const Figures o = figures_of(onduty), s = figures_of(search), r = figures_of(raw);
  std::printf("site: %ld employees, %ld punches, %ld on duty; %d runs\n", employees, punches, rows, runs);
  std::printf("raw statement   min %.4f s  median %.4f s\n", r.min, r.median);
  std::printf("ONDUTY          min %.4f s  median %.4f s  ratio min %.2f  median %.2f\n", o.min, o.median,
              o.min / r.min, o.median / r.median);
  std::printf("  its search    min %.4f s  median %.4f s  ratio min %.2f  median %.2f\n", s.min, s.median,
              s.min / r.min, s.median / r.median);
  const bool met = o.median / r.median <= 2.0;
  std::printf("goal ONDUTY <= 2x the raw statement (median): %s\n", met ? "met" : "NOT met");
  return 0;
}
