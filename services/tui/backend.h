#pragma once
// What a Console needs from the thing that shows its screen and reads keys:
// a real terminal (terminal.h) for people, a script (headless.h) for tests.
// Procedures never see a backend; they talk to their Console.

#include <optional>

#include "services/tui/screen.h"

namespace svc {

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the screen. Called before a wait for a key when no key is
  // waiting, and whenever the program asks for a refresh; a backend shows
  // only what changed.
  virtual void present(const Screen& screen) = 0;
  // Waits up to timeout_ms (negative: as long as it takes) for a key.
  // nullopt: no key came in that time (the console then runs its idle
  // procedure and waits again).
  virtual std::optional<int> wait_key(int timeout_ms) = 0;
  // True when a key can be read at once. `from_idle` tells that the
  // question comes from inside the idle procedure.
  virtual bool key_waiting(bool from_idle) = 0;
  // True when a key has already arrived, asked without waiting and without
  // counting as a poll: the console skips drawing a frame that the next key
  // would change again. A backend that cannot tell cheaply answers false.
  virtual bool key_ready() { return false; }
  // Waits up to timeout_ms for a key without taking it; true when one is
  // waiting. The idle procedure sleeps here between clock ticks. The plain
  // form is one poll and a silent pause of that length.
  virtual bool wait_input(int timeout_ms, bool from_idle) {
    if (key_waiting(from_idle)) return true;
    beep(0, timeout_ms);
    return false;
  }
  // Drops the keys typed so far.
  virtual void flush_typeahead() = 0;
  // A tone of `frequency` for `duration` milliseconds; frequency 0 is a
  // silent pause of that length. A tone must not hold up the keyboard: a
  // terminal sounds it without waiting and folds a burst into one.
  virtual void beep(int frequency, int duration_ms) = 0;
  // Lends the terminal to a program run in the foreground: suspend() gives
  // it back as it was before this program took it, resume() takes it again
  // (keys typed meanwhile dropped, the whole screen drawn anew at the next
  // present). A backend without a terminal has nothing to lend.
  virtual void suspend() {}
  virtual void resume() {}
};

}  // namespace svc
