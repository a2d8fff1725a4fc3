#pragma once
// The console of one program context: its screen, its keyboard, its beeper,
// the windows open on it, its idle procedure and its help file. There is no
// global console; a program makes one and passes it by reference.
//
// Keys: get_key() waits for a key, showing the screen first unless a key
// is already waiting (type-ahead is read without drawing the frames in
// between). While none comes it calls the idle
// procedure, if one is armed, again and again (at least every 100 ms on a
// terminal); the idle procedure may draw on the screen and may disarm or
// re-arm itself. The help key (F1) is answered inside get_key() whenever a
// help name is in force (HelpScope): it shows that help and goes on waiting,
// so every form, table and menu gets help for free.
//
// Beeps: beep() always sounds (the places where the system beeps whatever
// the settings); alert() is the services' own complaint (a date that does
// not fit its picture) and sounds only while beeps are on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/core/clock.h"
#include "services/tui/backend.h"
#include "services/tui/screen.h"

namespace svc {

class Window;

// The open window's place on the screen (1-based, frame included).
struct WindowRect {
  int top = 1;
  int left = 1;
  int rows = Screen::kRows;
  int cols = Screen::kCols;
};

class Console {
 public:
  // How often, at most, a terminal wait lets the idle procedure run.
  static constexpr int kIdlePollMs = 50;

  Console(std::unique_ptr<Backend> backend, const Clock& clock);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Backend& backend() { return *backend_; }
  const Clock& clock() const { return clock_; }
  // Today's year, for two-digit years typed in date fields.
  int reference_year() const;

  // ---- keys ----
  int get_key();
  bool key_waiting();
  // Sleeps until a key comes or timeout_ms pass, showing the screen first;
  // true when a key is waiting (it stays for get_key()). An idle procedure
  // waits here instead of polling.
  bool wait_input(int timeout_ms);
  void flush_typeahead();
  // Shows the screen now (a long run that wants its progress seen).
  void refresh();
  // Around a program that runs on this terminal: suspend() leaves the
  // screen mode, resume() comes back with type-ahead dropped and the whole
  // screen drawn again.
  void suspend();
  void resume();

  // ---- idle procedure ----
  void set_idle(std::function<void()> idle);
  void clear_idle();
  bool idle_armed() const { return static_cast<bool>(idle_); }

  // ---- sound ----
  void beep(int frequency, int duration_ms);
  void alert();
  void set_beeps(bool on) { beeps_ = on; }
  bool beeps() const { return beeps_; }

  // ---- windows ----
  // The innermost open window, or the whole screen when none is open.
  WindowRect window() const;
  int window_top() const { return window().top; }
  int window_left() const { return window().left; }
  int window_rows() const { return window().rows; }
  int window_cols() const { return window().cols; }
  int fg(int row, int col) const { return fg_of(screen_.cell(row, col).attr); }
  int bg(int row, int col) const { return bg_of(screen_.cell(row, col).attr); }

  // ---- help ----
  void set_help_file(std::string path) { help_file_ = std::move(path); }
  const std::string& help_file() const { return help_file_; }
  // The help name in force for F1 ("" for none); see HelpScope.
  const std::string& help_name() const { return help_name_; }
  // Shows the help section `name` of the help file in a window, or says
  // that there is none; returns when the operator closes it.
  void show_help(std::string_view name);

 private:
  friend class Window;
  friend class HelpScope;
  void push_window(const Window* w) { windows_.push_back(w); }
  void pop_window(const Window* w);
  void run_idle();

  std::unique_ptr<Backend> backend_;
  const Clock& clock_;
  Screen screen_;
  std::function<void()> idle_;
  bool in_idle_ = false;
  bool beeps_ = true;
  bool in_help_ = false;
  std::vector<const Window*> windows_;
  std::string help_file_;
  std::string help_name_;
};

// Puts a help name in force for F1 while it lives, and the one before back
// afterwards. An empty name turns help off (a form that takes F1 itself).
class HelpScope {
 public:
  HelpScope(Console& con, std::string name) : con_(con), saved_(std::move(con.help_name_)) {
    con_.help_name_ = std::move(name);
  }
  ~HelpScope() { con_.help_name_ = std::move(saved_); }
  HelpScope(const HelpScope&) = delete;
  HelpScope& operator=(const HelpScope&) = delete;

 private:
  Console& con_;
  std::string saved_;
};

}  // namespace svc
