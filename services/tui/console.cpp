/*
 * Runs the wait for a key: it shows the screen, lets the armed idle procedure run while nothing is
 * typed, and answers the help key itself while a help name is in force. The screen is presented
 * before a wait or a poll unless a key is already there. The idle flag and the stack of open
 * windows are the state these calls share.
 */
#include "services/tui/console.h"

#include <algorithm>
#include <stdexcept>

#include "services/core/datetime.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace svc {

Console::Console(std::unique_ptr<Backend> backend, const Clock& clock)
    : backend_(std::move(backend)), clock_(clock) {
  if (!backend_) throw std::invalid_argument("Console needs a backend");
}

Console::~Console() = default;

int Console::reference_year() const { return year_of(clock_.today()); }

int Console::get_key() {
  for (;;) {
    // Type-ahead first: a frame the next key changes again is never drawn.
    if (!backend_->key_ready()) refresh();
    // Inside the idle procedure the wait has no time limit, since a timeout could not start the
    // procedure a second time.
    bool idle = idle_ && !in_idle_;
    std::optional<int> k = backend_->wait_key(idle ? kIdlePollMs : -1);
    if (!k) {
      run_idle();
      continue;
    }
    if (*k == key::kHelp && !help_name_.empty() && !in_help_) {
      show_help(help_name_);
      continue;
    }
    return *k;
  }
}

bool Console::key_waiting() {
  if (backend_->key_ready()) return true;
  refresh();
  return backend_->key_waiting(in_idle_);
}

bool Console::wait_input(int timeout_ms) {
  if (backend_->key_ready()) return true;
  refresh();
  return backend_->wait_input(timeout_ms, in_idle_);
}

void Console::flush_typeahead() { backend_->flush_typeahead(); }

void Console::refresh() { backend_->present(screen_); }

void Console::suspend() { backend_->suspend(); }

void Console::resume() {
  backend_->resume();
  backend_->flush_typeahead();
  backend_->present(screen_);
}

void Console::set_idle(std::function<void()> idle) { idle_ = std::move(idle); }

void Console::clear_idle() { idle_ = nullptr; }

void Console::run_idle() {
  if (!idle_ || in_idle_) return;
  // A copy: the procedure may disarm or replace itself while it runs.
  std::function<void()> fn = idle_;
  // The destructor clears the flag, so an idle procedure that throws does not leave idle calls
  // switched off.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_idle_};
  in_idle_ = true;
  fn();
}

void Console::beep(int frequency, int duration_ms) { backend_->beep(frequency, duration_ms); }

void Console::alert() {
  if (beeps_) beep(1000, 60);
}

WindowRect Console::window() const {
  if (windows_.empty()) return WindowRect{};
  const Window* w = windows_.back();
  return WindowRect{w->top(), w->left(), w->rows(), w->cols()};
}

void Console::pop_window(const Window* w) {
  auto it = std::find(windows_.rbegin(), windows_.rend(), w);
  // std::next(it).base() is the forward iterator to the element `it` names. A window that is not
  // the innermost is removed too; an unknown one is ignored.
  if (it != windows_.rend()) windows_.erase(std::next(it).base());
}

}  // namespace svc
