// vrlaudit on a site whose journal holds known punches: the rounding sums
// worked out by hand, the log, the chain check after an edit made with the
// sqlite3 tool, and the command line.

#include <gtest/gtest.h>

#include <string>

#include "data/journal.h"
#include "data/records.h"
#include "services/core/datetime.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"

namespace {

using testing_support::run_program;
using svc::date_of;
using svc::time_of;

// The tests run the built program itself, so they see its exit code and output just as a user
// would.
std::string vrlaudit() { return testing_support::build_file("tools/vrlaudit"); }

// Each test gets its own new site, made by running vrlinit. The test writes journal entries
// through the two open files below, and vrlaudit then reads them as a separate process, so entries
// have to be appended before run() is called.
class Vrlaudit : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::string program_dir;

  void SetUp() override {
    program_dir = dir.path() + "/site/";
    // A failed assertion in SetUp keeps the test body from running, so no test works on a site
    // that was not made or a journal that is not open.
    auto r = testing_support::run_vrlinit({program_dir});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(vtime.open(program_dir + "DATA/VTIME.DAT"), svc::kOk) << vtime.error();
    ASSERT_EQ(data::open_journal(journal, vtime), svc::kOk) << journal.error();
  }

  // A station punch: the clock as read (to the second) and the time recorded.
  void punch(const char* emp, const char* last, const char* dir_io, svc::Date d, svc::Time raw, svc::Time rec) {
    data::JrnRec e;
    e.KIND = data::journal_kind::kPunch;
    e.DATE = d;
    e.TIME = raw;
    e.USERID = emp;
    e.STATION = "pts/1";
    e.EMP = emp;
    e.EMPNAME.LAST = last;
    e.EMPNAME.FIRST = "Pat";
    e.PUNCH = dir_io;
    e.RAW_DATE = d;
    e.RAW_TIME = raw;
    e.REC_DATE = d;
    e.REC_TIME = rec;
    ASSERT_EQ(data::append_journal(journal, e), svc::kOk) << journal.error();
  }

  // Appends seven entries: four punches for Smith, two for Jones and one added by hand. January
  // 15, 2024 is a Monday, so with weeks starting on Sunday Smith falls in the week of the 14th and
  // Jones, seven days later, in that of the 21st. The seconds noted are recorded minus read time.
  void fixture() {
    const svc::Date mon = date_of(1, 15, 2024), tue = mon + 1, next_mon = mon + 7;
    punch("200", "Smith", "I", mon, time_of(7, 53, 20), time_of(8, 0));   // +400 s
    punch("200", "Smith", "O", mon, time_of(17, 4, 30), time_of(17, 0));  // -270 s
    punch("200", "Smith", "I", tue, time_of(8, 7, 0), time_of(8, 0));     // -420 s
    punch("200", "Smith", "O", tue, time_of(16, 58, 0), time_of(17, 0));  // +120 s
    punch("300", "Jones", "I", next_mon, time_of(8, 0, 0), time_of(8, 0));
    punch("300", "Jones", "O", next_mon, time_of(16, 52, 30), time_of(17, 0));  // +450 s
    // A punch added by the timekeeper has no clock reading: not rounding.
    data::JrnRec add;
    // Leaves the raw date and time unset. The rounding report must therefore count two In punches
    // for Smith, although the journal holds three In entries for him.
    add.KIND = data::journal_kind::kAdd;
    add.DATE = tue;
    add.USERID = "ADMIN";
    add.EMP = "200";
    add.PUNCH = "I";
    add.REC_DATE = tue;
    add.REC_TIME = time_of(12, 0);
    add.AFTER = "01/16/24 12:00 I";
    add.REASON = "forgot after lunch";
    ASSERT_EQ(data::append_journal(journal, add), svc::kOk);
  }

  // Puts the program and the site directory in front, so the tests pass only the command and its
  // options.
  testing_support::RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {vrlaudit(), "--dir", program_dir});
    return run_program(args);
  }

  svc::RecFile<data::VtiRec> vtime;
  svc::RecFile<data::JrnRec> journal;
};

TEST_F(Vrlaudit, RoundingSumsRecordedMinusClockPerEmployeeAndWeekWithTheirPaidNet) {
  fixture();
  // The expected figures come from whole seconds: Smith's -130 s are -2.17 minutes and -0.04
  // hours, Jones's 450 s are 7.50 minutes and 0.13 hours. A late recorded In costs paid time and a
  // late recorded Out adds to it, hence Out minus In.
  auto r = run({"rounding", "--csv"});
  ASSERT_EQ(r.status, 0) << r.output;
  // Smith: In +400 -420 = -20 s, Out -270 +120 = -150 s, paid -150 - (-20) = -130 s.
  // Jones: In 0, Out +450 s. Total In -20, Out +300, paid +320 s.
  EXPECT_EQ(r.output,
            "employee,name,week,in_punches,in_minutes,out_punches,out_minutes,net_paid_minutes,net_paid_hours\r\n"
            "200,\"Smith, Pat\",2024-01-14,2,-0.33,2,-2.50,-2.17,-0.04\r\n"
            "300,\"Jones, Pat\",2024-01-21,1,0.00,1,7.50,7.50,0.13\r\n"
            "TOTAL,,,3,-0.33,3,5.00,5.33,0.09\r\n");

  auto one = run({"rounding", "--employee", "300", "--csv"});
  EXPECT_NE(one.output.find("300,\"Jones, Pat\""), std::string::npos);
  EXPECT_EQ(one.output.find("Smith"), std::string::npos);
  // One day, with each end given in a different date form. Tuesday leaves one In of -420 s and one
  // Out of +120 s: -7.00, 2.00 and a net of 9.00 minutes. The row keeps the Sunday of its week,
  // though the range starts later.
  auto week = run({"rounding", "--from", "2024-01-16", "--to", "01/16/24", "--csv"});
  EXPECT_NE(week.output.find("200,\"Smith, Pat\",2024-01-14,1,-7.00,1,2.00,9.00,0.15"), std::string::npos)
      << week.output;
}

TEST_F(Vrlaudit, TheLogShowsClockAndRecordedTimesAndWhoChangedWhatAndWhy) {
  fixture();
  auto r = run({"log", "--employee", "200"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("In   read 01/15/24 07:53:20  recorded 01/15/24 08:00"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ADD"), std::string::npos);
  EXPECT_NE(r.output.find("by ADMIN"), std::string::npos);
  EXPECT_NE(r.output.find("reason: forgot after lunch"), std::string::npos);
  EXPECT_EQ(r.output.find("Jones"), std::string::npos);
  auto csv = run({"log", "--csv"});
  // A reverse search limited to position 0 asks whether the output starts with this text, so the
  // header must be the first line.
  EXPECT_EQ(csv.output.rfind("date,time,kind,user,station,employee,name,punch,raw_date,raw_time,", 0), 0u);
  EXPECT_NE(csv.output.find("2024-01-15,07:53:20,PUNCH,200,pts/1,200,\"Smith, Pat\",I,2024-01-15,07:53:20,2024-01-15,08:00"),
            std::string::npos)
      << csv.output;
}

TEST_F(Vrlaudit, VerifyFindsTheEntryChangedWithTheSqliteTool) {
  fixture();
  auto ok = run({"verify"});
  EXPECT_EQ(ok.status, 0) << ok.output;
  // Seven is the number of entries fixture() appends, the one added by hand included.
  EXPECT_NE(ok.output.find("7 journal entries, chain intact"), std::string::npos) << ok.output;

  // The journal was opened through vtime, so it is closed first. With both closed, the test holds
  // no files open on the database while the sqlite3 tool writes to it.
  journal.close();
  vtime.close();
  // The triggers refuse the change; someone who drops them first is found.
  auto refused = run_program({"sqlite3", program_dir + "DATA/VTIME.DAT", "UPDATE VJOURNAL SET REC_TIME = 1 WHERE POS = 3"});
  EXPECT_NE(refused.status, 0);
  // Once the trigger is dropped the update succeeds, so only the hash kept with the entry can show
  // it. Verify must name entry 3, the same number as the POS that was changed.
  auto forged = run_program({"sqlite3", program_dir + "DATA/VTIME.DAT",
                             "DROP TRIGGER JRN_NO_UPDATE; UPDATE VJOURNAL SET REC_TIME = 3240001 WHERE POS = 3"});
  ASSERT_EQ(forged.status, 0) << forged.output;
  auto bad = run({"verify"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("broken at entry 3: its content does not match its hash"), std::string::npos)
      << bad.output;
}

TEST_F(Vrlaudit, ABadCommandLineGivesItsUsageAndExitCodeTwo) {
  // In order: no command, an unknown command, an impossible date, a range that ends before it
  // starts, an option that verify does not take, and an option without its value.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"lies"}, {"log", "--from", "13/45/24"}, {"log", "--from", "2024-02-01", "--to", "2024-01-01"},
           {"verify", "--csv"}, {"log", "--employee"}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args) << r.output;
    EXPECT_NE(r.output.find("Usage: vrlaudit"), std::string::npos);
  }
  // This command line is well formed and only the site is missing, so the exit code is 1, the same
  // as for a broken chain, and not 2.
  auto nosite = run_program({vrlaudit(), "--dir", dir.path() + "/nowhere", "verify"});
  EXPECT_EQ(nosite.status, 1);
}

}  // namespace
