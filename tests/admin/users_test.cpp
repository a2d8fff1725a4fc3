/*
 * Tests the table of system users and its form, which edit the level, user id and password kept
 * inside the employee records. Each test queues keys, runs SHOUSER and then checks the screen, the
 * stored employee and at times the signed-on user in the context. Changes from a second station
 * are simulated by a callback that fires at an idle step among the keys, between the opening of
 * the form and its save.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/users.h"
#include "data/password.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// Employees in name order: Boss (the administrator), Carter (no user
// entry), Dunn (a level-2 user).
class Users : public ::testing::Test {
 protected:
  void SetUp() override {
    site.add_employee("300", "Dunn", "Dora", "DORA", "dora1", 2);
    // Level 0 with a blank user id and password is how an employee without a user entry is stored.
    // Deleting a user brings a record back to this state.
    site.add_employee("200", "Carter", "Carl", "", "", 0);
    p.open(site);
    p.sign_on(kBoss);
  }
  // True when SHOUSER returned by itself, as it does on Esc from the table; false when the keys
  // ran out with the table or form still open.
  bool shouser(const std::vector<Keys>& keys) {
    p.d.keys(keys);
    bool returned = false;
    p.run([&] { admin::SHOUSER(p.ctx); }, &returned);
    return returned;
  }
  // Another station's change to an employee record, made while the form
  // waits (the console's idle procedure runs during Keys::idle).
  void other_station_changes(const std::string& emp, std::function<void(data::EmpRec&)> change) {
    // The callback runs long after this function has returned, so it holds copies of the employee
    // number and the change. The flag is set before the work starts, so the change is made once
    // however often the console idles.
    p.d.con().set_idle([this, emp, change, done = false]() mutable {
      if (done) return;
      done = true;
      svc::RecFile<data::EmpRec> other;
      ASSERT_EQ(other.open(site.path_of<data::EmpRec>()), svc::kOk);
      // The whole record is read by its key first, so that put() writes back every field the
      // change leaves alone.
      other.rec.EMP = emp;
      ASSERT_EQ(other.get(data::EmpRec::EMP_KEY), svc::kOk);
      change(other.rec);
      ASSERT_EQ(other.put(), svc::kOk) << other.error();
    });
  }
  TestSite site;
  Program p;
};

TEST_F(Users, TheTableListsEveryEmployeeInNameOrderWithLevelAndUserId) {
  EXPECT_FALSE(shouser({}));
  EXPECT_TRUE(p.d.shows("There are 3 Current System Users Listed")) << p.d.dump();
  auto boss = p.d.find("Boss, Barbara");
  auto carter = p.d.find("Carter, Carl");
  auto dunn = p.d.find("Dunn, Dora");
  ASSERT_NE(boss.first, 0);
  EXPECT_EQ(carter.first, boss.first + 1);
  EXPECT_EQ(dunn.first, boss.first + 2);
  // The number, level and user id are looked for in the row where the name was found, which ties
  // them to the right employee.
  EXPECT_NE(p.d.row(boss.first).find("100"), std::string::npos);
  EXPECT_NE(p.d.row(boss.first).find("1    BOSS"), std::string::npos) << p.d.row(boss.first);
  EXPECT_NE(p.d.row(dunn.first).find("2    DORA"), std::string::npos) << p.d.row(dunn.first);
  EXPECT_TRUE(p.d.shows("Window 22 line one"));
  EXPECT_TRUE(shouser({key::kEsc}));
}

TEST(UsersEmpty, AnEmptyEmployeeFileSaysSoAndReturns) {
  // This test stays outside the fixture because SetUp adds employees. With none on file there is
  // nobody to sign on, so the user is put into the context by hand.
  TestSite site(false);
  Program p;
  p.open(site);
  p.ctx.user.USERID = "KORMEX";
  p.ctx.user.LEVEL = 1;
  p.d.keys({key::kEnter});
  bool returned = false;
  p.run([&] { admin::SHOUSER(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(p.d.shows("You Must Add Employees First! - Press any key"));
}

TEST_F(Users, InsGivesAnEmployeeAUserEntry) {
  EXPECT_TRUE(shouser({key::kDown, key::kIns, "2", key::kEnter, "carl", key::kEnter, "Carl1", key::kEnter,
                       key::kEnter, key::kEsc}))
      << p.d.dump();
  data::EmpRec c = site.employee("200");
  EXPECT_EQ(c.LEVEL, 2);
  // The id was typed as "carl" and is stored in capitals.
  EXPECT_EQ(c.USERID, "CARL");
  // The stored password is a verifier and cannot be compared as text. "Carl1" was typed and
  // "CARL1" passes, so the case of the letters does not count.
  EXPECT_TRUE(data::check_password(c.PASSWORD, "CARL1"));
  EXPECT_EQ(c.EMPNAME.LAST, "Carter");
}

TEST_F(Users, AUserIdAlreadyAssignedIsRefusedAtTheField) {
  // Enter passes over the level, then the id of employee 300 is tried for employee 200. The
  // refusal comes at the field, before any save, and the form stays open.
  EXPECT_FALSE(shouser({key::kDown, key::kIns, key::kEnter, "DORA", key::kEnter}));
  EXPECT_TRUE(p.d.shows("User ID Number Already Assigned")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Password Update Form"));
  EXPECT_TRUE(site.employee("200").USERID.blank());
}

TEST_F(Users, DeletingAUserKeepsTheEmployee) {
  EXPECT_TRUE(shouser({key::kDown, key::kDown, key::kDel, key::kEnter, key::kEsc})) << p.d.dump();
  data::EmpRec d = site.employee("300");
  // Deleting a user only clears the three sign-on fields; the name and the record itself remain.
  EXPECT_EQ(d.LEVEL, 0);
  EXPECT_TRUE(d.USERID.blank());  // a second employee without a user id
  EXPECT_TRUE(d.PASSWORD.blank());
  EXPECT_EQ(d.EMPNAME.LAST, "Dunn");
  EXPECT_EQ(site.all<data::EmpRec>().size(), 3u);
}

TEST_F(Users, TheSignedOnUsersOwnEntryCannotBeDeleted) {
  // The highlight starts on the first row, which is the administrator who is signed on. The
  // refusal comes before the form opens.
  EXPECT_FALSE(shouser({key::kDel}));
  EXPECT_TRUE(p.d.shows("You Cannot Delete the Current User")) << p.d.dump();
  EXPECT_FALSE(p.d.shows("Password Update Form"));
  EXPECT_EQ(site.employee(kBossEmp).USERID, kBoss);
  EXPECT_EQ(site.employee(kBossEmp).LEVEL, 1);
}

TEST_F(Users, TheSignedOnUsersOwnChangesTakeEffectAtOnce) {
  // Level 2, a new user id, the password left blank (kept).
  EXPECT_TRUE(shouser({key::kEnter, "2", key::kEnter, "BARB", key::kEnter, key::kEnter, key::kEnter, key::kEsc}))
      << p.d.dump();
  // The context holds its own copy of the signed-on user, which has to follow the stored record
  // when users edit themselves.
  EXPECT_EQ(p.ctx.user.USERID, "BARB");
  EXPECT_EQ(p.ctx.user.LEVEL, 2);
  data::EmpRec b = site.employee(kBossEmp);
  EXPECT_EQ(b.USERID, "BARB");
  EXPECT_TRUE(data::check_password(b.PASSWORD, kBossPassword));
}

TEST_F(Users, TheFormOpensOnTheEmployeeWithTheTextsOfItsAction) {
  EXPECT_FALSE(shouser({key::kDown, key::kDown, key::kEnter}));
  EXPECT_TRUE(p.d.shows("System User Record will be Changed")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Dunn, Dora"));
  EXPECT_TRUE(p.d.shows("300"));
  EXPECT_TRUE(p.d.shows("Window 23 line one"));
  EXPECT_FALSE(p.d.shows("$argon2"));  // the verifier is never shown
  EXPECT_EQ(p.d.beeps(), 1);           // the form beeps as it opens
}

TEST_F(Users, AChangeByAnotherStationIsShownAndNothingIsWritten) {
  // The change waits for Keys::idle(1) below: by then the form has read the record and level 3 has
  // been typed, but nothing is saved.
  other_station_changes("300", [](data::EmpRec& e) { e.EMPNAME.FIRST = "Dorothy"; });
  EXPECT_FALSE(shouser({key::kDown, key::kDown, key::kEnter, "3", key::kEnter, Keys::idle(1), key::kEnter,
                        key::kEnter, key::kEnter}));
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Dunn, Dorothy"));  // the stored record is shown
  data::EmpRec d = site.employee("300");
  // Level 2 shows that the typed 3 was dropped as a whole, while the other station's first name
  // survived.
  EXPECT_EQ(d.LEVEL, 2);
  EXPECT_EQ(d.EMPNAME.FIRST, "Dorothy");

  // Saved again, the edit goes through onto the record as it now is.
  Program q;
  // A second program reads the record afresh, so its save finds nothing changed underneath it.
  // Level 3 goes in and the new first name stays.
  q.open(site);
  q.sign_on(kBoss);
  q.d.keys({key::kDown, key::kDown, key::kEnter, "3", key::kAccept, key::kEsc});
  bool returned = false;
  q.run([&] { admin::SHOUSER(q.ctx); }, &returned);
  EXPECT_TRUE(returned) << q.d.dump();
  d = site.employee("300");
  EXPECT_EQ(d.LEVEL, 3);
  EXPECT_EQ(d.EMPNAME.FIRST, "Dorothy");
}

TEST_F(Users, ADuplicateKeyAtTheSaveShowsTheErrorText) {
  // Another station gives Dunn the user id "CARL" after it was checked for
  // Carter.
  other_station_changes("300", [](data::EmpRec& e) { e.USERID = "CARL"; });
  // "CARL" is free when the field is checked, and the idle step then gives it to employee 300.
  // Only the save can notice this, through the duplicate key error of the file.
  EXPECT_FALSE(shouser({key::kDown, key::kIns, "3", key::kEnter, "CARL", key::kEnter, Keys::idle(1), key::kEnter,
                        key::kEnter}));
  EXPECT_TRUE(p.d.shows(svc::rec_error_text(svc::kErrDuplicate))) << p.d.dump();
  // The failed save leaves employee 200 without a user id.
  EXPECT_TRUE(site.employee("200").USERID.blank());
}

}  // namespace
