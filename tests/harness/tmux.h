#pragma once
// Running built programs for end-to-end tests.
//
// run_program() runs a command to its end and returns its exit code and
// output. Tmux runs a program on a real terminal: a private tmux server (its
// own socket per object, no configuration file) with one 80x25 window whose
// TERM is xterm-256color and which passes extended keys (C-Enter) through.
// The test types into it, reads the screen and waits for texts to appear.
// Every command is started with posix_spawn and an argument vector: no shell
// ever sees test data.
//
// A fixed clock: give TmuxOptions::fake_time (or RunOptions::fake_time) as
// "2026-12-22 07:53:00"; the program then runs under libfaketime and its
// clock starts at that moment and runs on.

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

// Generous: machines running many tests at once are slow.
inline constexpr std::chrono::milliseconds kDefaultWait = 20s;

struct RunOptions {
  std::string cwd;               // blank: the test's current directory
  std::vector<std::string> env;  // NAME=value, added to (or replacing in) the environment
  std::string input;             // fed to standard input, which is then closed
  std::string fake_time;         // blank: the real clock
};

struct RunResult {
  int status = -1;     // exit code; -1 when the program could not start or was killed
  std::string output;  // standard output and standard error, interleaved
};

// Runs argv (argv[0] is looked up in PATH unless it holds a "/") to its end.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& opt = {});

// The environment entries that make a program's clock start at `when`
// ("YYYY-MM-DD hh:mm:ss"), or, when libfaketime is not installed where we
// look, an empty list and `prefix` set to the faketime command to run it by.
std::vector<std::string> fake_time_env(const std::string& when, std::vector<std::string>& prefix);

struct TmuxOptions {
  std::string cwd;               // the program's working directory
  std::vector<std::string> env;  // NAME=value for the program
  std::string fake_time;         // blank: the real clock
};

class Tmux {
 public:
  // Starts argv in a new tmux server. The program may exit at once; its
  // window stays so that its exit code can be read.
  explicit Tmux(std::vector<std::string> argv, TmuxOptions opt = {});
  // Kills the server and everything running in it.
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Types text literally.
  void type(std::string_view text);
  // Presses named keys as tmux names them: "Enter", "Escape", "C-Enter",
  // "C-q", "F2", "Up", "NPage", "M-e" ...
  void key(std::string_view name);
  void keys(std::initializer_list<std::string_view> names);
  // Makes the window `cols` x `rows`, as a user dragging its edge.
  void resize(int cols, int rows);
  // Sends raw bytes, for sequences no key name produces.
  void raw(std::string_view bytes);

  // The 25 rows of the screen as text, trailing blanks removed.
  std::vector<std::string> rows() const;
  // The rows joined by newlines.
  std::string screen() const;

  // Waits until `text` shows anywhere on the screen. On timeout the test
  // fails with the last screen printed, and false is returned.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until `text` is no longer on the screen.
  bool wait_gone(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  // Waits for the program to end and returns its exit code; on timeout the
  // test fails with the last screen and nullopt is returned.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = kDefaultWait);
  // The exit code when the program has ended, else nullopt.
  std::optional<int> exit_code() const;

 private:
  RunResult tmux(std::vector<std::string> args) const;

  std::string socket_;
  std::string target_;
  std::string status_file_;  // where the program's exit code lands
};

}  // namespace testing_support
