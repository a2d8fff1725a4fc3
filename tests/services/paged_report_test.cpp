// The paged-report run on a small report of two nested groups (department,
// then employee) that breaks pages, with the run's route, cancel and no-data
// paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/report_run.h"
#include "common/report_time.h"
#include "services/core/datetime.h"
#include "services/report/paged.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"
#include "tests/reports/scripted_host.h"

namespace {

using namespace svc::rpt;
using svc::Section;
using testing_support::ScriptedHost;

// Rows have to arrive sorted by department and then employee, since a group ends when the next row
// differs.
struct Shift {
  std::string dept, emp;
  svc::Date date;
  std::int64_t minutes;
};

// In a section's text a run of one letter marks a place and its width. The values given to print()
// go to the text and field places in order; codes take none, so kDeptHeader with its three entries
// is printed with the department alone.
const Section kHeader{{" DEMO HOURS            Run Date: dddddddd", ""}, {field('d', svc::pic::date())}};
const Section kDeptHeader{{" aa DEPARTMENT: xxxxxx bb"}, {code('a', 22), text('x'), code('b', 23)}};
const Section kEmpHeader{{"    EMPLOYEE: eeeeeeeee", ""}, {text('e')}};
const Section kDetail{{"       dddddddd   ttttt   hhhhh"},
                      {field('d', svc::pic::date()), text('t'), text('h')}};
const Section kEmpFooter{{"             EMPLOYEE  ttttttt hhhhhhh", ""}, {text('t'), text('h')}};
const Section kDeptFooter{{"           DEPARTMENT  ttttttt hhhhhhh", ""}, {text('t'), text('h')}};
const Section kBlank{{""}};
const Section kPageFooter{{"", "  Page Number ### @@"}, {field('#', svc::pic::number(3)), code('@', 2)},
                          svc::SectionKind::PageFooter};
// The places are marked with signs and not letters, because the wording has a small t of its own
// in "Report".
const Section kReportFooter{{"", "    REPORT   ~~~~~~~ ^^^^^^^", "", "           End of Report"},
                            {text('~'), text('^')}};

// The report procedure: only its sections, groups, reserves and totals.
void demo_report(common::ReportRun& run, const std::vector<Shift>& rows, svc::Date today) {
  // The route comes first: on a cancel the procedure leaves before open_output(), so no file
  // appears.
  if (!run.choose_route("DEMO")) return;
  std::int64_t emp_total = 0, dept_total = 0, report_total = 0;
  run.open_progress();
  run.start(static_cast<std::int64_t>(rows.size()));
  std::size_t at = 0;
  // Gives the next accepted row, or false at the end or on a cancel. step() runs for rejected rows
  // too, which keeps the progress in line with the total given to start(). As false has two
  // meanings, read_groups is also handed cancelled().
  std::function<bool(Shift&)> next = [&](Shift& s) {
    while (at < rows.size()) {
      s = rows[at++];
      if (!run.step()) return false;
      if (s.minutes >= 0) return true;  // a negative row is one the filter rejects
    }
    return false;
  };
  if (!run.open_output()) return;
  auto& pg = run.pager();
  pg.set_blank(kBlank);
  pg.set_top([&] {
    common::print_setup(pg, run.state(), false);
    pg.print(kHeader, {today});
  });
  pg.set_footer([&] { pg.print(kPageFooter, {pg.page_no()}); });
  // Starts page one before a row is read, so blank, top and footer must be set by now, and a run
  // cancelled at once still leaves a file with its heading.
  pg.top();
  // Minutes to hundredths of a second: 480 becomes 2880000.
  auto dur = [](std::int64_t m) { return m * 6000; };
  auto hm = [&](std::int64_t d, int w) { return common::hm_text(common::CONV_TIME(d), w); };
  std::vector<common::Group<Shift>> groups(2);
  groups[0].same = [](const Shift& a, const Shift& b) { return a.dept == b.dept; };
  groups[0].reprint = [&](const Shift& s) { pg.print(kDeptHeader, {s.dept}); };
  groups[0].header = [&](const Shift& s) {
    pg.fit(6, 2, 0);
    groups[0].reprint(s);
  };
  groups[0].footer = [&](const Shift&) {
    pg.fit(4, 2, 1);
    pg.print(kDeptFooter, {hm(dept_total, 7), common::hours_text(dept_total, 7)});
    // The department's total moves up before it is cleared; in the other order the report total
    // would stay 0.
    report_total += dept_total;
    dept_total = 0;
  };
  groups[1].same = [](const Shift& a, const Shift& b) { return a.emp == b.emp; };
  groups[1].reprint = [&](const Shift& s) { pg.print(kEmpHeader, {s.emp}); };
  groups[1].header = [&](const Shift& s) {
    pg.fit(6, 2, 1);
    groups[1].reprint(s);
  };
  groups[1].footer = [&](const Shift&) {
    pg.fit(5, 2, 2);
    pg.print(kEmpFooter, {hm(emp_total, 7), common::hours_text(emp_total, 7)});
    emp_total = 0;
  };
  auto n = common::read_groups<Shift>(pg, next, groups, [&](const Shift& s) {
    // A row is added to both totals here, so the employee footer just clears its own and must not
    // add it to the department's again.
    emp_total += dur(s.minutes);
    dept_total += dur(s.minutes);
    pg.fit(4, 2, 2);
    pg.print(kDetail, {s.date, hm(dur(s.minutes), 5), common::hours_text(dur(s.minutes), 5)});
  }, [&] { return run.cancelled(); });
  if (!run.cancelled() && n > 0) {
    if (pg.line_no() < pg.page_len() - 6) pg.blanks(pg.page_len() - 6 - pg.line_no());
    pg.print(kReportFooter, {hm(report_total, 7), common::hours_text(report_total, 7)});
  }
  // Called after a cancel as well. In a run that was not cancelled, false leads to NO_DATA() in
  // place of routing.
  run.finish(n > 0);
}

// Totals to expect: ADMIN 480 + 500 + 520 = 1500 minutes, 25:00; employee 300 has 14 * 600 + 91 =
// 8491, 141:31; the report has 10491, 174:51. The rejected row adds nothing.
std::vector<Shift> demo_rows() {
  const svc::Date d = svc::date_of(3, 4, 2024);
  std::vector<Shift> r;
  // ADMIN: one employee with three shifts; SHOP: two employees, the second
  // with a long run of shifts that crosses two pages; one rejected row.
  for (int i = 0; i < 3; ++i) r.push_back({"ADMIN", "100", d + i, 480 + 20 * i});
  r.push_back({"SHOP", "200", d, 500});
  r.push_back({"SHOP", "200", d + 1, -1});
  for (int i = 0; i < 14; ++i) r.push_back({"SHOP", "300", d + i, 600 + i});
  return r;
}

struct DemoRun {
  testing_support::TempDir dir;
  testing_support::ScreenDriver screen;
  ScriptedHost host{dir.file("REPORT.TXT")};
  std::string bytes() const { return testing_support::read_file(dir.file("REPORT.TXT")); }
  void go(const std::vector<Shift>& rows, int page_len = 24) {
    host.state().LIB_PAGE_LEN = page_len;
    screen.run([&] {
      common::ReportRun run(host, screen.con());
      demo_report(run, rows, svc::date_of(3, 20, 2024));
    });
  }
};

TEST(PagedReport, TwoNestedGroupsBreakPagesAsTheGoldenShows) {
  DemoRun r;
  r.go(demo_rows());
  EXPECT_TRUE(testing_support::matches_golden("paged_two_groups", r.bytes()));
  ASSERT_EQ(r.host.routed.size(), 1u);
  EXPECT_EQ(r.host.routed[0].route, common::kRouteFile);
  EXPECT_EQ(r.host.routed[0].pages, 3);
  EXPECT_EQ(r.host.no_data, 0);
  EXPECT_TRUE(r.host.options_for.empty());  // the file route asks for no print options
}

TEST(PagedReport, NoPageRunsPastItsLength) {
  DemoRun r;
  r.go(demo_rows(), 20);
  std::string text = testing_support::visible(r.bytes());
  // One counter for each page, beginning with page one, as a form feed stands between two pages.
  std::vector<int> lines{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "<FF>") == 0) lines.push_back(0);
    if (text[i] == '\n') ++lines.back();
  }
  ASSERT_GE(lines.size(), 3u);
  // A full page is filled to PAGE_LEN - 2 and its two-line footer begins
  // there: 19 lines, then the form feed.
  for (std::size_t p = 0; p + 1 < lines.size(); ++p) EXPECT_EQ(lines[p], 19) << "page " << p + 1;
  EXPECT_LE(lines.back(), 20);
}

TEST(PagedReport, NothingToReportCallsNoDataAndRoutesNothing) {
  DemoRun r;
  // The input is not empty, but its one row is rejected, so no row reaches a group.
  r.go({{"SHOP", "200", 1, -1}});
  EXPECT_EQ(r.host.no_data, 1);
  EXPECT_TRUE(r.host.routed.empty());
}

TEST(PagedReport, ACancelledRouteOrPrintOptionsWriteNothing) {
  DemoRun none;
  none.host.route_ = common::kRouteNone;
  none.go(demo_rows());
  EXPECT_FALSE(std::filesystem::exists(none.dir.file("REPORT.TXT")));

  DemoRun printer;
  printer.host.route_ = common::kRoutePrinter;
  printer.host.cancel_options = true;
  printer.go(demo_rows());
  EXPECT_EQ(printer.host.options_for, std::vector<std::string>{"DEMO"});
  EXPECT_FALSE(std::filesystem::exists(printer.dir.file("REPORT.TXT")));
  EXPECT_TRUE(printer.host.routed.empty());
}

TEST(PagedReport, EscAsksCancelReportAndAYesStopsWithoutRouting) {
  DemoRun no;
  no.screen.keys({svc::key::kEsc});
  no.host.answers = {false};
  no.go(demo_rows());
  EXPECT_EQ(no.host.questions, std::vector<std::string>{"Cancel Report"});
  EXPECT_EQ(no.host.routed.size(), 1u);  // "No" goes on to the end

  DemoRun yes;
  yes.screen.keys({svc::key::kEsc});
  yes.host.answers = {true};
  yes.go(demo_rows());
  EXPECT_TRUE(yes.host.routed.empty());
  EXPECT_EQ(yes.host.no_data, 0);
  std::string text = testing_support::visible(yes.bytes());
  EXPECT_NE(text.find("DEMO HOURS"), std::string::npos);  // the partial file stays
  EXPECT_EQ(text.find("End of Report"), std::string::npos);
}

// Drives the pager directly, without a run. top() is not called, so page one has no TOP line.
TEST(PagedReport, APageWithoutRoomForTheReserveEndsBeforeTheSection) {
  svc::Report out;
  testing_support::TempDir dir;
  ASSERT_EQ(out.open(dir.file("P.TXT")), 0);
  svc::Pager pg(out, 10);
  const Section kLine{{"x"}};
  const Section kFoot{{"F"}, {}, svc::SectionKind::PageFooter};
  pg.set_footer([&] { pg.print(kFoot); });
  pg.set_top([&] { pg.line("TOP"); });
  int breaks = 0;
  for (int i = 0; i < 12; ++i) {
    breaks += pg.fit(3, 2, 0) ? 1 : 0;
    pg.print(kLine);
  }
  ASSERT_EQ(out.close(), 0);
  // Six lines fill page one to line 7 (7 >= 10 - 3 ends it): one blank
  // takes it to 10 - 2, then the footer. Page two starts with its top.
  EXPECT_EQ(breaks, 2);
  EXPECT_EQ(testing_support::visible(testing_support::read_file(dir.file("P.TXT"))),
            "x\nx\nx\nx\nx\nx\n\nF\n<FF>TOP\nx\nx\nx\nx\nx\n\nF\n<FF>TOP\nx\n");
}

}  // namespace
