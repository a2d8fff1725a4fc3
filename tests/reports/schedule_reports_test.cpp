// The weekly schedule grids and the daily charts: goldens of a small week,
// the paging limits, the bars of the chart.

#include "reports/schedule_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "services/core/strings.h"
#include "tests/reports/report_site.h"

namespace {

using svc::date_of;
using svc::time_of;
using testing_support::matches_golden;
using testing_support::page_lengths;
using testing_support::ReportSite;

constexpr std::int32_t kNoHours = 8640001;
std::int32_t hrs(int h, int m = 0) { return h * 360000 + m * 6000 + 1; }

// A week across a month end (Sunday, March 29 to Saturday, April 4, 2026):
// Baker has two shifts on Monday and three on Wednesday, a shift of
// "no hours" on Thursday and shifts outside the week on both sides; Adams
// works one overnight shift.
void week_fixture(ReportSite& s) {
  const svc::Date sun = date_of(3, 29, 2026);
  s.filter.FROM_DATE = sun;
  s.filter.TO_DATE = sun + 6;
  s.add_shift(s.shift("Baker", "Brian", "200", sun - 1, time_of(8, 0), time_of(16, 0), hrs(8)));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 1, time_of(6, 0), time_of(10, 0), hrs(4), "2000-PRD", "REG",
                      "Early press run"));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 1, time_of(14, 0), time_of(18, 30), hrs(4, 30), "3000-SHP",
                      "OT"));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 3, time_of(5, 0), time_of(9, 0), hrs(4), "2000-PRD", "REG"));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 3, time_of(10, 0), time_of(12, 15), hrs(2, 15)));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 3, time_of(13, 0), time_of(17, 45), hrs(4, 45), "", "",
                      "Inventory count in the yard"));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 4, svc::kTimeMidnight, svc::kTimeMidnight, kNoHours, "", "",
                      "On call"));
  s.add_shift(s.shift("Baker", "Brian", "200", sun + 7, time_of(8, 0), time_of(16, 0), hrs(8)));
  s.add_shift(s.shift("Adams", "Alice", "100", sun + 5, time_of(22, 0), time_of(6, 0), hrs(8), "1000-ADM", "NGT"));
}

struct GridCase {
  const char* golden;
  void (*report)(reports::Context&);
  const char* box;
};

TEST(WeeklyGrids, GoldenWeekAcrossAMonthEnd) {
  const GridCase cases[] = {
      {"schedule_1", reports::SCHEDULE_1, "Y"}, {"schedule_2", reports::SCHEDULE_2, "Y"},
      {"schedule_3", reports::SCHEDULE_3, "N"}, {"schedule_4", reports::SCHEDULE_4, "Y"},
      {"schedule_4_plain", reports::SCHEDULE_4, "N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    ReportSite s;
    s.host.state().BOX_TITLE = c.box;
    week_fixture(s);
    c.report(s.ctx);
    ASSERT_EQ(s.host.routed.size(), 1u);
    EXPECT_EQ(s.forms, std::vector<int>{22});  // QBE_TM1 with 2
    EXPECT_TRUE(matches_golden(c.golden, s.report()));
  }
}

TEST(WeeklyGrids, NoFromDateEndsAtOnceAndAnEmptyWeekHasNoData) {
  ReportSite s;
  week_fixture(s);
  s.filter.FROM_DATE = 0;
  reports::SCHEDULE_2(s.ctx);
  EXPECT_EQ(s.host.no_data, 0);
  EXPECT_TRUE(s.host.routed.empty());

  s.filter.FROM_DATE = date_of(1, 4, 2026);
  reports::SCHEDULE_2(s.ctx);
  EXPECT_EQ(s.host.no_data, 1);
  EXPECT_TRUE(s.host.routed.empty());

  s.cancel_filter = true;
  reports::SCHEDULE_4(s.ctx);
  EXPECT_EQ(s.host.route_asked, 2);  // the cancel returned before the route menu
}

// Many employees, some with five shifts a day: no page of any grid runs past
// its length, and no page ends with a name row whose rows went on.
TEST(WeeklyGrids, PagesKeepTheirLength) {
  for (int len : {40, 60, 66}) {
    for (auto report : {reports::SCHEDULE_1, reports::SCHEDULE_2, reports::SCHEDULE_3, reports::SCHEDULE_4}) {
      ReportSite s;
      s.host.state().LIB_PAGE_LEN = len;
      const svc::Date mon = date_of(6, 1, 2026);
      s.filter.FROM_DATE = mon;
      for (int e = 0; e < 23; ++e) {
        std::string emp = std::to_string(100 + e);
        std::string last = "Emp" + std::string(1, static_cast<char>('A' + e));
        int shifts = e % 4 == 0 ? 5 : 1;
        for (int k = 0; k < shifts; ++k)
          s.add_shift(s.shift(last.c_str(), "Pat", emp.c_str(), mon + e % 7, time_of(6 + 2 * k, 0),
                              time_of(7 + 2 * k, 0), hrs(1)));
      }
      report(s.ctx);
      ASSERT_EQ(s.host.routed.size(), 1u);
      const std::string out = s.report();
      auto pages = page_lengths(out);
      for (std::size_t p = 0; p < pages.size(); ++p) EXPECT_LE(pages[p], len) << "page " << p + 1 << " of " << len;
      // A page's last frame line before the footer is never a name row.
      std::string text = testing_support::visible(out);
      std::size_t at = 0;
      while ((at = text.find("<FF>", at)) != std::string::npos) {
        std::size_t end = text.rfind("└", at);
        std::size_t prev = text.rfind('\n', text.rfind('\n', end) - 1);
        std::string before = text.substr(prev + 1, text.rfind('\n', end) - prev - 1);
        EXPECT_EQ(before.find("Emp"), std::string::npos) << "a lone name row: " << before;
        at += 4;
      }
      EXPECT_GT(pages.size(), 1u);
    }
  }
}

TEST(DailyChart, Goldens) {
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    ReportSite s;
    s.host.state().BOX_TITLE = "N";
    s.host.state().TITLE = "Daily Schedule Chart";
    const svc::Date day = date_of(3, 31, 2026);
    s.filter.FROM_DATE = day;
    auto add = [&](const char* last, const char* emp, svc::Time a, svc::Time b, const char* comment) {
      s.add_shift(s.shift(last, "Pat", emp, day, a, b, hrs(1), "", "", comment, "SHIP"));
    };
    add("Adams", "101", time_of(22, 0), time_of(6, 0), "Night dock");
    add("Baker", "102", time_of(7, 0), time_of(8, 0), "");
    add("Clark", "103", svc::kTimeMidnight, time_of(0, 45), "Server cutover");
    add("Davis", "104", time_of(22, 45), svc::kTimeMidnight, "Close");
    add("Ellis", "105", time_of(23, 30), time_of(1, 0), "");
    add("Foster", "106", svc::kTimeMidnight, time_of(8, 0), "Inventory");
    add("Garcia", "107", time_of(9, 7), time_of(17, 53), "Rounded to quarters");
    s.add_shift(s.shift("Harris", "Pat", "108", day + 1, time_of(8, 0), time_of(9, 0), hrs(1)));  // another day
    reports::SCHEDULE_6(s.ctx, variant);
    ASSERT_EQ(s.host.routed.size(), 1u);
    EXPECT_EQ(s.forms, std::vector<int>{23});  // QBE_TM1 with 3
    EXPECT_EQ(s.host.options_for.size(), 0u);  // the file route asks no options
    EXPECT_TRUE(matches_golden(variant == 1 ? "schedule_5" : "schedule_6", s.report()));
  }
}

// Where each bar stands: the first and last column of its text (1-based).
TEST(DailyChart, BarColumns) {
  struct Case {
    svc::Time start, end;
    const char* text;
    int first, last;
  } cases[] = {
      {time_of(22, 0), time_of(6, 0), "22:00", 86, 98},              // to the right edge; end text in 94-98
      {time_of(7, 0), time_of(8, 0), "07:00\xC4" "08:00", 26, 36},  // e - s = 4
      {svc::kTimeMidnight, time_of(0, 45), "00:45\xC4", 1, 6},
      {svc::kTimeMidnight, time_of(1, 30), "01:30\xC4\xC4\xC4\xC4\xC4", 1, 10},
      {time_of(22, 45), svc::kTimeMidnight, "22:45\xC4" "00:00", 88, 98},  // the whole end time
      {time_of(23, 15), time_of(2, 0), "23:15\xC4\xC4\xC4", 91, 98},
      {time_of(9, 7), time_of(17, 53), "09:07", 34, 74},  // 9:07 -> quarter 36, 17:53 -> 72
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto b = reports::chart_bar(c.start, c.end);
    ASSERT_EQ(b.bar.size(), 98u);
    std::size_t first = b.bar.find_first_not_of(' ');
    std::size_t last = b.bar.find_last_not_of(' ');
    EXPECT_EQ(static_cast<int>(first) + 1, c.first);
    EXPECT_EQ(static_cast<int>(last) + 1, c.last);
    EXPECT_EQ(b.bar.substr(first, std::string(c.text).size()), c.text);
    EXPECT_NE(b.bar.find('\xC4'), std::string::npos);  // never without a dash
  }
  // A comment under a bar from 00:00 starts with its first letter.
  auto b = reports::chart_bar(svc::kTimeMidnight, time_of(0, 45));
  EXPECT_EQ(svc::clip(reports::chart_comment("Server cutover", b.comment_end)), "* Server cutover");
  EXPECT_EQ(reports::chart_comment("Night", 50).substr(43, 7), "* Night");
}

}  // namespace
