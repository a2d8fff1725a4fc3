/*
 * Plays a script of keys and idle steps in place of a keyboard and keeps the last frame and the
 * beeps for a test to read. Waits and key checks both ask idle_at_head() first, so either one uses
 * up a poll and moves the clock.
 */
#include "services/tui/headless.h"

#include "services/core/cp437.h"

namespace svc {

void HeadlessBackend::present(const Screen& screen) {
  // An equal version is taken to mean equal content, which saves the copy.
  if (screen.version() != shown_.version()) shown_ = screen;
}

bool HeadlessBackend::idle_at_head() {
  while (!script_.empty() && script_.front().is_idle && script_.front().count <= 0) script_.pop_front();
  return !script_.empty() && script_.front().is_idle;
}

// Needs an idle step at the head of the script, so callers ask idle_at_head() first.
void HeadlessBackend::poll_step() {
  ScriptItem& it = script_.front();
  --it.count;
  ++polls_;
  if (it.step != 0) clock_.advance(it.step);
}

std::optional<int> HeadlessBackend::wait_key(int /*timeout_ms*/) {
  if (idle_at_head()) {
    poll_step();
    return std::nullopt;
  }
  if (script_.empty()) throw ScriptEnded{};
  int k = script_.front().key;
  script_.pop_front();
  return k;
}

bool HeadlessBackend::key_waiting(bool from_idle) {
  if (idle_at_head()) {
    poll_step();
    return false;
  }
  if (script_.empty()) return from_idle;
  return true;
}

void HeadlessBackend::flush_typeahead() {
  while (!script_.empty() && !script_.front().is_idle) script_.pop_front();
}

void HeadlessBackend::beep(int frequency, int duration_ms) {
  if (frequency == 0) {
    ++pauses_;
    return;
  }
  ++beeps_;
  last_frequency_ = frequency;
  last_duration_ = duration_ms;
}

std::string HeadlessBackend::row(int r) const { return cp437_to_utf8(shown_.text(r)); }

}  // namespace svc
