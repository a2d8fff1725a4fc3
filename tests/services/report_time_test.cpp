// The report time arithmetic: hours-and-minutes numbers, two-decimal hours
// rounded half up, and the printed forms.
#include "common/report_time.h"

#include <gtest/gtest.h>

#include "common/elapsed.h"
#include "services/core/datetime.h"

namespace {

constexpr std::int64_t kMin = 6000;
constexpr std::int64_t kHour = 360000;

TEST(ReportTime, ConvTimeAndAddCombo) {
  struct Case {
    std::int64_t duration, conv;
  } cases[] = {
      {0, 0},
      {8 * kHour + 30 * kMin, 830},
      {8 * kHour + 30 * kMin + 1, 830},   // the plus-one hundredth does not show
      {8 * kHour + 30 * kMin - 1, 829},   // a fraction of a minute is dropped
      {123 * kHour + 45 * kMin, 12345},   // past 24 hours
  };
  for (const auto& c : cases) EXPECT_EQ(common::CONV_TIME(c.duration), c.conv) << c.duration;
  EXPECT_EQ(common::ADD_COMBO(830, 45 * kMin), 915);         // minutes carry into the hours
  EXPECT_EQ(common::ADD_COMBO(2359, 1 * kMin), 2400);        // no wrap at a day
  EXPECT_EQ(common::ADD_COMBO(0, 40 * kHour + 30 * kMin), 4030);
}

TEST(ReportTime, HoursHaveTwoDecimalsRoundedHalfUpFromTheExactValue) {
  struct Case {
    std::int64_t duration, x100;
  } cases[] = {
      {8 * kHour + 20 * kMin, 833},       // 8.333...
      {8 * kHour + 40 * kMin, 867},       // 8.666...
      {3 * kMin, 5},                      // 0.05 exactly
      {1800, 1},                          // 0.005 rounds up
      {1799, 0},
      {9 * kHour + 1, 900},               // an ELAPTIME result, plus-one form
  };
  for (const auto& c : cases) EXPECT_EQ(common::hours_x100(c.duration), c.x100) << c.duration;
  EXPECT_EQ(common::hours_text(8 * kHour + 20 * kMin, 5), " 8.33");
  EXPECT_EQ(common::hours_text(1234 * kHour + 30 * kMin, 9), " 1,234.50");  // separators from width 8
  EXPECT_EQ(common::hours_text(1234 * kHour + 30 * kMin, 7), "1234.50");
}

TEST(ReportTime, HoursAndMinutesTotalsRunPast24Hours) {
  EXPECT_EQ(common::hm_text(common::CONV_TIME(40 * kHour + 30 * kMin), 8), "   40:30");
  EXPECT_EQ(common::hm_text(5, 5), " 0:05");
  EXPECT_EQ(common::hm_text(12345, 5), "#####");  // too wide shows as #s, never cut digits
}

TEST(ReportTime, ASpanIsThePlusOneValueLessOneAndNoHoursAddNothing) {
  EXPECT_EQ(common::span_of(common::ELAPTIME(svc::time_of(22, 0), svc::time_of(6, 0), 0, 10, 11)), 8 * kHour);
  EXPECT_EQ(common::span_of(0), 0);
  EXPECT_EQ(common::schedule_span(common::kReportNoHours), 0);
  EXPECT_EQ(common::schedule_span(3240001), 9 * kHour);
  EXPECT_EQ(common::schedule_hhmm(common::kReportNoHours), "00:00");
  EXPECT_EQ(common::schedule_hhmm(3060001), "08:30");
}

TEST(ReportTime, DateRangeNeedsTheFilterAndBothDates) {
  auto d = svc::date_of(3, 4, 2024);
  EXPECT_EQ(common::date_range_text(true, d, d + 6), "03/04/24 - 03/10/24");
  EXPECT_EQ(common::date_range_text(true, d, 0), "None");
  EXPECT_EQ(common::date_range_text(false, d, d + 6), "None");
}

}  // namespace
