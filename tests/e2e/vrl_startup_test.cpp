// The administrator's program from its start: the data directory asked for
// on a first run, the sign-on with a wrong password and then the right one,
// a level-2 user refused, and the run-time options saved and read back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

data::VtsRec setup_of(const Site& site) {
  svc::RecFile<data::VtsRec> f;
  EXPECT_EQ(f.open(site.program_file("VRLSET.DAT")), svc::kOk);
  f.set_order();
  EXPECT_EQ(f.next(), svc::kOk);
  return f.rec;
}

void change_setup(const Site& site, void (*change)(data::VtsRec&)) {
  svc::RecFile<data::VtsRec> f;
  ASSERT_EQ(f.open(site.program_file("VRLSET.DAT")), svc::kOk);
  f.set_order();
  ASSERT_EQ(f.next(), svc::kOk);
  change(f.rec);
  ASSERT_EQ(f.put(), svc::kOk);
}

TmuxOptions in(const Site& site) {
  TmuxOptions o;
  o.cwd = site.program_dir;
  return o;
}

// vrl in a terminal, under a shell that writes its exit code to a file:
// tmux does not always keep the exit status of a pane whose program ended.
struct Vrl {
  std::string rc_file;
  Tmux t;
  explicit Vrl(const Site& site)
      : rc_file(fresh(site.dir.path() + "vrl.rc")),
        t({"/bin/sh", "-c", "\"$0\"; echo $? > \"$1\"", build_file("vrl"), rc_file}, in(site)) {}
  static std::string fresh(const std::string& path) {
    std::remove(path.c_str());
    return path;
  }

  // The exit code once the program has ended.
  std::optional<int> wait_exit() {
    auto end = std::chrono::steady_clock::now() + kDefaultWait;
    while (std::chrono::steady_clock::now() < end) {
      std::string rc = read_file(rc_file);
      if (!rc.empty() && rc.back() == '\n') return std::stoi(rc);
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "vrl did not end; the screen:\n" << t.screen();
    return std::nullopt;
  }
};

void type_sign_on(Tmux& t, std::string_view user, std::string_view password) {
  t.type(user);
  t.key("Enter");
  t.type(password);
  t.key("Enter");
}


void exit_from_main_menu(Vrl& v) {
  v.t.key("Escape");  // marks Exit
  v.t.key("Enter");
  EXPECT_EQ(v.wait_exit(), 0);
}

TEST(VrlProgramStart, AFirstRunAsksForTheDataDirectoryAndKeepsTheAnswer) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  change_setup(*site, [](data::VtsRec& s) { s.DATA_PATH.clear(); });
  {
    Vrl v(*site);
    Tmux& t = v.t;
    ASSERT_TRUE(t.wait_for("Database Location :"));
    EXPECT_TRUE(t.wait_for("Enter the Directory Path of the files"));
    t.type(site->data_dir);
    t.key("Enter");
    ASSERT_TRUE(t.wait_for("Please Enter your User Id:"));
    EXPECT_EQ(setup_of(*site).DATA_PATH, site->data_dir);
    t.key("M-e");  // the demo runs in Stay mode: Alt+E leaves the sign-on
    EXPECT_EQ(v.wait_exit(), 0);
  }
  Vrl w(*site);
  Tmux& again = w.t;
  ASSERT_TRUE(again.wait_for("Please Enter your User Id:"));
  EXPECT_EQ(again.screen().find("Database Location"), std::string::npos);
  again.key("M-e");
  EXPECT_EQ(w.wait_exit(), 0);
}

TEST(VrlProgramStart, AWrongPasswordThenTheRightOneReachesTheMainMenu) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  Vrl v(*site);
  Tmux& t = v.t;
  ASSERT_TRUE(t.wait_for("Please Enter your User Id:"));
  type_sign_on(t, kAdminUser, "not-it");
  ASSERT_TRUE(t.wait_for("Password is not on record."));
  EXPECT_EQ(t.screen().find("not-it"), std::string::npos);
  t.key("Enter");
  ASSERT_TRUE(t.wait_gone("Press a Key to continue."));
  t.type(kAdminPassword);
  t.key("Enter");
  ASSERT_TRUE(greeting_to_main_menu(t));
  EXPECT_NE(t.screen().find("Bluewater Tool & Supply"), std::string::npos);
  exit_from_main_menu(v);
}

TEST(VrlProgramStart, ALevel2UserIsRefusedAndTheProgramEnds) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  Vrl v(*site);
  Tmux& t = v.t;
  ASSERT_TRUE(t.wait_for("Please Enter your User Id:"));
  type_sign_on(t, "ERIK", "erik1");
  ASSERT_TRUE(t.wait_for("a higher level of authorization!"));
  t.key("Enter");
  EXPECT_EQ(v.wait_exit(), 0);
}

TEST(VrlOptions, TheRunTimeOptionsAreSavedAndReadBack) {
  auto site = demo_site();
  ASSERT_TRUE(site);
  auto open_options = [&](Tmux& t) {
    ASSERT_TRUE(t.wait_for("Please Enter your User Id:"));
    type_sign_on(t, kAdminUser, kAdminPassword);
    ASSERT_TRUE(greeting_to_main_menu(t));
    t.keys({"Down", "Down", "Down", "Enter"});  // 4. SYSOP
    ASSERT_TRUE(t.wait_for("Archives"));
    t.keys({"Right", "Enter"});  // Options
    ASSERT_TRUE(t.wait_for("VRL! Run-Time Setup"));
  };
  {
    Vrl v(*site);
    Tmux& t = v.t;
    open_options(t);
    // Employee Filter to Term; then down to Tolerance Hour (Global Code is
    // skipped: the demo's account codes come from the user).
    t.type("T");
    for (int i = 0; i < 9; ++i) t.key("Enter");
    t.type("15");
    t.key("Enter");
    t.type("5");
    t.key("C-s");  // the accept key: saves
    ASSERT_TRUE(t.wait_gone("VRL! Run-Time Setup"));
    t.key("Escape");  // the SYSOP menu
    ASSERT_TRUE(t.wait_gone("Archives"));
    exit_from_main_menu(v);
  }
  data::VtsRec s = setup_of(*site);
  EXPECT_EQ(s.TOL_HOUR, 90000);
  EXPECT_EQ(s.TOL_HALF, 30000);
  EXPECT_EQ(s.EMP_FILTER, "T");

  Vrl v(*site);
  Tmux& t = v.t;
  open_options(t);
  EXPECT_TRUE(t.wait_for("Tolerance Hour : 15    Half :  5"));
  t.key("C-q");  // the reject key leaves without writing
  ASSERT_TRUE(t.wait_gone("VRL! Run-Time Setup"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("Archives"));
  exit_from_main_menu(v);
}

}  // namespace
