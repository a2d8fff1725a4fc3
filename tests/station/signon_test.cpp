// The station's sign-on: keyboard, badge, the failure counts, the exit
// keys of each mode, the password form of the greeting and the
// command-line sign-on.

#include <gtest/gtest.h>

#include "data/password.h"
#include "services/tui/keys.h"
#include "station/signon.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using testing_support::Keys;
namespace key = svc::key;

class SignOnTest : public StationTest {
 protected:
  void SetUp() override {
    add_person(kErik);
    add_person(kMaria);
  }
  // Runs SIGNON on the script; the result, or -1 when the script ran out.
  int signon(std::initializer_list<Keys> script) {
    open_station();
    d.keys(script);
    int result = -1;
    d.run([&] { result = station::SIGNON(ctx); });
    return result;
  }
};

TEST_F(SignOnTest, KeyboardSignOnInAnyLetterCase) {
  EXPECT_EQ(signon({"ERIK", key::kEnter, "ErIk1", key::kEnter, key::kEnter}), 1);
  EXPECT_TRUE(d.shows("Hello Erik, Press ENTER to continue")) << d.dump();
  EXPECT_FALSE(ctx.badge_signon);
  EXPECT_EQ(ctx.user.USERID, "ERIK");
  EXPECT_EQ(ctx.user.LEVEL, 2);
  EXPECT_EQ(ctx.user.EMP, kErik.emp);
  EXPECT_EQ(ctx.user.EMPNAME.LAST, kErik.last);
  EXPECT_EQ(ctx.DEPT, kErik.dept);
  EXPECT_EQ(ctx.ACCOUNT, kErik.account);
}

// Ids are stored in capitals: one typed or read in lower case is the same id.
TEST_F(SignOnTest, ALowerCaseUserIdSignsOn) {
  EXPECT_EQ(signon({"erik", key::kEnter, "erik1", key::kEnter, key::kEnter}), 1) << d.dump();
  EXPECT_EQ(ctx.user.USERID, "ERIK");
  ctx.user.clear();
  EXPECT_EQ(signon({".maria", key::kEnter}), 1) << d.dump();
  EXPECT_TRUE(ctx.badge_signon);
  EXPECT_EQ(ctx.user.USERID, "MARIA");
}

TEST_F(SignOnTest, PasswordShowsAsStars) {
  EXPECT_EQ(signon({"ERIK", key::kEnter, "eri"}), -1);
  EXPECT_TRUE(d.shows("Enter Password"));
  EXPECT_TRUE(d.row(16).find("Please Enter your Password : ***") != std::string::npos) << d.dump();
  EXPECT_TRUE(d.row(14).find("****") != std::string::npos);
  EXPECT_EQ(d.dump().find("eri"), std::string::npos);
}

TEST_F(SignOnTest, BadgeReadsSignOnWithoutPassword) {
  for (const char* badge : {".MARIA", "..MARIA"}) {
    SCOPED_TRACE(badge);
    ctx.user.clear();
    EXPECT_EQ(signon({badge, key::kEnter}), 1);
    EXPECT_TRUE(ctx.badge_signon);
    EXPECT_EQ(ctx.user.USERID, "MARIA");
    EXPECT_EQ(d.keys_left(), 0u);
  }
  EXPECT_EQ(station::read_user_id("A.B").user_id, "B");
  EXPECT_FALSE(station::read_user_id("MARIA").badge);
}

TEST_F(SignOnTest, TheFourthFailureOfEitherKindEndsTheStation) {
  // Three wrong passwords and then the right one still sign on.
  EXPECT_EQ(signon({"ERIK", key::kEnter, "a", key::kEnter, 'x', "b", key::kEnter, 'x', "c", key::kEnter, 'x',
                    "erik1", key::kEnter, key::kEnter}),
            1);
  // The fourth wrong password ends it; a fifth is never asked for.
  EXPECT_EQ(signon({"ERIK", key::kEnter, "a", key::kEnter, 'x', "b", key::kEnter, 'x', "c", key::kEnter, 'x', "d",
                    key::kEnter, 'x', "erik1", key::kEnter}),
            0);
  EXPECT_GT(d.keys_left(), 0u);
  EXPECT_TRUE(d.shows("Sorry, this  Password  is not on record.")) << d.dump();
  d.backend().clear_script();
  // Unknown user ids count on their own: a wrong password in between does not add to them.
  EXPECT_EQ(signon({"NOBODY", key::kEnter, 'x', "ERIK", key::kEnter, "bad", key::kEnter, 'x', key::kEsc, "NOONE",
                    key::kEnter, 'x', ".GHOST", key::kEnter, 'x', "NIX", key::kEnter, 'x'}),
            0);
  EXPECT_EQ(d.last_frequency(), 500);
}

TEST_F(SignOnTest, AnEmployeeOfLevelZeroIsNoUser) {
  add_person({"Zero", "Zed", "1999", "ZED", "zed1", 0});
  EXPECT_EQ(signon({"ZED", key::kEnter}), -1);
  EXPECT_TRUE(d.shows("Sorry, this  User Id  is not on record.")) << d.dump();
  d.backend().clear_script();
  EXPECT_EQ(signon({".ZED", key::kEnter}), -1);
  EXPECT_TRUE(d.shows("Sorry, this  User Id  is not on record."));
}

// A running station keeps the employees it has read while EMPWIN is
// unchanged: a change made meanwhile elsewhere (vrl) or by the station's own
// password form counts at the next sign-on.
TEST_F(SignOnTest, TheNextSignOnSeesAnEmployeeChangedMeanwhile) {
  auto again = [&](std::initializer_list<Keys> script) {
    ctx.user.clear();
    d.backend().clear_script();
    d.keys(script);
    int result = -1;
    d.run([&] { result = station::SIGNON(ctx); });
    return result;
  };
  auto change_maria = [&](auto edit) {
    svc::RecFile<data::EmpRec> emp;
    ASSERT_EQ(emp.open(data_file("EMPWIN")), svc::kOk);
    emp.rec.USERID = "MARIA";
    ASSERT_EQ(emp.get(data::EmpRec::USERID_KEY), svc::kOk);
    edit(emp.rec);
    ASSERT_EQ(emp.put(), svc::kOk);
  };
  EXPECT_EQ(signon({".MARIA", key::kEnter}), 1);
  change_maria([](data::EmpRec& e) { e.DEPT = "OFFICE"; });
  EXPECT_EQ(again({".MARIA", key::kEnter}), 1);
  EXPECT_EQ(ctx.DEPT, "OFFICE");
  change_maria([](data::EmpRec& e) { e.LEVEL = 0; });
  EXPECT_EQ(again({".MARIA", key::kEnter}), -1);
  EXPECT_TRUE(d.shows("Sorry, this  User Id  is not on record.")) << d.dump();

  // Erik changes his password here; the old one no longer signs him on.
  EXPECT_EQ(again({"ERIK", key::kEnter, "erik1", key::kEnter, key::kF(2), "newpass", key::kEnter, key::kEnter}), 1);
  EXPECT_EQ(again({"ERIK", key::kEnter, "erik1", key::kEnter}), -1);
  EXPECT_TRUE(d.shows("Sorry, this  Password  is not on record.")) << d.dump();
  EXPECT_EQ(again({"ERIK", key::kEnter, "newpass", key::kEnter, key::kEnter}), 1) << d.dump();
}

TEST_F(SignOnTest, StayModeLeavesOnlyByAltE) {
  EXPECT_EQ(signon({key::kEsc, key::kEsc, key::kAlt('E')}), 0);
  EXPECT_GE(d.beeps(), 2);
  EXPECT_TRUE(d.shows("Alt+E to Exit"));
}

TEST_F(SignOnTest, ReturnModeLeavesByEsc) {
  setup([](data::VtsRec& v) { v.OP_MODE = "R"; });
  EXPECT_EQ(signon({key::kAlt('E'), key::kEsc}), 0);
  EXPECT_EQ(d.beeps(), 1);  // Alt+E is no key here
}

TEST_F(SignOnTest, EscOnAnEmptyPasswordGoesBackToTheUserId) {
  EXPECT_EQ(signon({"ERIK", key::kEnter, "x", key::kEsc, key::kBackspace, key::kEsc, "MARIA", key::kEnter}), -1);
  EXPECT_EQ(d.beeps(), 1);  // Esc with a character typed
  EXPECT_TRUE(d.shows("Enter Password"));
  EXPECT_EQ(ctx.EMP.rec.USERID, "MARIA");
}

TEST_F(SignOnTest, F2ReloadsTheSignOnText) {
  open_station();
  add_message(&kErik, nullptr, "S", "Sign-on");
  EXPECT_EQ(signon({key::kF(2)}), -1);
  EXPECT_TRUE(d.shows("Text of Sign-on")) << d.dump();
}

TEST_F(SignOnTest, F2AtTheGreetingChangesThePassword) {
  EXPECT_EQ(signon({"ERIK", key::kEnter, "erik1", key::kEnter, key::kF(2), "newpass", key::kEnter, key::kEnter}), 1);
  auto emps = all<data::EmpRec>("EMPWIN");
  ASSERT_EQ(emps.size(), 2u);
  EXPECT_TRUE(data::check_password(emps[0].PASSWORD, "NEWPASS"));
  EXPECT_FALSE(data::check_password(emps[0].PASSWORD, "erik1"));
}

TEST_F(SignOnTest, CommandLineSignOn) {
  struct Case {
    const char* user;
    const char* password;
    const char* access;
    int expected;
  };
  const Case cases[] = {
      {"ERIK", "ERIK1", "2", 1},
      {"ERIK", "ERIK1", "1", 0},  // not his level
      {"ERIK", "ERIK1", "", 0},
      {"ERIK", "WRONG", "2", 0},
      {"NOBODY", "X", "2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password + " " + c.access);
    ctx.op_mode = "S";
    ctx.cmd_user = c.user;
    ctx.cmd_password = c.password;
    ctx.cmd_access = c.access;
    EXPECT_EQ(signon({}), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(ctx.op_mode, "R");  // ends after this employee
    }
  }
}

}  // namespace
