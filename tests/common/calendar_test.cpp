/*
 * Drives the calendar screen with scripted keys and checks what it draws and what it hands back.
 * CalendarRun holds one run: it queues the keys, calls CAL and keeps the screen and context for
 * the test to read. A run returns after Enter or Esc, or stops when the keys run out; its returned
 * flag tells the two apart. Day names are checked without a screen.
 */
#include "common/calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/context.h"
#include "common/dos.h"
#include "services/core/picture.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"

namespace {

using svc::date_of;
using testing_support::Keys;
using testing_support::ScreenDriver;
namespace key = svc::key;

// Style 2 gives the full name, 1 and 0 the short one. An odd blank goes to the right: Sunday
// leaves three, one before and two after.
TEST(DayName, NamesCentredInNineColumns) {
  const svc::Date sunday = date_of(1, 7, 2024);
  struct Case {
    svc::Date date;
    int style;
    const char* expected;
  } cases[] = {
      {sunday, 2, " Sunday  "},     {sunday, 1, "   Sun   "},     {sunday + 3, 2, "Wednesday"},
      {sunday + 6, 0, "   Sat   "}, {sunday + 6, 2, "Saturday "},   {0, 2, "         "},
      {0, 1, "         "},
  };
  for (const auto& c : cases) EXPECT_EQ(common::DAYNAME(c.date, c.style), c.expected) << c.date << " " << c.style;
}

// A calendar opened on `today`: the keys, then the screen and what it set.
struct CalendarRun {
  // Must stand before ctx: members are built in declaration order, and ctx is made from d and dos.
  ScreenDriver d;
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  bool returned = false;

  CalendarRun(svc::Date today, std::vector<Keys> keys) : d(today) {
    d.keys(keys);
    // A known starting value: Enter replaces it with kDone, Esc must leave it as it is.
    ctx.action = common::kSelect;
    returned = d.run([&] { common::CAL(ctx); });
  }
};

// Cells count from 0 at the first row's Sunday. January 2024 starts on a Monday, so the 15th is
// cell 15; December 2023 starts on a Friday, cell 5, so that cell is the 11th. March 31 is cell
// 35, which in February would be day 32 and becomes the 29th.
TEST(Calendar, EnterPicksTheDayUnderTheCursor) {
  struct Case {
    const char* what;
    svc::Date today;
    std::vector<Keys> keys;
    const char* title;  // the month shown when Enter was pressed
    svc::Date picked;
  } cases[] = {
      {"today", date_of(1, 15, 2024), {}, "JANUARY 2024", date_of(1, 15, 2024)},
      {"right", date_of(1, 15, 2024), {key::kRight}, "JANUARY 2024", date_of(1, 16, 2024)},
      {"left", date_of(1, 15, 2024), {key::kLeft}, "JANUARY 2024", date_of(1, 14, 2024)},
      {"down a week", date_of(1, 15, 2024), {key::kDown}, "JANUARY 2024", date_of(1, 22, 2024)},
      {"up stops at the first week", date_of(1, 15, 2024), {key::kUp, key::kUp, key::kUp}, "JANUARY 2024",
       date_of(1, 1, 2024)},
      {"right stops at the last day", date_of(1, 30, 2024), {key::kRight, key::kRight, key::kRight}, "JANUARY 2024",
       date_of(1, 31, 2024)},
      // The cursor keeps its cell when the month changes.
      {"previous month", date_of(1, 15, 2024), {key::kPgUp}, "DECEMBER 2023", date_of(12, 11, 2023)},
      {"PgDn from December", date_of(12, 10, 2023), {key::kPgDn}, "JANUARY 2024", date_of(1, 14, 2024)},
      {"a cell past the month's end", date_of(3, 31, 2024), {key::kPgUp}, "FEBRUARY 2024", date_of(2, 29, 2024)},
      {"year before", date_of(1, 15, 2024), {key::kFirstPage}, "JANUARY 2023", date_of(1, 16, 2023)},
      {"year after", date_of(1, 15, 2024), {key::kLastPage}, "JANUARY 2025", date_of(1, 13, 2025)},
      {"back to today", date_of(1, 15, 2024), {key::kPgDn, key::kPgDn, key::kRight, key::kToday}, "JANUARY 2024",
       date_of(1, 15, 2024)},
  };
  for (const auto& c : cases) {
    std::vector<Keys> keys = c.keys;
    keys.push_back(key::kEnter);
    CalendarRun run(c.today, keys);
    EXPECT_TRUE(run.returned) << c.what;
    EXPECT_TRUE(run.d.shows(c.title)) << c.what << "\n" << run.d.dump();
    EXPECT_EQ(svc::format_date(run.ctx.cal_date), svc::format_date(c.picked)) << c.what;
    EXPECT_EQ(run.ctx.action, common::kDone) << c.what;
  }
}

// Both counts run over the whole year, leap day included: January 15, 2024 leaves 366 - 15 = 351,
// while 2023 ends at day 365.
TEST(Calendar, DayAndToGoFollowTheCursor) {
  struct Case {
    svc::Date today;
    std::vector<Keys> keys;
    const char* day;
    const char* to_go;
  } cases[] = {
      {date_of(1, 15, 2024), {}, "Day:  15", "To Go: 351"},
      {date_of(1, 15, 2024), {key::kDown}, "Day:  22", "To Go: 344"},
      {date_of(12, 31, 2024), {}, "Day: 366", "To Go:   0"},
      {date_of(12, 31, 2023), {}, "Day: 365", "To Go:   0"},
      {date_of(1, 1, 2023), {}, "Day:   1", "To Go: 364"},
  };
  for (const auto& c : cases) {
    CalendarRun run(c.today, c.keys);  // the run ends waiting for a key
    EXPECT_FALSE(run.returned);
    EXPECT_TRUE(run.d.shows(c.day)) << run.d.dump();
    EXPECT_TRUE(run.d.shows(c.to_go)) << run.d.dump();
  }
}

TEST(Calendar, EscLeavesTheCallersActionAndDate) {
  CalendarRun run(date_of(1, 15, 2024), {key::kRight, key::kPgDn, key::kEsc});
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.ctx.action, common::kSelect);
  EXPECT_EQ(run.ctx.cal_date, 0);
}

TEST(Calendar, DrawsTheMonthFromItsWeekday) {
  // February 2024 starts on a Thursday and has 29 days.
  CalendarRun run(date_of(2, 10, 2024), {});
  auto [head_row, head_col] = run.d.find("S   M   TU  W   TH  F   S");
  auto [first_row, first_col] = run.d.find(" 1   2   3");
  ASSERT_NE(head_row, 0) << run.d.dump();
  // The first week starts under "TH", the fifth column; nothing before it.
  EXPECT_EQ(first_row, head_row + 2) << run.d.dump();
  // Columns are four wide, so the fifth starts 4 * 4 = 16 after the S. The text found begins with
  // a blank, hence the + 1 to reach the digit.
  EXPECT_EQ(first_col + 1, head_col + 16) << run.d.dump();
  EXPECT_EQ(run.d.find(" 4   5   6   7   8   9  10").second + 1, head_col) << run.d.dump();
  EXPECT_TRUE(run.d.shows("25  26  27  28  29")) << run.d.dump();
  // The search covers the whole screen, so the day counts matter too: February 10 shows 41 and
  // 325, neither containing 30.
  EXPECT_FALSE(run.d.shows("30"));
}

}  // namespace
