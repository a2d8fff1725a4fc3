// The employee's own tables (time card, schedules, to-do notes), the menu
// and its reminder check.

#include <gtest/gtest.h>

#include "services/tui/keys.h"
#include "station/menu.h"
#include "station/timecard.h"
#include "station/todo.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using testing_support::Keys;
namespace key = svc::key;
using svc::time_of;

class TablesTest : public StationTest {
 protected:
  void SetUp() override {
    add_person(kErik);
    add_person(kTom);
    add_account("GENERAL", "General Labor");
  }
  bool run(const std::function<void()>& procedure, std::initializer_list<Keys> script) {
    open_station();
    sign_on(kErik);
    d.keys(script);
    return d.run(procedure);
  }
};

TEST_F(TablesTest, TheTimeCardOpensOnTheLatestPunches) {
  for (int i = 0; i < 30; ++i)
    add_punch(kErik, today() - 15 + i / 2, i % 2 ? time_of(16, i) : time_of(7, i), i % 2 ? "O" : "I");
  add_punch(kTom, today(), time_of(7, 0), "I");
  EXPECT_FALSE(run([&] { station::TC_TBL(ctx); }, {}));
  EXPECT_TRUE(d.shows("Time Card for: Lindqvist, Erik")) << d.dump();
  EXPECT_TRUE(d.shows("01/14/24   Sunday     4:29PM  Punch Out")) << d.dump();
  EXPECT_FALSE(d.shows("12/31/23"));  // the first punches are on an earlier page
  EXPECT_FALSE(d.shows("01/15/24"));  // Tom's punch is not his
}

TEST_F(TablesTest, APunchFromTheTableIsOnThePageAtOnce) {
  add_punch(kErik, today(), time_of(7, 0), "I", "GENERAL");
  add_punch(kErik, today(), time_of(8, 0), "X");
  const int action = 6;
  ctx.action = action;
  EXPECT_FALSE(run([&] { station::TC_TBL(ctx); }, {key::kEnter, key::kEnter, key::kEnter}));
  EXPECT_TRUE(d.shows(" 9:00AM  Punch In")) << d.dump();
  EXPECT_TRUE(d.row(7).find(" 8:00AM  ") != std::string::npos && d.row(7).find("Punch") == std::string::npos)
      << d.dump();
  EXPECT_TRUE(run([&] { station::TC_TBL(ctx); }, {key::kEsc}));
  EXPECT_EQ(ctx.action, action);  // the caller's action is kept
}

// Twelve quick Enters on the time card: the first confirm punches, and the
// keys typed ahead of it are dropped instead of opening and confirming the
// next forms (which gave In, Out, In within a minute).
TEST_F(TablesTest, QuickEntersGiveOnePunchPerConfirmedForm) {
  add_punch(kErik, today(), time_of(7, 0), "I", "GENERAL");
  std::vector<Keys> enters(12, Keys(key::kEnter));
  open_station();
  sign_on(kErik);
  d.keys(enters);
  EXPECT_FALSE(d.run([&] { station::TC_TBL(ctx); }));
  auto p = all<data::VtiRec>("VTIME");
  ASSERT_EQ(p.size(), 2u) << d.dump();
  EXPECT_EQ(p[1].PUNCH, "O");
  EXPECT_EQ(d.keys_left(), 0u);
  // Enter typed after the punch was made is a new punch, as ever.
  d.keys({Keys::later(), key::kEnter, key::kEnter, key::kEnter, key::kEnter});
  EXPECT_FALSE(d.run([&] { station::TC_TBL(ctx); }));
  EXPECT_EQ(all<data::VtiRec>("VTIME").size(), 3u) << d.dump();
}

TEST_F(TablesTest, WithoutPunchesTheTablePunchesFirst) {
  EXPECT_FALSE(run([&] { station::TC_TBL(ctx); }, {}));
  EXPECT_TRUE(d.shows("Punch Clock")) << d.dump();
  // Left without punching: nothing to show, the table closes.
  EXPECT_TRUE(run([&] { station::TC_TBL(ctx); }, {key::kEsc}));
}

TEST_F(TablesTest, NoSchedulesLeavesTheFileClosed) {
  EXPECT_FALSE(run([&] { station::SCH_TBL(ctx); }, {}));
  EXPECT_TRUE(d.shows("You have no schedules on file")) << d.dump();
  EXPECT_TRUE(run([&] { station::SCH_TBL(ctx); }, {'x'}));
  EXPECT_FALSE(ctx.TRX.is_open());
  add_schedule(kErik, today() + 1, time_of(7, 0), time_of(15, 30));
  add_schedule(kTom, today() + 1, time_of(8, 0), time_of(12, 0));
  const int beeps = d.beeps();
  EXPECT_FALSE(run([&] { station::SCH_TBL(ctx); }, {key::kEnter}));
  EXPECT_TRUE(d.shows("01/16/24   Tuesday    7:00AM   3:30PM  W      2000-PRD")) << d.dump();
  EXPECT_FALSE(d.shows("12:00PM"));
  EXPECT_EQ(d.beeps(), beeps + 1);  // Enter is no key here
}

TEST_F(TablesTest, ANoteWithoutADateIsDueTomorrow) {
  // The empty list offers a first note; its date is cleared and saved.
  EXPECT_TRUE(run([&] { station::TO_DO_TBL(ctx); },
                  {'Y', key::kBackspace, key::kBackspace, key::kBackspace, key::kBackspace, key::kBackspace,
                   key::kBackspace, key::kBackspace, key::kBackspace, key::kEnter, "Order labels", key::kAccept,
                   key::kEsc}));
  auto notes = all<data::VtoRec>("VTODO");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].DATE, today() + 1);
  EXPECT_EQ(notes[0].EMP, kErik.emp);
  EXPECT_EQ(notes[0].NOTE, "Order labels");
  EXPECT_FALSE(ctx.VTO.is_open());
  // Announced by the menu's check from then on.
  d.clock().set(today() + 1, time_of(8, 0));
  EXPECT_TRUE(run([&] { station::check_reminders(ctx, {}); }, {'n'}));
  EXPECT_TRUE(d.shows("You have a To-Do Note to Read!")) << d.dump();
}

TEST_F(TablesTest, TheReminderCheckShowsDueNotesUntilTheFirstNo) {
  add_note(kErik, today() - 1, "Past");
  add_note(kErik, today(), "First");
  add_note(kErik, today() + 2, "Second");
  add_note(kErik, today() + 3, "Third");
  add_note(kTom, today(), "Tom's");
  int shown = 0;
  // Y and F9 keep the first; Y and Enter delete the second; N skips the third.
  EXPECT_TRUE(run([&] { station::check_reminders(ctx, [&] { ++shown; }); },
                  {'?', 'y', key::kF(9), 'Y', key::kEnter, 'n', 'y'}));
  EXPECT_EQ(d.keys_left(), 1u);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(d.beeps(), 1 + 1 + 1 + 1 + 1 + 1);  // three reminders, two forms, one wrong key
  std::vector<std::string> left;
  for (const auto& n : all<data::VtoRec>("VTODO")) left.push_back(n.NOTE.str());
  EXPECT_EQ(left, (std::vector<std::string>{"Past", "First", "Third", "Tom's"}));
}

TEST_F(TablesTest, BadgeSignOnOpensTheTimeCardAndThePunchForm) {
  ctx.badge_signon = true;
  ctx.badge_punch_pending = true;
  EXPECT_FALSE(run([&] { station::MAIN_2(ctx); }, {}));
  EXPECT_TRUE(d.shows("Punch Clock")) << d.dump();
  EXPECT_TRUE(d.shows("Time Card for: Lindqvist, Erik"));
  // Punched once; choosing the time card again does not punch first.
  EXPECT_FALSE(run([&] { station::MAIN_2(ctx); }, {key::kEnter, key::kEnter, key::kEsc, key::kEnter}));
  EXPECT_FALSE(ctx.badge_punch_pending);
  EXPECT_TRUE(d.shows("Punch In")) << d.dump();
  EXPECT_FALSE(d.shows("Punch Clock"));
  EXPECT_EQ(all<data::VtiRec>("VTIME").size(), 1u);
}

TEST_F(TablesTest, TheMenuMovesItsMarkRound) {
  EXPECT_TRUE(run([&] { station::MAIN_2(ctx); }, {key::kUp, key::kDown, key::kDown, key::kUp, key::kUp, 'x',
                                                  key::kEsc, key::kEnter}));
  EXPECT_EQ(d.beeps(), 1);
  EXPECT_TRUE(d.shows("Exit Vorlane! Program")) << d.dump();
  EXPECT_TRUE(d.shows("\u25BA  5. Exit")) << d.dump();
}

}  // namespace
