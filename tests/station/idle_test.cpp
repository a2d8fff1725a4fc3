// The idle clock and the screen blanker.

#include <gtest/gtest.h>

#include <set>

#include "services/core/cp437.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"
#include "station/idle.h"
#include "station/screens.h"
#include "station/signon.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using testing_support::Keys;
namespace key = svc::key;

// Runs the console's key wait against a scripted keyboard and a fixed clock, to see what the armed
// idle work does while no key comes. SetUp draws the sign-on screen and arms the idle; next_key
// then plays quiet polls that move the clock on, and returns the key that got through. The last
// test brings its own console and a keyboard whose quiet polls each add a second, to follow the
// blanker over many hours.
class IdleTest : public StationTest {
 protected:
  void SetUp() override {
    open_station();
    ctx.screen_kind = station::ScreenKind::SignOn;
    station::draw_signon_screen(ctx);
    station::arm_idle(ctx);
  }
  std::string text(int row) { return ctx.con.screen().text(row); }
  // The result stays -1 if the run ends before get_key returns a key.
  int next_key(std::initializer_list<Keys> script) {
    d.keys(script);
    int k = -1;
    d.run([&] { k = ctx.con.get_key(); });
    return k;
  }
};

TEST_F(IdleTest, ClockAtThePlacesOfEachScreenKind) {
  d.clock().set(today(), svc::time_of(13, 5));
  station::write_clock(ctx);
  EXPECT_EQ(text(12).substr(16, 14), "Date: 01/15/24");
  // The hour is filled to two places, so 13:05 reads " 1:05PM" and the field keeps its 13
  // characters.
  EXPECT_EQ(text(12).substr(51, 13), "Time:  1:05PM");
  {
    ctx.screen_kind = station::ScreenKind::Work;
    station::Background bg(ctx);
    station::write_clock(ctx);
    EXPECT_EQ(text(17).substr(4, 14), "Date: 01/15/24");
    EXPECT_EQ(text(19).substr(4, 13), "Time:  1:05PM");
    // A window over the labels keeps the clock off it.
    svc::Window over(ctx.con, 16, 3, 5, 30);
    d.clock().set(today(), svc::time_of(14, 0));
    station::write_clock(ctx);
    EXPECT_EQ(text(19).find("2:00PM"), std::string::npos);
  }
}

TEST_F(IdleTest, AKeyBeforeTheHundredthSecondIsTheScreensKey) {
  // 60 polls of 100 hundredths make one minute, which takes the clock from 9:00 to 9:01.
  EXPECT_EQ(next_key({Keys::idle(60, 100), 'A'}), 'A');
  EXPECT_TRUE(d.shows("Time:  9:01AM")) << d.dump();
  EXPECT_GE(d.backend().pauses(), 55);  // the poll loop is paced
}

TEST_F(IdleTest, TheKeyThatWakesTheBlankerIsDropped) {
  const std::string before = d.current_row(14);
  // After 400 quiet seconds the screen is dark: A only wakes it, and B is the first key handed
  // back.
  EXPECT_EQ(next_key({Keys::idle(400, 100), 'A', Keys::later(), 'B'}), 'B');
  EXPECT_FALSE(ctx.con.screen().blanked());
  EXPECT_EQ(d.current_row(14), before);
  EXPECT_TRUE(ctx.con.idle_armed());
}

TEST_F(IdleTest, WithTheBlankerOffTheClockStillRuns) {
  ctx.blanker_enabled = false;
  // 480 seconds is well past the blanking time, yet A is not dropped, because there was no dark
  // screen to wake.
  EXPECT_EQ(next_key({Keys::idle(480, 100), 'A'}), 'A');
  EXPECT_TRUE(d.shows("Time:  9:08AM")) << d.dump();
}

// A keyboard that stays quiet for a number of polls (each a second of the
// clock) and then has one key, and keeps every blanked frame it is shown.
class QuietKeyboard final : public svc::Backend {
 public:
  QuietKeyboard(svc::FixedClock& clock, long quiet_polls) : clock_(clock), quiet_(quiet_polls) {}
  void present(const svc::Screen& s) override {
    if (!s.blanked()) return;
    for (int r = 1; r <= svc::Screen::kRows; ++r) {
      std::string row = s.text(r);
      auto p = row.find("Asleep");
      if (p != std::string::npos) places.insert({r, static_cast<int>(p)});
      else if (row.find_first_not_of(' ') != std::string::npos) stray = true;
    }
    ++blank_frames;
  }
  std::optional<int> wait_key(int) override {
    if (poll()) return std::nullopt;
    if (!has_key_) throw std::runtime_error("no more keys");
    has_key_ = false;
    return 'Z';
  }
  bool key_waiting(bool) override { return !poll() && has_key_; }
  // Dropping the one key here makes the next wait_key throw, which is how the test's get_key ends.
  void flush_typeahead() override {
    has_key_ = false;
    flushed = true;
  }
  void beep(int, int) override {}

  std::set<std::pair<int, int>> places;
  bool stray = false;
  bool flushed = false;
  long blank_frames = 0;

 private:
  // Both wait_key and key_waiting spend quiet polls here, so the clock moves on whichever of them
  // the console calls.
  bool poll() {
    if (quiet_ <= 0) return false;
    --quiet_;
    clock_.advance(100);
    return true;
  }
  svc::FixedClock& clock_;
  long quiet_;
  bool has_key_ = true;
};

TEST_F(IdleTest, TheMessageWandersOverADarkScreen) {
  svc::FixedClock clock(today(), svc::time_of(9, 0));
  auto backend = std::make_unique<QuietKeyboard>(clock, 100 + 10000 + 6 * 10000);
  // Taken before the move: the console owns the keyboard from then on, and the object itself stays
  // where it is.
  QuietKeyboard& kb = *backend;
  svc::Console con(std::move(backend), clock);
  station::Context c(con, clock, dos);
  // A fixed seed gives the same wandering on each run.
  c.random = svc::Random(5);
  c.blanker_message = station::framed_blanker_message("Asleep", true);
  con.screen().put(5, 5, "Something on the screen", svc::kPlainAttr);
  station::arm_idle(c);
  EXPECT_THROW(con.get_key(), std::runtime_error);  // the key that woke it was dropped
  EXPECT_TRUE(kb.flushed);
  EXPECT_FALSE(kb.stray);
  EXPECT_GE(kb.places.size(), 4u);
  for (auto [row, col] : kb.places) {
    EXPECT_GE(row, 2);
    EXPECT_LE(row, 18);
  }
  EXPECT_EQ(svc::cp437_to_utf8(con.screen().text(5)).substr(4, 23), "Something on the screen");
}

}  // namespace
