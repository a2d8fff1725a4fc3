// vrlexport: its options, the CSV of the small time-card site against the
// expected rows, and its totals against those of the time-card report by
// employee on the same site and on the demo company.
#include "tools/vrlexport/export.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/report_time.h"
#include "reports/time_reports.h"
#include "services/core/strings.h"
#include "tests/harness/screen_driver.h"
#include "tests/reports/scripted_host.h"
#include "tests/reports/time_fixture.h"
#include "tests/tools/site_fixture.h"

namespace {

using vrlexport::Mode;
using vrlexport::Options;
using vrlexport::Period;

// For command lines that must be valid: an error fails the test but the options are still
// returned. The list may not be empty, because its first argument labels the failure.
Options parsed(const std::vector<std::string>& args) {
  auto p = vrlexport::parse_args(args, 2024);
  EXPECT_EQ(p.error, "") << args.front();
  return p.options;
}

// An empty text from write_csv means success. The whole export is collected in memory, so the
// tests can compare it byte for byte, line ends included.
std::string csv(const Options& o, const std::string& path) {
  std::ostringstream out;
  EXPECT_EQ(vrlexport::write_csv(o, path, out), "");
  return out.str();
}

TEST(VrlexportOptions, BadOptionsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--pairs", "--totals", "day"},
      {"--totals", "month"},
      {"--totals"},
      {"--pairs", "--from", "2024-02-30"},
      {"--pairs", "--from", "tomorrow"},
      {"--pairs", "--from", "03/10/24", "--to", "03/01/24"},
      {"--pairs", "--archive", "../VTIME"},
      {"--totals", "week", "--week-start", "someday"},
      {"--pairs", "--by-account"},
      {"--pairs", "--employee", "1234567890"},
      {"--pairs", "--frobnicate"},
  };
  // Any error text will do here. What counts is that each combination is refused, such as an
  // option without its value, a date not in the calendar, a reversed range, or an archive name
  // that would lead out of the data directory.
  for (const auto& args : bad) EXPECT_NE(vrlexport::parse_args(args, 2024).error, "") << ::testing::PrintToString(args);
}

// Both ends of the range are given in different forms, the second one without a leading zero. The
// day name becomes a number, Monday being 1.
TEST(VrlexportOptions, DatesInEitherFormAndTheWeekStart) {
  Options o = parsed({"--totals", "week", "--from", "2024-03-04", "--to", "3/10/24", "--week-start", "Mon"});
  EXPECT_EQ(o.mode, Mode::Totals);
  EXPECT_EQ(o.period, Period::Week);
  EXPECT_EQ(o.from, svc::date_of(3, 4, 2024));
  EXPECT_EQ(o.to, svc::date_of(3, 10, 2024));
  EXPECT_EQ(o.week_start, 1);
}

// Only a field with a comma, a quote or a line break is put in quotes, and a quote inside it is
// doubled. The plain word must stay without quotes.
TEST(VrlexportCsv, FieldsAreQuotedAsRfc4180Asks) {
  EXPECT_EQ(vrlexport::csv_field("plain"), "plain");
  EXPECT_EQ(vrlexport::csv_field("Miller, Ann"), "\"Miller, Ann\"");
  EXPECT_EQ(vrlexport::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(vrlexport::csv_field("two\r\nlines"), "\"two\r\nlines\"");
}

// The rows run by employee name, not number: Baker 200, Miller 100, Zimmer 300. A pair may cross
// midnight, as 22:00 to 06:00 gives 480 minutes, or span days, as Zimmer's 49 hours give 2940. A
// punch without its partner still gets a row, with 0 minutes and a flag, while its missing side
// stays empty.
TEST(VrlexportCsv, PairsOfTheSmallSite) {
  testing_support::TimeSite site;
  const std::string want =
      "employee,name,department,account,work_code,in_date,in_time,out_date,out_time,minutes,hours,flag\r\n"
      "200,\"Baker, Bob\",OFFICE,A100,REG,2024-03-04,08:00,2024-03-04,17:00,540,9.00,\r\n"
      "200,\"Baker, Bob\",OFFICE,A100,REG,2024-03-05,08:00,2024-03-05,16:20,500,8.33,\r\n"
      "100,\"Miller, Ann C\",SHOP,A100,REG,2024-03-05,22:00,2024-03-06,06:00,480,8.00,\r\n"
      "100,\"Miller, Ann C\",SHOP,A100,REG,2024-03-07,08:00,2024-03-07,12:00,240,4.00,\r\n"
      "100,\"Miller, Ann C\",SHOP,B200,REG,2024-03-07,12:30,2024-03-07,17:00,270,4.50,\r\n"
      "100,\"Miller, Ann C\",SHOP,B200,REG,2024-03-08,08:00,,,0,0.00,no_out\r\n"
      "300,\"Zimmer, Zoe\",,B200,,,,2024-03-04,06:00,0,0.00,no_in\r\n"
      "300,\"Zimmer, Zoe\",,B200,,2024-03-08,08:00,2024-03-10,09:00,2940,49.00,\r\n"
      "300,\"Zimmer, Zoe\",,B200,SICK,2024-03-11,08:00,2024-03-11,14:00,360,6.00,\r\n";
  EXPECT_EQ(csv(parsed({"--pairs"}), site.vtime()), want);
}

// The sums follow from the pairs in the test above. Miller's 240 and 270 minutes of 03/07 make the
// 510 of that day, and with the 480 of 03/05 the 990 of the week. His lone In of 03/08 gives no
// row by day, yet the period without a given range runs up to that date.
TEST(VrlexportCsv, TotalsByDayWeekAndPeriod) {
  testing_support::TimeSite site;
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{"--totals", "day", "--employee", "100"},
       "employee,name,department,date,minutes,hours\r\n"
       "100,\"Miller, Ann C\",SHOP,2024-03-05,480,8.00\r\n"
       "100,\"Miller, Ann C\",SHOP,2024-03-07,510,8.50\r\n"},
      // Weeks from Sunday: Zimmer's pair of 03/08 belongs to the week of
      // 03/03, his 03/11 pair to the week of 03/10.
      {{"--totals", "week"},
       "employee,name,department,week_start,minutes,hours\r\n"
       "200,\"Baker, Bob\",OFFICE,2024-03-03,1040,17.33\r\n"
       "100,\"Miller, Ann C\",SHOP,2024-03-03,990,16.50\r\n"
       "300,\"Zimmer, Zoe\",,2024-03-03,2940,49.00\r\n"
       "300,\"Zimmer, Zoe\",,2024-03-10,360,6.00\r\n"},
      {{"--totals", "period", "--by-account", "--dept", "SHOP"},
       "employee,name,department,account,from,to,minutes,hours\r\n"
       "100,\"Miller, Ann C\",SHOP,A100,2024-03-05,2024-03-08,720,12.00\r\n"
       "100,\"Miller, Ann C\",SHOP,B200,2024-03-05,2024-03-08,270,4.50\r\n"},
      // A range that cuts off a pair's In leaves its Out unpaired.
      {{"--totals", "period", "--from", "2024-03-06", "--to", "2024-03-31"},
       "employee,name,department,from,to,minutes,hours\r\n"
       "100,\"Miller, Ann C\",SHOP,2024-03-06,2024-03-31,510,8.50\r\n"
       "300,\"Zimmer, Zoe\",,2024-03-06,2024-03-31,3300,55.00\r\n"},
  };
  // The compared texts include the header, whose columns change with the kind of total and with
  // the split by account.
  for (const Case& c : cases) EXPECT_EQ(csv(parsed(c.args), site.vtime()), c.want) << c.args[1];
}

// TC1_RPT's employee hours by employee number, and its report total.
struct ReportTotals {
  // The figures are kept as the report prints them, thousands separators included. The comparison
  // takes those out.
  std::map<std::string, std::string> hours;
  std::string total;
};
// Runs the report into a text file below dir and picks the figures out of the printed lines. The
// labels searched for must match the report's wording, so a change of its text has to be followed
// here.
ReportTotals tc1_totals(const std::string& vtime, const std::string& dir) {
  testing_support::ScreenDriver screen;
  testing_support::ScriptedHost host(dir + "TC1.TXT");
  common::QbeRec q;
  common::TimeCardFile tc{"VTIME", vtime};
  screen.run([&] {
    reports::TimeReportInputs in{host, screen.con(), screen.clock(), q, {}};
    in.timecards = &tc;
    reports::TC1_RPT(in);
  });
  ReportTotals t;
  std::istringstream text(testing_support::visible(testing_support::read_file(dir + "TC1.TXT")));
  std::string line, emp;
  // Returns what follows the label on the current line. The label must be present, so each use
  // stands behind a search that has found it.
  auto after = [&](std::string_view label) { return svc::clip(line.substr(line.find(label) + label.size())); };
  while (std::getline(text, line)) {
    // The employee number is printed on an earlier line than the total, so it is remembered until
    // the total line files the hours under it.
    if (line.find(" EMP# : ") == 0) emp = after(" EMP# : ");
    if (line.find("TOTAL EMPLOYEE HOURS:") != std::string::npos) t.hours[emp] = after("HOURS:").substr(0);
    if (line.find("TOTAL REPORT HOURS :") != std::string::npos) t.total = after("HOURS :");
  }
  // The report pads its figures on the left. The blanks go, so that the texts can be compared with
  // the unpadded ones of the export.
  for (auto& [e, h] : t.hours) h.erase(0, h.find_first_not_of(' '));
  t.total.erase(0, t.total.find_first_not_of(' '));
  return t;
}

// Takes the two ways to the same hours, the printed report and the CSV export, and compares them
// by employee and in total. vtime must name one time-card file for both; dir receives the report's
// text.
void expect_same_totals(const std::string& vtime, const std::string& dir) {
  ReportTotals report = tc1_totals(vtime, dir);
  // Without any employee hours the comparing loop below would have nothing to check and would
  // pass, for instance when a label was not found.
  ASSERT_FALSE(report.hours.empty());
  std::istringstream rows(csv(parsed({"--totals", "period"}), vtime));
  std::string row;
  std::getline(rows, row);  // the header
  std::map<std::string, std::string> exported;
  std::int64_t minutes = 0;
  while (std::getline(rows, row)) {
    // Rows end in CR and LF, and getline removes only the LF. The CR would otherwise stay on the
    // hours, the last field.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::vector<std::string> f;
    std::string cell;
    bool quoted = false;
    // Splits at commas outside quotes, so a name like "Miller, Ann C" stays one field. The last
    // field has no comma after it and is added after the loop. That makes seven fields: number,
    // name, department, from, to, minutes and hours.
    for (char c : row) {
      if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) f.push_back(std::exchange(cell, {}));
      else cell += c;
    }
    f.push_back(cell);
    ASSERT_EQ(f.size(), 7u) << row;
    exported[f[0]] = f[6];
    // The total is built from the minutes, not from the hours, so rounding each employee's hours
    // cannot add up to a difference.
    minutes += std::stoll(f[5]);
  }
  // The loop covers the report's employees only. Minutes exported for anyone the report leaves out
  // still show up, because they are part of the total compared below.
  for (const auto& [emp, hours] : report.hours) {
    // An employee without a single pair has no row: his report hours are 0.
    std::string want = exported.count(emp) ? exported[emp] : "0.00";
    // The report shows thousands with ",".
    std::string shown = hours;
    std::erase(shown, ',');
    EXPECT_EQ(shown, want) << "employee " << emp;
  }
  std::string total = report.total;
  std::erase(total, ',');
  std::int64_t h = common::hours_x100(minutes * svc::kMinute);
  // The two decimals are written one at a time to keep a leading zero: 8805 hundredths become
  // 88.05. On the small site 1040, 990 and 3300 minutes make 5330, which is 8883 hundredths or
  // 88.83 hours.
  EXPECT_EQ(total, std::to_string(h / 100) + "." + std::to_string(h % 100 / 10) + std::to_string(h % 10));
}

TEST(VrlexportAgreement, TotalsEqualThoseOfTheTimeCardReportOnTheSmallSite) {
  testing_support::TimeSite site;
  expect_same_totals(site.vtime(), site.dir.path());
}

// The demo company is a site as vrlinit makes it, so this also checks the agreement on data not
// written for the export.
TEST(VrlexportAgreement, TotalsEqualThoseOfTheTimeCardReportOnTheDemoCompany) {
  vrlinit_test::MadeSite s;
  vrlinit_test::make_site(s, [](vrlinit::Options& o) { o.demo = true; });
  expect_same_totals(s.data("VTIME"), s.dir.path());
}

// Changes one option at a time on the same site: first no archive, then one listed in the library,
// then one not listed, and last a program directory that does not exist.
TEST(VrlexportSite, TheActiveFileOrAnArchiveCopyOfTheSite) {
  vrlinit_test::MadeSite s;
  vrlinit_test::make_site(s, [](vrlinit::Options& o) { o.demo = true; });
  Options o = parsed({"--pairs", "--dir", s.paths.program_dir});
  auto active = vrlexport::find_timecards(o);
  EXPECT_EQ(active.error, "");
  EXPECT_EQ(active.path, s.data("VTIME"));
  // An archive listed in the library.
  svc::RecFile<data::DbfRec> dbf;
  ASSERT_EQ(dbf.open(s.data("DBFILES")), svc::kOk);
  // Only the library entry is added and no Q1_2024.DAT is made, so what is tested is the look-up
  // and the path built from it. The name is asked for in lower case and found in the spelling of
  // the library.
  dbf.clear();
  dbf.rec.KIND.assign("VTI");
  dbf.rec.FILENAME.assign("Q1_2024");
  ASSERT_EQ(dbf.add(), svc::kOk);
  o.archive = "q1_2024";
  EXPECT_EQ(vrlexport::find_timecards(o).path, s.paths.data_dir + "Q1_2024.DAT");
  o.archive = "NOPE";
  EXPECT_NE(vrlexport::find_timecards(o).error, "");
  // The unlisted archive is taken back, so the last error can come only from the directory.
  o.archive.clear();
  o.program_dir = s.dir.path() + "elsewhere";
  EXPECT_NE(vrlexport::find_timecards(o).error, "");
}

TEST(VrlexportProgram, AnUnknownOptionGivesTheUsageAndExitCode2) {
  std::string exe = std::string(VRL_BUILD_DIR) + "/tools/vrlexport";
  std::string cmd = exe + " --frobnicate >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  // The value from system() is a wait status, not the exit code. The code may be read from it only
  // once the process is known to have ended by itself.
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 2);
}

}  // namespace
