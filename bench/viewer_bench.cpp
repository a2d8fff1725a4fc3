// The report viewer on a report of 1,000,000 lines: opening it to the first
// page, opening it and going to the last page (End), and opening it and
// searching for a text that only the last line holds (the search alone on
// the open viewer, and open plus search), each timed against `wc -l` (the
// opens) or `grep -c` (the searches) of the same file in the same run. The
// goal is a ratio within 2.
//
// Usage: bench_viewer_bench [runs] [lines]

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
#include <string>
#include <vector>

#include "services/tui/screen.h"
#include "services/tui/viewer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr const char* kLastText = "GRAND TOTAL ZQXW";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// A report: 66-line pages with a heading carrying printer codes, detail
// lines of about 80 characters, CR LF line ends, a form feed per page.
void make_report(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (long i = 1; i <= lines; ++i) {
    line.clear();
    if (i == lines) {
      line = std::string("  ") + kLastText + "  " + std::to_string(i);
    } else if (i % 66 == 1) {
      line = "\f\a\x01" "EMPLOYEE TIME CARD REPORT\a\x02        Page " + std::to_string(i / 66 + 1);
    } else {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%-9ld SMITH, JOHN A.        06/%02ld/24  08:00AM  05:00PM  REG    4000-%05ld   8.00",
                    i, i % 28 + 1, i % 99991);
      line = buf;
    }
    line += "\r\n";
    out << line;
  }
  if (!out) fail("cannot write " + path);
}

// Runs a command with its output thrown away; the seconds it took.
double run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const auto t = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) fail("cannot start " + args[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double s = seconds_since(t);
  posix_spawn_file_actions_destroy(&fa);
  return s;
}

struct Viewed {
  double seconds = 0;  // open and command
  double command = 0;  // the command alone, on the open viewer
  long top = 0;
};

// Opens the report in a fresh viewer, then carries out `command` (none when 0).
Viewed view(const std::string& path, int command, const std::string& text, int case_flag) {
  svc::Screen screen;
  svc::TextViewer viewer(screen);
  svc::ViewRequest req;
  req.FILE_NAME = path;
  const auto t = Clock::now();
  if (viewer.run(req) != 0) fail(viewer.error());
  const auto c = Clock::now();
  if (command != 0) {
    req.COMMAND = command;
    req.SEARCH = text;
    req.CASE_FLAG = case_flag;
    viewer.run(req);
  }
  Viewed v{seconds_since(t), seconds_since(c), req.TOP_LINE};
  req.COMMAND = svc::kViewClose;
  viewer.run(req);
  return v;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const long lines = argc > 2 ? std::max(2L, std::atol(argv[2])) : 1000000L;
  const fs::path dir = fs::temp_directory_path() / ("viewer_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "REPORT.TXT").string();
  make_report(path, lines);
  std::printf("report of %ld lines, %.1f MB\n", lines, static_cast<double>(fs::file_size(path)) / 1e6);

  struct Measure {
    explicit Measure(const char* w) : what(w) {}
    const char* what;
    std::vector<double> ours, tool, ratio;
  } open("open, first page        / wc -l  "), end("open, End               / wc -l  "),
      exact("search, case            / grep -c "), folded("search, no case         / grep -ci"),
      exact_open("open + search, case     / grep -c "), folded_open("open + search, no case  / grep -ci");

  // Warm the page cache so both sides read from memory.
  run_tool({"wc", "-l", path});
  for (int r = 0; r < runs; ++r) {
    auto add = [](Measure& m, double ours, double tool) {
      m.ours.push_back(ours);
      m.tool.push_back(tool);
      m.ratio.push_back(ours / tool);
    };
    const double wc = run_tool({"wc", "-l", path});
    add(open, view(path, 0, "", 0).seconds, wc);
    const Viewed e = view(path, svc::kViewLastPage, "", 0);
    if (e.top != lines + 2 - 24) fail("End did not reach the last page: top line " + std::to_string(e.top));
    add(end, e.seconds, run_tool({"wc", "-l", path}));
    const Viewed s1 = view(path, svc::kViewSearch, kLastText, 1);
    if (s1.top != lines) fail("the search did not find the last line: " + std::to_string(s1.top));
    const double grep = run_tool({"grep", "-c", kLastText, path});
    add(exact, s1.command, grep);
    add(exact_open, s1.seconds, grep);
    const Viewed s2 = view(path, svc::kViewSearch, "grand total zqxw", 0);
    if (s2.top != lines) fail("the search without case did not find the last line: " + std::to_string(s2.top));
    const double grepi = run_tool({"grep", "-ci", "grand total zqxw", path});
    add(folded, s2.command, grepi);
    add(folded_open, s2.seconds, grepi);
  }
  std::printf("%d runs; seconds are medians, ratios min and median (goal: within 2)\n", runs);
  for (const Measure* m : {&open, &end, &exact, &folded, &exact_open, &folded_open}) {
    std::printf("  %s  %.4fs / %.4fs   ratio min %.2f  median %.2f\n", m->what, median(m->ours), median(m->tool),
                *std::min_element(m->ratio.begin(), m->ratio.end()), median(m->ratio));
  }
  fs::remove_all(dir);
  return 0;
}
