// Badges end to end: vrl's report library starts vbcprint with a ticket for
// the badge sheet, the sheet goes to the file port, a badge read back from
// those bytes signs its employee on at vrlcard.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/barcode/readers.h"
#include "tests/harness/site.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

constexpr const char* kMorning = "2026-12-22 07:53:00";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Vbcprint, TheDemoBadgeSheetFromVrlToAFilePortSignsMariaOn) {
  auto site = demo_site(kMorning);
  ASSERT_TRUE(site);
  TmuxOptions opt;
  opt.cwd = site->program_dir;
  opt.fake_time = kMorning;
  {
    Tmux t({build_file("vrl")}, opt);
    ASSERT_TRUE(sign_on_to_main_menu(t));
    t.keys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(t.wait_for(" Report Library "));
    t.key("Enter");
    ASSERT_TRUE(t.wait_for("Report Library Menu"));
    t.key("C-NPage");
    ASSERT_TRUE(t.wait_for("BC_SHEET"));
    t.key("Enter");
    // vbcprint took the ticket: its set-up form comes without a password.
    ASSERT_TRUE(t.wait_for("Bar Code Setup")) << t.screen();
    ASSERT_TRUE(t.wait_for("30 - 1\" x 2 5/8\""));
    t.key("F9");
    ASSERT_TRUE(t.wait_for("Report Query Options"));
    t.key("F9");
    ASSERT_TRUE(t.wait_for("labels to print."));
    t.type("y");
    ASSERT_TRUE(t.wait_for("Would you like to print more labels?"));
    t.type("n");
    ASSERT_TRUE(t.wait_for("Print, View or Save Reports to File"));
    ASSERT_TRUE(t.wait_gone("Would you like to print more labels?"));
  }
  bctest::Page page;
  std::string err;
  ASSERT_TRUE(bctest::read_output(4, slurp(site->program_file("LPT1.PRN")), page, err)) << err;  // LaserJet 300
  auto found = bctest::decode_all(page);
  EXPECT_GE(found.size(), 20u);
  ASSERT_NE(std::find(found.begin(), found.end(), "..MARIA"), found.end());

  Tmux card({build_file("vrlcard")}, opt);
  ASSERT_TRUE(card.wait_for("Enter UserId"));
  card.type("..MARIA");
  card.key("Enter");
  EXPECT_TRUE(card.wait_for("Maria Anderson has Punched In at 7:53AM")) << card.screen();
}

}  // namespace
