/*
 * Drives the to-do list and the note form with scripted keys and checks both the screen and the
 * note file afterwards. Tests seed notes straight into the file with note(), then call table() or
 * form(), which hand their keys to run(). The result tells whether the procedure came back by
 * itself; false means the keys ran out while a screen was still open, so its last state can be
 * read from the driver. Stored notes are read back from the file, not from the program's own
 * record buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/startup.h"
#include "admin/todo.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;
using svc::date_of;

// The driver's clock stands at 9:00 on 01/15/2024, a Monday.
class Todo : public ::testing::Test {
 protected:
  void SetUp() override {
    site.add_employee("300", "Dunn", "Dora", "DORA", "dora1", 2);
    p.open(site);
    p.sign_on(kBoss);
  }
  // Adds the note through a file handle of its own, so no form rule or default touches it. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  svc::RecPos note(const char* emp, svc::Date date, const char* text) {
    svc::RecFile<data::VtoRec> f;
    EXPECT_EQ(f.open(site.path_of<data::VtoRec>()), svc::kOk);
    f.rec.EMP = emp;
    f.rec.DATE = date;
    f.rec.NOTE = text;
    EXPECT_EQ(f.add(), svc::kOk) << f.error();
    return f.position();
  }
  bool run(const std::vector<Keys>& keys, const std::function<void()>& procedure) {
    p.d.keys(keys);
    // Stays false unless the procedure comes back, so it must be cleared before each run.
    bool returned = false;
    p.run(procedure, &returned);
    return returned;
  }
  bool table(const std::vector<Keys>& keys) {
    return run(keys, [&] { admin::TODO_TBL(p.ctx); });
  }
  // TODO_UPD on the note at `pos` with `action`, as the list or the to-do
  // check after sign-on opens it.
  bool form(int action, svc::RecPos pos, int reminder, const std::vector<Keys>& keys) {
    admin::G_OPENFILES(p.ctx, 4, false);
    EXPECT_EQ(p.ctx.VTO.get_pos(pos), svc::kOk);
    p.ctx.action = action;
    return run(keys, [&] { admin::TODO_UPD(p.ctx, reminder); });
  }
  // The notes come in the order they were added, not by date; the tests that index the result rely
  // on this.
  std::vector<data::VtoRec> stored() const { return site.all<data::VtoRec>(); }

  TestSite site;
  Program p;
};

TEST_F(Todo, TheListHoldsTheUsersOwnNotesByDateWithTheDayName) {
  // The later date is added first and another employee's note falls between the two, so both the
  // sorting and the filter by employee are put to the test.
  note(kBossEmp, date_of(1, 20, 2024), "Order stock");
  note("300", date_of(1, 17, 2024), "Not mine");
  note(kBossEmp, date_of(1, 16, 2024), "Call the bank");
  EXPECT_FALSE(table({}));
  EXPECT_TRUE(p.d.shows("To Do List for: Boss, Barbara")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("To Do Reminders for Barbara Boss"));
  auto first = p.d.find("01/16/24   Tuesday   Call the bank");
  auto second = p.d.find("01/20/24  Saturday   Order stock");
  // A row of 0 means the text was not found. The next check wants the rows adjacent, which leaves
  // no room for the other employee's note of the 17th.
  ASSERT_NE(first.first, 0) << p.d.dump();
  EXPECT_EQ(second.first, first.first + 1) << p.d.dump();
  EXPECT_FALSE(p.d.shows("Not mine"));
}

TEST_F(Todo, ANewNoteIsTheUsersAndDueTomorrowUnlessDated) {
  // With one note on file the list opens directly, without the offer of a first note.
  note(kBossEmp, date_of(2, 1, 2024), "Existing");
  EXPECT_FALSE(table({key::kIns, key::kEnter, "Buy milk", key::kAccept}));
  EXPECT_TRUE(p.d.shows("01/16/24   Tuesday   Buy milk")) << p.d.dump();
  // F4 picks the date from the calendar (opened on today).
  EXPECT_FALSE(table({key::kIns, key::kF(4), key::kRight, key::kRight, key::kRight, key::kEnter, key::kEnter,
                      "Dated", key::kAccept}));
  // Esc in the calendar keeps the date the field had.
  EXPECT_FALSE(table({key::kIns, key::kF(4), key::kPgDn, key::kEsc, key::kEnter, "Kept", key::kAccept}));
  auto all = stored();
  ASSERT_EQ(all.size(), 4u);
  // The fourth record is "Kept": the page turned in the calendar is dropped by Esc, and the
  // default of 01/16 stands.
  EXPECT_EQ(all[3].DATE, date_of(1, 16, 2024));
  EXPECT_EQ(all[1].EMP, kBossEmp);
  EXPECT_EQ(all[1].DATE, date_of(1, 16, 2024));
  EXPECT_EQ(all[1].NOTE, "Buy milk");
  // Three steps right from today, 01/15, give 01/18.
  EXPECT_EQ(all[2].DATE, date_of(1, 18, 2024));
  EXPECT_EQ(all[2].NOTE, "Dated");
}

TEST_F(Todo, AnEmptyListOffersAFirstNoteAndNoLeaves) {
  // Declining the offer ends the procedure, so this run returns, and the note file is closed again
  // on the way out.
  EXPECT_TRUE(table({"N"}));
  EXPECT_TRUE(p.d.shows("No To-Do Records Could be Found!")) << p.d.dump();
  EXPECT_FALSE(p.ctx.VTO.is_open());
  // After the first note is saved the list opens on it and waits, hence false.
  EXPECT_FALSE(table({"Y", key::kEnter, "First note", key::kAccept}));
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].DATE, date_of(1, 16, 2024));
}

TEST_F(Todo, F9LeavesAtOnceWithoutWriting) {
  const svc::RecPos pos = note(kBossEmp, date_of(1, 15, 2024), "Keep me");
  EXPECT_TRUE(form(common::kChange, pos, 0, {key::kEnter, "Changed", key::kF(9)}));
  // The action keeps the value it was called with; a completed delete leaves kDone instead.
  EXPECT_EQ(p.ctx.action, common::kChange);
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].NOTE, "Keep me");
}

TEST_F(Todo, TheReminderFormDeletesOnEnterAndKeepsTheNoteOnF9) {
  const svc::RecPos pos = note(kBossEmp, date_of(1, 15, 2024), "Due today");
  EXPECT_TRUE(form(common::kDelete, pos, 1, {key::kF(9)}));
  EXPECT_TRUE(p.d.shows("Press Enter to Delete or F9 to Save & Continue")) << p.d.dump();
  EXPECT_FALSE(p.d.shows("Window 27")) << "no help lines in the reminder form";
  EXPECT_EQ(stored().size(), 1u);

  // The position is still good because F9 left the note in the file.
  EXPECT_TRUE(form(common::kDelete, pos, 1, {key::kEnter}));
  EXPECT_EQ(p.ctx.action, common::kDone);
  EXPECT_TRUE(stored().empty());
}

TEST_F(Todo, DeleteFromTheListAsksWithAWarning) {
  note(kBossEmp, date_of(1, 16, 2024), "First");
  note(kBossEmp, date_of(1, 17, 2024), "Second");
  // The keys end at the warning, so nothing is deleted yet. The next run starts on the first row
  // again and needs its own Down.
  EXPECT_FALSE(table({key::kDown, key::kDel}));
  EXPECT_TRUE(p.d.shows("WARNING! - Press Enter to Delete or ESC to Cancel")) << p.d.dump();
  EXPECT_FALSE(table({key::kDown, key::kDel, key::kEnter}));
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].NOTE, "First");
}

TEST_F(Todo, TheListAndFormNeedLevelTwo) {
  // A lower number means more authority: level 3 is refused where level 2 is enough.
  site.add_employee("400", "Eve", "Evan", "EVAN", "evan1", 3);
  p.sign_on("EVAN");
  EXPECT_TRUE(table({key::kEnter}));
  EXPECT_TRUE(p.d.shows("a higher level of authorization!")) << p.d.dump();
  EXPECT_FALSE(p.ctx.VTO.is_open());
}

}  // namespace
