// vrlinit asking for the administrator on a real terminal (tmux).

#include <gtest/gtest.h>

#include "data/password.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"

namespace {

using testing_support::TempDir;

// Drives vrlinit through a tmux terminal, waiting for each prompt before typing its answer, so
// that keys do not arrive ahead of the question they belong to. After the program has ended, the
// last screen is searched for both typed passwords, and the employee file is opened to check the
// administrator it stored.
TEST(VrlinitProgram, AsksForTheAdministratorOnTheTerminalWithoutEchoingThePassword) {
  TempDir dir;
  std::string site = dir.path() + "site/";
  testing_support::Tmux t({testing_support::vrlinit_path(), site});
  ASSERT_TRUE(t.wait_for("Administrator's user id:"));
  t.type("boss");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Last,First"));
  t.type("Boss,Big");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("Password (1 to 10 characters):"));
  t.type("s3cret");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("The same password again:"));
  t.type("typo");
  t.key("Enter");
  // A mismatch starts the password over.
  ASSERT_TRUE(t.wait_for("The two passwords differ"));
  t.type("s3cret");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for("again:"));
  t.type("s3cret");
  t.key("Enter");
  // Waiting for the exit first means the screen is final and the file written before either is
  // examined.
  auto code = t.wait_exit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << t.screen();
  EXPECT_EQ(t.screen().find("s3cret"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("typo"), std::string::npos) << t.screen();

  svc::RecFile<data::EmpRec> emp;
  ASSERT_EQ(emp.open(site + "DATA/EMPWIN.DAT"), svc::kOk);
  emp.rec.USERID = "BOSS";
  ASSERT_EQ(emp.get(data::EmpRec::USERID_KEY), svc::kOk);
  EXPECT_EQ(emp.rec.LEVEL, 1);
  EXPECT_EQ(emp.rec.EMPNAME.LAST, "Boss");
  // Typed as s3cret but checked as S3CRET, so the match must not depend on letter case.
  EXPECT_TRUE(data::check_password(emp.rec.PASSWORD, "S3CRET"));
}

}  // namespace
