// The Printing menu's report library: the library tables, the print-default
// form, and the start of the printing programs with their command line,
// ticket and terminal hand-over.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/launch.h"
#include "admin/report_library.h"
#include "common/ticket.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// Builds an entry with known print defaults, so a test can tell the fields a form changed from
// those it must carry over. NUMBER and ACCESS are single bytes in the record, hence the casts.
data::DefRec entry(const char* id, const char* title, int number, int access) {
  data::DefRec d;
  d.REPORT = id;
  d.TITLE = title;
  d.NUMBER = static_cast<data::Byte>(number);
  d.ACCESS = static_cast<data::Byte>(access);
  d.QUALITY = "DRAFT";
  d.SIZE = "10 CPI";
  d.BOLD = "N";
  d.ITALIC = "Y";
  d.PAGE_LEN = 60;
  return d;
}

// A file that cannot be opened gives an empty string, so a program that never ran shows up as a
// failed comparison, not as a read error.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tests choose entries by position: Enter alone takes USER GUIDE, and three Downs reach
// BC_SHEET, so the order in which SetUp adds them matters.
class ReportLibrary : public ::testing::Test {
 protected:
  TestSite site;
  // Initialised from site, so it must be declared after it.
  std::string bin = site.dir.path() + "bin/";

  void SetUp() override {
    site.add(entry("USER GUIDE", "User Guide", 1, 0));
    site.add(entry("TIMECARD1", "Time Cards", 2, 2));
    site.add(entry("PHONES", "Phone List", 3, 3));
    site.add(entry("BC_SHEET", "Badges", 4, 1));
    for (int w : {39, 41}) site.add_window(w);
    site.add_employee("300", "Clerk", "Carl", "CARL", "Carl1", 3);
    // child() writes its scripts here, and an ofstream does not create a missing directory.
    std::filesystem::create_directories(bin);
  }

  // A stand-in for a printing program: records its arguments and the
  // ticket it was given, then ends with `code`.
  void child(const std::string& name, int code) {
    // The script ends each argument with a bar, which makes the argument boundaries and the blanks
    // inside the user name visible. The ticket is printed without a newline, so its length can be
    // compared exactly.
    const std::string path = bin + name;
    std::ofstream out(path);
    out << "#!/bin/sh\n"
        << "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"" << bin << name << ".args\"\n"
        << "printf '%s' \"$VRL_TICKET\" > \"" << bin << name << ".ticket\"\n"
        << "exit " << code << "\n";
    // The script has to be complete and closed before it is run; Linux refuses to execute a file
    // that is still open for writing.
    out.close();
    ::chmod(path.c_str(), 0755);
  }

  // Gives a signed-on program with the library files open and its child programs looked up in bin.
  // Tests that need several sessions over the same site call it again for each.
  std::unique_ptr<Program> program(const std::string& user, const std::string& tail = "") {
    auto p = std::make_unique<Program>(tail);
    p->open(site);
    p->sign_on(user);
    // The options are matched in capitals: " /b=no /c /S" is stored as " /B=NO /C /S".
    p->ctx.command_line = svc::upper(tail);
    p->ctx.child_dir = bin;
    admin::G_OPENFILES(p->ctx, 5, false);
    return p;
  }
};

TEST_F(ReportLibrary, TheChildCommandLineFollowsTheLibraryOrder) {
  struct Case {
    std::string tail;
    bool beeps_off;
    const char* program;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"", false, "VRLPRINT", "/P=7|/U=BOSS      |/A=1|"},
      // beeps off in the options, whatever the command line said
      {"", true, "VRLPRINT", "/B=NO|/P=7|/U=BOSS      |/A=1|"},
      {" /b=no /c /S", false, "VBCPRINT", "/B=NO|/S|/C|/P=7|/U=BOSS      |/A=1|"},
      // the password part of the identity is no "/S"
      {" /U=BOSS/SECRET1 /A=1", false, "VRLPRINT", "/P=7|/U=BOSS      |/A=1|"},
      {" /L /V /F", false, "OTHER", "/L|/V|/F|/U=BOSS      |/A=1|"},
  };
  // The output order is fixed whatever order was typed: "/c /S" comes out as /S then /C. The user
  // name is padded with blanks to ten characters, and /P appears for the two printing programs but
  // not for OTHER.
  for (const Case& c : cases) {
    auto p = program(kBoss, c.tail);
    // Either source is enough for /B=NO: the third case has this flag false and gets the option
    // from its command line alone.
    p->ctx.set_beeps_off(c.beeps_off);
    std::string got;
    for (const std::string& a : admin::child_arguments(p->ctx, c.program, 7)) got += a + "|";
    EXPECT_EQ(got, c.expect) << c.tail;
  }
}

TEST_F(ReportLibrary, ChoosingAReportStartsTheReportProgramWithAOneTimeTicket) {
  child("vrlprint", 0);
  auto p = program(kBoss);
  p->d.keys({key::kEnter});
  bool returned = false;
  // One Enter is the whole script, so returning also shows that the list ends after the run
  // instead of waiting for another choice.
  p->run([&] { admin::REPORT_LST(p->ctx); }, &returned);
  EXPECT_TRUE(returned) << p->d.dump();
  EXPECT_EQ(read_text(bin + "vrlprint.args"), "/P=1|/U=BOSS      |/A=1|");
  const std::string token = read_text(bin + "vrlprint.ticket");
  EXPECT_EQ(token.size(), 32u);
  // The child did not redeem it: it is used up all the same.
  EXPECT_FALSE(common::redeem_ticket(site.program_dir, token, kBoss, 1));
  EXPECT_EQ(p->d.backend().suspends(), 1);
  EXPECT_EQ(p->d.backend().resumes(), 1);
  EXPECT_FALSE(p->d.shows("ERROR!"));
}

TEST_F(ReportLibrary, TheLabelEntriesStartTheLabelProgram) {
  child("vbcprint", 0);
  auto p = program(kBoss);
  // Three Downs lead to BC_SHEET, whose NUMBER 4 becomes /P=4. Only vbcprint exists in bin, so a
  // start of the wrong program would leave no argument file.
  p->d.keys({key::kDown, key::kDown, key::kDown, key::kEnter});
  p->run([&] { admin::REPORT_LST(p->ctx); });
  EXPECT_EQ(read_text(bin + "vbcprint.args"), "/P=4|/U=BOSS      |/A=1|");
}

// Lower numbers carry more rights: a level runs an entry when it is not above the entry's access.
// Level 3 may run access 3 but not 2, and access 0 is open to level 3 as well.
TEST(ReportAccess, AccessZeroIsEverybodysOtherwiseTheLevelMustReachIt) {
  struct Case {
    int access, level;
    bool runs;
  };
  for (const Case& c : {Case{2, 3, false}, Case{3, 3, true}, Case{0, 3, true}, Case{1, 1, true}, Case{1, 2, false}})
    EXPECT_EQ(admin::may_run(entry("X", "", 1, c.access), c.level), c.runs) << c.access << " " << c.level;
}

TEST_F(ReportLibrary, FailuresToStartShowTheirTexts) {
  {
    auto p = program(kBoss);  // no program there
    p->d.keys({key::kEnter, key::kEnter});
    p->run([&] { admin::REPORT_LST(p->ctx); });
    EXPECT_TRUE(p->d.shows("Could Not Find or Open " + bin + "vrlprint")) << p->d.dump();
    EXPECT_TRUE(p->d.shows("*** ACCESS DENIED ***"));
    // The missing program is noticed before the terminal is handed over, so there is nothing to
    // resume.
    EXPECT_EQ(p->d.backend().suspends(), 0);
  }
  {
    child("vrlprint", 3);
    auto p = program(kBoss);
    // Keys typed while the child ran are dropped with its exit.
    p->d.keys({key::kEnter, key::kEnter, Keys::later(), key::kEnter});
    bool returned = false;
    p->run([&] { admin::REPORT_LST(p->ctx); }, &returned);
    EXPECT_TRUE(returned) << p->d.dump();
    EXPECT_TRUE(p->d.shows("Undetermined DOS Error Running (VRLPRINT)")) << p->d.dump();
    // The data files are closed for the child, so the list must open them again even when the
    // child fails.
    EXPECT_TRUE(p->ctx.EMP.is_open());  // reopened after the run
  }
  {
    // A file that cannot be executed as it stands (no interpreter line).
    const std::string path = bin + "vrlprint";
    // The literal is split because a hex escape takes every hex digit that follows: joined up, the
    // E of ELF would be read as part of the escape.
    std::ofstream(path) << "\x7f" "ELF garbage";
    ::chmod(path.c_str(), 0755);
    auto p = program(kBoss);
    p->d.keys({key::kEnter, key::kEnter});
    p->run([&] { admin::REPORT_LST(p->ctx); });
    // Either text will do, since a system may refuse the start itself or report it as a child that
    // ended with an error.
    EXPECT_TRUE(p->d.shows("Undetermined Error, Cannot Run (VRLPRINT)") ||
                p->d.shows("Undetermined DOS Error Running (VRLPRINT)"))
        << p->d.dump();
  }
}

TEST_F(ReportLibrary, AnEmptyLibraryIsSaidSo) {
  // The fixture's own site already has entries, so an empty library needs a second site. The one
  // Enter answers the message and the list then returns.
  TestSite empty;
  Program p;
  p.open(empty);
  p.sign_on(kBoss);
  admin::G_OPENFILES(p.ctx, 5, false);
  p.d.keys({key::kEnter});
  bool returned = false;
  p.run([&] { admin::REPORT_LST(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(p.d.shows("COULD NOT FIND LIBRARY - PRESS ANY KEY")) << p.d.dump();
}

TEST_F(ReportLibrary, TheSetupFormChangesTheDefaultsAndKeepsAccessForEverybody) {
  auto p = program(kBoss);
  // USER GUIDE (access 0): a new title, 17 CPI, Letter, italics off.
  p->d.keys({key::kEnter,
             key::kEnd, "!", key::kEnter,          // title
             key::kEnter,                          // access stays "All"
             "L", key::kEnter,                     // quality
             key::kRight, key::kRight, key::kEnter,  // size
             key::kEnter,                          // bold
             "N", key::kEnter,                     // italic
             key::kEnter,                          // page length
             key::kEnter,                          // save
             key::kEsc});
  bool returned = false;
  p->run([&] { admin::RPT_TBL(p->ctx); }, &returned);
  EXPECT_TRUE(returned) << p->d.dump();
  // USER GUIDE was added first, so it is record 0. Access is shown as "All" but must go back to
  // the file as 0, and NUMBER, which is not on the form's path of keys, must survive the save.
  data::DefRec d = site.all<data::DefRec>()[0];
  EXPECT_EQ(d.TITLE.str(), "User Guide!");
  EXPECT_EQ(d.ACCESS, 0);
  EXPECT_EQ(d.QUALITY.str(), "LETTER");
  EXPECT_EQ(d.SIZE.str(), "17 CPI");
  EXPECT_EQ(d.ITALIC.str(), "N");
  EXPECT_EQ(d.PAGE_LEN, 60);
  EXPECT_EQ(d.NUMBER, 1);
}

TEST_F(ReportLibrary, TheLabelEntriesGoToTheLabelSetup) {
  auto p = program(kBoss);
  // The same key path that starts the label program from the report list opens the bar-code form
  // here. The script ends inside that form, so only the screen is checked.
  p->d.keys({key::kDown, key::kDown, key::kDown, key::kEnter});
  p->run([&] { admin::RPT_TBL(p->ctx); });
  EXPECT_TRUE(p->d.shows("Bar Code Setup")) << p->d.dump();
  EXPECT_TRUE(p->d.shows("Press F9 to Accept Defaults & Continue"));
}

}  // namespace
