// The employee station on a real terminal: a demo site, the built vrlcard
// in tmux, the clock fixed by faketime. Every test runs twice: on a site of
// files, and on a site made on the test server (vrlinit --database) in a
// schema of its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"
#include "services/core/datetime.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tmux.h"

namespace {

using namespace testing_support;

// A Tuesday morning.
constexpr const char* kMorning = "2026-12-22 07:53:00";
const svc::Date kToday = svc::date_of(12, 22, 2026);

enum class Backend { Files, Server };
void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Files ? "files" : "server"); }

class VrlcardTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Files) {
      site = demo_site(kMorning);
      ASSERT_TRUE(site);
      return;
    }
    const char* base = std::getenv("VRL_TEST_PG");
    if (!base || !*base) GTEST_SKIP() << "VRL_TEST_PG names no test server";
    static std::atomic<int> n{0};
    base_ = base;
    schema_ = "vrlcard_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    psql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    conninfo_ = base_ + " options='-c search_path=" + schema_ + "'";
    site = std::make_unique<Site>();
    site->program_dir = site->dir.path() + "site/";
    site->data_dir = site->program_dir + "DATA/";
    RunResult made = run_vrlinit({"--demo", "--database", conninfo_, site->program_dir}, kMorning);
    ASSERT_EQ(made.status, 0) << made.output;
    // The setup file is named as the programs of this site name it.
    svc::set_site_home(site->program_dir);
  }
  void TearDown() override {
    svc::set_site_home({});
    if (!schema_.empty()) psql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }
  void psql(const std::string& sql) {
    RunResult r = run_program({"psql", "-qAtX", "-v", "ON_ERROR_STOP=1", base_, "-c", sql});
    ASSERT_EQ(r.status, 0) << r.output;
  }
  // A handle on the site's file, on the server when the site is there.
  template <class T>
  void aim(svc::RecFile<T>& f) {
    if (conninfo_.empty()) f.use_files();
    else f.use_server(conninfo_);
  }
  // VRL.CFG with these settings, and the site's server when it has one.
  void write_config(const std::string& text) {
    std::ofstream(site->program_file("VRL.CFG")) << text << (conninfo_.empty() ? "" : "DATABASE = " + conninfo_ + "\n");
  }
  // vrlcard under a shell that shows its exit code when it ends: tmux may
  // report a pane dead before it knows the code. The program's path is the
  // shell's $0, never part of the script.
  std::unique_ptr<Tmux> start() {
    TmuxOptions opt;
    opt.cwd = site->program_dir;
    opt.fake_time = kMorning;
    return std::make_unique<Tmux>(
        std::vector<std::string>{"/bin/sh", "-c", "\"$0\"; echo \"vrlcard exit $?\"; sleep 60", build_file("vrlcard")},
        opt);
  }
  void change_setup(const std::function<void(data::VtsRec&)>& change) {
    svc::RecFile<data::VtsRec> vts;
    aim(vts);
    ASSERT_EQ(vts.open(site->program_file("VRLSET.DAT")), svc::kOk);
    vts.set_order();
    ASSERT_EQ(vts.next(), svc::kOk);
    change(vts.rec);
    ASSERT_EQ(vts.put(), svc::kOk);
  }
  // The punches of one user id today, in the order they were added.
  std::vector<data::VtiRec> today_of(const char* emp_number) {
    svc::RecFile<data::VtiRec> vti;
    aim(vti);
    std::vector<data::VtiRec> out;
    EXPECT_EQ(vti.open(site->data_file("VTIME")), svc::kOk);
    vti.set_order();
    while (vti.next() == svc::kOk)
      if (vti.rec.EMP == emp_number && vti.rec.DATE == kToday) out.push_back(vti.rec);
    return out;
  }
  void sign_on(Tmux& t, const char* user, const char* password) {
    ASSERT_TRUE(t.wait_for("Enter UserId"));
    t.type(user);
    t.key("Enter");
    ASSERT_TRUE(t.wait_for("Enter Password"));
    t.type(password);
    t.key("Enter");
  }
  void leave(Tmux& t) {
    ASSERT_TRUE(t.wait_for("Enter UserId"));
    t.key("M-e");
    EXPECT_TRUE(t.wait_for("vrlcard exit 0"));
  }
  std::unique_ptr<Site> site;
  std::string base_, schema_, conninfo_;
};

// Demo employee numbers: 1001 + the index in the demo company.
constexpr const char* kMaria = "1007";
constexpr const char* kTom = "1008";
constexpr const char* kRosa = "1009";
constexpr const char* kLinh = "1020";

TEST_P(VrlcardTest, ABadgePunchesInAndThenOut) {
  auto t = start();
  ASSERT_TRUE(t->wait_for("Enter UserId"));
  t->type("..MARIA");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Maria Anderson has Punched In at 7:53AM"));
  // Stay mode: back to the sign-on screen after the badge delay.
  ASSERT_TRUE(t->wait_for("Enter UserId"));
  t->type("..MARIA");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Maria Anderson has Punched Out at"));
  leave(*t);
  auto p = today_of(kMaria);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].PUNCH, "I");
  EXPECT_EQ(p[1].PUNCH, "O");
  EXPECT_EQ(p[0].ATIME, svc::time_of(7, 53));
  EXPECT_EQ(p[1].ACCOUNT, p[0].ACCOUNT);
}

TEST_P(VrlcardTest, AKeyboardPunchPicksItsAccount) {
  auto t = start();
  sign_on(*t, "TOM", "tom1");
  ASSERT_TRUE(t->wait_for("Hello Tom, Press ENTER to continue"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Enter Your Account Code or Press ENTER for List"));
  t->type("3000");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Select Your Time Card Account & press the ENTER key"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Press ENTER to Punch In"));
  EXPECT_NE(t->screen().find("Account Code   : 3000-SHP"), std::string::npos) << t->screen();
  t->key("Enter");
  leave(*t);
  auto p = today_of(kTom);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].PUNCH, "I");
  EXPECT_EQ(p[0].ACCOUNT, "3000-SHP");
  EXPECT_EQ(p[0].ABS_CODE, "W");
}

TEST_P(VrlcardTest, APunchWithinTheHourToleranceIsStoredOnTheHour) {
  change_setup([](data::VtsRec& v) { v.TOL_HOUR = 7 * svc::kMinute; });
  auto t = start();
  ASSERT_TRUE(t->wait_for("Enter UserId"));
  t->type(".ROSA");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Rosa Castillo has Punched In at 8:00AM"));
  leave(*t);
  auto p = today_of(kRosa);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].ATIME, svc::time_of(8, 0));
}

TEST_P(VrlcardTest, AForgottenPunchOutStartsANewShiftOnTheDemoSite) {
  // Linh forgot to punch out on the last working day; the demo site counts
  // an In older than 16 hours as forgotten: her punch is a new In.
  auto t = start();
  sign_on(*t, "LINH", "linh1");
  ASSERT_TRUE(t->wait_for("Hello Linh"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Enter Your Account Code or Press ENTER for List"));
  t->type("2000-PRD");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Press ENTER to Punch In"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("You did not punch out on"));
  EXPECT_NE(t->screen().find("please see your supervisor"), std::string::npos) << t->screen();
  t->key("Enter");
  leave(*t);
  auto p = today_of(kLinh);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].PUNCH, "I");
}

TEST_P(VrlcardTest, AnOutPunchShowsTheExitMessage) {
  // Without the forgotten punch-out rule, Linh's open In from the last
  // working day makes her punch an Out.
  write_config("# MAX_SHIFT_HOURS = 16\n");
  auto t = start();
  sign_on(*t, "LINH", "linh1");
  ASSERT_TRUE(t->wait_for("Hello Linh"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Enter Your Account Code or Press ENTER for List"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Press ENTER to Punch Out"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Thank you for today's work!"));
  EXPECT_NE(t->screen().find("Good Morning Linh"), std::string::npos) << t->screen();
  t->key("Enter");
  leave(*t);
  auto p = today_of(kLinh);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].PUNCH, "O");
}

TEST_P(VrlcardTest, TheMenuPunchesReadsMailAndSignsOff) {
  // The walk through of the README: Erik signs on, punches in from his time
  // card, reads a message and signs off; the station waits for the next one.
  auto t = start();
  sign_on(*t, "ERIK", "erik1");
  ASSERT_TRUE(t->wait_for("Hello Erik, Press ENTER to continue"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("You have a To-Do Note to Read!"));
  t->type("n");
  ASSERT_TRUE(t->wait_for("Employee Menu"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Time Card for: Lindqvist, Erik"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Enter Your Account Code or Press ENTER for List"));
  t->type("2000-PRD");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Press ENTER to Punch In"));
  t->key("Enter");
  // His unread private message follows the punch.
  ASSERT_TRUE(t->wait_for("RE: Overtime Saturday?"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("12/22/26   Tuesday    7:53AM  Punch In"));
  t->key("Escape");
  ASSERT_TRUE(t->wait_for("Employee Menu"));
  t->keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t->wait_for("Vorlane! Message Center"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("This message is for viewing only."));
  t->key("Escape");
  ASSERT_TRUE(t->wait_for("Highlight Message & Press ENTER to View"));
  t->key("Escape");
  ASSERT_TRUE(t->wait_for("Employee Menu"));
  t->key("Escape");
  t->key("Enter");
  leave(*t);
  EXPECT_EQ(today_of("1003").size(), 1u);
}

TEST_P(VrlcardTest, AFieldKeepsAnsweringAfterTwoThousandPastedCharacters) {
  // A badge reader gone wild or a paste into the user id: ten characters
  // fit, the other 1,990 are refused with the bell. The refusals must not
  // queue up behind one another: the Enter typed after them is answered
  // while the test waits, not minutes later.
  auto t = start();
  ASSERT_TRUE(t->wait_for("Enter UserId"));
  t->type(std::string(2000, 'Z'));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Sorry, this  User Id  is not on record."));
  t->key("Enter");
  ASSERT_TRUE(t->wait_gone("not on record"));
  leave(*t);
}

INSTANTIATE_TEST_SUITE_P(Backends, VrlcardTest, ::testing::Values(Backend::Files, Backend::Server),
                         [](const ::testing::TestParamInfo<Backend>& i) {
                           return i.param == Backend::Files ? "Files" : "Server";
                         });

}  // namespace
