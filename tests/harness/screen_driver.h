#pragma once
// Screen tests of procedures on the headless console: feed a key script,
// run the procedure until it returns or the script ends, then read the
// screen, the beeps and the files.
//
//     ScreenDriver d;
//     d.keys({"SMITH", key::kEnter, Keys::idle(120, 100), key::kF(9)});
//     bool returned = d.run([&] { SIGNON(ctx); });
//     EXPECT_TRUE(d.shows("Enter Password"));
//
// Script items: a text (UTF-8, typed key by key as code page 437
// characters), a key code, Keys::idle(n, step) (no key for n keyboard polls,
// the clock moving `step` hundredths of a second per poll; see headless.h)
// and Keys::later() (the keys after it are typed only after the program's
// next poll of the keyboard: an emptying of the type-ahead stops there).
//
// The screen read after a run is the one shown when the procedure last
// waited for a key: the windows it had open are still on it, even though
// the procedure's windows were closed when the run ended.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/core/clock.h"
#include "services/core/datetime.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"

namespace testing_support {

struct Keys {
  Keys(int k) : items{svc::ScriptItem::Key(k)} {}                   // NOLINT: scripts list keys plainly
  Keys(const char* utf8) : Keys(std::string_view(utf8)) {}          // NOLINT
  Keys(std::string_view utf8);                                       // NOLINT
  static Keys idle(long polls, int hundredths_each = 100);
  static Keys later() { return idle(0, 0); }

  std::vector<svc::ScriptItem> items;

 private:
  Keys() = default;
};

class ScreenDriver {
 public:
  // The console's clock starts at this date and time (9:00 on 01/15/2024 by
  // default) and moves only with idle script items.
  explicit ScreenDriver(svc::Date today = svc::date_of(1, 15, 2024), svc::Time now = svc::time_of(9, 0));

  svc::Console& con() { return con_; }
  svc::FixedClock& clock() { return clock_; }
  svc::HeadlessBackend& backend() { return *backend_; }

  // Appends to the script.
  void keys(std::initializer_list<Keys> script);
  void keys(const std::vector<Keys>& script);
  // Runs the procedure: true when it returned by itself, false when the
  // script ran out while it waited for a key.
  bool run(const std::function<void()>& procedure);
  std::size_t keys_left() const { return backend_->pending(); }

  // Row r (1-25) of the screen last shown, as UTF-8 without trailing blanks.
  std::string row(int r) const;
  // The same rows of the screen as it is now.
  std::string current_row(int r) const;
  // All 25 rows, one per line, for failure messages.
  std::string dump() const;
  bool shows(std::string_view utf8) const { return find(utf8).first != 0; }
  // {row, column} (1-based) of the first place showing the text, {0, 0}
  // when it is not on the screen.
  std::pair<int, int> find(std::string_view utf8) const;

  int beeps() const { return backend_->beeps(); }
  int last_frequency() const { return backend_->last_frequency(); }

 private:
  svc::FixedClock clock_;
  svc::HeadlessBackend* backend_;
  svc::Console con_;
};

}  // namespace testing_support
