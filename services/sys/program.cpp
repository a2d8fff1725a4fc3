/*
 * Handles command-line tails, the program's own location, random numbers and the running of other
 * programs. quote_argument and command_tail write the form that split_tail takes apart again.
 * find_program looks beside the running executable and gives a path that run_program can start.
 * run_program prepares arguments, environment and spawn settings, starts the child, reads its
 * output to the end if asked to, and only then waits for it.
 */
#include "services/sys/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <limits>

extern char** environ;

namespace svc {

// ---- the command-line tail ----

std::string quote_argument(std::string_view arg) {
  // An empty argument needs its quotes, or it would vanish among the blanks of the tail. An inner
  // quote is doubled: say "hi" becomes "say ""hi""".
  bool needs = arg.empty() || arg.find_first_of(" \t\"") != std::string_view::npos;
  if (!needs) return std::string(arg);
  std::string r = "\"";
  for (char c : arg) {
    if (c == '"') r += '"';
    r += c;
  }
  r += '"';
  return r;
}

std::string command_tail(const std::vector<std::string>& args) {
  std::string tail;
  for (const auto& a : args) {
    tail += ' ';
    tail += quote_argument(a);
  }
  return tail;
}

std::string command_tail(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return command_tail(args);
}

std::vector<std::string> split_tail(std::string_view tail) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    // Blanks at the end of the tail lead here and add no empty argument.
    if (i >= tail.size()) break;
    std::string arg;
    // Quotes switch a state and do not bound an argument, so ab"c d"e gives abc de, and a bare ""
    // gives an empty argument. A quote left open runs to the end of the tail.
    bool quoted = false;
    while (i < tail.size()) {
      char c = tail[i];
      if (quoted) {
        if (c == '"') {
          if (i + 1 < tail.size() && tail[i + 1] == '"') {
            arg += '"';
            i += 2;
            continue;
          }
          quoted = false;
          ++i;
          continue;
        }
        arg += c;
        ++i;
      } else {
        if (c == ' ' || c == '\t') break;
        if (c == '"') {
          quoted = true;
          ++i;
          continue;
        }
        arg += c;
        ++i;
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

// ---- directories ----

std::string current_directory() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

std::string executable_path() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so the length comes from its result.
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string executable_directory() {
  std::string p = executable_path();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return {};
  return p.substr(0, slash + 1);
}

// ---- random numbers ----

Random::Random() : gen_(std::random_device{}()) {}

std::int64_t Random::between(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  // Unbiased: draw again when the draw falls in the incomplete last block.
  std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  std::uint64_t draw = gen_();
  // For the full 64-bit range span + 1 would wrap to 0 and the remainder would divide by zero;
  // there any draw is already in range.
  if (span != std::numeric_limits<std::uint64_t>::max()) {
    std::uint64_t n = span + 1;
    // The largest multiple of n that fits. For 1 to 6, n is 6 and the top 4 of the 2^64 values are
    // drawn again; a draw of 14 then leaves 2 and gives 3.
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
    while (draw >= limit) draw = gen_();
    draw %= n;
  }
  // Added as unsigned so that a negative lo works by wrapping: -5 plus 3 comes back as -2.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + draw);
}

// ---- running another program ----

namespace {

bool executable_file(const std::string& p) {
  struct stat st{};
  // Directories can carry the execute bit too, hence the test for a regular file.
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// The environment block for the child: ours, with the extra names set.
std::vector<std::string> child_environment(const RunOptions& o) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& kv : o.env) {
      // The "=" must follow directly after the name, so setting LANG replaces LANG= but leaves
      // LANGUAGE= alone.
      if (entry.size() > kv.first.size() && entry.compare(0, kv.first.size(), kv.first) == 0 &&
          entry[kv.first.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& kv : o.env) env.push_back(kv.first + "=" + kv.second);
  return env;
}

// The pointers lead into the strings of v, so v must outlive the result and not be changed
// meanwhile. The closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& v) {
  std::vector<char*> p;
  p.reserve(v.size() + 1);
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Owns the spawn attributes and file actions for the one call.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and no blocked signals,
    // whatever this program has set up for its own screen.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string p(name);
    if (executable_file(p)) return p;
    return std::nullopt;
  }
  std::string dir = executable_directory();
  // Tried in order, the first executable winning: VRLPRINT.EXE, vrlprint.exe, VRLPRINT, vrlprint.
  std::vector<std::string> names{std::string(name), lower(name)};
  if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".exe") {
    std::string_view base = name.substr(0, name.size() - 4);
    names.emplace_back(base);
    names.push_back(lower(base));
  }
  for (const auto& n : names)
    if (executable_file(dir + n)) return dir + n;
  return std::nullopt;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  RunResult res;
  std::vector<std::string> argv_s;
  argv_s.push_back(program);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(argv_s);
  std::vector<std::string> env_s = child_environment(options);
  std::vector<char*> envp = pointers(env_s);

  SpawnSetup setup;
  Fd rd;
  Fd wr;
  if (options.capture_output) {
    int p[2];
    // O_CLOEXEC keeps the original pipe ends out of the child; the copies that dup2 makes on 1 and
    // 2 lack the flag and stay open there.
    if (::pipe2(p, O_CLOEXEC) != 0) {
      res.error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return res;
    }
    rd.fd = p[0];
    wr.fd = p[1];
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, wr.fd, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, wr.fd, 2);
  }

  pid_t pid = 0;
  bool use_path = options.search_path && program.find('/') == std::string::npos;
  int rc = use_path ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())
                    : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  // Our own writing end must be closed before the read loop, or read would wait forever for an end
  // of file.
  wr.reset();
  if (rc != 0) {
    // posix_spawn returns the error number itself, so rc is used and not errno.
    res.error = program + ": " + std::strerror(rc);
    return res;
  }

  if (options.capture_output) {
    char buf[4096];
    // Read before waiting: a child that fills the pipe stops until someone reads, and waiting for
    // it first would hang both.
    for (;;) {
      ssize_t n = ::read(rd.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      res.output.append(buf, static_cast<std::size_t>(n));
    }
  }

  int status = 0;
  // A signal to this program can interrupt the wait, which is then simply taken up again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      res.error = std::string("lost the program: ") + std::strerror(errno);
      return res;
    }
  }
  if (WIFEXITED(status)) {
    res.status = RunResult::Status::Exited;
    res.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    res.status = RunResult::Status::Signalled;
    res.signal = WTERMSIG(status);
    res.error = program + ": " + strsignal(res.signal);
  }
  return res;
}

}  // namespace svc
