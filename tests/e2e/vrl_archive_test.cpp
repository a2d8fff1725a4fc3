// The administrator archives the time cards of the demo site with "Empty
// Current File" set to Yes, makes the archive the active time-card file of
// every program, and switches back to the file of the new period.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/site.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

std::int64_t punches_in(const std::string& path) {
  svc::RecFile<data::VtiRec> f;
  if (f.open(path) != svc::kOk) return -1;
  return f.records();
}

data::VtsRec setup_of(const Site& site) {
  svc::RecFile<data::VtsRec> f;
  EXPECT_EQ(f.open(site.program_file("VRLSET.DAT")), svc::kOk);
  f.set_order();
  EXPECT_EQ(f.next(), svc::kOk);
  return f.rec;
}

// The time-card file every program opens at its next start.
std::string active_file(const Site& site) {
  return common::file_names(setup_of(site), site.program_dir, site.data_dir).VTIME;
}


TEST(VrlArchive, ArchiveWithEmptyingThenChooseItAndSwitchBack) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  const std::string current = site->data_file("VTIME");
  const std::int64_t punches = punches_in(current);
  ASSERT_GT(punches, 0);
  const std::string dir = site->dir.path() + "ARCHIVE/";
  const std::string copy = dir + "ARCH1.DAT";

  TmuxOptions opt;
  opt.cwd = site->program_dir;
  Tmux t({build_file("vrl")}, opt);
  ASSERT_TRUE(sign_on_to_main_menu(t));
  // SYSOP, then its fifth entry, Archives.
  t.keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Archives"));
  t.keys({"Right", "Right", "Right", "Right", "Enter"});
  std::this_thread::sleep_for(500ms);
  if (t.screen().find("not yet installed") != std::string::npos)
    GTEST_SKIP() << "the SYSOP menu does not run the archive library yet";

  // The demo site has no archives yet: the library offers the first one.
  ASSERT_TRUE(t.wait_for("No TimeCard Data Could be Found!"));
  t.type("y");
  ASSERT_TRUE(t.wait_for("Database Files will be Created"));
  t.type("ARCH1");
  t.key("Enter");
  t.type(dir);
  t.key("Enter");
  t.type("y");
  t.key("Enter");
  t.key("Enter");
  // The form closes when the copy is made.
  ASSERT_TRUE(t.wait_gone("TimeCard Archive Library Update"));
  ASSERT_TRUE(t.wait_for("ARCH1"));
  // The demo's one employee on duty keeps his punch-in in the new file.
  EXPECT_EQ(punches_in(copy), punches - 1);
  EXPECT_EQ(punches_in(current), 1);
  EXPECT_EQ(active_file(*site), current);

  // Enter on the archive: it becomes every program's time-card file.
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Current Active File:  ARCH1"));
  EXPECT_EQ(active_file(*site), copy);
  EXPECT_EQ(setup_of(*site).TC_FILE, "ARCH1");

  // The file of the new period is listed too; choosing it switches back.
  ASSERT_TRUE(t.wait_for("VTIME"));
  t.keys({"Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Current Active File:  VTIME"));
  EXPECT_EQ(active_file(*site), current);
  EXPECT_EQ(punches_in(copy), punches - 1);

  // Out of the library, the menus and the program.
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("TimeCard Archive Library Table"));
  t.key("Escape");
  std::this_thread::sleep_for(300ms);
  t.keys({"Escape", "Enter"});
  auto code = t.wait_exit();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

}  // namespace
