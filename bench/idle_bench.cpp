// An idle employee station: the built vrlcard on a pseudo terminal of
// 80x25, signed off at its sign-on screen, watched for a minute. Prints the
// processor time it used (from /proc/PID/stat, and to the nanosecond from
// /proc/PID/schedstat), its context switches and wake-ups per second, and
// whether it stays under the goal of 0.1% of a CPU.
//
// Several stations run side by side over the same minute, each measured on
// its own, so that one run gives a min and a median.
//
// Usage: bench_idle_bench [seconds] [stations] [wait_seconds] [path_to_vrlcard]
// Defaults: 60 seconds, 3 stations, watched from 1 second after the sign-on
// screen shows (give 110 to watch a station whose screen is blanked), the
// vrlcard of the build tree, on a demo site made with the build tree's
// vrlinit in a temporary directory.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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

#include "services/sys/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoalPercent = 0.1;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the kernel counts for one process, summed over its threads.
struct Usage {
  double stat_s = 0;      // utime + stime, in clock ticks
  double run_s = 0;       // time on a CPU, from schedstat
  long voluntary = 0;     // context switches: waits
  long involuntary = 0;   // context switches: preempted
};

long status_field(const std::string& status, const std::string& name) {
  auto at = status.find(name + ":");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + name.size() + 1);
}

Usage usage_of(pid_t pid) {
  Usage u;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(base, ec)) {
    const std::string dir = task.path().string();
    const std::string stat = read_text(dir + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::vector<std::string> f;
    for (std::size_t i = close + 2; i < stat.size();) {
      auto j = stat.find(' ', i);
      if (j == std::string::npos) j = stat.size();
      f.push_back(stat.substr(i, j - i));
      i = j + 1;
    }
    if (f.size() > 12)
      u.stat_s += (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    u.run_s += std::atof(read_text(dir + "/schedstat").c_str()) / 1e9;
    const std::string status = read_text(dir + "/status");
    u.voluntary += status_field(status, "voluntary_ctxt_switches");
    u.involuntary += status_field(status, "nonvoluntary_ctxt_switches");
  }
  return u;
}

struct Station {
  pid_t pid = -1;
  int fd = -1;
  std::string seen;  // the output so far (the sign-on screen is small)
  bool ready = false;
  Usage start;
};

Station start_station(const std::string& vrlcard, const std::string& dir) {
  Station s;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  s.pid = ::forkpty(&s.fd, nullptr, nullptr, &ws);
  if (s.pid < 0) fail("forkpty failed");
  if (s.pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::execl(vrlcard.c_str(), vrlcard.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);
  return s;
}

// Reads what the stations wrote for up to `ms`, so that none blocks on a
// full terminal.
void drain(std::vector<Station>& st, int ms) {
  std::vector<pollfd> fds;
  for (const auto& s : st) fds.push_back({s.fd, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), ms) <= 0) return;
  char buf[16384];
  for (std::size_t i = 0; i < st.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
    ssize_t n = ::read(st[i].fd, buf, sizeof buf);
    if (n <= 0) continue;
    if (!st[i].ready) {
      st[i].seen.append(buf, static_cast<std::size_t>(n));
      if (st[i].seen.find("Enter UserId") != std::string::npos) st[i].ready = true;
    }
  }
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int stations = argc > 2 ? std::atoi(argv[2]) : 3;
  const int wait_seconds = argc > 3 ? std::atoi(argv[3]) : 1;
  const std::string vrlcard = argc > 4 ? argv[4] : (build_dir() / "vrlcard").string();
  if (seconds <= 0 || stations <= 0 || wait_seconds < 0)
    fail("Usage: bench_idle_bench [seconds] [stations] [wait_seconds] [path_to_vrlcard]");
  ::signal(SIGPIPE, SIG_IGN);

  const fs::path site = fs::temp_directory_path() / ("vrlbench_idle_" + std::to_string(::getpid()));
  svc::RunOptions quiet;
  quiet.capture_output = true;
  auto made = svc::run_program((build_dir() / "tools/vrlinit").string(),
                               {"--demo", "--admin-user", "BENCHADM", "--admin-password", "bench1", site.string()},
                               quiet);
  if (!made.ok()) fail("vrlinit failed: " + made.error + made.output);

  std::vector<Station> st;
  for (int i = 0; i < stations; ++i) st.push_back(start_station(vrlcard, site.string()));
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  while (!std::all_of(st.begin(), st.end(), [](const Station& s) { return s.ready; })) {
    if (Clock::now() > give_up) fail("a station did not show its sign-on screen within 30 s");
    drain(st, 100);
  }
  // Settled: the start-up is not idle time.
  const auto settle = Clock::now() + std::chrono::seconds(wait_seconds);
  while (Clock::now() < settle) drain(st, 100);

  for (auto& s : st) s.start = usage_of(s.pid);
  const auto t0 = Clock::now();
  const auto until = t0 + std::chrono::seconds(seconds);
  while (Clock::now() < until) drain(st, 200);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

  std::vector<double> percent, percent_stat, switches;
  for (auto& s : st) {
    const Usage end = usage_of(s.pid);
    const double run = end.run_s - s.start.run_s;
    const double stat = end.stat_s - s.start.stat_s;
    const long vol = end.voluntary - s.start.voluntary;
    const long inv = end.involuntary - s.start.involuntary;
    percent.push_back(run / wall * 100);
    percent_stat.push_back(stat / wall * 100);
    switches.push_back(static_cast<double>(vol + inv));
    std::printf("station %d: CPU %.2f ms (stat %.0f ms) in %.1f s = %.4f%% of a CPU; %ld context switches "
                "(%ld voluntary, %ld involuntary), %.1f per second\n",
                static_cast<int>(&s - st.data()) + 1, run * 1e3, stat * 1e3, wall, run / wall * 100, vol + inv, vol,
                inv, static_cast<double>(vol + inv) / wall);
    // Alt+E ends a station at its sign-on screen.
    ssize_t ignored = ::write(s.fd, "\x1b" "e", 2);
    (void)ignored;
  }
  const auto end_by = Clock::now() + std::chrono::seconds(5);
  for (auto& s : st) {
    int status = 0;
    while (::waitpid(s.pid, &status, WNOHANG) == 0) {
      if (Clock::now() > end_by) {
        ::kill(s.pid, SIGTERM);
        ::waitpid(s.pid, &status, 0);
        break;
      }
      drain(st, 50);
    }
    ::close(s.fd);
  }
  std::error_code ec;
  fs::remove_all(site, ec);

  const double worst = *std::max_element(percent.begin(), percent.end());
  std::printf("idle station over %d s from %d s after sign-on, %d stations: CPU min %.4f%% median %.4f%% of a CPU (stat: min %.4f%% median "
              "%.4f%%); context switches min %.0f median %.0f\n",
              seconds, wait_seconds, stations, *std::min_element(percent.begin(), percent.end()), median_of(percent),
              *std::min_element(percent_stat.begin(), percent_stat.end()), median_of(percent_stat),
              *std::min_element(switches.begin(), switches.end()), median_of(switches));
  std::printf("goal under %.1f%% of a CPU (every station): %s\n", kGoalPercent, worst < kGoalPercent ? "met" : "NOT met");
  return 0;
}
