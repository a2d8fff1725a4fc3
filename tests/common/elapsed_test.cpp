/*
 * Checks how ELAPTIME turns an in time, an out time, a break and two dates into an elapsed time.
 * Clock times and spans count hundredths of a second plus 1, so midnight is 1 and 0 can stand for
 * no time. The first test takes pairs without a later out date, where an out time below the in
 * time runs into the next day. The second takes later out dates, where the days between count in
 * full.
 */
#include "common/elapsed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "services/core/datetime.h"

namespace {

using svc::time_of;

struct Case {
  const char* what;
  std::int32_t in_time, out_time, brk;
  std::int32_t in_date, out_date;
  std::int32_t expected;
};

// Only the distance between the two dates matters to the expected values, which is why the cases
// are written as kD plus or minus some days.
constexpr std::int32_t kD = 81234;  // any date

TEST(Elaptime, TheStepsAndTheirExamples) {
  // A break carries the extra 1 as well, so 8:00 to 17:00 less 0:30 is 3240001 - (180001 - 1) =
  // 3060001. The result may go below zero: one hour less a break of two is 360001 - 720000 =
  // -359999.
  const std::vector<Case> cases = {
      {"8:00 to 17:00 less 0:30", time_of(8, 0), time_of(17, 0), time_of(0, 30), 0, 0, 3060001},
      {"8:00 to 17:00", time_of(8, 0), time_of(17, 0), 0, 0, 0, 3240001},
      {"22:00 to 6:00 runs into the next day", time_of(22, 0), time_of(6, 0), 0, 0, 0, 2880001},
      {"from midnight to noon", 1, time_of(12, 0), 0, 0, 0, 4320001},
      {"23:00 to midnight is the end of the day", time_of(23, 0), 1, 0, 0, 0, 360001},
      {"equal times give 0", time_of(9, 0), time_of(9, 0), 0, 0, 0, 0},
      {"a zero in time leaves minus the break", 0, time_of(17, 0), time_of(0, 30), 0, 0, -180000},
      {"a zero out time without break", time_of(8, 0), 0, 0, 0, 0, 0},
      {"a break of 0:00 takes nothing", time_of(8, 0), time_of(9, 0), time_of(0, 0), 0, 0, 360001},
      {"a break longer than the shift", time_of(8, 0), time_of(9, 0), time_of(2, 0), 0, 0, -359999},
      // Equal dates, or an out date before the in date, do not change the steps.
      {"the same date", time_of(8, 0), time_of(17, 0), 0, kD, kD, 3240001},
      {"the same date, midnight the end of it", time_of(23, 0), 1, 0, kD, kD, 360001},
      {"out date before in date", time_of(8, 0), time_of(17, 0), 0, kD, kD - 3, 3240001},
  };
  for (const Case& c : cases)
    EXPECT_EQ(common::ELAPTIME(c.in_time, c.out_time, c.brk, c.in_date, c.out_date), c.expected) << c.what;
  // The callers in the administrator pass only three arguments.
  EXPECT_EQ(common::ELAPTIME(time_of(8, 0), time_of(17, 0), time_of(0, 30)), 3060001);
}

// Pairs on different dates give the true span between the two punches.
TEST(Elaptime, PairsOnDifferentDatesGiveTheTrueSpan) {
  // With a later out date, midnight opens that date: 22:00 to 1 three days on is 2 + 48 = 50
  // hours. 400 days are 400 * 24 * 360000 = 3456000000 hundredths, more than a signed 32-bit value
  // holds, so the result stops at the largest one.
  const std::vector<Case> cases = {
      {"overnight with its dates", time_of(22, 0), time_of(6, 0), 0, kD, kD + 1, 2880001},
      {"8:00 to 9:00 the next day: 25 hours", time_of(8, 0), time_of(9, 0), 0, kD, kD + 1, 25 * svc::kHour + 1},
      {"8:00 to 8:00 the next day: a whole day", time_of(8, 0), time_of(8, 0), 0, kD, kD + 1, 24 * svc::kHour + 1},
      {"to midnight of the next date", time_of(22, 0), 1, 0, kD, kD + 1, 2 * svc::kHour + 1},
      {"from midnight of the in date", 1, time_of(1, 0), 0, kD, kD + 1, 25 * svc::kHour + 1},
      {"a day apart less the break", time_of(8, 0), time_of(9, 0), time_of(1, 0), kD, kD + 1, 24 * svc::kHour + 1},
      {"8:00 to 9:00 two days later: 49 hours", time_of(8, 0), time_of(9, 0), 0, kD, kD + 2, 49 * svc::kHour + 1},
      {"8:00 to 8:00 two days later: 48 hours", time_of(8, 0), time_of(8, 0), 0, kD, kD + 2, 48 * svc::kHour + 1},
      {"an out time earlier in its day", time_of(17, 0), time_of(8, 0), 0, kD, kD + 2, 39 * svc::kHour + 1},
      {"midnight on the out date is its start", time_of(22, 0), 1, 0, kD, kD + 3, 50 * svc::kHour + 1},
      {"less the break", time_of(8, 0), time_of(17, 0), time_of(1, 0), kD, kD + 2, 56 * svc::kHour + 1},
      {"a zero time still leaves minus the break", 0, time_of(9, 0), time_of(0, 30), kD, kD + 2, -180000},
      {"beyond what a LONG holds", time_of(8, 0), time_of(8, 0), 0, kD, kD + 400,
       std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(common::ELAPTIME(c.in_time, c.out_time, c.brk, c.in_date, c.out_date), c.expected) << c.what;
}

}  // namespace
