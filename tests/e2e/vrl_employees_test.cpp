// The administrator keeps an employee from the menus of the demo site: adds
// him, gives him a user id and password, moves him to another department,
// and purges last month's punches.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/password.h"
#include "data/records.h"
#include "services/core/datetime.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

// Tuesday, December 22, 2026: the demo's punches run from November 22 to
// yesterday.
const std::string kFakeTime = "2026-12-22 07:53:00";



TEST(VrlEmployees, AddGiveAPasswordMoveToAnotherDepartmentAndPurgeLastMonth) {
  auto site = demo_site(kFakeTime);
  ASSERT_TRUE(site);
  const std::string vtime = site->data_file("VTIME");
  const svc::Date first_of_december = svc::date_of(12, 1, 2026);
  auto punches_before = read_all<data::VtiRec>(vtime);
  const auto november = std::count_if(punches_before.begin(), punches_before.end(),
                                       [&](const data::VtiRec& p) { return p.DATE < first_of_december; });
  ASSERT_GT(november, 0);

  Tmux t({build_file("vrl")}, TmuxOptions{.cwd = site->program_dir, .env = {}, .fake_time = kFakeTime});
  ASSERT_TRUE(sign_on_to_main_menu(t));

  // 2. Employees -> Employee File: Ins, form #1, then form #2 with the accept key.
  t.keys({"Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Employee File"));
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Master Employee Table"));
  t.key("IC");
  ASSERT_TRUE(t.wait_for("Employee Master File Update #1"));
  t.type("987654321");
  t.key("Enter");
  t.key("F2");
  t.type("Nora");
  t.keys({"Enter", "Enter"});
  t.type("Aaberg");
  t.key("Enter");
  t.key("C-s");  // the accept key: on to form #2
  ASSERT_TRUE(t.wait_for("Employee Master File Update #2"));
  t.keys({"Enter", "Enter", "Enter", "Enter"});
  t.type("SHOP");
  t.key("C-s");
  ASSERT_TRUE(t.wait_for("Aaberg, Nora"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("Master Employee Table"));

  // User Passwords: the new employee sorts first.
  t.keys({"Right", "Right", "Enter"});
  ASSERT_TRUE(t.wait_for("Current System Users Listed"));
  t.key("IC");
  ASSERT_TRUE(t.wait_for("Password Update Form"));
  t.type("3");
  t.key("Enter");
  t.type("NORA");
  t.key("Enter");
  t.type("nora1");
  t.key("C-s");
  ASSERT_TRUE(t.wait_gone("Password Update Form"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("Current System Users Listed"));

  // Employee File again: Enter on her, F9 to form #2, the department.
  t.keys({"Left", "Left", "Enter"});
  ASSERT_TRUE(t.wait_for("Master Employee Table"));
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Employee Master File Update #1"));
  t.key("F9");
  ASSERT_TRUE(t.wait_for("Employee Master File Update #2"));
  t.keys({"Enter", "Enter", "Enter", "Enter"});
  t.type("SHIP");
  t.key("C-s");
  ASSERT_TRUE(t.wait_gone("Employee Master File Update"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("Master Employee Table"));
  t.key("Escape");  // the Employees menu

  // 4. SYSOP -> Maintenance: purge the time cards of November.
  ASSERT_TRUE(t.wait_for("6. Exit"));
  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Maintenance"));
  t.keys({"Right", "Right", "Enter"});
  ASSERT_TRUE(t.wait_for("Network Warning"));
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("VRL! Maintenance Options"));
  t.key("Enter");  // Pack Employee File: No
  t.type("Y");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Purge File Dates"));
  t.type("11/01/26");
  t.key("Enter");
  t.type("11/30/26");
  t.keys({"Enter", "Enter"});
  ASSERT_TRUE(t.wait_for(std::to_string(november) + " TIME CARD RECORDS DELETED - PRESS ANY KEY"));
  t.key("Enter");
  t.key("Escape");
  ASSERT_TRUE(t.wait_gone("VRL! Maintenance Options"));
  t.key("Escape");
  ASSERT_TRUE(t.wait_for("6. Exit"));
  t.key("Escape");
  t.key("Enter");
  EXPECT_EQ(t.wait_exit(), 0);

  auto staff = read_all<data::EmpRec>(site->data_file("EMPWIN"));
  auto nora = std::find_if(staff.begin(), staff.end(), [](const data::EmpRec& e) { return e.EMP == "987654321"; });
  ASSERT_NE(nora, staff.end());
  EXPECT_EQ(nora->SSN, "987-65-4321");
  EXPECT_EQ(nora->EMPNAME.LAST, "Aaberg");
  EXPECT_EQ(nora->DEPT, "SHIP");
  EXPECT_EQ(nora->STATUS, "FTIME");
  EXPECT_EQ(nora->USERID, "NORA");
  EXPECT_EQ(nora->LEVEL, 3);
  EXPECT_TRUE(data::check_password(nora->PASSWORD, "NORA1"));

  auto punches = read_all<data::VtiRec>(vtime);
  EXPECT_EQ(static_cast<long>(punches.size()), static_cast<long>(punches_before.size()) - november);
  EXPECT_TRUE(std::none_of(punches.begin(), punches.end(),
                           [&](const data::VtiRec& p) { return p.DATE < first_of_december; }));
}

}  // namespace
