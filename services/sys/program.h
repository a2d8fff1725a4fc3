#pragma once
// Program services: the command-line tail, the current directory, random
// numbers, running another program and waiting for it, and ending with an
// exit code.
//
// Running a program never goes through a shell: the program file and its
// arguments go to posix_spawn as they are, so nothing in an argument can
// change what runs.

#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc {

// ---- the command-line tail ----

// One argument as it stands in a tail: unchanged, or in double quotes when
// it is empty or holds a blank, a tab or a quote (a quote inside is doubled),
// so that split_tail() gives it back whole.
std::string quote_argument(std::string_view arg);
// The arguments after the program name joined the way the system's command
// lines look: each one preceded by a blank (so a tail with arguments starts
// with a blank and one without is empty).
std::string command_tail(const std::vector<std::string>& args);
std::string command_tail(int argc, const char* const* argv);  // argv[0] left out
// A tail split into its arguments again, quotes removed.
std::vector<std::string> split_tail(std::string_view tail);

// ---- directories ----

// The current directory, absolute, without a trailing "/" (except "/"
// itself); empty when it cannot be found out.
std::string current_directory();
// The running executable (/proc/self/exe) and its directory, the latter
// ending in "/".
std::string executable_path();
std::string executable_directory();

// ---- random numbers ----

// A source of random whole numbers. Each program (or test) owns its own;
// with a seed it repeats its sequence.
class Random {
 public:
  Random();  // seeded from the system's entropy source
  explicit Random(std::uint64_t seed) : gen_(seed) {}
  // A whole number from lo to hi, both included (lo when hi < lo).
  std::int64_t between(std::int64_t lo, std::int64_t hi);

 private:
  std::mt19937_64 gen_;
};

// ---- ending the program ----

// Thrown to end the program with an exit code; the program's main catches
// it (run_main below) and returns the code, so windows, files and holds are
// released on the way out and tests can watch a procedure end the program.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "program exit"; }

 private:
  int code_;
};

// Runs a program's body and gives its exit code: what the body returns, or
// the code of a ProgramExit thrown inside it.
template <class F>
int run_main(F&& body) {
  try {
    return body();
  } catch (const ProgramExit& e) {
    return e.code();
  }
}

// ---- running another program ----

// The program file for `name`: a name with a "/" is taken as a path as it
// stands; otherwise it is looked for beside the running executable, as
// written, in lower case, and without a ".EXE" ending ("VRLPRINT.EXE" finds
// vrlprint). Only executable regular files count; nullopt when none is
// there.
std::optional<std::string> find_program(std::string_view name);

struct RunOptions {
  // Added to (or replacing in) the program's environment, which is
  // otherwise this program's own.
  std::vector<std::pair<std::string, std::string>> env;
  // Look for a program name without "/" along PATH (system tools such as
  // lp); otherwise the name must be a path.
  bool search_path = false;
  // Collect what the program writes to its standard output and error in
  // RunResult::output, and give it an empty standard input; otherwise it
  // shares this program's terminal (a text-mode program leaves its screen
  // mode before and redraws after).
  bool capture_output = false;
};

struct RunResult {
  enum class Status : std::uint8_t {
    Exited,      // ended on its own; exit_code holds its code
    NotStarted,  // could not be started; error holds why
    Signalled,   // killed by a signal; signal holds its number
  };
  Status status = Status::NotStarted;
  int exit_code = -1;
  int signal = 0;
  std::string error;
  std::string output;

  bool ok() const { return status == Status::Exited && exit_code == 0; }
};

// Starts `program` with `args` (argv[0] is the program itself and is not in
// `args`) and waits for it to end.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

}  // namespace svc
