// The terminal the programs need: one with cursor addressing and 80x25 at
// least. A terminal short of that is refused at start with one line; one
// shrunk while the program runs asks to be enlarged, and the keys typed
// meanwhile count once it is.

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

TEST(Terminals, ATerminalWithoutCursorAddressingOrTooSmallIsRefusedInOneLine) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  struct Case {
    std::string setup;  // shell words run before vrl
    const char* says;
  };
  const Case cases[] = {
      {"TERM=dumb; export TERM", "vrl: this terminal (TERM=dumb) cannot place the cursor"},
      {"stty rows 10 cols 40", "vrl: the terminal is 40x10; the program needs at least 80 columns and 25 rows"},
  };
  for (const Case& c : cases) {
    TmuxOptions o;
    o.cwd = site->program_dir;
    Tmux t({"/bin/sh", "-c", c.setup + "; \"$0\"; echo \"exit $?\"; sleep 30", build_file("vrl")}, o);
    ASSERT_TRUE(t.wait_for(c.says)) << c.setup;
    ASSERT_TRUE(t.wait_for("exit 1")) << c.setup;
  }
}

TEST(Terminals, AWindowShrunkWhileRunningAsksToBeEnlargedAndKeepsTheKeys) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  TmuxOptions o;
  o.cwd = site->program_dir;
  Tmux t({build_file("vrl")}, o);
  ASSERT_TRUE(t.wait_for("Please Enter your User Id:"));
  t.resize(40, 10);
  ASSERT_TRUE(t.wait_for("Please enlarge the window to 80x25"));
  EXPECT_EQ(t.screen().find("User Id"), std::string::npos) << t.screen();
  t.type(kAdminUser);
  t.key("Enter");
  t.type(kAdminPassword);
  t.key("Enter");
  t.resize(80, 25);
  ASSERT_TRUE(greeting_to_main_menu(t));
}

}  // namespace
