/*
 * Checks how a user is admitted: comparing passwords, testing levels, changing a password, and
 * signing on in a program started by another one, with a ticket or by typing the password. People
 * opens one employee file from two stations, a for the code under test and b for looking at what
 * was stored or changing it from outside. Station supplies the screen and the program context, and
 * Child joins both with a program directory for tickets. In the runs that start from -1, a result
 * still at -1 means the procedure was waiting for a key when the keys ran out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/child_start.h"
#include "common/context.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/ticket.h"
#include "data/password.h"
#include "services/sys/program.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/two_stations.h"

namespace {

using testing_support::Keys;
using testing_support::ScreenDriver;
namespace key = svc::key;

// The context is built from the screen driver and the DOS services, so they must be declared
// before it. The empty list stands for an environment without variables, so a ticket in the real
// one cannot slip into a test.
struct Station {
  ScreenDriver d;
  common::DosServices dos{"", std::vector<std::string>{}};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
};

// An employee file with BOSS (level 1, "Secret1"), ERIK (level 2, "erik1")
// and NOEL (level 0, not a user, although he has an id and a password).
struct People : testing_support::TwoStations<data::EmpRec> {
  People() {
    // Must come before the first add(), because make_verifier() does the costly work there for
    // each password.
    data::use_minimum_cost_for_tests();
    add("100", "Boss", "BOSS", "Secret1", 1);
    add("200", "Lindqvist", "ERIK", "erik1", 2);
    add("300", "Noel", "NOEL", "noel1", 0);
  }
  // ASSERT_EQ leaves the function with a plain return, so it works only where nothing is returned;
  // read() has to use EXPECT_EQ for that reason.
  void add(const char* emp, const char* last, const char* id, const char* password, int level) {
    a.clear();
    a.rec.EMP = emp;
    a.rec.EMPNAME.LAST = last;
    a.rec.USERID = id;
    a.rec.PASSWORD = data::make_verifier(password);
    a.rec.LEVEL = static_cast<data::Byte>(level);
    ASSERT_EQ(a.add(), svc::kOk) << a.error();
  }
  // Reads through the second station, so the answer comes from the file and not from the record
  // buffer of a. It also leaves b positioned on that user, which a following b.put() relies on.
  data::EmpRec read(const char* id) {
    b.clear();
    b.rec.USERID = id;
    EXPECT_EQ(b.get(data::EmpRec::USERID_KEY), svc::kOk);
    return b.rec;
  }
};

TEST(Passwords, AreComparedWithoutRegardToCase) {
  data::use_minimum_cost_for_tests();
  data::EmpRec e;
  e.PASSWORD = data::make_verifier("Secret1");
  EXPECT_TRUE(common::password_matches(e, "SECRET1"));
  EXPECT_TRUE(common::password_matches(e, "secret1"));
  EXPECT_FALSE(common::password_matches(e, "secret"));
  EXPECT_FALSE(common::password_matches(e, ""));
  data::EmpRec none;  // no password set: only an empty entry
  EXPECT_TRUE(common::password_matches(none, ""));
  EXPECT_FALSE(common::password_matches(none, "x"));
}

// The level is passed as text and must agree with the stored one: BOSS with the right password is
// refused for "2" and for an empty level. Nobody gets in at level 0, even when id, password and
// level all agree.
TEST(ValidUser, NeedsTheUserTheStoredLevelAndThePassword) {
  People f;
  struct Case {
    const char* id;
    const char* password;
    const char* level;
    int want;
  };
  const std::vector<Case> cases = {
      {"BOSS", "SECRET1", "1", 1}, {"BOSS", "secret1", "1", 1}, {"BOSS", "wrong", "1", 0},
      {"BOSS", "SECRET1", "2", 0}, {"BOSS", "SECRET1", "", 0},  {"NOBODY", "SECRET1", "1", 0},
      {"", "", "", 0},             {"ERIK", "ERIK1", "2", 1},   {"NOEL", "NOEL1", "0", 0},  // level 0: no user
  };
  for (const Case& c : cases) {
    Station s;
    EXPECT_EQ(common::VALID_USER(s.ctx, f.a, c.id, c.password, c.level), c.want) << c.id << "/" << c.password << "/"
                                                                                  << c.level;
    // A successful check also loads the employee's record into the context, which later level
    // tests read.
    if (c.want == 1) {
      EXPECT_EQ(s.ctx.user.EMPNAME.LAST, f.read(c.id).EMPNAME.LAST);
    }
  }
}

// A lower number means more rights. With 2 required, levels 1 and 2 pass and 3 is refused. Level 0
// would pass a plain comparison, so it is refused as a case of its own when something is required.
TEST(Chklog, RefusesAUserWhoseLevelNumberIsAboveTheRequiredOne) {
  struct Case {
    int required;
    int level;
    int refused;
  };
  const std::vector<Case> cases = {
      {1, 1, 0}, {1, 2, 1}, {2, 1, 0}, {2, 2, 0}, {2, 3, 1},
      {0, 3, 0},  // nothing required
      {1, 0, 1},  // nobody signed on
  };
  for (const Case& c : cases) {
    Station s;
    s.ctx.required_level = c.required;
    s.ctx.user.LEVEL = static_cast<std::uint8_t>(c.level);
    // Answers the refusal window; when the user is admitted no window opens and the key is left
    // over.
    s.d.keys({key::kEnter});
    int got = -1;
    EXPECT_TRUE(s.d.run([&] { got = common::CHKLOG(s.ctx); }));
    EXPECT_EQ(got, c.refused) << c.required << " " << c.level;
    EXPECT_EQ(s.d.shows("a higher level of authorization!"), c.refused == 1);
    if (c.refused) {
      EXPECT_TRUE(s.d.shows("Sorry, access to this procedure requires"));
      EXPECT_TRUE(s.d.shows("Please press <ENTER> to Continue"));
      EXPECT_EQ(s.d.beeps(), 1);
    }
  }
}

TEST(Updpswd, ANewPasswordIsSavedAndABlankOneKeepsTheOld) {
  People f;
  f.read("BOSS");
  for (const char* entry : {"", "Newer1"}) {
    Station s;
    f.a.clear();
    f.a.rec.USERID = "BOSS";
    // UPDPSWD changes the record that is current in the file, so the user has to be fetched first.
    ASSERT_EQ(f.a.get(data::EmpRec::USERID_KEY), svc::kOk);
    s.ctx.action = common::kChange;
    // The first Enter ends the entry and the second confirms it. The entry is wrapped in Keys so
    // that text and key codes can share one list.
    s.d.keys({Keys(entry), key::kEnter, key::kEnter});
    ASSERT_TRUE(s.d.run([&] { common::UPDPSWD(s.ctx, f.a); })) << s.d.dump();
    EXPECT_EQ(s.ctx.action, common::kDone);
    EXPECT_TRUE(s.d.shows("Password will be Changed"));
    // The typed password must not appear in readable form anywhere on the screen.
    EXPECT_FALSE(s.d.shows("Newer1"));
  }
  EXPECT_TRUE(data::check_password(f.read("BOSS").PASSWORD, "NEWER1"));
}

TEST(Updpswd, AChangeByAnotherStationIsShownAndNothingIsWritten) {
  People f;
  Station s;
  f.a.clear();
  f.a.rec.USERID = "BOSS";
  ASSERT_EQ(f.a.get(data::EmpRec::USERID_KEY), svc::kOk);
  // The other station changes the record while the form waits.
  s.d.con().set_idle([&, done = false]() mutable {
    // The idle routine can be called more than once, and the flag keeps the outside change to a
    // single one. The read() before the put() is needed to place b on BOSS.
    if (done) return;
    done = true;
    f.read("BOSS");
    f.b.rec.EMPNAME.FIRST = "Barbara";
    ASSERT_EQ(f.b.put(), svc::kOk) << f.b.error();
  });
  s.ctx.action = common::kChange;
  // The idle step falls after the typing and before the Enters, so the record changes between the
  // form's reading and its saving.
  s.d.keys({"First1", Keys::idle(1), key::kEnter, key::kEnter});
  EXPECT_FALSE(s.d.run([&] { common::UPDPSWD(s.ctx, f.a); }));
  EXPECT_TRUE(s.d.shows("CHANGED BY ANOTHER STATION")) << s.d.dump();
  EXPECT_TRUE(data::check_password(f.read("BOSS").PASSWORD, "secret1"));

  // The next try saves onto the record as it now is.
  Station t;
  // The test does not fetch the record again: the refused save has already left f.a ready for
  // another try. The name Barbara surviving beside the new password shows that the other station's
  // change was not overwritten.
  t.ctx.action = common::kChange;
  t.d.keys({"First1", key::kEnter, key::kEnter});
  EXPECT_TRUE(t.d.run([&] { common::UPDPSWD(t.ctx, f.a); }));
  data::EmpRec e = f.read("BOSS");
  EXPECT_TRUE(data::check_password(e.PASSWORD, "first1"));
  EXPECT_EQ(e.EMPNAME.FIRST, "Barbara");
}

TEST(Updpswd, TheRejectKeyLeavesThePasswordAsItWas) {
  People f;
  Station s;
  f.a.clear();
  f.a.rec.USERID = "BOSS";
  ASSERT_EQ(f.a.get(data::EmpRec::USERID_KEY), svc::kOk);
  s.ctx.action = common::kChange;
  s.d.keys({"Other1", key::kReject});
  EXPECT_TRUE(s.d.run([&] { common::UPDPSWD(s.ctx, f.a); }));
  // The action still being kChange is how a caller tells a rejected form from a saved one, which
  // sets kDone.
  EXPECT_EQ(s.ctx.action, common::kChange);
  EXPECT_TRUE(data::check_password(f.read("BOSS").PASSWORD, "secret1"));
}

// ---- the programs that vrl starts ----

struct Child {
  People people;
  testing_support::TempDir program;
  Station s;
  std::string ticket;
  // Tickets are issued into and looked up in the program directory, so the context has to point
  // there before a sign-on.
  Child() { s.ctx.program_dir = program.path(); }
  int run(const std::string& id, const std::string& level, const std::string& token, const std::vector<Keys>& keys,
          bool* returned = nullptr) {
    s.d.keys(keys);
    int got = -1;
    bool r = s.d.run([&] { got = common::CHILD_SIGNON(s.ctx, people.a, id, level, token); });
    if (returned) *returned = r;
    return got;
  }
};

TEST(ChildSignOn, AValidTicketSignsOnWithoutAQuestion) {
  Child c;
  std::string token = common::issue_ticket(c.program.path(), "BOSS", 1);
  ASSERT_FALSE(token.empty());
  // No keys are given, so any question would leave the result at -1. The spaces after the id don't
  // stop it from matching the ticket.
  EXPECT_EQ(c.run("BOSS      ", "1", token, {}), 1);
  EXPECT_EQ(c.s.ctx.user.USERID, "BOSS");
  EXPECT_EQ(c.s.ctx.user.LEVEL, 1);
  EXPECT_EQ(c.s.ctx.user.EMP, "100");
  EXPECT_FALSE(c.s.d.shows("Password"));
}

TEST(ChildSignOn, WithoutAGoodTicketItAsksForThePassword) {
  struct Case {
    const char* what;
    const char* ticket_user;  // nullptr: no ticket
    int ticket_level;
    const char* id;
    const char* level;
  };
  // The ticket has to agree with the user and level on the command line, and that level with the
  // employee's record. In the last case ticket and command line both say 1, but ERIK is stored at
  // 2, so he is asked for his password.
  const std::vector<Case> cases = {
      {"started by hand", nullptr, 0, "BOSS", "1"},
      {"a ticket for somebody else", "ERIK", 2, "BOSS", "1"},
      {"a ticket for another level", "BOSS", 2, "BOSS", "1"},
      {"a ticket for a level the user does not have", "ERIK", 1, "ERIK", "1"},
  };
  for (const Case& k : cases) {
    Child c;
    std::string token = k.ticket_user ? common::issue_ticket(c.program.path(), k.ticket_user, k.ticket_level) : "";
    bool returned = true;
    EXPECT_EQ(c.run(k.id, k.level, token, {}, &returned), -1) << k.what;
    EXPECT_FALSE(returned) << k.what;
    EXPECT_TRUE(c.s.d.shows("Please Enter your Password:")) << k.what << "\n" << c.s.d.dump();
  }
}

TEST(ChildSignOn, ATicketIsGoodOnce) {
  Child c;
  std::string token = common::issue_ticket(c.program.path(), "BOSS", 1);
  EXPECT_EQ(c.run("BOSS", "1", token, {}), 1);
  Child again;
  // The second child looks in the first one's directory. Otherwise its own empty directory would
  // explain the refusal, and the test would not show that the ticket was used up.
  again.s.ctx.program_dir = c.program.path();
  EXPECT_EQ(again.run("BOSS", "1", token, {}), -1);
  EXPECT_TRUE(again.s.d.shows("Please Enter your Password:"));
}

TEST(ChildSignOn, ThePasswordSignsOnAtTheStoredLevel) {
  Child c;
  // "/A=1" typed by hand does not make ERIK an administrator.
  EXPECT_EQ(c.run("ERIK", "1", "", {"erik1", key::kEnter}), 1) << c.s.d.dump();
  EXPECT_EQ(c.s.ctx.user.USERID, "ERIK");
  EXPECT_EQ(c.s.ctx.user.LEVEL, 2);
}

TEST(ChildSwitches, ReadTheCommandLineVrlHands) {
  struct Case {
    const char* line;
    bool level_needs_user;
    bool no_beep;
    const char* user_id;
    const char* level;
    int entry_no;
  };
  // The user id ends at the next slash and is cut to 10 characters. An entry number is read up to
  // the first character that is no digit, so "5X" gives 5 and "X5" gives 0.
  const std::vector<Case> cases = {
      {"/U=DIANE/SECRET /A=1 /P=31 /B=NO", false, true, "DIANE", "1", 31},
      {"/U=DIANE/SECRET /A=1 /P=31 /B=NO", true, true, "DIANE", "1", 31},
      {"/A=1 /P=7", false, false, "", "1", 7},
      {"/A=1 /P=7", true, false, "", "", 7},  // a level without a user counts for nothing
      {"/U=ABCDEFGHIJKLM", true, false, "ABCDEFGHIJ", "", 0},
      {"/P=5X", false, false, "", "", 5},
      {"/P=X5", false, false, "", "", 0},
      {"", false, false, "", "", 0},
  };
  for (const Case& k : cases) {
    common::ChildSwitches sw = common::parse_child_switches(k.line, k.level_needs_user);
    EXPECT_EQ(sw.no_beep, k.no_beep) << k.line;
    EXPECT_EQ(sw.user_id, k.user_id) << k.line;
    EXPECT_EQ(sw.level, k.level) << k.line << " " << k.level_needs_user;
    EXPECT_EQ(sw.entry_no, k.entry_no) << k.line;
  }
}

TEST(ChildStart, TakesTheCommandLineBeepsDirectoryAndTicket) {
  // A ticket the caller already holds wins over VRL_TICKET; the variable is used only when the
  // string is empty.
  for (const char* given : {"", "GIVEN"}) {
    ScreenDriver d;
    common::DosServices dos(" /u=boss /a=1 /p=4 /b=no", std::vector<std::string>{"VRL_TICKET=from-vrl"});
    common::ProgramContext ctx(d.con(), d.clock(), dos);
    std::string ticket = given;
    common::ChildSwitches sw = common::begin_child(ctx, ticket, true);
    // The whole command line is turned to capitals before it is read, which is why switches in
    // small letters work.
    EXPECT_EQ(ctx.command_line, " /U=BOSS /A=1 /P=4 /B=NO");
    EXPECT_EQ(sw.user_id, "BOSS");
    EXPECT_EQ(sw.entry_no, 4);
    EXPECT_TRUE(ctx.beeps_off());
    EXPECT_EQ(ctx.program_dir, common::with_slash(svc::current_directory()));
    EXPECT_EQ(ticket, *given ? given : "from-vrl");
  }
}

TEST(ChildStart, ACallerWhoIsNobodyIsToldToStartFromVrlAndLeftWithoutAUser) {
  Child c;
  bool admitted = true;
  // Esc at the password form; the refusal stays until a key.
  c.s.d.keys({key::kEsc});
  EXPECT_FALSE(c.s.d.run([&] { admitted = common::admit_child(c.s.ctx, c.people.a, {}, c.ticket); }));
  EXPECT_TRUE(c.s.d.shows("You Must Run This Program From VRL!")) << c.s.d.dump();

  Child again;
  // Put there so that the blank user id at the end proves the refusal clears it.
  again.s.ctx.user.USERID = "LEFTOVER";
  again.s.d.keys({key::kEsc, key::kEnter});
  EXPECT_TRUE(again.s.d.run([&] { admitted = common::admit_child(again.s.ctx, again.people.a, {}, again.ticket); }));
  EXPECT_FALSE(admitted);
  EXPECT_FALSE(again.s.d.shows("You Must Run This Program From VRL!")) << again.s.d.dump();
  EXPECT_TRUE(again.s.ctx.user.USERID.blank());
}

TEST(PasswordSignOn, ThreeWrongTriesOrEscGiveUpAndLevel0IsNoUser) {
  struct Case {
    const char* id;
    std::vector<Keys> keys;
    bool returned;
    int result;
  };
  // Two wrong tries leave the form waiting (-1), and the third ends it with 0. NOEL types his
  // right password three times and is still refused, because his level is 0.
  const std::vector<Case> cases = {
      {"BOSS", {"x", key::kEnter, "y", key::kEnter}, false, -1},
      {"BOSS", {"x", key::kEnter, "y", key::kEnter, "z", key::kEnter}, true, 0},
      {"BOSS", {"x", key::kEnter, "Secret1", key::kEnter}, true, 1},
      {"BOSS", {key::kEsc}, true, 0},
      {"", {"erik", key::kEnter, "erik1", key::kEnter}, true, 1},  // the user id asked too
      {"NOEL", {"noel1", key::kEnter, "noel1", key::kEnter, "noel1", key::kEnter}, true, 0},
  };
  for (const Case& k : cases) {
    People people;
    Station s;
    s.d.keys(k.keys);
    int got = -1;
    bool r = s.d.run([&] { got = common::PASSWORD_SIGNON(s.ctx, people.a, k.id); });
    EXPECT_EQ(r, k.returned) << k.id << k.keys.size();
    EXPECT_EQ(got, k.result) << k.id << k.keys.size();
    EXPECT_FALSE(s.d.shows("Secret1"));
  }
}

}  // namespace
