/*
 * Feeds scripted keys to the sign-on dialog and checks its answer, the user left in the context
 * and the text on the screen. A script is queued before SIGNON starts; the run then ends either
 * because SIGNON returned or because it waits with no keys left, and the returned flag tells the
 * two apart. The fixture's site holds the files, while a Program is one session on them, so a test
 * that needs a fresh dialog opens another Program on the same site. The log-off test calls CHKLOG
 * directly, before and after LOGOFF.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/signon.h"
#include "common/signon.h"
#include "data/password.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

struct SignOnRun {
  int result = -1;     // SIGNON's answer, -1 while it still waits
  bool returned = false;
};

// The result is assigned only when SIGNON comes back, so a script that runs out leaves it at -1.
// Check returned before trusting result.
SignOnRun sign_on(Program& p, const std::vector<Keys>& keys) {
  p.d.keys(keys);
  SignOnRun r;
  p.run([&] { r.result = admin::SIGNON(p.ctx); }, &r.returned);
  return r;
}

class SignOn : public ::testing::Test {
 protected:
  // BOSS is not added here because the default site already has that user. Erik has a valid
  // password but level 2, and the last employee's user id and password are exactly ten characters,
  // the length at which a field moves on by itself.
  void SetUp() override {
    site.add_employee("200", "Lindqvist", "Erik", "ERIK", "erik1", 2);
    site.add_employee("300", "Tenner", "Tess", "ABCDEFGHIJ", "pass012345", 1);
    p.open(site);
  }
  TestSite site;
  Program p;
};

TEST_F(SignOn, ALevel1UserSignsOnWithThePasswordInAnyCase) {
  // Both the user id and the password are typed in a case other than the stored one. The last
  // Enter answers the greeting; without it SIGNON would still be waiting.
  auto r = sign_on(p, {"boss", key::kEnter, "sECRET1", key::kEnter, key::kEnter});
  ASSERT_TRUE(r.returned) << p.d.dump();
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(p.ctx.user.USERID, kBoss);
  EXPECT_EQ(p.ctx.user.LEVEL, 1);
  EXPECT_EQ(p.ctx.user.EMP, kBossEmp);
  EXPECT_EQ(p.ctx.user.EMPNAME.LAST, "Boss");
  EXPECT_TRUE(p.d.shows("F2 to change password or ENTER to continue"));
}

TEST_F(SignOn, ThePanelShowsOneStarPerCharacterAndNeverTheText) {
  auto r = sign_on(p, {"BOSS", key::kEnter, "Sec"});
  EXPECT_FALSE(r.returned);
  EXPECT_TRUE(p.d.shows("  Vorlane!  "));
  EXPECT_TRUE(p.d.shows("Test Company"));
  EXPECT_TRUE(p.d.shows("Version Sv2.4E"));
  EXPECT_TRUE(p.d.shows("Enter Password"));
  // The blanks after the stars pin the count: four stars and six blanks fill ten places, so a
  // fifth star would break the match.
  EXPECT_TRUE(p.d.shows("User Id:  ****      ")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Password: ***       "));
  EXPECT_FALSE(p.d.shows("BOSS"));
  EXPECT_FALSE(p.d.shows("Sec"));
}

TEST_F(SignOn, ALevel2UserWithTheRightPasswordIsRefused) {
  // The password is correct, so the refusal can only come from the level. The third Enter
  // dismisses the message.
  auto r = sign_on(p, {"ERIK", key::kEnter, "erik1", key::kEnter, key::kEnter});
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(p.d.shows("a higher level of authorization!")) << p.d.dump();
}

TEST_F(SignOn, TenCharactersMoveOnWithoutEnter) {
  // The single Enter is meant for the greeting. If the password field still needed one, it would
  // be used up there and SIGNON would not return.
  auto r = sign_on(p, {"ABCDEFGHIJ", "pass012345", key::kEnter});
  ASSERT_TRUE(r.returned) << p.d.dump();
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(p.ctx.user.USERID, "ABCDEFGHIJ");
}

TEST_F(SignOn, EscOnAnEmptyPasswordGoesBackToTheUserIdButNotOnceTyped) {
  auto back = sign_on(p, {"ERIK", key::kEnter, key::kEsc});
  EXPECT_FALSE(back.returned);
  EXPECT_TRUE(p.d.shows("Enter User Id")) << p.d.dump();

  Program q;
  q.open(site);
  // One typed character is enough to make Esc do nothing, so the dialog stays at the password.
  auto stays = sign_on(q, {"BOSS", key::kEnter, "x", key::kEsc});
  EXPECT_FALSE(stays.returned);
  EXPECT_TRUE(q.d.shows("Enter Password"));
  // Backspace takes the character back; the password still works.
  Program w;
  w.open(site);
  // The Backspace has to remove the "x" that Esc left in place; otherwise the password tried would
  // be "xsecret1".
  auto r = sign_on(w, {"BOSS", key::kEnter, "x", key::kEsc, key::kBackspace, "secret1", key::kEnter, key::kEnter});
  EXPECT_EQ(r.result, 1);
  // Back at the user id, another user id can be typed.
  Program v;
  v.open(site);
  r = sign_on(v, {"ERIK", key::kEnter, key::kEsc, "BOSS", key::kEnter, "secret1", key::kEnter, key::kEnter});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(v.ctx.user.USERID, kBoss);
}

TEST_F(SignOn, TheSixthFailureOfEitherKindGivesUp) {
  struct Case {
    bool password;
    int failures;
    bool gives_up;
  };
  // Five and six failures stand on either side of the limit, once for unknown user ids and once
  // for wrong passwords.
  for (Case c : {Case{false, 5, false}, Case{false, 6, true}, Case{true, 5, false}, Case{true, 6, true}}) {
    Program q;
    q.open(site);
    std::vector<Keys> keys;
    if (c.password) keys = {"BOSS", key::kEnter};
    // One failure takes three entries: the text, Enter, and a key for the window. With passwords
    // the accepted user id stays, so only the password is typed again.
    for (int i = 0; i < c.failures; ++i) {
      keys.push_back(c.password ? "wrong" : "NOBODY");
      keys.push_back(key::kEnter);
      keys.push_back(key::kEnter);  // the key for the failure window
    }
    auto r = sign_on(q, keys);
    EXPECT_EQ(r.returned, c.gives_up) << c.password << c.failures;
    if (r.returned) {
      EXPECT_EQ(r.result, 0);
      // The last window waited on.
      EXPECT_TRUE(q.d.shows(c.password ? "Sorry, this Password is not on record."
                                       : "Sorry, this User Id is not on record."))
          << q.d.dump();
      EXPECT_TRUE(q.d.shows("Press a Key to continue."));
    }
    // One beep per failure, the sixth included; an accepted user id adds none.
    EXPECT_EQ(q.d.beeps(), c.failures);
  }
}

TEST_F(SignOn, TheLeaveKeyDependsOnTheOperationMode) {
  struct Case {
    const char* mode;
    int k;
    bool leaves;
  };
  const std::vector<Case> cases = {
      {"S", key::kEsc, false}, {"S", key::kAlt('E'), true}, {"R", key::kEsc, true}, {"R", key::kAlt('E'), false}};
  for (const Case& c : cases) {
    Program q;
    q.open(site);
    q.ctx.op_mode = c.mode;
    auto r = sign_on(q, {c.k});
    // Each mode is also tried with the other mode's key, which must leave the dialog waiting.
    EXPECT_EQ(r.returned, c.leaves) << c.mode << " " << svc::key::name(c.k);
    if (r.returned) {
      EXPECT_EQ(r.result, 0);
    }
  }
}

TEST_F(SignOn, F2AtTheGreetingChangesThePassword) {
  auto r = sign_on(p, {"BOSS", key::kEnter, "secret1", key::kEnter, key::kF(2), "NewOne", key::kEnter, key::kEnter});
  ASSERT_TRUE(r.returned) << p.d.dump();
  EXPECT_EQ(r.result, 1);
  // The employee is read back from the site, so this checks what was stored and not what the
  // session holds. "NewOne" was typed and "newone" matches, as case does not count.
  data::EmpRec e = site.employee(kBossEmp);
  EXPECT_TRUE(data::check_password(e.PASSWORD, "newone"));
  EXPECT_FALSE(data::check_password(e.PASSWORD, kBossPassword));
  EXPECT_EQ(p.ctx.user.USERID, kBoss);
}

// After a log-off nothing the administrator could run is granted any more,
// not even what needs the lowest level.
TEST(LogOff, LeavesNoRightsBehind) {
  TestSite site;
  Program p;
  p.open(site);
  p.sign_on(kBoss);
  // A level 1 user passes a requirement of 3: lower numbers carry more rights. This grant shows
  // that the refusals below come from LOGOFF.
  p.ctx.required_level = 3;
  int granted = -1;
  ASSERT_TRUE(p.d.run([&] { granted = common::CHKLOG(p.ctx); }));
  ASSERT_EQ(granted, 0);
  admin::LOGOFF(p.ctx);
  EXPECT_TRUE(p.ctx.user.USERID.blank());
  for (int level : {1, 3}) {
    p.ctx.required_level = level;
    // A refusal waits for a key, and without this Enter CHKLOG would not finish.
    p.d.keys({key::kEnter});
    int refused = -1;
    ASSERT_TRUE(p.d.run([&] { refused = common::CHKLOG(p.ctx); })) << p.d.dump();
    EXPECT_EQ(refused, 1) << "level " << level;
  }
}

}  // namespace
