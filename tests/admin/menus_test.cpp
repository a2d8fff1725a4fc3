/*
 * Runs the administration menus against a small test site and reads the results off the screen.
 * The fixture holds one site and one program: a test writes its messages, notes or setup to the
 * site, then opens the program, signs on and feeds keys to a menu. A menu that still waits when
 * the keys are used up is abandoned, which leaves its last screen to be examined and `returned`
 * false. Tests with several cases make a new Program for each over the same site, so the highlight
 * starts on the first entry again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "admin/menus.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

const char* const kPointer = "\u25BA";  // code 16 of the screen's code page

class Menus : public ::testing::Test {
 protected:
  // Dora's level 2 is what the refusal test at the end relies on. The date comes from the
  // program's own clock, not the machine's, so notes dated around `today` are past or due by the
  // clock the menus are given.
  void SetUp() override {
    site.add_employee("300", "Dunn", "Dora", "DORA", "dora1", 2);
    today = p.d.clock().today();
  }
  void start() {
    p.open(site);
    p.sign_on(kBoss);
  }
  // True means the menu came back by itself, false that it was still waiting when the keys ran
  // out. An empty key list therefore shows a menu's first screen.
  bool run(void (*menu)(admin::Context&), const std::vector<Keys>& keys) {
    p.d.keys(keys);
    bool returned = false;
    p.run([&] { menu(p.ctx); }, &returned);
    return returned;
  }
  // A blank `to_emp` addresses the message to everybody; status "V" marks it as viewed.
  void message(const std::string& to_emp, const std::string& status) {
    data::VrlRec m;
    m.TO_EMP = to_emp;
    m.STATUS = status;
    m.SUBJECT = "Hello";
    site.add(m);
  }
  void note(const std::string& emp, svc::Date date) {
    data::VtoRec n;
    n.EMP = emp;
    n.DATE = date;
    n.NOTE = "Note of " + std::to_string(date);
    site.add(n);
  }
  TestSite site;
  Program p;
  svc::Date today = 0;
};

TEST_F(Menus, TheMainMenuMovesWithUpAndDownAndEscMarksExit) {
  start();
  EXPECT_FALSE(run(admin::MAIN_MENU, {}));
  EXPECT_TRUE(p.d.shows(std::string(kPointer) + "  1. Timekeeper")) << p.d.dump();
  for (const char* item : {" 2. Employees", " 3. Utilities", " 4. SYSOP", " 5. Printing", " 6. Exit"})
    EXPECT_TRUE(p.d.shows(std::string("   ") + item)) << item;
  // The bottom row is compared whole, so the leading blanks of a description count too.
  EXPECT_EQ(p.d.row(25), "  View, Edit, Delete or Add Time Card & Schedule Activity");
  EXPECT_TRUE(p.d.shows("Window 10 line one"));
  EXPECT_TRUE(p.d.shows("Window 10 line two"));

  struct Case {
    std::vector<Keys> keys;
    const char* highlighted;
    const char* description;
  };
  // The highlight starts on entry 1 of 6. Up wraps from 1 to 6 and Down wraps from 6 back to 1;
  // three Downs go 1, 2, 3, 4. In the last case Down reaches 2 and Esc jumps from there straight
  // to 6.
  const std::vector<Case> cases = {
      {{key::kUp}, " 6. Exit", "             Exit Vorlane! Program"},
      {{key::kUp, key::kDown}, " 1. Timekeeper", "  View, Edit, Delete or Add Time Card & Schedule Activity"},
      {{key::kDown, key::kDown, key::kDown}, " 4. SYSOP", " Main Setup, Run-Time Options, Maintenance & User Passwords"},
      {{key::kDown, key::kEsc}, " 6. Exit", "             Exit Vorlane! Program"},
  };
  for (const Case& c : cases) {
    Program q;
    q.open(site);
    q.sign_on(kBoss);
    q.d.keys(c.keys);
    q.run([&] { admin::MAIN_MENU(q.ctx); });
    EXPECT_TRUE(q.d.shows(std::string(kPointer) + " " + c.highlighted)) << c.highlighted << "\n" << q.d.dump();
    EXPECT_EQ(q.d.row(25), c.description);
  }
  Program q;
  q.open(site);
  q.sign_on(kBoss);
  // Esc only moves the highlight to Exit; the Enter after it is what leaves the menu.
  q.d.keys({key::kEsc, key::kEnter});
  bool returned = false;
  q.run([&] { admin::MAIN_MENU(q.ctx); }, &returned);
  EXPECT_TRUE(returned);
}

TEST_F(Menus, TheMailCheckCountsMessagesToTheUserAndToAllReadOrNot) {
  message("", "");        // to all
  message(kBossEmp, "V");  // to the user, already read
  message("300", "");     // to somebody else
  start();
  EXPECT_FALSE(run(admin::MAIN_MENU, {}));
  // Two of the three count. The "V" does not take the second message out, and the one for employee
  // 300 is passed over.
  EXPECT_TRUE(p.d.shows("You Have 2 E-Mail Message(s) Waiting...")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Press any Key"));
  EXPECT_EQ(p.d.beeps(), 1);
}

TEST_F(Menus, TheMailCheckRunsOncePerRunAndClosesItsFile) {
  message("", "");
  start();
  // The mail window, Timekeeper and back, then Exit.
  EXPECT_TRUE(run(admin::MAIN_MENU, {key::kEnter, key::kEnter, key::kEsc, key::kEsc, key::kEnter})) << p.d.dump();
  // The main menu comes up again after Timekeeper. A second mail check at that point would open
  // the window again and beep a second time.
  EXPECT_EQ(p.d.beeps(), 1);
  EXPECT_FALSE(p.ctx.VRL.is_open());
}

TEST_F(Menus, NoMessagesNoWindow) {
  // The mail file is not empty here: a message for another employee must not be enough to open the
  // window.
  message("300", "");
  start();
  EXPECT_FALSE(run(admin::MAIN_MENU, {}));
  EXPECT_FALSE(p.d.shows("E-Mail Message(s) Waiting")) << p.d.dump();
  EXPECT_EQ(p.d.beeps(), 0);
}

TEST_F(Menus, TheToDoCheckRemindsOfEachNoteDueTodayOrLater) {
  site.change_setup([](data::VtsRec& s) { s.TICKLER = "Y"; });
  // Two of these four are reminded of: today's and the one three days ahead. Yesterday's is past,
  // and the last belongs to another employee.
  note(kBossEmp, today - 1);
  note(kBossEmp, today);
  note(kBossEmp, today + 3);
  note("300", today);
  start();
  // Without keys the run stops at the first reminder, so only its wording can be checked here. The
  // next program declines it to reach the second, which is worded differently.
  EXPECT_FALSE(run(admin::MAIN_MENU, {}));
  EXPECT_TRUE(p.d.shows("   You have a To-Do Note to Read!   ")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Would you like to read it now?"));
  EXPECT_TRUE(p.d.shows("Select Yes to View or No to Continue"));

  Program q;
  q.open(site);
  q.sign_on(kBoss);
  q.d.keys({"x", "n"});  // a wrong key beeps and waits again
  q.run([&] { admin::MAIN_MENU(q.ctx); });
  EXPECT_TRUE(q.d.shows("You Have Another To-Do Note to Read!")) << q.d.dump();
  EXPECT_EQ(q.d.beeps(), 3);  // two reminders and the wrong key

  Program r;
  r.open(site);
  r.sign_on(kBoss);
  r.d.keys({"N", "N"});
  // The menu is entered with a leftover action of 7. With both reminders declined it still comes
  // up on its first entry, and the note file is closed again.
  r.run([&] { r.ctx.action = 7; admin::MAIN_MENU(r.ctx); });
  EXPECT_TRUE(r.d.shows(std::string(kPointer) + "  1. Timekeeper")) << r.d.dump();
  EXPECT_FALSE(r.d.shows("To-Do Note"));
  EXPECT_FALSE(r.ctx.VTO.is_open());
}

TEST_F(Menus, YesToAReminderOpensTheNote) {
  site.change_setup([](data::VtsRec& s) { s.TICKLER = "Y"; });
  note(kBossEmp, today);
  start();
  // The result is false because the answer leads into a form, which is then left waiting for a
  // key.
  EXPECT_FALSE(run(admin::MAIN_MENU, {"y"}));
  // The note opens in the reminder form, offering to delete it.
  EXPECT_TRUE(p.d.shows("Press Enter to Delete or F9 to Save & Continue")) << p.d.dump();
}

TEST_F(Menus, NoToDoCheckWithoutTheTickler) {
  site.change_setup([](data::VtsRec& s) { s.TICKLER = "N"; });
  // The note is due today, so only the setting can hold the reminder back.
  note(kBossEmp, today);
  start();
  EXPECT_FALSE(run(admin::MAIN_MENU, {}));
  EXPECT_FALSE(p.d.shows("To-Do Note")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("1. Timekeeper"));
}

TEST_F(Menus, EverySubMenuShowsItsEntriesAndInformationWindow) {
  struct Case {
    void (*menu)(admin::Context&);
    std::vector<const char*> entries;
    // Number of the information window. The site's text for each window names its number, so
    // "Window 17 line one" proves that the right one was drawn.
    int window;
    const char* description;
  };
  const std::vector<Case> cases = {
      {admin::TIME_MENU, {" TCards ", " On Duty ", " Date Schedule ", " Weekly Schedule "}, 11,
       "               Edit, Delete & Add Time Card Data"},
      {admin::EMP_MENU, {" Employee File ", " Emergency Info ", " User Passwords "}, 17,
       "               Edit, Delete & Add Employee Data"},
      {admin::UTIL_MENU, {" E-Mail ", " To Do Lists ", " XIMessages ", " Calendar "}, 24,
       "               Edit, Delete & Add E-Mail Messages"},
      {admin::SYS_MENU, {" Setup ", " Options ", " Maintenance ", " Codes ", " Archives "}, 29,
       "                 Main Program Setup Options"},
      {admin::PRT_MENU, {" Report Library ", " Setup Reports ", " Printer Setup "}, 38,
       "             Print, View or Save Reports to File"},
  };
  start();
  for (const Case& c : cases) {
    Program q;
    q.open(site);
    q.sign_on(kBoss);
    q.d.keys({});
    q.run([&] { c.menu(q.ctx); });
    for (const char* e : c.entries) EXPECT_TRUE(q.d.shows(e)) << e << "\n" << q.d.dump();
    EXPECT_TRUE(q.d.shows("Window " + std::to_string(c.window) + " line one")) << c.window;
    // No key moves the highlight, so this is the description of the menu's first entry.
    EXPECT_TRUE(q.d.shows(c.description)) << c.description;
  }
}

TEST_F(Menus, ASubMenuMovesWithLeftAndRightAndRunsTheEntryWithEnter) {
  start();
  struct Case {
    std::vector<Keys> keys;
    const char* description;
  };
  // Left from the first entry wraps to the last, the punch journal, which stands after Archives; a
  // second Left gives Archives. Left and Right together come back to Setup, and two Rights go over
  // Options to Maintenance.
  const std::vector<Case> cases = {
      {{key::kLeft}, "          Punch Journal: History, Rounding & Chain Check"},
      {{key::kLeft, key::kLeft}, "               Archive Time Card Database Files"},
      {{key::kLeft, key::kRight}, "                 Main Program Setup Options"},
      {{key::kRight, key::kRight}, "                 Purge & Pack Database Files"},
  };
  for (const Case& c : cases) {
    Program q;
    q.open(site);
    q.sign_on(kBoss);
    q.d.keys(c.keys);
    q.run([&] { admin::SYS_MENU(q.ctx); });
    EXPECT_TRUE(q.d.shows(c.description)) << c.description << "\n" << q.d.dump();
    EXPECT_FALSE(q.d.shows("not yet installed"));
  }
  // Left wraps to the last entry of the Printing menu, and Enter runs it.
  Program q;
  q.open(site);
  q.sign_on(kBoss);
  q.d.keys({key::kLeft, key::kEnter});
  q.run([&] { admin::PRT_MENU(q.ctx); });
  EXPECT_TRUE(q.d.shows("Default Printer Setup")) << q.d.dump();
  EXPECT_TRUE(q.d.shows("Select Printer & Port Defaults - Press F9 to Save"));
  EXPECT_FALSE(q.d.shows("not yet installed"));
}

TEST_F(Menus, EscTheRejectKeyAndF9CloseASubMenu) {
  start();
  // One key has to be enough: unlike the main menu, a sub-menu is left by Esc directly, without a
  // move to an exit entry.
  for (int k : {key::kEsc, key::kReject, key::kF(9)}) {
    Program q;
    q.open(site);
    q.sign_on(kBoss);
    q.d.keys({k});
    bool returned = false;
    q.run([&] { admin::UTIL_MENU(q.ctx); }, &returned);
    EXPECT_TRUE(returned) << key::name(k);
  }
}

TEST_F(Menus, ThePrintingMenuOpensThePrintingFilesAndClosesThemAfter) {
  start();
  EXPECT_TRUE(run(admin::PRT_MENU, {key::kEsc}));
  EXPECT_FALSE(p.ctx.DEF.is_open());
  EXPECT_FALSE(p.ctx.TOK.is_open());
  EXPECT_FALSE(p.ctx.PRI.is_open());

  // Without its print-control record the token file is as good as missing.
  std::string tok = site.path_of<data::TokRec>();
  // The file is removed and made anew, so it exists but lacks the record the menu looks for. If
  // the removal failed, the old record could still be found and the message would not come.
  ASSERT_EQ(std::remove(tok.c_str()), 0);
  site.make<data::TokRec>(site.data_dir);
  Program q;
  q.open(site);
  q.sign_on(kBoss);
  q.run([&] { admin::PRT_MENU(q.ctx); });
  EXPECT_TRUE(q.d.shows("PRTCODE FILE NOT FOUND")) << q.d.dump();
}

TEST_F(Menus, ALevel2UserIsRefusedEveryMenu) {
  start();
  for (auto menu : {admin::MAIN_MENU, admin::TIME_MENU, admin::EMP_MENU, admin::UTIL_MENU, admin::SYS_MENU,
                    admin::PRT_MENU}) {
    Program q;
    q.open(site);
    q.sign_on("DORA");
    // The Enter answers the refusal, after which the menu procedure returns.
    q.d.keys({key::kEnter});
    bool returned = false;
    q.run([&] { menu(q.ctx); }, &returned);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(q.d.shows("a higher level of authorization!")) << q.d.dump();
    // The information windows of the site carry the word "Window" in their text, so its absence
    // shows that the refusal came before any drawing.
    EXPECT_FALSE(q.d.shows("Window"));  // no menu was drawn
  }
}

}  // namespace
