/*
 * Checks the message boxes by feeding them keys and looking at the text, the answer and the number
 * of beeps. Each box beeps once as it appears unless beeps are off, and the two that ask a
 * question beep again for a key they don't take. A run that uses up its keys leaves the box
 * waiting, which some tests use on purpose to look at it. The last test reads message lines from a
 * file instead and depends on the order of its calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/context.h"
#include "common/notices.h"
#include "common/reminder.h"
#include "common/xims.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::Keys;
using testing_support::ScreenDriver;
namespace key = svc::key;

// A fresh screen and context for each case, so beeps and text from one box cannot count towards
// the next. ctx is built from the two members above it and has to stay last.
struct Station {
  ScreenDriver d;
  common::DosServices dos{"", std::vector<std::string>{}};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
};

TEST(Notices, ExclusiveAndNoRecsShowTheirTextsBeepAndWaitForAKey) {
  Station s;
  s.d.keys({"x"});
  EXPECT_TRUE(s.d.run([&] { common::EXCLUSIVE(s.ctx); }));
  for (const char* line : {"WARNING", "Network Warning", "This procedure requires exclusive control over all",
                           "data files.  Make sure there are no other users", "currently logged into VRL!",
                           "Press any key to Continue"})
    EXPECT_TRUE(s.d.shows(line)) << line;
  EXPECT_EQ(s.d.beeps(), 1);

  Station t;
  // Set before the box is shown, because the beep comes with it. The text and the wait for a key
  // stay the same.
  t.ctx.set_beeps_off(true);
  t.d.keys({"x"});
  EXPECT_TRUE(t.d.run([&] { common::NO_RECS(t.ctx); }));
  for (const char* line : {"Employee Records Not Found!", "You must add employee information before",
                           "using this procedure.", "Press any key to Continue"})
    EXPECT_TRUE(t.d.shows(line)) << line;
  EXPECT_EQ(t.d.beeps(), 0);
}

// Enter, "x", "y" makes 3 beeps: one for the box and one for each of the two wrong keys. Esc
// counts as N only when esc_answers_no is set; otherwise it is one more wrong key, so Esc alone
// gives 2 beeps and no answer.
TEST(Notices, DoRecsAnswersYOrNAndBeepsAtAnythingElse) {
  struct Case {
    std::vector<Keys> keys;
    bool esc_answers_no;
    char answer;  // 0: still waiting
    int beeps;
  };
  const std::vector<Case> cases = {
      {{"Y"}, true, 'Y', 1},          {{"y"}, true, 'Y', 1},         {{"N"}, true, 'N', 1},
      {{"n"}, true, 'N', 1},          {{key::kEsc}, true, 'N', 1},   {{key::kEnter, "x", "y"}, true, 'Y', 3},
      {{key::kEsc}, false, 0, 2},     {{key::kEsc, "n"}, false, 'N', 2},
  };
  for (const Case& c : cases) {
    Station s;
    s.d.keys(c.keys);
    // Stays 0 when the keys run out, because DO_RECS then never returns a value to assign. The
    // result of run is not checked for the same reason: one case is meant to end while waiting.
    char answer = 0;
    s.d.run([&] { answer = common::DO_RECS(s.ctx, 1, c.esc_answers_no); });
    EXPECT_EQ(answer, c.answer) << c.keys.size() << c.esc_answers_no;
    EXPECT_EQ(s.d.beeps(), c.beeps) << c.keys.size() << c.esc_answers_no;
  }
}

TEST(Notices, DoRecsFirstLineByKind) {
  // Kinds without a text of their own, here 0 and 9, get the general line.
  const std::vector<std::pair<int, const char*>> kinds = {
      {1, "No Employee Data Could be Found!"}, {2, "No Schedule Data Could be Found!"},
      {3, "No TimeCard Data Could be Found!"}, {4, "There are no messages on file!"},
      {5, "No To-Do Records Could be Found!"}, {6, "Employee Account Code Setup"},
      {0, "No Data Records Could by Found!"},  {9, "No Data Records Could by Found!"},
  };
  for (auto [kind, first] : kinds) {
    Station s;
    // No keys are given, so the box is still waiting when its lines are checked.
    s.d.run([&] { common::DO_RECS(s.ctx, kind); });
    EXPECT_TRUE(s.d.shows(first)) << kind;
    EXPECT_TRUE(s.d.shows("Would you like to enter a new record?"));
    EXPECT_TRUE(s.d.shows("Press Y to Add or N to Cancel"));
  }
}

// Esc has no meaning here, unlike in DO_RECS: Esc, Enter, "n" gives 1 + 2 = 3 beeps before the N.
TEST(Reminder, TheFirstNoteAndTheOthersAndTheTwoAnswers) {
  struct Case {
    int count;
    std::vector<Keys> keys;
    char answer;
    int beeps;
  };
  const std::vector<Case> cases = {
      {1, {"Y"}, 'Y', 1}, {1, {"y"}, 'Y', 1}, {2, {"N"}, 'N', 1},
      {2, {"n"}, 'N', 1}, {1, {key::kEsc, key::kEnter, "n"}, 'N', 3},  // only Y and N answer
  };
  for (const Case& c : cases) {
    Station s;
    s.d.keys(c.keys);
    char answer = 0;
    EXPECT_TRUE(s.d.run([&] { answer = common::REMINDER(s.ctx, c.count); }));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(s.d.beeps(), c.beeps);
    // The spaces bring the first text to the 36 characters of the second, so both fill the same
    // width.
    EXPECT_TRUE(s.d.shows(c.count == 1 ? "   You have a To-Do Note to Read!   " : "You Have Another To-Do Note to Read!"))
        << s.d.dump();
    EXPECT_TRUE(s.d.shows("Would you like to read it now?"));
    EXPECT_TRUE(s.d.shows("Select Yes to View or No to Continue"));
  }
}

TEST(Xims, TheLinesOfAWindowOrOfTheOneReadBeforeIt) {
  testing_support::TempDir dir;
  svc::RecFile<data::MesRec> mes;
  ASSERT_EQ(mes.create(dir.file("MESYS.DAT")), svc::kOk);
  ASSERT_EQ(mes.open(dir.file("MESYS.DAT")), svc::kOk);
  mes.rec.WINDOW = 10;
  mes.rec.LINES.LINE1 = "Ten one";
  mes.rec.LINES.LINE2 = "Ten two";
  ASSERT_EQ(mes.add(), svc::kOk);
  mes.clear();
  // A window not on file gives whatever lines the buffer still holds. The buffer was cleared after
  // the add, so 11 finds none; 10 is then read, and 40 gives its lines again. Without the clear,
  // or with 10 asked for first, 11 would return the lines of window 10 too.
  EXPECT_EQ(common::XIMS(mes, 11), (std::pair<std::string, std::string>{"", ""}));
  EXPECT_EQ(common::XIMS(mes, 10), (std::pair<std::string, std::string>{"Ten one", "Ten two"}));
  EXPECT_EQ(common::XIMS(mes, 40), (std::pair<std::string, std::string>{"Ten one", "Ten two"}));
}

}  // namespace
