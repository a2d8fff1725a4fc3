/*
 * Checks the hours of a schedule shift from its clock times to the records it ends up in.
 * net_hours gives the elapsed time less the break, or kNoHours when nothing is left; counted_hours
 * makes that mark fit for adding, and hours_text prints a total. overnight then takes a finished
 * record and keeps it, moves it to the next day or splits it at midnight, depending on the method.
 * It needs HOURS filled in first, so shift() calls net_hours before the record is handed over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hours.h"
#include "services/core/datetime.h"

namespace {

using common::kNoHours;
using svc::time_of;

TEST(ScheduleNetHours, ElapsedTimeLessTheBreakWithNoHoursBelowTwo) {
  struct Case {
    const char* what;
    svc::Time start, end, brk;
    std::int32_t expected;
  };
  // Results are hundredths plus 1, so 1 means no time at all and 2 is the smallest value kept. A
  // one hour shift with a one hour break gives 360001 - 360000 = 1, which becomes kNoHours.
  const std::vector<Case> cases = {
      {"8:00 to 17:00 less 0:30", time_of(8, 0), time_of(17, 0), time_of(0, 30), 3060001},
      {"9:00 to 9:00 is no hours", time_of(9, 0), time_of(9, 0), 0, kNoHours},
      {"a break as long as the shift", time_of(8, 0), time_of(9, 0), time_of(1, 0), kNoHours},
      {"a break longer than the shift", time_of(8, 0), time_of(9, 0), time_of(2, 0), kNoHours},
      {"one hundredth of a second is kept", time_of(8, 0), time_of(8, 0) + 1, 0, 2},
      {"22:00 to 6:00", time_of(22, 0), time_of(6, 0), 0, 2880001},
      {"no times at all", 0, 0, 0, kNoHours},
  };
  for (const Case& c : cases) EXPECT_EQ(common::net_hours(c.start, c.end, c.brk), c.expected) << c.what;
}

TEST(ScheduleNetHours, TotalsCountNoHoursAsNothing) {
  EXPECT_EQ(common::counted_hours(kNoHours), 1);
  EXPECT_EQ(common::counted_hours(3060001), 3060001);
  // The text is hours and minutes, not a decimal fraction: 8:30 prints as 8.30. Each value added
  // brings its own extra 1, here 3060001 + 1 = 3060002, but a few hundredths never reach the next
  // minute.
  EXPECT_EQ(common::hours_text(common::counted_hours(3060001) + common::counted_hours(kNoHours)), "8.30");
  EXPECT_EQ(common::hours_text(2 * 3060001 + 2880001), "25.00");
  EXPECT_EQ(common::hours_text(time_of(0, 5)), "0.05");
  EXPECT_EQ(common::hours_text(0), "0.00");
}

const svc::Date kMonday = svc::date_of(1, 15, 2024);

// The break goes into HOURS alone and is not kept in the record, so the caller has to give it to
// overnight again.
data::TrxRec shift(svc::Time start, svc::Time end, svc::Time brk) {
  data::TrxRec r;
  r.EMP = "200";
  r.DATE = kMonday;
  r.START = start;
  r.END = end;
  r.HOURS = common::net_hours(start, end, brk);
  r.ACCOUNT = "2000-PRD";
  return r;
}

// What one record coming out of overnight must hold. mark2 is 1 on both halves of a split shift
// and 0 on a record left whole, even one that was moved to the next day.
struct Part {
  svc::Date date;
  svc::Time start, end;
  std::int32_t hours;
  int mark2;
};

TEST(ScheduleOvernight, TheAccountMethodDecidesWhereAShiftPastMidnightGoes) {
  struct Case {
    const char* what;
    svc::Time start, end, brk;
    const char* method;
    std::vector<Part> parts;
  };
  const svc::Time k22 = time_of(22, 0), k6 = time_of(6, 0), kHalf = time_of(0, 30);
  // With a break of 30 seconds the first half gives up 751 hundredths and the second 2249,
  // together the 3000 of the break. A shift whose break uses it up is still split, and both halves
  // then carry kNoHours.
  const std::vector<Case> cases = {
      {"S keeps the date", k22, k6, kHalf, "S", {{kMonday, k22, k6, 2700001, 0}}},
      {"a blank method keeps the date", k22, k6, kHalf, " ", {{kMonday, k22, k6, 2700001, 0}}},
      {"E dates it on the next day", k22, k6, kHalf, "E", {{kMonday + 1, k22, k6, 2700001, 0}}},
      // 22:00 to midnight is 2:00 of the 7:30; its share of the break is
      // 2:00/7:30 of 0:30, 8 minutes, so 1:52. The second part is the rest
      // of the 7:30, 5:38: the halves add up to the shift.
      {"D splits at midnight and shares the break",
       k22,
       k6,
       kHalf,
       "D",
       {{kMonday, k22, 1, time_of(1, 52), 1}, {kMonday + 1, 1, k6, time_of(5, 38), 1}}},
      {"D without a break", k22, k6, 0, "D", {{kMonday, k22, 1, time_of(2, 0), 1}, {kMonday + 1, 1, k6, k6, 1}}},
      {"a rest of the break under a minute", k22, k6, time_of(0, 0, 30), "D",
       {{kMonday, k22, 1, time_of(2, 0) - 751, 1}, {kMonday + 1, 1, k6, k6 - 2249, 1}}},
      // A shift ending exactly at midnight is not split, whatever the method.
      {"ending at midnight, D", k22, 1, 0, "D", {{kMonday, k22, 1, time_of(2, 0), 0}}},
      {"ending at midnight, E", k22, 1, 0, "E", {{kMonday, k22, 1, time_of(2, 0), 0}}},
      {"a day shift, D", time_of(8, 0), time_of(17, 0), kHalf, "D", {{kMonday, time_of(8, 0), time_of(17, 0), 3060001, 0}}},
      {"no end time, D", k22, 0, 0, "D", {{kMonday, k22, 0, kNoHours, 0}}},
      {"a break as long as the shift, D", k22, k6, time_of(8, 0), "D",
       {{kMonday, k22, 1, kNoHours, 1}, {kMonday + 1, 1, k6, kNoHours, 1}}},
  };
  for (const Case& c : cases) {
    data::TrxRec in = shift(c.start, c.end, c.brk);
    auto out = common::overnight(in, c.brk, c.method);
    // The size must match before the loop below uses the same index into the expected parts.
    ASSERT_EQ(out.size(), c.parts.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Part& p = c.parts[i];
      EXPECT_EQ(out[i].DATE, p.date) << c.what << " part " << i + 1;
      EXPECT_EQ(out[i].START, p.start) << c.what << " part " << i + 1;
      EXPECT_EQ(out[i].END, p.end) << c.what << " part " << i + 1;
      EXPECT_EQ(out[i].HOURS, p.hours) << c.what << " part " << i + 1;
      EXPECT_EQ(out[i].MARK2, p.mark2) << c.what << " part " << i + 1;
      // Everything else goes to both halves unchanged.
      EXPECT_EQ(out[i].EMP, in.EMP) << c.what;
      EXPECT_EQ(out[i].ACCOUNT, in.ACCOUNT) << c.what;
    }
    // Each value has its own extra 1, taken off before adding: 1:52 and 5:38 give 672000 + 2028000
    // = 2700000, which is 2700001 - 1. A shift with kNoHours is left out because that mark is not
    // a time to add up.
    if (out.size() == 2 && in.HOURS != kNoHours) {  // the halves add up to the shift
      EXPECT_EQ(common::counted_hours(out[0].HOURS) - 1 + common::counted_hours(out[1].HOURS) - 1, in.HOURS - 1)
          << c.what;
    }
  }
}

}  // namespace
