// A weekly grid, a daily chart and a label sheet from vrl's report library
// to the screen, on the demo site under a fixed clock (a Wednesday).

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/site.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

constexpr const char* kWednesday = "2026-06-03 09:00:00";

// The report library's menu on the report at this position (1 the first).
bool pick(Tmux& t, int position, const std::string& id) {
  t.key("C-PPage");
  for (int i = 1; i < position; ++i) t.key("Down");
  if (!t.wait_for(id)) return false;
  t.key("Enter");
  if (!t.wait_for("Report Query Options")) return false;
  t.key("F9");
  if (!t.wait_for("Report Output Menu")) return false;
  t.key("Enter");  // Screen
  return true;
}

bool another(Tmux& t) {
  t.key("Escape");
  if (!t.wait_for("Would you like to print another report?")) return false;
  t.type("y");
  return t.wait_for("Report Library Menu");
}

TEST(VrlPrintReports, AGridAChartAndLabelsFromTheLibraryToTheScreen) {
  auto site = demo_site(kWednesday);
  ASSERT_TRUE(site);
  TmuxOptions o;
  o.cwd = site->program_dir;
  o.fake_time = kWednesday;
  Tmux t({build_file("vrl")}, o);
  ASSERT_TRUE(sign_on_to_main_menu(t));
  t.keys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for(" Report Library "));
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Report Library Menu"));

  ASSERT_TRUE(pick(t, 12, "SCHEDULE_4"));
  ASSERT_TRUE(t.wait_for("Run Date: 06/03/26")) << t.screen();
  EXPECT_NE(t.screen().find("Employee"), std::string::npos);
  t.key("End");
  ASSERT_TRUE(t.wait_for("Total Report Hours")) << t.screen();
  ASSERT_TRUE(another(t));

  ASSERT_TRUE(pick(t, 13, "SCHEDULE_5"));
  ASSERT_TRUE(t.wait_for("Schedule for: 06/03/26")) << t.screen();
  EXPECT_NE(t.screen().find("Noon"), std::string::npos);
  // From the menu a report comes back to the menu.
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("Schedule for:"));
  ASSERT_TRUE(t.wait_for("Report Library Menu"));

  ASSERT_TRUE(pick(t, 24, "SE_LABELS"));
  ASSERT_TRUE(t.wait_for("Diane Harper")) << t.screen();
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("Diane Harper"));
  ASSERT_TRUE(t.wait_for("Report Library Menu"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_for("Would you like to print another report?"));
  t.type("n");
  ASSERT_TRUE(t.wait_for("Print, View or Save Reports to File"));
}

}  // namespace
