// Opening the time-card table on the last page of an employee with 50,000
// punches, on two sites of 1,000 employees that differ only in the size of
// their time-card file (100,000 and 1,000,000 other punches). The time of
// one opening (the employee picked from the list, the first page, the last
// page) should not grow with the file: the ratio of the two is printed.
//
// Usage: bench_tctbl_bench [small site] [large site] [runs]
// Missing sites are made with the vrlinit of the build tree and the 50,000
// punches of "Middleton, Max" added.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "admin/context.h"
#include "admin/timecards.h"
#include "common/dos.h"
#include "data/records.h"
#include "services/core/clock.h"
#include "services/core/picture.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"
#include "services/tui/keys.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Drives the real table screen with a scripted keyboard and times it on two files of different
// size. make_site() adds the same employee and punches to both sites, so the work on his own
// records is equal and a difference in time comes from the rest of the file. measure() opens the
// files of one site, feeds the keys for one opening, and checks the screen left behind before it
// accepts the time. Sites are made before anything is measured, and the two means end up in one
// ratio.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kPunches = 50000;
constexpr const char* kLast = "Middleton";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Found relative to the running executable and not the current directory, so the program can be
// started from anywhere.
std::string vrlinit_path() { return (fs::read_symlink("/proc/self/exe").parent_path() / "../tools/vrlinit").string(); }

std::string data_dir_of(const std::string& site) {
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(site + "VRLSET.DAT") != svc::kOk) fail("no site at " + site + ": " + vts.error());
  vts.set_order();
  if (vts.next() != svc::kOk) fail("no setup record in " + site);
  return vts.rec.DATA_PATH.str();
}

// With two punches a day, 50,000 of them take 25,000 days. The last falls on day 49999 / 2 = 24999
// from here, the day before today.
svc::Date first_day(svc::Date today) { return today - kPunches / 2; }

// others goes to vrlinit as the number of punches to generate; the kPunches of the measured
// employee come on top of it.
void make_site(const std::string& site, long others) {
  std::printf("making a site of 1,000 employees and %ld punches in %s ...\n", others, site.c_str());
  auto t = Clock::now();
  svc::RunOptions quiet;
  quiet.capture_output = true;
  auto r = svc::run_program(
      vrlinit_path(),
      {"--size", "1000:" + std::to_string(others), "--admin-user", "BENCHADM", "--admin-password", "bench1", site},
      quiet);
  if (!r.ok()) fail("vrlinit failed: " + r.error + r.output);
  const std::string data = data_dir_of(site);
  svc::RecFile<data::EmpRec> emp;
  svc::RecFile<data::VtiRec> vti;
  if (emp.open(data + "EMPWIN.DAT") != svc::kOk || vti.open(data + "VTIME.DAT") != svc::kOk) fail("cannot open files");
  emp.clear();
  emp.rec.EMP = "999999";
  emp.rec.EMPNAME.LAST = kLast;
  emp.rec.EMPNAME.FIRST = "Max";
  emp.rec.DEPT = "SHOP";
  if (emp.add() != svc::kOk) fail(emp.error());
  const svc::Date from = first_day(svc::SystemClock().today());
  // One lock spans all the additions, so it is not taken again for each punch.
  if (vti.lock(10) != svc::kOk) fail(vti.error());
  for (int i = 0; i < kPunches; ++i) {
    vti.clear();
    // clear() starts the record afresh, so the employee is copied in on each pass. Taking number
    // and name from emp.rec makes the punches carry the same ones as the employee record.
    vti.rec.EMP = emp.rec.EMP;
    vti.rec.EMPNAME = emp.rec.EMPNAME;
    vti.rec.DEPT = "SHOP";
    // Pairs share a day: i = 0 is in at 8:00 and i = 1 is out at 17:00 on the first day, i = 2 is
    // in on the second.
    vti.rec.DATE = from + i / 2;
    vti.rec.ATIME = i % 2 == 0 ? svc::time_of(8, 0) : svc::time_of(17, 0);
    vti.rec.PUNCH = i % 2 == 0 ? "I" : "O";
    vti.rec.ACCOUNT = "2000-PRD";
    if (vti.add() != svc::kOk) fail(vti.error());
  }
  if (vti.unlock() != svc::kOk) fail(vti.error());
  std::printf("  made in %.1f s\n", seconds_since(t));
}

struct Result {
  long punches = 0;
  double seconds = 0;  // one opening, mean
};

Result measure(const std::string& site, int runs) {
  const std::string data = data_dir_of(site);
  svc::FixedClock clock(svc::SystemClock().today(), svc::time_of(12, 0));
  auto backend = std::make_unique<svc::HeadlessBackend>(clock);
  // Taken before the pointer is moved into the console. The backend object itself does not move,
  // so the reference holds as long as con lives.
  svc::HeadlessBackend& keys = *backend;
  svc::Console con(std::move(backend), clock);
  common::DosServices dos("", std::vector<std::string>{});
  admin::Context ctx(con, clock, dos);
  ctx.program_dir = site;
  ctx.set_beeps_off(true);
  ctx.user.USERID = "BENCHADM";
  ctx.user.LEVEL = 1;
  if (ctx.EMP.open(data + "EMPWIN.DAT") != svc::kOk || ctx.VTI.open(data + "VTIME.DAT") != svc::kOk ||
      ctx.MES.open(data + "MESYS.DAT") != svc::kOk || ctx.COD.open(data + "CODES.DAT") != svc::kOk ||
      ctx.CM2.open(data + "CODES2.DAT") != svc::kOk)
    fail("cannot open the site's files");
  Result r;
  // Counts the whole file, the employee's own punches included.
  r.punches = static_cast<long>(ctx.VTI.records());
  // The newest punch, which the last page must show.
  const std::string newest = svc::format_date(first_day(svc::SystemClock().today()) + (kPunches - 1) / 2);
  // Makes runs + 1 passes; pass 0 is checked but not timed.
  for (int i = 0; i <= runs; ++i) {
    // Drops any keys left from the last pass, which would otherwise be read first.
    keys.clear_script();
    for (const char* c = kLast; *c; ++c) keys.push_key(static_cast<unsigned char>(*c));  // the list's search
    keys.push_key(svc::key::kEnter);
    keys.push_key(svc::key::kLastPage);
    // The last key of the script, after which TC_TBL has to return. If it asks for another,
    // ScriptEnded is thrown and the benchmark stops.
    keys.push_key(svc::key::kF(9));
    auto t = Clock::now();
    try {
      admin::TC_TBL(ctx);
    } catch (const svc::ScriptEnded&) {
      fail("TC_TBL waited for a key the script did not have");
    }
    if (i > 0) r.seconds += seconds_since(t);  // the first run warms the caches
    bool shown = false;
    // Looks at the screen as TC_TBL left it, outside the timed part. One row holding the date is
    // enough.
    for (int row = 1; row <= 25; ++row) shown = shown || keys.row(row).find(newest) != std::string::npos;
    if (!shown) fail("the last page was not shown");
  }
  r.seconds /= runs;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tmp = fs::temp_directory_path().string();
  std::string small = argc > 1 ? argv[1] : tmp + "/vrlbench_tctbl_small";
  std::string large = argc > 2 ? argv[2] : tmp + "/vrlbench_tctbl_large";
  const int runs = argc > 3 ? std::atoi(argv[3]) : 50;
  // Goes through pointers so that the slash is added to the two strings themselves and not to
  // copies.
  for (std::string* s : {&small, &large})
    if (s->back() != '/') *s += '/';
  if (!fs::exists(small + "VRLSET.DAT")) make_site(small, 100000);
  if (!fs::exists(large + "VRLSET.DAT")) make_site(large, 1000000);

  Result a = measure(small, runs);
  Result b = measure(large, runs);
  std::printf("employee with %d punches, last page opened (mean of %d runs):\n", kPunches, runs);
  std::printf("  file of %8ld punches: %.2f ms\n", a.punches, a.seconds * 1000);
  std::printf("  file of %8ld punches: %.2f ms\n", b.punches, b.seconds * 1000);
  // Means of 20 ms and 22 ms, for example, print as 1.10.
  std::printf("ratio large/small %.2f (goal: about 1, not growing with the file)\n", b.seconds / a.seconds);
  return 0;
}
