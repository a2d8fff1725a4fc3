// The time-card reports (TC1_RPT to TC4_RPT) and the schedule time reports
// (TIME1 to TIME4) on a small fixture: each against its golden, byte for
// byte, and the run's filter, no-data and cancel paths.
#include "reports/time_reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/report_time.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/reports/scripted_host.h"
#include "tests/reports/time_fixture.h"

namespace {

using testing_support::ScriptedHost;
using testing_support::TimeSite;
using Proc = void (*)(reports::TimeReportInputs&);

// Holds all that one report run needs. Members are built in declaration order, so site must stay
// first: host and tc take their paths from its temporary directory. Build a new fixture for each
// run, because the host's lists and counters keep what an earlier run left.
struct ReportRunFixture {
  TimeSite site;
  // A fixed date and time, so that whatever a report takes from the clock is the same on each run
  // and can be compared with a golden.
  testing_support::ScreenDriver screen{svc::date_of(3, 20, 2024), svc::time_of(14, 5)};
  ScriptedHost host{site.dir.file("REPORT.TXT")};
  common::QbeRec filter;
  common::TimeCardFile tc{"VTIME", site.vtime()};
  svc::RecFile<data::TrxRec> trx;
  svc::RecFile<data::EmpRec> emp;
  svc::RecFile<data::CodRec> cod;
  svc::RecFile<data::Cm2Rec> cm2;
  int filter_forms = 0;
  bool cancel_filter = false;

  // EXPECT and not ASSERT, because a failed ASSERT returns from its function and gtest does not
  // allow that in a constructor.
  ReportRunFixture() {
    EXPECT_EQ(trx.open(site.trx()), svc::kOk);
    EXPECT_EQ(emp.open(site.emp()), svc::kOk);
    EXPECT_EQ(cod.open(site.codes()), svc::kOk);
    EXPECT_EQ(cm2.open(site.codes2()), svc::kOk);
  }
  // The print options as a printer run leaves them: codes that show in the
  // file, the plain title.
  void printer_options(int page_len) {
    // Sets by hand the flag that CHK_OPTS sets on a printer run, so that the route can stay the
    // file route. The length goes to PAGE_LEN here, while cases without options put it in
    // LIB_PAGE_LEN.
    auto& st = host.state();
    st.options_shown = true;
    st.PAGE_LEN = page_len;
    st.BOX_TITLE.assign("N");
    st.PITCH_CODE.assign("P1");
    st.ITALIC_CODE.assign("I1");
    st.QUALITY_CODE.assign("Q1");
    st.BOLD_CODE.assign("B1");
  }
  // Runs p inside the screen driver. The lambda stands in for the filter form: it counts the call
  // and returns true for a cancel. Filter, answers and keys have to be set before this call.
  void go(Proc p) {
    host.state().TITLE.assign("Hours Worked");
    screen.run([&] {
      reports::TimeReportInputs in{host, screen.con(), screen.clock(), filter, [&] {
                                     ++filter_forms;
                                     return cancel_filter;
                                   }};
      in.timecards = &tc;
      in.TRX = &trx;
      in.EMP = &emp;
      in.COD = &cod;
      in.CM2 = &cm2;
      p(in);
    });
  }
  std::string bytes() const { return testing_support::read_file(site.dir.file("REPORT.TXT")); }
  std::string text() const { return testing_support::visible(bytes()); }
};

// The name is both the golden's file name and the test's suffix, so it must be unique and made of
// letters, digits and underscores.
struct GoldenCase {
  const char* name;
  Proc proc;
  int page_len;
  bool printer_options;  // codes and the plain title; otherwise the box and blank codes
};

const GoldenCase kGoldens[] = {
    {"tc1_rpt", reports::TC1_RPT, 42, false},  {"tc2_rpt", reports::TC2_RPT, 40, true},
    {"tc3_rpt", reports::TC3_RPT, 44, false},  {"tc4_rpt", reports::TC4_RPT, 44, true},
    {"time1", reports::TIME1, 36, true},       {"time2", reports::TIME2, 40, false},
    {"time3", reports::TIME3, 34, true},       {"time4", reports::TIME4, 40, false},
};

// gtest finds this through the argument's namespace; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class TimeReportGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TimeReportGolden, PrintsAsTheGoldenShows) {
  const GoldenCase& c = GetParam();
  ReportRunFixture r;
  if (c.printer_options)
    r.printer_options(c.page_len);
  else
    r.host.state().LIB_PAGE_LEN = c.page_len;
  r.go(c.proc);
  EXPECT_TRUE(testing_support::matches_golden(c.name, r.bytes()));
  ASSERT_EQ(r.host.routed.size(), 1u);
  EXPECT_EQ(r.host.no_data, 0);
  EXPECT_EQ(r.filter_forms, 1);
  // Every page but the last ends with its footer and a form feed; none runs
  // past the page length.
  std::string t = r.text();
  long pages = 1;
  int lines = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // visible() spells out a printed less-than sign, so this mark can come only from a real form
    // feed. The last page has none after it, which is why the count starts at one: two form feeds
    // make three pages.
    if (t.compare(i, 4, "<FF>") == 0) {
      ++pages;
      lines = 0;
    }
    if (t[i] == '\n') {
      ++lines;
      EXPECT_LE(lines, c.page_len) << "page " << pages;
    }
  }
  EXPECT_EQ(r.host.routed[0].pages, pages);
}

INSTANTIATE_TEST_SUITE_P(Reports, TimeReportGolden, ::testing::ValuesIn(kGoldens),
                         [](const ::testing::TestParamInfo<GoldenCase>& p) { return std::string(p.param.name); });

const Proc kAll[] = {reports::TC1_RPT, reports::TC2_RPT, reports::TC3_RPT, reports::TC4_RPT,
                     reports::TIME1,   reports::TIME2,   reports::TIME3,   reports::TIME4};

TEST(TimeReports, AFilterThatMatchesNothingGivesNoDataAndNoRouting) {
  for (Proc p : kAll) {
    ReportRunFixture r;
    // The fixture's punches and schedules all lie in March 2024, so a start in 2030 leaves no row.
    r.filter.USE.assign("Y");
    r.filter.FROM_DATE = svc::date_of(1, 1, 2030);
    r.go(p);
    EXPECT_EQ(r.host.no_data, 1);
    EXPECT_TRUE(r.host.routed.empty());
  }
}

TEST(TimeReports, ACancelledFilterOrRouteWritesNothing) {
  for (Proc p : kAll) {
    ReportRunFixture form;
    // The filter form comes before the route question, so a cancel there must leave route_asked at
    // 0.
    form.cancel_filter = true;
    form.go(p);
    EXPECT_EQ(form.host.route_asked, 0);
    EXPECT_EQ(form.host.no_data, 0);
    ReportRunFixture route;
    route.host.route_ = common::kRouteNone;
    route.go(p);
    EXPECT_FALSE(std::filesystem::exists(route.site.dir.file("REPORT.TXT")));
    EXPECT_TRUE(route.host.routed.empty());
    EXPECT_EQ(route.host.no_data, 0);  // a cancel is no "no data"
  }
}

TEST(TimeReports, ThePrinterRouteAsksForTheOptionsOfTheReport) {
  const std::pair<Proc, const char*> ids[] = {{reports::TC1_RPT, "TIMECARD1"}, {reports::TC4_RPT, "TIMECARD4"},
                                              {reports::TIME1, "TIME1"},       {reports::TIME4, "TIME4"}};
  for (auto [p, id] : ids) {
    ReportRunFixture r;
    r.host.route_ = common::kRoutePrinter;
    r.host.cancel_options = true;
    r.go(p);
    EXPECT_EQ(r.host.options_for, std::vector<std::string>{id});
    EXPECT_TRUE(r.host.routed.empty());
    EXPECT_EQ(r.host.no_data, 0);
  }
}

TEST(TimeReports, EscConfirmedStopsTheRunAndKeepsThePartialFile) {
  ReportRunFixture r;
  // The key is queued before the run starts and the one scripted answer confirms the question.
  // With no answer queued the host would say no and the report would go on.
  r.screen.keys({svc::key::kEsc});
  r.host.answers = {true};
  r.go(reports::TC2_RPT);
  EXPECT_EQ(r.host.questions, std::vector<std::string>{"Cancel Report"});
  EXPECT_TRUE(r.host.routed.empty());
  EXPECT_EQ(r.host.no_data, 0);
  EXPECT_EQ(r.text().find("End of Report"), std::string::npos);
}

TEST(TimeReports, OneEmployeeFromTheFilterStartsTime1AtHisSchedules) {
  ReportRunFixture r;
  r.filter.USE.assign("Y");
  // 100 is Miller, with two schedules: 8:00 on 03/04 and 8:30 on 03/05, which make the 16:30
  // below.
  r.filter.EMP.assign("100");
  r.go(reports::TIME1);
  std::string t = r.text();
  EXPECT_NE(t.find("Miller, Ann C"), std::string::npos);
  EXPECT_EQ(t.find("Baker"), std::string::npos);
  EXPECT_EQ(t.find("Zimmer"), std::string::npos);
  EXPECT_NE(t.find("TOTAL REPORT TIME :     16:30"), std::string::npos);
}

TEST(TimeReports, TheFilterDatesShowOnlyWithBothDates) {
  ReportRunFixture from_only;
  from_only.filter.USE.assign("Y");
  from_only.filter.FROM_DATE = svc::date_of(3, 1, 2024);
  from_only.go(reports::TC1_RPT);
  EXPECT_NE(from_only.text().find("Filter Dates: None"), std::string::npos);
  ReportRunFixture both;
  both.filter.USE.assign("Y");
  both.filter.FROM_DATE = svc::date_of(3, 1, 2024);
  both.filter.TO_DATE = svc::date_of(3, 31, 2024);
  both.go(reports::TC1_RPT);
  EXPECT_NE(both.text().find("Filter Dates: 03/01/24 - 03/31/24"), std::string::npos);
}

// The pending punch-in belongs to one employee.
TEST(PunchPairing, AnOutPairsOnlyWithTheSameEmployeesIn) {
  struct P {
    const char* emp;
    int day;
    int h, m;
    const char* dir;
    bool paired;
    std::int64_t minutes;
  };
  // Row order matters, as one pairing object takes them all. Employee 1 is still In on day 2 at
  // 8:00 when employee 2 punches Out at 9:00; a pending In not tied to its employee would give 60
  // minutes there. Day 3 8:00 to day 5 9:00 is 48 + 1 hours, where the clock times alone would
  // give one.
  const P rows[] = {
      {"1", 0, 22, 0, "I", false, 0},   {"1", 1, 6, 0, "O", true, 480},     // across midnight: 8:00
      {"1", 1, 8, 0, "O", false, 0},    {"1", 2, 8, 0, "I", false, 0},      // an Out after an Out
      {"2", 2, 9, 0, "O", false, 0},                                       // another employee's pending In
      {"2", 3, 8, 0, "I", false, 0},    {"2", 5, 9, 0, "O", true, 49 * 60},  // two days apart: the true span
  };
  common::PunchPairing p;
  for (const P& row : rows) {
    data::VtiRec r;
    r.EMP.assign(row.emp);
    r.DATE = testing_support::kMar4 + row.day;
    r.ATIME = svc::time_of(row.h, row.m);
    r.PUNCH.assign(row.dir);
    auto l = p.feed(r);
    EXPECT_EQ(l.paired, row.paired) << row.emp << " day " << row.day;
    // Elapsed time counts in hundredths of a second, 6000 to the minute: 480 minutes are 2880000.
    // An unpaired row must give a span of zero.
    EXPECT_EQ(common::span_of(l.elapsed), row.minutes * 6000) << row.emp << " day " << row.day;
  }
}

}  // namespace
