// The employee pick list shared by the programs (NAME_LST1) and its search.

#include <gtest/gtest.h>

#include "common/context.h"
#include "common/dos.h"
#include "common/name_list.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

namespace key = svc::key;
using testing_support::ScreenDriver;
using testing_support::TempDir;

// Each test starts with an empty employee file and a user at level 2, which is enough to open the
// list. A test that needs other rights changes the level before it calls pick().
struct NameList : ::testing::Test {
  TempDir dir;
  ScreenDriver d;
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  svc::RecFile<data::EmpRec> emp;

  void SetUp() override {
    ASSERT_EQ(emp.create(dir.file("EMPWIN.DAT")), svc::kOk);
    ASSERT_EQ(emp.open(dir.file("EMPWIN.DAT")), svc::kOk);
    ctx.user.LEVEL = 2;
  }
  // The buffer is cleared first so that nothing from the employee added before gets into this one.
  void add(const char* last, const char* first, const char* number, const char* status = "FTIME") {
    emp.clear();
    emp.rec.EMPNAME.LAST = last;
    emp.rec.EMPNAME.FIRST = first;
    emp.rec.EMP = number;
    emp.rec.STATUS = status;
    ASSERT_EQ(emp.add(), svc::kOk);
  }
  // Clearing the buffer makes sure that an employee found in it afterwards was put there by the
  // list and not left over from add(). The result is false when the keys ran out with the list
  // still open.
  bool pick(std::initializer_list<testing_support::Keys> keys) {
    ctx.action = common::kSelect;
    emp.clear();
    d.keys(keys);
    return d.run([&] { common::NAME_LST1(ctx, emp); });
  }
};

// Baker is added first but listed second, since the list runs by name. That is why one Down from
// Anderson lands on him.
TEST_F(NameList, ListsEveryoneAndEnterPicksTheHighlighted) {
  add("Baker", "Tom", "100", "TERM");
  add("Anderson", "Maria", "300");
  ASSERT_TRUE(pick({key::kDown, key::kEnter})) << d.dump();
  EXPECT_EQ(ctx.action, common::kDone);
  EXPECT_EQ(emp.rec.EMP, "100");  // terminated, and listed all the same
  EXPECT_TRUE(d.shows("Baker, Tom"));
  EXPECT_TRUE(d.shows("Employee Lookup Table"));
}

// The name serves as the employee number as well, which keeps the numbers different. "Smy" passes
// over Smith, which sorts before it; after Backspace the search runs again and goes back up to
// Smith instead of staying on Smythe.
TEST_F(NameList, SearchGoesToTheFirstNameAtOrAfterTheTextOrTheLast) {
  for (const char* n : {"Adams", "Quinn", "Smith", "Smythe", "Tanaka"}) add(n, "A", n);
  ASSERT_TRUE(pick({"Smy", key::kEnter}));
  EXPECT_EQ(emp.rec.EMPNAME.LAST, "Smythe");
  // Nothing at or after "Zz": the last employee.
  ASSERT_TRUE(pick({"Zz", key::kEnter}));
  EXPECT_EQ(emp.rec.EMPNAME.LAST, "Tanaka");
  // Backspace takes a character off: "Sm" again.
  ASSERT_TRUE(pick({"Smy", key::kBackspace, key::kEnter}));
  EXPECT_EQ(emp.rec.EMPNAME.LAST, "Smith");
}

// After one Esc the run is false because the list is still waiting, now with an empty search. The
// second Esc leaves it, while kReject with no search typed leaves at once.
TEST_F(NameList, EscClearsTheSearchFirstThenLeavesWithoutAChoice) {
  add("Adams", "A", "1");
  add("Smith", "A", "2");
  ASSERT_FALSE(pick({"Sm", key::kEsc}));
  EXPECT_TRUE(d.shows("Search:")) << d.dump();
  EXPECT_FALSE(d.shows("Search: Sm"));
  ASSERT_TRUE(pick({"Sm", key::kEsc, key::kEsc}));
  EXPECT_EQ(ctx.action, common::kSelect);
  ASSERT_TRUE(pick({key::kReject}));
  EXPECT_EQ(ctx.action, common::kSelect);
}

// Enter here answers the message, as there is no line to pick, so the action stays at kSelect.
TEST_F(NameList, AnEmptyFileSaysSo) {
  ASSERT_TRUE(pick({key::kEnter}));
  EXPECT_TRUE(d.shows("EMPLOYEE INFORMATION COULD NOT BE FOUND!")) << d.dump();
  EXPECT_EQ(ctx.action, common::kSelect);
  EXPECT_EQ(d.beeps(), 1);
}

// A lower number means more rights: 2 opens the list and 3 is refused. An employee is on file, so
// the refusal cannot be mistaken for the message about an empty file.
TEST_F(NameList, NeedsLevelTwo) {
  add("Adams", "A", "1");
  ctx.user.LEVEL = 3;
  ASSERT_TRUE(pick({key::kEnter}));
  EXPECT_TRUE(d.shows("higher level of authorization")) << d.dump();
  EXPECT_EQ(ctx.action, common::kSelect);
}

// True means the employee is left out of the list. "R" leaves out those with status TERM, "T"
// leaves out the others, and "A" keeps even a terminated one.
TEST(EmployeeFilter, RegularTermAndAll) {
  data::EmpRec term;
  term.STATUS = "TERM";
  data::EmpRec full;
  full.STATUS = "FTIME";
  EXPECT_TRUE(common::filtered_out("R", term));
  EXPECT_FALSE(common::filtered_out("R", full));
  EXPECT_FALSE(common::filtered_out("T", term));
  EXPECT_TRUE(common::filtered_out("T", full));
  EXPECT_FALSE(common::filtered_out("A", term));
  EXPECT_FALSE(common::filtered_out("", full));
}

}  // namespace
