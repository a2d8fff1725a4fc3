/*
 * Tests the on-duty table, which searches the employees for those whose latest punch is an In and
 * collects them in a scratch file named after the user. The fixture writes employees and punches
 * to the site, then opens the program and signs on. A run takes an Enter to start the search, idle
 * polls to carry it past its key tests, and a last key to close the table or message. The scratch
 * file has to exist during the run and be gone afterwards, and it must not disturb the file of
 * another user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/onduty.h"
#include "services/core/datetime.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"
#include "tests/harness/tempdir.h"

namespace {

using namespace admin_test;
namespace key = svc::key;
using svc::time_of;

// The same day as the driver's clock, so punches can be placed today or some days back.
const svc::Date kToday = svc::date_of(1, 15, 2024);

class OnDuty : public ::testing::Test {
 protected:
  TestSite site;
  Program p;

  // Window 14 is the information text the table shows. Diaz has level 1 and is the second
  // administrator for the test with two stations; having no punches, she stays out of the list
  // herself.
  void SetUp() override {
    site.add_window(14);
    site.add_employee("700", "Diaz", "Diane", "DIANE", "", 1);
  }

  void employee(const char* emp, const char* last, const char* first, const char* user_id) {
    data::EmpRec e;
    e.EMP = emp;
    e.EMPNAME.LAST = last;
    e.EMPNAME.FIRST = first;
    e.USERID = user_id;
    e.LEVEL = 3;
    site.add(e);
  }
  // `status` is "I" for in or "O" for out. A person's state follows from the latest record, so the
  // times given matter.
  void punch(const char* emp, const char* last, const char* first, svc::Date d, svc::Time t, const char* status) {
    data::VtiRec v;
    v.EMP = emp;
    v.EMPNAME.LAST = last;
    v.EMPNAME.FIRST = first;
    v.DATE = d;
    v.ATIME = t;
    v.PUNCH = status;
    site.add(v);
  }
  // A staff in every state: on duty for days, gone home, never punched,
  // without a user id, and the last in name order.
  void staff() {
    employee("200", "Adams", "Ann", "AADAMS");
    // In at 7:30 three days ago and never out: this has to appear as 01/12/24, since age does not
    // end a duty.
    punch("200", "Adams", "Ann", kToday - 3, time_of(7, 30), "I");
    employee("300", "Baker", "Bob", "BBAKER");
    punch("300", "Baker", "Bob", kToday, time_of(8, 0), "I");
    punch("300", "Baker", "Bob", kToday, time_of(12, 0), "O");
    employee("400", "Clark", "Cy", "CCLARK");
    employee("500", "Dunn", "Dee", "");
    punch("500", "Dunn", "Dee", kToday, time_of(8, 0), "I");
    employee("600", "Zeller", "Zed", "ZZELLER");
    // The Out at 6:15 comes before the In at 9:05, so Zeller is on duty. Baker has the reverse
    // order and is not.
    punch("600", "Zeller", "Zed", kToday, time_of(6, 15), "O");
    punch("600", "Zeller", "Zed", kToday, time_of(9, 5), "I");
  }
  void open(const char* user = kBoss) {
    p.open(site);
    p.sign_on(user);
  }
  // The name depends on the user signed on, so this is meaningful only after open().
  bool scratch_exists() const { return std::filesystem::exists(admin::onduty_file(p.ctx)); }
};

TEST_F(OnDuty, ListsEveryoneWithAUserIdWhoseLatestPunchIsAnIn) {
  staff();
  open();
  bool existed = false;
  // The file is gone by the time the run returns, so its existence is noted at the idle polls;
  // once true, `existed` stays true.
  p.d.con().set_idle([&] { existed = existed || scratch_exists(); });
  // An action is set beforehand to see that the table gives it back unchanged.
  p.ctx.action = common::kChange;
  // The scan tests for a key once per employee: the idle polls keep F9 for
  // the table.
  p.d.keys({key::kEnter, Keys::idle(20, 0), key::kF(9)});
  bool returned = false;
  p.run([&] { admin::ONDUTY(p.ctx); }, &returned);
  ASSERT_TRUE(returned);
  const std::string screen = p.d.dump();
  EXPECT_TRUE(p.d.shows("These Employees are Currently On Duty")) << screen;
  EXPECT_TRUE(p.d.shows("Total: 2")) << screen;
  for (const char* heading : {"Employee", "Date", "Time In", "to Scan", "F9 to Return", "Window 14 line one"})
    EXPECT_TRUE(p.d.shows(heading)) << heading;
  EXPECT_TRUE(p.d.shows("Adams, Ann")) << screen;
  EXPECT_TRUE(p.d.shows("01/12/24    7:30AM")) << screen;  // days old, still on duty
  EXPECT_TRUE(p.d.shows("Zeller, Zed")) << screen;
  EXPECT_TRUE(p.d.shows("01/15/24    9:05AM")) << screen;
  // Baker has punched out, Clark has no punch and Dunn has no user id. Boss and Diaz have user ids
  // but no punches.
  for (const char* absent : {"Baker", "Clark", "Dunn", "Boss", "Diaz"}) EXPECT_FALSE(p.d.shows(absent)) << absent;
  // Adams comes before Zeller.
  EXPECT_LT(p.d.find("Adams").first, p.d.find("Zeller").first);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(scratch_exists());
  EXPECT_EQ(p.ctx.action, common::kChange);
}

TEST_F(OnDuty, NobodyOnDutySaysSoAfterTheSearch) {
  employee("300", "Baker", "Bob", "BBAKER");
  punch("300", "Baker", "Bob", kToday, time_of(12, 0), "O");
  open();
  // The last Enter answers the message that takes the place of the table.
  p.d.keys({key::kEnter, Keys::idle(20, 0), key::kEnter});
  bool returned = false;
  p.run([&] { admin::ONDUTY(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(p.d.shows("No Employees are on Duty - Press any key")) << p.d.dump();
  EXPECT_FALSE(scratch_exists());
}

TEST_F(OnDuty, EscLeavesBeforeOrDuringTheSearchAndTheScratchFileGoes) {
  staff();
  open();
  for (bool during : {false, true}) {
    // A different action from the one in the first test, so a fixed value left behind would be
    // noticed in one of them.
    p.ctx.action = common::kDelete;
    if (during) p.d.keys({key::kEnter, key::kEsc});  // Esc waits in the type-ahead for the scan
    else p.d.keys({key::kEsc});
    bool returned = false;
    p.run([&] { admin::ONDUTY(p.ctx); }, &returned);
    EXPECT_TRUE(returned) << during;
    EXPECT_FALSE(p.d.shows("These Employees are Currently On Duty")) << during;
    EXPECT_FALSE(scratch_exists()) << during;
    EXPECT_EQ(p.ctx.action, common::kDelete) << during;
  }
}

TEST_F(OnDuty, AScratchFileThatCannotBeMadeIsReportedAndLeftAlone) {
  staff();
  open();
  const std::string path = admin::onduty_file(p.ctx);
  {
    // Something else of that name.
    std::filesystem::create_directories(path);
    // A file inside shows that the directory is neither emptied nor removed when the scratch file
    // cannot be made.
    testing_support::write_file(path + "/keep", "x");
    // The first Enter starts the search, the second answers the error message.
    p.d.keys({key::kEnter, key::kEnter});
    p.run([&] { admin::ONDUTY(p.ctx); });
    EXPECT_TRUE(p.d.shows("Could Not Build TEMP File.. Press any key")) << p.d.dump();
    EXPECT_TRUE(std::filesystem::exists(path + "/keep"));
    std::filesystem::remove_all(path);
  }
  {
    // The same user's table open at another station.
    svc::RecFile<data::TemRec> other;
    ASSERT_EQ(other.create(path), svc::kOk);
    // Held exclusively, the file cannot be taken over by the program, which has to leave it in
    // place.
    ASSERT_EQ(other.open(path, svc::OpenMode::Exclusive), svc::kOk);
    p.d.keys({key::kEnter, key::kEnter});
    p.run([&] { admin::ONDUTY(p.ctx); });
    EXPECT_TRUE(p.d.shows("Could Not Build TEMP File.. Press any key")) << p.d.dump();
    EXPECT_TRUE(std::filesystem::exists(path));
    // Closing releases the file but leaves it on disk: it is the leftover for the last run.
    other.close();
  }
  // A leftover nobody holds is emptied and used, then removed.
  p.d.keys({key::kEnter, Keys::idle(20, 0), key::kF(9)});
  p.run([&] { admin::ONDUTY(p.ctx); });
  EXPECT_TRUE(p.d.shows("Total: 2")) << p.d.dump();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OnDuty, TwoAdministratorsRunTheTableAtTheSameMoment) {
  staff();
  open();
  Program diane;
  diane.open(site);
  diane.sign_on("DIANE");
  EXPECT_NE(admin::onduty_file(p.ctx), admin::onduty_file(diane.ctx));
  bool ran = false;
  bool mine_kept = false;
  // Diane's whole run takes place inside an idle poll of the first program, while that one has its
  // scratch file in use. `ran` is set before her run starts, so later polls do not start another.
  p.d.con().set_idle([&] {
    if (ran) return;
    ran = true;
    diane.d.keys({key::kEnter, Keys::idle(20, 0), key::kF(9)});
    bool returned = false;
    diane.run([&] { admin::ONDUTY(diane.ctx); }, &returned);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(diane.d.shows("Total: 2")) << diane.d.dump();
    // Taken after Diane's table has closed and removed its own file: the first user's must still
    // be there.
    mine_kept = scratch_exists();
  });
  p.d.keys({key::kEnter, Keys::idle(20, 0), key::kF(9)});
  p.run([&] { admin::ONDUTY(p.ctx); });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(mine_kept);
  EXPECT_TRUE(p.d.shows("Total: 2")) << p.d.dump();
  EXPECT_FALSE(std::filesystem::exists(admin::onduty_file(diane.ctx)));
  EXPECT_FALSE(scratch_exists());
}

TEST(OnDutyFile, TheUserIdGivesTheNameAndNeverLeavesTheDirectory) {
  testing_support::ScreenDriver d;
  common::DosServices dos("", std::vector<std::string>{});
  admin::Context ctx(d.con(), d.clock(), dos);
  ctx.program_dir = "/site/";
  struct Case {
    const char* user_id;
    const char* file;
  };
  // The id is cut to seven characters, which with the "@" makes eight before the extension:
  // ABCDEFGHIJ gives ABCDEFG@. Dots, slashes and blanks turn into underscores, so "../../X"
  // becomes six of them and an X, and no path step is left in the name.
  for (const Case& c : {Case{"ADMIN", "/site/ADMIN@.DAT"}, Case{"ABCDEFGHIJ", "/site/ABCDEFG@.DAT"},
                        Case{"../../X", "/site/______X@.DAT"}, Case{"A B", "/site/A_B@.DAT"}}) {
    ctx.user.USERID = c.user_id;
    EXPECT_EQ(admin::onduty_file(ctx), c.file) << c.user_id;
  }
}

}  // namespace
