#pragma once
// Standard dates and times.
//
// A date is a day number: day 0 is a Sunday (December 28, 1800) and is never
// a real date, so 0 can mean "no date"; day % 7 gives the weekday, 0 Sunday to
// 6 Saturday. Dates from January 1, 1801 to December 31, 9999 are supported.
//
// A time is hundredths of a second since midnight plus one: 0 is "no time",
// 1 is 00:00 and 8,640,001 is the midnight that ends the day. A duration is
// the same count without the added one.

#include <cstdint>
#include <string>

namespace svc {

using Date = std::int32_t;
using Time = std::int32_t;

inline constexpr Time kTimeMidnight = 1;
inline constexpr Time kTimeEndOfDay = 8640001;
inline constexpr std::int32_t kMinute = 6000;
inline constexpr std::int32_t kHour = 360000;
inline constexpr std::int32_t kDay = 8640000;

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The date of a month, day and year. Like the calendar arithmetic the forms
// rely on, months beyond 12 run into the next year and days beyond the month
// run into the next month (day 0 is the last day of the month before).
// Returns 0 when the result lies outside the supported range.
Date date_of(int month, int day, int year);
Ymd ymd_of(Date d);
int year_of(Date d);
int month_of(Date d);
int day_of(Date d);
inline int weekday_of(Date d) { return d % 7; }
bool leap_year(int year);
int days_in_month(int month, int year);

// Hours, minutes, seconds and hundredths as a standard time.
constexpr Time time_of(int h, int m, int s = 0, int hs = 0) {
  return ((h * 60 + m) * 60 + s) * 100 + hs + 1;
}
// The time cut to the start of its minute; punch times are always stored
// this way. The added one is taken off before dividing: (t / 6000) * 6000 + 1
// on the standard time itself would turn the last hundredth of a minute
// (hh:mm:59.99) into the next minute. 0 (no time) stays 0.
constexpr Time cut_to_minute(Time t) { return t <= 0 ? t : ((t - 1) / kMinute) * kMinute + 1; }

// A two-digit year typed in a date field: the century that puts it nearest
// to the reference year (within 80 years back and 19 ahead).
int expand_year(int two_digit_year, int reference_year);

// The age from one date to a later one as a number and a unit, for example
// " 23 YRS", "  5 MOS", "  2 WKS", "  4 DYS". The number fills the first three
// characters, so reports can keep only those.
std::string age_text(Date from, Date to);

}  // namespace svc
