/*
 * Runs the console and its help window against a scripted keyboard, screen and clock. Keys are
 * queued first, then a wait consumes them; a wait that finds the queue empty throws ScriptEnded,
 * which many tests use to stop while something is still on screen. Idle steps in the script move
 * the clock, so times are exact and nothing depends on real time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/core/datetime.h"
#include "services/tui/help.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

using namespace svc;
using testing_support::Keys;
using testing_support::ScreenDriver;

// The clock starts at 9:00:00 and an idle step of 100 is one second. Keys queued later join the
// end, so 'b' from the first batch comes before the five new idle steps; 3 + 5 steps end at
// 9:00:08.
TEST(Console, TheIdleProcedureRunsWhileNoKeyComesAndSeesTheClockMove) {
  ScreenDriver d;
  std::vector<Time> seen;
  d.con().set_idle([&] { seen.push_back(d.con().clock().now()); });
  d.keys({Keys::idle(3, 100), 'a', 'b'});
  EXPECT_EQ(d.con().get_key(), 'a');
  EXPECT_EQ(seen, (std::vector<Time>{time_of(9, 0, 1), time_of(9, 0, 2), time_of(9, 0, 3)}));
  d.con().clear_idle();
  d.keys({Keys::idle(5, 100)});
  EXPECT_EQ(d.con().get_key(), 'b');
  EXPECT_THROW(d.con().get_key(), ScriptEnded);  // idle polls pass, then the script is out
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(d.clock().now(), time_of(9, 0, 8));
}

TEST(Console, AnIdleLoopPollingForKeysEndsWhenAKeyIsTyped) {
  // The station's blanker loops inside the idle procedure, polling the
  // keyboard; each poll is one idle step of the script.
  ScreenDriver d;
  int polls = 0;
  int entered = 0;
  // The flush drops both 'x' and 'y', but 'z' lies behind the later() mark and survives it. No
  // idle step precedes 'z', so the newly set procedure is not entered and the count stays at 1.
  d.con().set_idle([&] {
    ++entered;
    d.con().clear_idle();  // it disarms itself while it runs
    while (!d.con().key_waiting()) ++polls;
    d.con().flush_typeahead();  // the key that woke it is not input
    d.con().set_idle([&] { ++entered; });
  });
  d.keys({Keys::idle(1000, 1), 'x', 'y', Keys::later(), 'z'});
  EXPECT_EQ(d.con().get_key(), 'z');
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(polls, 999);  // the first step was the wait that called it
  EXPECT_EQ(d.clock().now(), time_of(9, 0, 10));
}

TEST(Console, KeyWaitingAnswersWithoutTakingTheKey) {
  ScreenDriver d;
  d.keys({'q'});
  EXPECT_TRUE(d.con().key_waiting());
  EXPECT_EQ(d.con().get_key(), 'q');
  EXPECT_FALSE(d.con().key_waiting());  // a report polling for Esc runs on at the end of the script
}

TEST(Console, BeepsAreCountedAndTheAlertFollowsTheBeepSetting) {
  ScreenDriver d;
  d.con().beep(440, 50);
  d.con().beep(0, 500);  // a silent pause
  EXPECT_EQ(d.beeps(), 1);
  EXPECT_EQ(d.last_frequency(), 440);
  EXPECT_EQ(d.backend().pauses(), 1);
  d.con().set_beeps(false);
  d.con().alert();
  EXPECT_EQ(d.beeps(), 1);
  d.con().set_beeps(true);
  d.con().alert();
  EXPECT_EQ(d.beeps(), 2);
}

// The last section is left empty on purpose: the fixture appends its lines to the end of this
// text, and they fall under "long".
constexpr const char* kHelpFile =
    "; help file for the tests\n"
    "[TC_UPD]\r\n"
    "Punch Clock help\r\n"
    "\tindented\n"
    "; not shown\n"
    "\n"
    "[ long ]\n";

// A section that exists but has no lines is still found, unlike a missing one. The tab becomes
// eight blanks, and the CR of a CRLF line end is dropped.
TEST(Help, SectionsAreFoundByNameWithoutRegardToCase) {
  auto s = help_section(kHelpFile, "tc_upd");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (std::vector<std::string>{"Punch Clock help", "        indented"}));
  EXPECT_TRUE(help_section(kHelpFile, "LONG"));
  EXPECT_FALSE(help_section(kHelpFile, "TC_TBL"));
  EXPECT_FALSE(load_help("/nonexistent/VRL.HLP", "TC_UPD"));
}

class HelpOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text = kHelpFile;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
    testing_support::write_file(dir.file("VRL.HLP"), text);
    d.con().set_help_file(dir.file("VRL.HLP"));
  }
  // The scope must live until get_key returns, since F1 looks up its name during the wait.
  int wait_under(const std::string& name) {
    HelpScope scope(d.con(), name);
    return d.con().get_key();
  }
  // Declared before the driver so that it is destroyed after it: the help file's directory
  // outlasts the console that reads it.
  testing_support::TempDir dir;
  ScreenDriver d;
};

TEST_F(HelpOnScreen, F1ShowsTheSectionAndTheWaitGoesOnAfterwards) {
  d.keys({key::kHelp});
  // The script runs out with the help window open, so the exception unwinds through it. shows()
  // still finds the help text, while current_row() reads the screen after the window has gone.
  EXPECT_THROW(wait_under("TC_UPD"), ScriptEnded);
  EXPECT_TRUE(d.shows("Punch Clock help")) << d.dump();
  EXPECT_EQ(d.current_row(5), "");  // the help window is closed again

  d.keys({key::kHelp, key::kEsc, 'k'});
  EXPECT_EQ(wait_under("TC_UPD"), 'k');
  d.keys({key::kHelp});
  EXPECT_EQ(wait_under(""), key::kHelp);  // no help name: F1 is an ordinary key
}

TEST_F(HelpOnScreen, AMissingSectionOrFileSaysSo) {
  d.keys({key::kHelp});
  EXPECT_THROW(wait_under("NO_SUCH"), ScriptEnded);
  EXPECT_TRUE(d.shows("No help is available for this screen.")) << d.dump();
  d.con().set_help_file(dir.file("MISSING.HLP"));
  d.keys({key::kHelp});
  EXPECT_THROW(wait_under("TC_UPD"), ScriptEnded);
  EXPECT_TRUE(d.shows("No help is available for this screen.")) << d.dump();
}

// The window holds 16 lines. PgDn moves the top from 1 to 17 and Down to 18, which shows 18 to 33;
// the last page starts at 40 - 16 + 1 = 25.
TEST_F(HelpOnScreen, ALongSectionScrolls) {
  d.keys({key::kHelp});
  EXPECT_THROW(wait_under("long"), ScriptEnded);
  EXPECT_TRUE(d.shows("line 16"));
  EXPECT_FALSE(d.shows("line 17"));
  d.keys({key::kHelp, key::kPgDn, key::kDown});
  EXPECT_THROW(wait_under("long"), ScriptEnded);
  EXPECT_FALSE(d.shows("line 17 "));
  EXPECT_TRUE(d.shows("line 18"));
  EXPECT_TRUE(d.shows("line 33"));
  d.keys({key::kHelp, key::kLastPage});
  EXPECT_THROW(wait_under("long"), ScriptEnded);
  EXPECT_TRUE(d.shows("line 40"));
  EXPECT_TRUE(d.shows("line 25"));
  EXPECT_FALSE(d.shows("line 24"));
}

}  // namespace
