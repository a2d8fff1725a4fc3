// Standard dates and times and the pictures that show and take them.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/core/datetime.h"
#include "services/core/picture.h"

namespace {

using svc::date_of;
using svc::time_of;

// Dates are day numbers in which 1 January 1801 is 4 and 0 means no date. So 4 January 1801 is day
// 7, which falls on weekday 0.
TEST(StandardDate, WeekdaysAndRoundTrips) {
  EXPECT_EQ(svc::weekday_of(date_of(12, 22, 2026)), 2) << "a Tuesday";
  EXPECT_EQ(svc::weekday_of(date_of(1, 4, 1801)), 0) << "a Sunday";
  EXPECT_EQ(date_of(1, 1, 1801), 4);
  EXPECT_EQ(svc::ymd_of(0).year, 0) << "0 is no date";
  // A leap day, the last day of the four-digit years, the day after February in a century year
  // that is no leap year, and the first day of 1801.
  for (svc::Date d : {date_of(2, 29, 2024), date_of(12, 31, 9999), date_of(3, 1, 1900), date_of(1, 1, 1801)}) {
    svc::Ymd x = svc::ymd_of(d);
    EXPECT_EQ(date_of(x.month, x.day, x.year), d);
  }
  // Months and days run over into the next ones; day 0 is the day before.
  EXPECT_EQ(date_of(13, 1, 2025), date_of(1, 1, 2026));
  EXPECT_EQ(date_of(3, 0, 2024), date_of(2, 29, 2024));
  EXPECT_EQ(date_of(1, 1, 1800), 0) << "outside the range";
  // The century is chosen around the given year: 45 lies 19 years ahead of 2026 and stays in the
  // 2000s, while 60 would lie 34 ahead and falls back to 1960.
  EXPECT_EQ(svc::expand_year(26, 2026), 2026);
  EXPECT_EQ(svc::expand_year(45, 2026), 2045);
  EXPECT_EQ(svc::expand_year(60, 2026), 1960);
}

TEST(StandardTime, CutToTheMinute) {
  struct Case {
    svc::Time in;
    svc::Time out;
  };
  // A time is hundredths of a second since midnight plus one, which leaves 0 for no time: 8:05 is
  // 29100 * 100 + 1 = 2910001. The one must be taken off before rounding down: 8:05:59.99 is
  // 2916000, a full multiple of 6000, and would otherwise turn into 8:06.
  const Case cases[] = {
      {time_of(8, 5, 37), 2910001},                   // 8:05:37 is stored as 8:05
      {time_of(8, 5, 59, 99), time_of(8, 5)},         // the last hundredth stays in its minute
      {time_of(8, 6), time_of(8, 6)},
      {svc::kTimeMidnight, svc::kTimeMidnight},
      {svc::kTimeEndOfDay, svc::kTimeEndOfDay},       // 24:00
      {0, 0},                                         // no time
  };
  for (const Case& c : cases) EXPECT_EQ(svc::cut_to_minute(c.in), c.out) << c.in;
}

TEST(StandardDate, AgeText) {
  EXPECT_EQ(svc::age_text(date_of(5, 1, 1980), date_of(4, 30, 2026)), " 45 YRS");
  EXPECT_EQ(svc::age_text(date_of(1, 15, 2026), date_of(6, 20, 2026)), "  5 MOS");
  EXPECT_EQ(svc::age_text(date_of(12, 1, 2026), date_of(12, 22, 2026)), "  3 WKS");
  EXPECT_EQ(svc::age_text(date_of(12, 20, 2026), date_of(12, 22, 2026)), "  2 DYS");
}

TEST(Pictures, FormatAndParseTheSameWay) {
  using svc::Picture;
  EXPECT_EQ(svc::format_date(date_of(7, 4, 2026)), "07/04/26");
  EXPECT_EQ(svc::format_date(0), "        ");
  EXPECT_EQ(svc::format_time12(time_of(8, 5)), " 8:05AM");
  EXPECT_EQ(svc::format_time12(svc::kTimeMidnight), "12:00AM");
  EXPECT_EQ(svc::format_time12(time_of(12, 0)), "12:00PM");
  EXPECT_EQ(svc::format_time12(svc::kTimeEndOfDay), "12:00AM");
  EXPECT_EQ(svc::format_time24(time_of(0, 30)), "00:30");
  EXPECT_EQ(svc::format_time24(time_of(40, 15)), "40:15") << "totals keep counting hours";
  // The last argument is the number of decimals in the stored value: 12345678 is 1234.5678,
  // rounded to two places and set right in ten columns.
  EXPECT_EQ(svc::format_number(svc::pic::number(10, 2), 12345678, 4), "   1234.57");
  EXPECT_EQ(svc::format_number(svc::pic::number(4, 0), 123456, 0), "####") << "never wrong digits";
  EXPECT_EQ(svc::format_number(svc::pic::number(5, 0, true), 0, 0), "     ");

  const int year = 2026;
  EXPECT_EQ(svc::parse_date("07/04/26", year), date_of(7, 4, 2026));
  EXPECT_EQ(svc::parse_date("7/4/1999", year), date_of(7, 4, 1999));
  EXPECT_EQ(svc::parse_date("070426", year), date_of(7, 4, 2026));
  // An empty entry is a valid "no date", 0, while an impossible date gives nullopt. date_of
  // carries surplus days and months over, so the parser has to refuse them itself.
  EXPECT_EQ(svc::parse_date("", year), 0);
  EXPECT_EQ(svc::parse_date("02/30/26", year), std::nullopt);
  EXPECT_EQ(svc::parse_date("13/01/26", year), std::nullopt);
  EXPECT_EQ(svc::parse_time(" 8:05AM"), time_of(8, 5));
  EXPECT_EQ(svc::parse_time("8:05 pm"), time_of(20, 5));
  EXPECT_EQ(svc::parse_time("12:00AM"), svc::kTimeMidnight);
  EXPECT_EQ(svc::parse_time("17:30"), time_of(17, 30));
  EXPECT_EQ(svc::parse_time("8:05:37"), time_of(8, 5, 37));
  EXPECT_EQ(svc::parse_time("24:00"), svc::kTimeEndOfDay);
  EXPECT_EQ(svc::parse_time("25:00"), std::nullopt);
  EXPECT_EQ(svc::parse_time("13:00PM"), std::nullopt);
  // The comma is dropped and the value scaled to four decimals: 1234.5 * 10000.
  EXPECT_EQ(svc::parse_number(svc::pic::number(10, 2), "1,234.5", 4), 12345000);
  EXPECT_EQ(svc::parse_number(svc::pic::number(10, 2), "12a", 4), std::nullopt);
  Picture phone = svc::pic::pattern("(###)###-####");
  // Ten digits fill the ten places although blanks were typed between them; six are refused; an
  // empty entry gives blanks as wide as the picture, 13.
  EXPECT_EQ(svc::parse_pattern(phone, "555 123 4567"), "(555)123-4567");
  EXPECT_EQ(svc::parse_pattern(phone, "555 123"), std::nullopt);
  EXPECT_EQ(svc::parse_pattern(phone, ""), std::string(13, ' '));
}

}  // namespace
