/*
 * Runs programs to their end with piped input and output, and drives interactive ones inside a
 * private tmux server. Every process starts in run_program: a Tmux object sends keys and captures
 * the screen by running one short tmux client after another against its own socket. The waits poll
 * those captures until a text comes or goes. The exit code takes another path: a shell in the pane
 * writes it to a status file, which is polled instead of the screen. A fixed clock arrives either
 * as environment entries or as a command prefix, so both are merged in before a start.
 */
#include "tests/harness/tmux.h"

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

constexpr const char* kFakeTimeLibs[] = {
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
    "/usr/local/lib/faketime/libfaketime.so.1",
};

// Without a "=" find gives npos and the whole entry is the name, which is how "TMUX" can stand for
// a variable to remove.
std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The current environment with `extra` added; an entry of `extra` replaces
// one of the same name, and "NAME" without "=" removes it.
std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // Names are compared whole: "TMUX" drops TMUX=... but leaves TMUX_PANE=... alone.
    for (const auto& x : extra)
      if (env_name(x) == env_name(entry)) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& x : extra)
    if (x.find('=') != std::string::npos) env.push_back(x);
  return env;
}

// The pointers lead into the strings of `v`, which must stay alive and unchanged until the spawn.
// The closing null marks the end of the array.
std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Both ends are close-on-exec, so the child keeps only the copies dup2 makes on 0, 1 and 2. If it
// also held the write end of its own input, it would never see that input end.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() { close_both(); }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    // The -1 makes a second close harmless and tells the poll loop that the input is finished.
    fd[i] = -1;
  }
  void close_both() {
    close_end(0);
    close_end(1);
  }
};

// Numbers the servers of this process; with the process id it gives each object its own socket,
// such as vrltest-4711-0 and then vrltest-4711-1.
std::atomic<int> g_servers{0};

}  // namespace

// The first readable library in the list wins. Just one of the two results is filled, so callers
// add both without asking which way was taken.
std::vector<std::string> fake_time_env(const std::string& when, std::vector<std::string>& prefix) {
  prefix.clear();
  for (const char* lib : kFakeTimeLibs) {
    if (::access(lib, R_OK) == 0)
      // The clock starts at `when` and runs on; sleeps and timeouts keep
      // real time. A sanitizer build lets the preloaded library go first.
      return {std::string("LD_PRELOAD=") + lib, "FAKETIME=@" + when, "DONT_FAKE_MONOTONIC=1",
              "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  }
  // The moment stays one argument despite its space: {"vrl"} becomes faketime, -f, "@2026-12-22
  // 07:53:00", vrl.
  prefix = {"faketime", "-f", "@" + when};
  return {};
}

RunResult run_program(const std::vector<std::string>& argv_in, const RunOptions& opt) {
  std::vector<std::string> argv = argv_in;
  std::vector<std::string> extra = opt.env;
  if (!opt.fake_time.empty()) {
    std::vector<std::string> prefix;
    auto fe = fake_time_env(opt.fake_time, prefix);
    extra.insert(extra.end(), fe.begin(), fe.end());
    argv.insert(argv.begin(), prefix.begin(), prefix.end());
  }
  std::vector<std::string> env = merged_env(extra);
  auto cargv = c_strings(argv);
  auto cenv = c_strings(env);

  Pipe in, out;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out.fd[1], 1);
  // Output and errors share one pipe, which keeps them in the order they were written.
  posix_spawn_file_actions_adddup2(&fa, out.fd[1], 2);
  if (!opt.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, opt.cwd.c_str());
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  RunResult r;
  // posix_spawnp returns the error number itself; status keeps its -1 and the output carries the
  // reason.
  if (rc != 0) {
    r.output = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return r;
  }
  // The parent must let go of the child's ends: while it held the write end of `out`, the read
  // below would never report the end.
  in.close_end(0);
  out.close_end(1);

  // Feed the input and collect the output side by side, so neither pipe
  // can fill up and stall the other.
  std::string_view pending = opt.input;
  if (pending.empty()) in.close_end(1);
  char buf[4096];
  while (true) {
    pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    int n = ::poll(fds, in.fd[1] >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (in.fd[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(in.fd[1], pending.data(), pending.size());
      if (w > 0) pending.remove_prefix(static_cast<std::size_t>(w));
      if (w < 0 || pending.empty()) in.close_end(1);
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // Zero bytes means that no process holds the write end any more, so a descendant that keeps
      // the output open keeps this loop going too.
      ssize_t got = ::read(out.fd[0], buf, sizeof buf);
      if (got > 0) r.output.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal gives -1, the same as a failed start.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Tmux::Tmux(std::vector<std::string> argv, TmuxOptions opt)
    : socket_("vrltest-" + std::to_string(::getpid()) + "-" + std::to_string(g_servers++)), target_("vrl:0.0") {
  std::vector<std::string> env = opt.env;
  if (!opt.fake_time.empty()) {
    std::vector<std::string> prefix;
    auto fe = fake_time_env(opt.fake_time, prefix);
    env.insert(env.end(), fe.begin(), fe.end());
    argv.insert(argv.begin(), prefix.begin(), prefix.end());
  }
  // The options must be in force before the program starts (it may exit at
  // once), so they go into the same command list as the new session.
  std::vector<std::string> args = {"set", "-s", "extended-keys", "on", ";",
                                   "set", "-g", "remain-on-exit", "on", ";",
                                   "set", "-g", "status", "off", ";",
                                   "set", "-g", "default-terminal", "xterm-256color", ";",
                                   "set", "-g", "history-limit", "0", ";",
                                   "new-session", "-d", "-s", "vrl", "-x", "80", "-y", "25"};
  if (!opt.cwd.empty()) args.insert(args.end(), {"-c", opt.cwd});
  for (const auto& e : env) args.insert(args.end(), {"-e", e});
  // The program runs under a small shell that writes its exit code to a
  // file when it ends: tmux does not always fill in a dead pane's status.
  // The program and its arguments reach the shell as "$@", never as text of
  // its command.
  status_file_ = std::filesystem::temp_directory_path().string() + "/" + socket_ + ".status";
  // Process ids come round again, and a file left by an earlier run would look like a program that
  // has already ended.
  std::filesystem::remove(status_file_);
  args.insert(args.end(), {"-e", "VRLTEST_STATUS=" + status_file_});
  // The last "sh" becomes $0, so the program is $1 and "$@" is exactly argv.
  args.insert(args.end(), {"--", "/bin/sh", "-c", "\"$@\"; echo $? > \"$VRLTEST_STATUS\"", "sh"});
  args.insert(args.end(), argv.begin(), argv.end());
  RunResult r = tmux(args);
  if (r.status != 0) throw std::runtime_error("tmux did not start: " + r.output);
}

Tmux::~Tmux() {
  std::error_code ec;
  std::filesystem::remove(status_file_, ec);
  try {
    // The result is ignored: a server that is already gone is no error here.
    tmux({"kill-server"});
  } catch (const std::exception&) {
    // Nothing to clean up if tmux cannot even be started.
  }
}

// Returns once the client has ended. The methods that send keys drop the result, so a key tmux
// refused shows only as a later wait that times out.
RunResult Tmux::tmux(std::vector<std::string> args) const {
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions opt;
  // The server takes its environment from the first client: a UTF-8
  // locale for the programs, and no outer tmux to nest into.
  opt.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TMUX", "TMUX_PANE"};
  return run_program(argv, opt);
}

// With -l tmux looks up no key names: type("Enter") types five letters.
void Tmux::type(std::string_view text) { tmux({"send-keys", "-t", target_, "-l", std::string(text)}); }

void Tmux::key(std::string_view name) { tmux({"send-keys", "-t", target_, std::string(name)}); }

void Tmux::resize(int cols, int rows) {
  tmux({"resize-window", "-t", target_, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void Tmux::keys(std::initializer_list<std::string_view> names) {
  for (auto n : names) key(n);
}

void Tmux::raw(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  static const char* hex = "0123456789abcdef";
  // The bytes must be unsigned to index the digits; ESC [ A is sent as 1b 5b 41.
  for (unsigned char c : bytes) args.push_back({hex[c >> 4], hex[c & 15]});
  tmux(args);
}

// Gives 25 entries whatever the window's size: a taller one is cut off, a shorter one filled up
// with empty rows.
std::vector<std::string> Tmux::rows() const {
  RunResult r = tmux({"capture-pane", "-p", "-t", target_});
  std::vector<std::string> rows;
  std::string_view s = r.output;
  while (!s.empty() && rows.size() < 25) {
    auto nl = s.find('\n');
    std::string line(s.substr(0, nl));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
    s = nl == std::string_view::npos ? std::string_view{} : s.substr(nl + 1);
  }
  rows.resize(25);
  return rows;
}

// Each row ends in a newline, so a search does not find a text that wraps onto the next row.
std::string Tmux::screen() const {
  std::string s;
  for (const auto& r : rows()) s += r + "\n";
  return s;
}

// Looks at least once, even with a zero timeout. ADD_FAILURE does not stop the test, so the caller
// must check the result.
bool Tmux::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  std::string last;
  do {
    last = screen();
    if (last.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "\"" << text << "\" did not appear within " << timeout.count() << " ms; the screen:\n" << last;
  return false;
}

// A text that has not been drawn yet counts as gone; wait for it to show first if that matters.
bool Tmux::wait_gone(std::string_view text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  std::string last;
  do {
    last = screen();
    if (last.find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "\"" << text << "\" was still shown after " << timeout.count() << " ms; the screen:\n" << last;
  return false;
}

// A file that is missing, or still empty between its creation and the write, reads as not ended.
// The shell reports a signal as 128 plus its number, so 11 gives 139.
std::optional<int> Tmux::exit_code() const {
  std::ifstream f(status_file_);
  std::string status;
  if (!(f >> status) || status.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(status);
}

std::optional<int> Tmux::wait_exit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  do {
    // Tests whether there is a code, not its value: 0 ends the wait as well.
    if (auto code = exit_code()) return code;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "the program did not end within " << timeout.count() << " ms; the screen:\n" << screen();
  return std::nullopt;
}

}  // namespace testing_support
