// The punch's rules: the rounding to the hour or half hour, the fields of
// the new record and the time stamp.

#include <gtest/gtest.h>

#include <optional>

#include "station/punch.h"
#include "tests/station/station_fixture.h"

namespace {

using station::build_punch;
using station::CHK_TOL;
using svc::time_of;
using namespace station_test;

constexpr std::int32_t minutes(int m) { return m * svc::kMinute; }

TEST(ChkTol, RoundsOnlyWithinTheTolerance) {
  struct Case {
    int h, m;
    int tol_hour, tol_half;  // minutes
    svc::Time expected;      // 0: no rounding
  };
  const Case cases[] = {
      {7, 53, 7, 0, time_of(8, 0)},      // up to the hour, the edge included
      {8, 7, 7, 0, time_of(8, 0)},       // down to the hour, the edge included
      {8, 8, 7, 0, 0},                   // just outside
      {7, 52, 7, 0, 0},                  // just outside, below
      {8, 0, 7, 0, time_of(8, 0)},       // on the hour
      {8, 25, 0, 5, time_of(8, 30)},     // up to the half hour
      {8, 35, 0, 5, time_of(8, 30)},     // down to the half hour
      {8, 36, 0, 5, 0},                  // outside the half-hour tolerance
      {8, 25, 20, 0, 0},                 // no half-hour rounding without its tolerance
      {8, 15, 20, 0, time_of(8, 0)},     // minute 15 belongs to the hour rule
      {8, 16, 20, 0, 0},                 // minute 16 to the half-hour rule, which is off
      {8, 45, 0, 20, time_of(8, 30)},    // minute 45 still half hour
      {8, 46, 20, 20, time_of(9, 0)},    // minute 46 to the hour rule
      {8, 46, 0, 20, 0},                 // ... which is off
      {23, 55, 10, 0, svc::kTimeEndOfDay},  // 24:00 on the same date
      {0, 4, 5, 0, time_of(0, 0)},       // down to midnight
      {12, 0, 0, 0, 0},                  // both off
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CHK_TOL(time_of(c.h, c.m), minutes(c.tol_hour), minutes(c.tol_half)), c.expected)
        << c.h << ":" << c.m << " hour " << c.tol_hour << " half " << c.tol_half;
  }
}

TEST(BuildPunch, DirectionAccountAndCodes) {
  station::PunchInputs in;
  in.EMP = "1007";
  in.EMPNAME.LAST = "Anderson";
  in.EMPNAME.FIRST = "Maria";
  in.DEPT = "SHOP";
  in.def_wcode = "W";
  in.default_account = "GENERAL";
  struct Case {
    bool found;
    const char* last_punch;
    const char* last_account;
    const char* status;
    const char* word;
    const char* account;
  };
  const Case cases[] = {
      {false, "", "", "I", "In", "GENERAL"},              // first punch: the default account
      {true, "O", "2000-PRD", "I", "In", ""},             // after an Out the account is asked anew
      {true, "O", "", "I", "In", "GENERAL"},              // a blank last account: the default
      {true, "I", "2000-PRD", "O", "Out", "2000-PRD"},    // an Out carries the In's account
      {true, "I", "", "O", "Out", ""},                    // ... even a blank one
      {true, "X", "2000-PRD", "I", "In", ""},             // any other status counts as not in
  };
  for (const Case& c : cases) {
    std::optional<data::VtiRec> last;
    if (c.found) {
      last.emplace();
      last->PUNCH = c.last_punch;
      last->ACCOUNT = c.last_account;
    }
    data::VtiRec r;
    r.SPARE1 = "Z";
    r.SPARE2 = 9;
    station::PunchPlan p = build_punch(last, in, r);
    SCOPED_TRACE(std::string(c.last_punch) + "/" + c.last_account);
    EXPECT_EQ(p.new_status, c.status);
    EXPECT_EQ(p.word, c.word);
    EXPECT_EQ(r.PUNCH, c.status);
    EXPECT_EQ(r.ACCOUNT, c.account);
    EXPECT_EQ(r.ABS_CODE, "W");
    EXPECT_EQ(r.EMP, "1007");
    EXPECT_EQ(r.EMPNAME, in.EMPNAME);
    EXPECT_EQ(r.DEPT, "SHOP");
    EXPECT_EQ(r.DATE, 0);
    EXPECT_EQ(r.ATIME, 0);
    EXPECT_TRUE(r.SPARE1.blank());
    EXPECT_EQ(r.SPARE2, 0);
  }
}

class StampTest : public StationTest {};

TEST_F(StampTest, CutToTheMinuteThenRounded) {
  setup([](data::VtsRec& v) { v.TOL_HOUR = minutes(10); });
  open_station();
  data::VtiRec r;
  d.clock().set(today(), time_of(8, 7, 45, 50));
  station::stamp_punch(ctx, r);
  EXPECT_EQ(r.DATE, today());
  EXPECT_EQ(r.ATIME, time_of(8, 0));
  d.clock().set(today(), time_of(8, 17, 59, 98));
  station::stamp_punch(ctx, r);
  EXPECT_EQ(r.ATIME, time_of(8, 17));
  d.clock().set(today(), time_of(23, 55, 30));
  station::stamp_punch(ctx, r);
  EXPECT_EQ(r.DATE, today());
  EXPECT_EQ(r.ATIME, svc::kTimeEndOfDay);
}

}  // namespace
