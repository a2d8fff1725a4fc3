#pragma once
// The headless backend: a console without a terminal, for tests.
//
// Keys come from a script the test appends to. Besides keys, a script holds
// idle steps: Idle{n, step} means "no key for the next n polls of the
// keyboard", where a poll is one wait of get_key() (which then runs the idle
// procedure) or one key_waiting() asked by the program or by its idle
// procedure. Each poll advances the FixedClock by `step` hundredths of a
// second, so clock and blanker tests run in no time.
//
// Type-ahead: the keys standing together at the head of the script count as
// typed already; flush_typeahead() drops them up to the next idle step (an
// Idle with n = 0 is a plain boundary: "typed later").
//
// When the script is used up and the program waits for a key, get_key()
// throws ScriptEnded, which ends the procedure under test. ScriptEnded is not
// a std::exception, so a program's own error handling does not take it for
// a fault. A key_waiting() asked from inside the idle procedure answers true
// at the end of the script, so that an idle loop returns and lets the wait
// end; asked elsewhere it answers false.
//
// present() keeps a copy of the screen: the frame that was shown when the
// program last waited, which is what a test reads after the run.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "services/core/clock.h"
#include "services/tui/backend.h"

namespace svc {

struct ScriptEnded {};

// One item of a script: a key, or an idle step of `count` polls.
struct ScriptItem {
  int key = 0;
  bool is_idle = false;
  long count = 0;  // idle: number of polls
  int step = 0;    // idle: hundredths of a second the clock moves per poll
  static ScriptItem Key(int k) { return ScriptItem{k, false, 0, 0}; }
  static ScriptItem Idle(long n, int hundredths) { return ScriptItem{0, true, n, hundredths}; }
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(FixedClock& clock) : clock_(clock) {}

  void push(const ScriptItem& item) { script_.push_back(item); }
  void push_key(int k) { script_.push_back(ScriptItem::Key(k)); }
  void push_idle(long n, int hundredths) { script_.push_back(ScriptItem::Idle(n, hundredths)); }
  // Keys and idle polls still waiting in the script.
  std::size_t pending() const { return script_.size(); }
  void clear_script() { script_.clear(); }

  void present(const Screen& screen) override;
  std::optional<int> wait_key(int timeout_ms) override;
  bool key_waiting(bool from_idle) override;
  void flush_typeahead() override;
  void beep(int frequency, int duration_ms) override;
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }

  // The screen as last shown, and one of its rows as UTF-8.
  const Screen& shown() const { return shown_; }
  std::string row(int r) const;
  int beeps() const { return beeps_; }
  int pauses() const { return pauses_; }
  int last_frequency() const { return last_frequency_; }
  int last_duration() const { return last_duration_; }
  long idle_polls() const { return polls_; }

 private:
  // Drops used-up idle steps; true when an idle step is at the head.
  bool idle_at_head();
  void poll_step();

  FixedClock& clock_;
  std::deque<ScriptItem> script_;
  Screen shown_;
  int beeps_ = 0;
  int pauses_ = 0;
  int last_frequency_ = 0;
  int last_duration_ = 0;
  long polls_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
};

}  // namespace svc
