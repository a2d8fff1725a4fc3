/*
 * Runs the program's start-up with different command lines, setup records and missing files, and
 * checks whether it ends at the sign-on prompt, at the main menu or with an exit code. The
 * TestSite supplies a program directory with the setup file and a data directory with the rest;
 * the Program carries the command line. Two Programs on one site act as successive starts, so the
 * second sees what the first stored. Where the run returns -1 the program did not end itself, and
 * the screen shows where it stopped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "admin/startup.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// These two texts tell the outcomes apart: the prompt means nobody is signed on, the menu means
// somebody is.
constexpr const char* kSignOnPrompt = "Please Enter your User Id:";
constexpr const char* kMainMenu = "1. Timekeeper";

// Runs the program in the site's program directory until it waits with the
// script used up; the exit code when it ended the program (-1 otherwise).
int run_vrl(Program& p, const TestSite& site, const std::string& where = "") {
  // VRL takes the directory it is started in as its program directory, so the change must come
  // before the run. An empty argument selects the site's own program directory.
  InDirectory in(where.empty() ? site.program_dir : where);
  return p.run([&] { admin::VRL(p.ctx); });
}

// Only text is parsed, so no site is needed. In " /U=BOSS /A=1" the slash of "/A" must not be
// taken for the one before a password, or the password would become "A=1". A missing password also
// drops the user id, while the level is still read.
TEST(CommandIdentity, TheUserIdPasswordAndLevelOfTheCommandLine) {
  struct Case {
    const char* line;
    const char* user_id;
    const char* password;
    const char* level;
  };
  const std::vector<Case> cases = {
      {" /U=BOSS/SECRET1 /A=1", "BOSS", "SECRET1", "1"},
      {" /A=3 /U=BOSS/SECRET1", "BOSS", "SECRET1", "3"},
      {" /U=BOSS/ABCDEFGHIJKLM", "BOSS", "ABCDEFGHIJ", ""},  // a password has at most 10 characters
      {" /U=BOSS /A=1", "", "", "1"},                        // no "/" in the identity itself
      {" /U=BOSS", "", "", ""},
      {" /A=1", "", "", ""},                                 // no "/U=": nothing at all
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    admin::CommandIdentity id = admin::command_identity(c.line);
    EXPECT_EQ(id.user_id, c.user_id) << c.line;
    EXPECT_EQ(id.password, c.password) << c.line;
    EXPECT_EQ(id.level, c.level) << c.line;
  }
}

TEST(VrlStartUp, TheCommandLineIdentitySignsOnOnlyWhenUserPasswordAndLevelAllCheck) {
  TestSite site;
  struct Case {
    const char* tail;
    bool signed_on;
  };
  const std::vector<Case> cases = {
      {" /U=BOSS/secret1 /A=1", true},  // the command line is upper-cased; case does not matter
      {" /U=BOSS/wrong /A=1", false},
      {" /U=NOBODY/secret1 /A=1", false},
      {" /U=BOSS/secret1 /A=2", false},  // not the stored level
      {" /U=BOSS/secret1", false},       // no level at all
      {" /U=BOSS /A=1", false},
  };
  for (const Case& c : cases) {
    Program p(c.tail);
    // No keys are queued, so the run stops at the first thing that waits: the menu or the prompt.
    // A bad identity is no error and does not end the program.
    EXPECT_EQ(run_vrl(p, site), -1) << c.tail;
    // The two checks are opposites on purpose: exactly one of the texts may be on the screen.
    EXPECT_EQ(p.d.shows(kMainMenu), c.signed_on) << c.tail << "\n" << p.d.dump();
    EXPECT_EQ(p.d.shows(kSignOnPrompt), !c.signed_on) << c.tail;
    if (c.signed_on) {
      EXPECT_EQ(p.ctx.user.USERID, kBoss);
      EXPECT_EQ(p.ctx.user.EMP, kBossEmp);
      EXPECT_EQ(p.ctx.user.LEVEL, 1);
    }
  }
}

TEST(VrlStartUp, NamesTheHelpFileAndEndsOnAClearScreenAfterExit) {
  TestSite site;
  Program p(" /U=BOSS/SECRET1 /A=1");
  p.d.keys({key::kEsc, key::kEnter});  // Esc marks Exit, Enter takes it
  // run_vrl gives back only the exit code, so this test calls run itself to see that VRL returned
  // normally after Exit.
  bool returned = false;
  {
    InDirectory in(site.program_dir);
    p.run([&] { admin::VRL(p.ctx); }, &returned);
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(p.ctx.help_file, site.program_dir + "VRL.HLP");
  EXPECT_EQ(p.d.con().help_file(), site.program_dir + "VRL.HLP");
  EXPECT_TRUE(p.ctx.user.USERID.blank());  // LOGOFF
  // Every one of the 25 rows must be empty; the colours are then sampled at one cell in the
  // middle.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(p.d.current_row(r), "") << r;
  EXPECT_EQ(p.d.con().fg(12, 40), svc::color::kWhite);
  EXPECT_EQ(p.d.con().bg(12, 40), svc::color::kBlack);
}

TEST(VrlStartUp, AMissingDataDirectoryIsAskedForStoredAndUsedFromThenOn) {
  TestSite site;
  // With the stored path blank and no data files in the program directory, the first start has to
  // ask.
  site.change_setup([](data::VtsRec& s) { s.DATA_PATH.clear(); });
  {
    Program p;
    p.d.keys({Keys(site.data_dir.c_str()), key::kEnter});
    EXPECT_EQ(run_vrl(p, site), -1);
    EXPECT_TRUE(p.d.shows(kSignOnPrompt)) << p.d.dump();
    EXPECT_EQ(p.ctx.data_dir, site.data_dir);
  }
  // Read from the setup file after the first program is gone, so the answer must have been stored
  // and not just kept in memory.
  EXPECT_EQ(site.setup().DATA_PATH, site.data_dir);
  Program again;
  // This start has no keys at all. Had it asked for the directory again, it would have stopped
  // there and never reached the sign-on prompt.
  EXPECT_EQ(run_vrl(again, site), -1);
  EXPECT_TRUE(again.d.shows(kSignOnPrompt));
  EXPECT_FALSE(again.d.shows("Database Location :"));
}

TEST(VrlStartUp, AWrongDirectoryIsAskedAgainAndEscEndsWithExitCode1) {
  TestSite site;
  site.change_setup([](data::VtsRec& s) { s.DATA_PATH = "/no/such/dir/"; });
  {
    Program p;
    // The path is typed without a closing slash and stored with one: "nowhere" becomes "nowhere/".
    p.d.keys({Keys((site.program_dir + "nowhere").c_str()), key::kEnter});
    EXPECT_EQ(run_vrl(p, site), -1);
    EXPECT_TRUE(p.d.shows("VRL! Could not find your database files.  Please enter the")) << p.d.dump();
    EXPECT_TRUE(p.d.shows("Enter the Directory Path of the files"));
    EXPECT_EQ(site.setup().DATA_PATH, site.program_dir + "nowhere/");  // each answer is stored
  }
  // The second start finds the wrong answer stored by the first, so it asks too, and Esc then ends
  // it with code 1.
  Program p;
  p.d.keys({key::kEsc});
  EXPECT_EQ(run_vrl(p, site), 1);
  EXPECT_EQ(p.d.row(12), "");  // no message: a clear screen
}

TEST(VrlStartUp, AnEmptySetupFileGetsABlankRecordAndTheCurrentDirectoryHoldsTheData) {
  TestSite site;
  // A second program directory: the data directory itself, with an empty
  // setup file of its own.
  site.make<data::VtsRec>(site.data_dir);
  Program p;
  // The stored path is blank here as well, but nothing is asked, because the data files lie in the
  // directory the program runs in.
  EXPECT_EQ(run_vrl(p, site, site.data_dir), -1);
  EXPECT_TRUE(p.d.shows(kSignOnPrompt)) << p.d.dump();
  EXPECT_EQ(p.ctx.program_dir, site.data_dir);
  EXPECT_EQ(p.ctx.data_dir, site.data_dir);
  EXPECT_EQ(p.ctx.user1_caption, "User 1");
  EXPECT_EQ(p.ctx.user2_caption, "User 2");

  // The file is opened separately to see what is on disk: one record was added, and the directory
  // found was not written into it.
  svc::RecFile<data::VtsRec> vts;
  ASSERT_EQ(vts.open(site.data_dir + "VRLSET.DAT"), svc::kOk);
  EXPECT_EQ(vts.records(), 1);
  vts.set_order();
  ASSERT_EQ(vts.next(), svc::kOk);
  EXPECT_TRUE(vts.rec.DATA_PATH.blank());  // the current directory is taken in memory only
  EXPECT_TRUE(vts.rec.COMPANY.blank());
}

// The setup record has the last word: with "Y" stored, beeps are on at the end even though the
// command line said /B=NO.
TEST(VrlStartUp, TheBeepSwitchCountsOnlyUntilTheSetupIsRead) {
  struct Case {
    const char* beeps;
    const char* tail;
    bool off;
  };
  const std::vector<Case> cases = {
      {"Y", " /B=NO", false},
      {"N", "", true},
      {"N", " /B=NO", true},
      {"Y", "", false},
  };
  for (const Case& c : cases) {
    TestSite site;
    site.change_setup([&](data::VtsRec& s) { s.BEEPS = c.beeps; });
    Program p(c.tail);
    run_vrl(p, site);
    // The context and the console each hold the setting, and the two must agree.
    EXPECT_EQ(p.ctx.beeps_off(), c.off) << c.beeps << c.tail;
    EXPECT_EQ(p.d.con().beeps(), !c.off) << c.beeps << c.tail;
  }
}

TEST(VrlStartUp, AFileThatCannotBeOpenedHaltsWithItsMessageAndExitCode1) {
  const std::vector<std::string> bases = {"VRLSET", "VTIME", "CODES", "CODES1", "CODES2", "MESYS", "TIMETRX"};
  for (const std::string& base : bases) {
    TestSite site;
    // The setup file lies in the program directory, the other six in the data directory.
    std::string path = (base == "VRLSET" ? site.program_dir : site.data_dir) + base + ".DAT";
    // The removal must succeed, or the case would not test a missing file.
    ASSERT_EQ(std::remove(path.c_str()), 0) << path;
    Program p;
    EXPECT_EQ(run_vrl(p, site), -1) << base;  // waiting on the halt window
    EXPECT_TRUE(p.d.shows("Program Halt!")) << base << "\n" << p.d.dump();
    EXPECT_TRUE(p.d.shows(base + " FILE NOT FOUND")) << base << "\n" << p.d.dump();
    // The first program was left waiting so that its message could be read. This one gets the
    // Enter that closes the window, which is when the exit code appears.
    Program q;
    q.d.keys({key::kEnter});
    EXPECT_EQ(run_vrl(q, site), 1) << base;
  }
}

// ---- the rescue switch ----

TEST(RescueSwitch, IsIgnoredWhileTheSiteHasAnAdministratorWithAPassword) {
  // The default site already has BOSS at level 1 with a password, and that is enough to make the
  // switch do nothing.
  TestSite site;
  Program p(" /KORMEX");
  run_vrl(p, site);
  EXPECT_TRUE(p.d.shows(kSignOnPrompt)) << p.d.dump();
  EXPECT_FALSE(p.d.shows(kMainMenu));
  EXPECT_TRUE(p.ctx.user.USERID.blank());
}

TEST(RescueSwitch, SignsOnAtLevel1WhenNoLevel1UserHasAPassword) {
  // The site starts without its administrator. Each employee added then misses one of the three
  // things that would block the switch: a password, level 1 or a user id.
  TestSite site(false);
  site.add_employee("200", "Nopass", "Nora", "NORA", "", 1);        // level 1 without a password
  site.add_employee("300", "Super", "Sam", "SAM", "sam1", 2);        // a password, but level 2
  site.add_employee("400", "Former", "Fay", "", "fay1", 1);          // no user id: cannot sign on
  Program p(" /KORMEX");
  run_vrl(p, site);
  EXPECT_TRUE(p.d.shows(kMainMenu)) << p.d.dump();
  // The user id becomes the switch word itself, which belongs to no employee on this site.
  EXPECT_EQ(p.ctx.user.USERID, "KORMEX");
  EXPECT_EQ(p.ctx.user.LEVEL, 1);
}

TEST(RescueSwitch, TheWordComesFromTheSettingsFile) {
  struct Case {
    const char* cfg;  // nullptr: no VRL.CFG
    const char* tail;
    bool rescued;
  };
  const std::vector<Case> cases = {
      {nullptr, " /KORMEX", true},
      {"# no rescue word set here\nOTHER = 1\n", " /KORMEX", true},
      {"RESCUE_SWITCH = OpenUp\n", " /KORMEX", false},
      {"RESCUE_SWITCH = OpenUp\n", " /OPENUP", true},
      {"rescue_switch=\n", " /KORMEX", false},  // an empty word turns the switch off
      {nullptr, "", false},
  };
  for (const Case& c : cases) {
    // No administrator is created, so the word alone decides whether the switch works.
    TestSite site(false);
    // A configured word replaces the built-in one, while a settings file that does not mention it
    // leaves the built-in one in force. "OpenUp" matches /OPENUP, so case does not count.
    if (c.cfg) testing_support::write_file(site.program_dir + "VRL.CFG", c.cfg);
    Program p(c.tail);
    run_vrl(p, site);
    EXPECT_EQ(p.d.shows(kMainMenu), c.rescued) << (c.cfg ? c.cfg : "(none)") << c.tail;
    EXPECT_EQ(p.d.shows(kSignOnPrompt), !c.rescued) << (c.cfg ? c.cfg : "(none)") << c.tail;
  }
}

}  // namespace
