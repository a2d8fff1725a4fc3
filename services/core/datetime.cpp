/*
 * Turns calendar dates into day numbers and back, and expands two-digit years and words ages. Both
 * directions go through a count of days from 1970, shifted by kEpoch so that December 28, 1800
 * becomes 0. date_of answers 0 for a date out of range, and ymd_of gives all zeros for a day
 * number of 0 or less.
 */
#include "services/core/datetime.h"

#include <cstdio>

namespace svc {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long days_from_civil(long long y, unsigned m, unsigned d) {
  // The year is counted from March here, so that the leap day falls at its end and the month
  // formula needs no leap case.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr Ymd civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Ymd{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr long long kEpoch = days_from_civil(1800, 12, 28);  // a Sunday: day 0
constexpr long long kLast = days_from_civil(9999, 12, 31) - kEpoch;
static_assert((days_from_civil(1970, 1, 1) - kEpoch) % 7 == 4, "1970-01-01 was a Thursday");

}  // namespace

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int m, int y) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && leap_year(y) ? 29 : kDays[m - 1];
}

Date date_of(int month, int day, int year) {
  long long y = year;
  long long m0 = static_cast<long long>(month) - 1;
  // Floor division, so month 0 is December of the year before: m0 is -1, (-1 - 11) / 12 gives -1,
  // and the remainder below becomes 11.
  y += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  m0 = ((m0 % 12) + 12) % 12;
  // 1800 passes here because extra days can still reach the range: December 32, 1800 is day 4,
  // January 1, 1801.
  if (y < 1800 || y > 9999) return 0;
  long long n = days_from_civil(y, static_cast<unsigned>(m0 + 1), 1) + day - 1 - kEpoch;
  if (n < 4 || n > kLast) return 0;  // before January 1, 1801 or after 9999
  return static_cast<Date>(n);
}

Ymd ymd_of(Date d) {
  if (d <= 0) return {};
  return civil_from_days(d + kEpoch);
}
int year_of(Date d) { return ymd_of(d).year; }
int month_of(Date d) { return ymd_of(d).month; }
int day_of(Date d) { return ymd_of(d).day; }

int expand_year(int yy, int reference_year) {
  int century = reference_year - reference_year % 100;
  int y = century + yy;
  // With reference year 2024, 43 stays 2043 while 44 passes the limit and becomes 1944.
  if (y > reference_year + 19) y -= 100;
  if (y < reference_year - 80) y += 100;
  return y;
}

std::string age_text(Date from, Date to) {
  if (from <= 0 || to <= 0 || to < from) return "  0 DYS";
  Ymd a = ymd_of(from);
  Ymd b = ymd_of(to);
  // A month counts only once its day is reached: January 31 to March 1 is 1 month, so the text
  // falls back to weeks.
  int months = (b.year - a.year) * 12 + (b.month - a.month) - (b.day < a.day ? 1 : 0);
  char buf[32];
  int days = to - from;
  if (months >= 12)
    std::snprintf(buf, sizeof buf, "%3d YRS", months / 12);
  else if (months >= 2)
    std::snprintf(buf, sizeof buf, "%3d MOS", months);
  else if (days >= 14)
    std::snprintf(buf, sizeof buf, "%3d WKS", days / 7);
  else
    std::snprintf(buf, sizeof buf, "%3d DYS", days);
  return buf;
}

}  // namespace svc
