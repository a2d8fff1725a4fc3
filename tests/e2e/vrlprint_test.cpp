// The report program end to end: vrl's report library starts vrlprint with
// a ticket, the user guide is read in the viewer and saved to a file, and
// vrl comes back clean; vrlprint started by hand asks for the password,
// refuses a report above the user's level and takes no forged or used
// ticket.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/ticket.h"
#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

TmuxOptions in(const Site& site, std::vector<std::string> env = {}) {
  TmuxOptions o;
  o.cwd = site.program_dir;
  o.env = std::move(env);
  return o;
}

// From vrl's main menu to the report library's table, on the user guide
// (the last report; the two label entries follow it).
bool to_user_guide(Tmux& t) {
  t.keys({"Down", "Down", "Down", "Down", "Enter"});
  if (!t.wait_for(" Report Library ")) return false;
  t.key("Enter");
  if (!t.wait_for("Report Library Menu")) return false;
  t.key("C-NPage");
  if (!t.wait_for("USER GUIDE")) return false;
  t.keys({"Up", "Up"});
  return true;
}

TEST(VrlPrint, TheUserGuideFromVrlsLibraryOnTheScreenAndIntoAFile) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  Tmux t({build_file("vrl")}, in(*site));
  ASSERT_TRUE(sign_on_to_main_menu(t));
  ASSERT_TRUE(to_user_guide(t));
  t.key("Enter");
  // vrlprint took the ticket: no password is asked.
  ASSERT_TRUE(t.wait_for("Report Output Menu"));
  t.key("Enter");  // Screen
  ASSERT_TRUE(t.wait_for("VORLANE! USER GUIDE"));
  t.key("NPage");
  ASSERT_TRUE(t.wait_gone("VORLANE! USER GUIDE"));
  t.key("End");
  ASSERT_TRUE(t.wait_for("End of Report"));
  t.key("M-s");
  ASSERT_TRUE(t.wait_for("Search for:"));
  // Forward from the top line: the last line is found and comes to the top.
  t.type("COMPLETE BACKUP");
  t.keys({"Enter", "Enter"});
  ASSERT_TRUE(t.wait_gone("7. LOOKING AFTER THE DATA"));
  EXPECT_NE(t.rows()[0].find("complete backup"), std::string::npos) << t.screen();
  t.key("Escape");
  ASSERT_TRUE(t.wait_for("Would you like to print another report?"));
  t.type("n");
  // Back in vrl: the Printing menu drawn whole, nothing of vrlprint left.
  ASSERT_TRUE(t.wait_for("Print, View or Save Reports to File"));
  ASSERT_TRUE(t.wait_gone("Would you like to print another report?"));
  const std::string screen = t.screen();
  EXPECT_NE(screen.find("Time & Attendance"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Loading System"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("ERROR!"), std::string::npos) << screen;

  // The same to a text file.
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Report Library Menu"));
  t.keys({"C-NPage", "Up", "Up", "Enter"});
  ASSERT_TRUE(t.wait_for("Report Output Menu"));
  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Print To File"));
  t.type("GUIDE.TXT");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("File will be created"));
  t.type("D");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Would you like to print another report?"));
  t.type("n");
  ASSERT_TRUE(t.wait_for("Print, View or Save Reports to File"));
  const std::string saved = read_file(site->program_file("GUIDE.TXT"));
  EXPECT_NE(saved.find("VORLANE! USER GUIDE"), std::string::npos);
  EXPECT_NE(saved.find('\f'), std::string::npos);
}

// vrlprint on its own: "/U=" and "/A=" are no sign-on.
TEST(VrlPrint, ByHandItAsksForThePasswordAndTheLevelHolds) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  Tmux t({build_file("vrlprint"), "/U=MARIA", "/A=3"}, in(*site));
  ASSERT_TRUE(t.wait_for("Password"));
  EXPECT_EQ(t.screen().find("You Must Run This Program From VRL!"), std::string::npos);
  // A level-3 user signs on and is refused a report of access 2.
  t.key("Enter");
  t.type("maria1");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Report Library Menu"));
  t.key("Enter");  // TIMECARD1, access 2
  ASSERT_TRUE(t.wait_for("a higher level of authorization!"));
  t.key("Enter");
  ASSERT_TRUE(t.wait_gone("a higher level of authorization!"));
  // The user guide (access 0) is hers; its file is gone: said so, the menu stays.
  ASSERT_EQ(std::remove(site->program_file("USERGIDE.DOC").c_str()), 0);
  t.keys({"C-NPage", "Up", "Up", "Enter"});
  ASSERT_TRUE(t.wait_for("Could not find USERGIDE.DOC - Press any key"));
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Report Library Menu"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_for("Quit VPrint & Return"));
  t.type("Y");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(VrlPrint, AForgedOrUsedTicketIsRefused) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  const std::string token = common::issue_ticket(site->program_dir, "ADMIN", 1);
  ASSERT_EQ(token.size(), 32u);
  ASSERT_TRUE(common::redeem_ticket(site->program_dir, token, "ADMIN", 1));  // used up
  for (const std::string& ticket : {token, std::string(32, 'a'), std::string("../../etc/passwd")}) {
    Tmux t({build_file("vrlprint"), "/P=1", "/U=ADMIN", "/A=1"},
           in(*site, {std::string(common::kTicketVariable) + "=" + ticket}));
    ASSERT_TRUE(t.wait_for("Password")) << ticket;
    EXPECT_EQ(t.screen().find("Report Output Menu"), std::string::npos);
  }
}

}  // namespace
