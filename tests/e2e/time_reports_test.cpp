// A time-card report end to end on the demo company: from vrl's report
// library through vrlprint's filter form and output menu to the viewer.

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/site.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

TEST(TimeReportsE2e, PunchesByEmployeeFromVrlsLibraryToTheScreen) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  TmuxOptions o;
  o.cwd = site->program_dir;
  Tmux t({build_file("vrl")}, o);
  ASSERT_TRUE(sign_on_to_main_menu(t));
  t.keys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for(" Report Library "));
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Report Library Menu"));
  t.key("Enter");  // the first entry: punches by employee
  ASSERT_TRUE(t.wait_for("Report Query Options"));
  t.key("F9");  // every punch
  ASSERT_TRUE(t.wait_for("Report Output Menu"));
  t.key("Enter");  // Screen
  ASSERT_TRUE(t.wait_for("Filter Dates:"));
  EXPECT_NE(t.screen().find("EMP# :"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("Punch In"), std::string::npos) << t.screen();
  t.key("End");
  ASSERT_TRUE(t.wait_for("End of Report"));
  EXPECT_NE(t.screen().find("TOTAL REPORT HOURS"), std::string::npos) << t.screen();
  t.key("Escape");
  ASSERT_TRUE(t.wait_for("Would you like to print another report?"));
  t.type("n");
  ASSERT_TRUE(t.wait_for("Print, View or Save Reports to File"));
  EXPECT_EQ(t.screen().find("ERROR!"), std::string::npos) << t.screen();
}

}  // namespace
