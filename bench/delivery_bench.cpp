// Delivering a 50 MB report full of printer tokens to a file port (the
// tokens translated into the printer's control sequences on the way),
// timed against `cp` of the same file in the same run. The goal is a ratio
// within 2.
//
// Usage: bench_delivery_bench [runs] [megabytes]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/delivery.h"
#include "common/dos.h"
#include "services/core/clock.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"

// Writes a synthetic report into a temporary directory named after the process id, sets up one
// printer and a port that leads to a file, and then has the delivery write the report to that
// port. Every delivery is followed at once by a spawned `cp` of the same report, so each ratio
// pairs two neighbouring times. Any step that fails ends the process with status 1, so figures are
// printed only when every run succeeded.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Pages of 60 lines; each page heading switches pitch, quality and bold on
// and off, and every tenth detail line carries an italics pair.
void make_report(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string page;
  std::uint64_t written = 0;
  // Whole pages are counted, so the file ends on a form feed and passes `bytes` by less than one
  // page.
  for (long p = 1; written < bytes; ++p) {
    page.clear();
    // The literal is split after \x0F because a hex escape takes in every hex digit that follows,
    // and the E of EMPLOYEE is one.
    page += "\a\x03\a\x14\a\x0F" "EMPLOYEE TIME CARD REPORT\a\x10" "          Page Number " + std::to_string(p) + "\r\n";
    for (int i = 1; i < 60; ++i) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%s%-9ld SMITH, JOHN A.     06/%02d/24  08:00AM  05:00PM  REG  4000-%05d   8.00%s\r\n",
                    i % 10 == 0 ? "\a\x11" : "", p * 60 + i, i % 28 + 1, static_cast<int>((p * 7 + i) % 99991),
                    i % 10 == 0 ? "\a\x12" : "");
      page += buf;
    }
    page += "\f";
    out << page;
    written += page.size();
  }
  if (!out) fail("cannot write " + path);
}

// Takes the arguments by value because argv needs writable char pointers, which stay valid while
// `args` is left unchanged. The time runs from before the spawn until the child is reaped, so
// process start-up counts too.
double run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) fail("cannot start " + args[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(args[0] + " failed");
  return seconds_since(t);
}

// Sorts its own copy, leaving the caller's run order alone; `v` must not be empty, which main
// ensures with at least one run.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const long mb = argc > 2 ? std::max(1L, std::atol(argv[2])) : 50L;
  const fs::path dir = fs::temp_directory_path() / ("delivery_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string d = dir.string() + "/";
  const std::string report = d + "VRL1234.TMP";
  make_report(report, static_cast<std::uint64_t>(mb) * 1000000);
  std::printf("report of %.1f MB with printer tokens\n", static_cast<double>(fs::file_size(report)) / 1e6);

  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before the delivery runs.
  std::ofstream(d + "VRLPORTS.CFG") << "LPT1 = file:" << d << "LPT1.PRN\n";
  svc::FixedClock clock(1, 1);
  auto backend = std::make_unique<svc::HeadlessBackend>(clock);
  svc::Console con(std::move(backend), clock);
  common::DosServices dos("");
  common::ProgramContext ctx(con, clock, dos);
  ctx.program_dir = d;
  svc::RecFile<data::PriRec> pri;
  if (pri.create(d + "PRINTERS.DAT") != svc::kOk || pri.open(d + "PRINTERS.DAT") != svc::kOk) fail(pri.error());
  pri.clear();
  pri.rec.NAME = "BENCH PRINTER";
  for (int n = 1; n <= 27; ++n) pri.rec.set_sequence(n, "\x1b(s" + std::to_string(n) + "B");
  if (pri.add() != svc::kOk) fail(pri.error());
  common::ReportRunState rs;
  rs.PRINTER_NAME = "BENCH PRINTER";
  rs.PRINTER_PORT = "LPT1";
  common::Delivery delivery(ctx, rs, pri, {});

  std::vector<double> ours, cp, ratio;
  run_tool({"cp", report, d + "COPY.TMP"});  // warm the page cache
  for (int r = 0; r < runs; ++r) {
    // Both targets are removed outside the timed stretches, so each side creates its file anew.
    fs::remove(d + "LPT1.PRN");
    fs::remove(d + "COPY.TMP");
    rs.COPIES = 1;
    rs.FROM_PAGE = rs.TO_PAGE = 0;
    const auto t = Clock::now();
    if (!delivery.WRITE_FILE(report, "LPT1", common::kToPort)) fail("the delivery failed");
    const double s = seconds_since(t);
    // A token takes two bytes and its sequence at least five (ESC ( s 3 B for n = 3), so output no
    // larger than the report means a plain copy.
    if (fs::file_size(d + "LPT1.PRN") <= fs::file_size(report)) fail("the tokens were not translated");
    const double c = run_tool({"cp", report, d + "COPY.TMP"});
    ours.push_back(s);
    cp.push_back(c);
    ratio.push_back(s / c);
  }
  std::printf("%d runs; seconds are medians, ratios min and median (goal: within 2)\n", runs);
  std::printf("  to a file port / cp   %.4fs / %.4fs   ratio min %.2f  median %.2f\n", median(ours), median(cp),
              *std::min_element(ratio.begin(), ratio.end()), median(ratio));
  fs::remove_all(dir);
  return 0;
}
