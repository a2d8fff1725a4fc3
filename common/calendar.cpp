/*
 * Shows a month in a window and lets the operator move a cursor over it by day, week, month or
 * year. CAL() redraws its one Month before reading each key, and Enter hands the chosen date back
 * in ctx.cal_date. Month keeps the cursor as a grid cell and computes the date from it, so the
 * cell must hold a day of the month whenever it is drawn. DAYNAME() is separate and gives day
 * names of a fixed width.
 */
#include "common/calendar.h"

#include <array>
#include <string_view>

#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                                      "MAY",     "JUNE",     "JULY",      "AUGUST",
                                                      "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Six weeks of seven: a 31-day month that starts on Saturday reaches cell 31 + 6 = 37, so five
// rows would not do.
constexpr int kCells = 42;
constexpr int kGridRow = 5;  // window row of the first week
constexpr int kGridCol = 4;  // window column of the first day's number

// The month shown and the cell under the cursor (1 to 42, row by row,
// Sunday first).
struct Month {
  int month = 1;
  int year = 2000;
  int cell = 1;

  svc::Date first() const { return svc::date_of(month, 1, year); }
  int offset() const { return svc::weekday_of(first()); }  // cell of day d is d + offset
  int days() const { return svc::days_in_month(month, year); }
  int day_at(int c) const { return c - offset(); }
  bool holds_day(int c) const { return c >= 1 && c <= kCells && day_at(c) >= 1 && day_at(c) <= days(); }
  int day() const { return day_at(cell); }
  svc::Date date() const { return svc::date_of(month, day(), year); }

  // After a change of month the cursor keeps its cell; on a cell without a
  // day of the new month it goes to the nearest day.
  void settle() {
    // In a 30-day month starting on Wednesday the offset is 3: cell 1 would be day -2 and becomes
    // cell 4, the 1st, while cell 36 would be day 33 and becomes cell 33, the 30th.
    if (day_at(cell) < 1) cell = 1 + offset();
    else if (day_at(cell) > days()) cell = days() + offset();
  }
  // Moves by months (a year is twelve); false when that leaves the dates
  // the system knows.
  bool move_months(int n) {
    int m = month - 1 + n;
    // Here `m` counts from 0. Division truncates toward zero, so a negative `m` is shifted by 11
    // first: one month back from January gives m = -1 and (-1 - 11) / 12 = -1 year, and the next
    // line turns -1 into 12, December.
    int y = year + (m < 0 ? (m - 11) / 12 : m / 12);
    m = ((m % 12) + 12) % 12 + 1;
    // Nothing has been assigned yet, so a refused move leaves month, year and cursor as they were.
    if (y < 1801 || y > 9999) return false;
    month = m;
    year = y;
    settle();
    return true;
  }
};

constexpr svc::Attr kCalAttr = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
constexpr svc::Attr kCursorAttr = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);

void draw(svc::Window& w, const Month& m) {
  w.clear();
  std::string title = std::string(kMonths[static_cast<std::size_t>(m.month - 1)]) + " " + std::to_string(m.year);
  w.center(2, title);
  w.put(3, kGridCol + 1, "S   M   TU  W   TH  F   S");
  for (int c = 1; c <= kCells; ++c) {
    int row = kGridRow + (c - 1) / 7;
    int col = kGridCol + 4 * ((c - 1) % 7);
    std::string cell = m.holds_day(c) ? svc::right(std::to_string(m.day_at(c)), 2) : "  ";
    w.put(row, col - 1, " " + cell + " ", c == m.cell ? kCursorAttr : kCalAttr);
  }
  svc::Date d = m.date();
  // The first day counts, so January 1 is day 1, while December 31 has 0 days to go.
  int day_of_year = d - svc::date_of(1, 1, m.year) + 1;
  int to_go = svc::date_of(12, 31, m.year) - d;
  w.put(12, 4, "Day: " + svc::right(std::to_string(day_of_year), 3));
  w.put(12, 19, "To Go: " + svc::right(std::to_string(to_go), 3));
  w.center(14, "ESC Exit    ENTER Return");
}

}  // namespace

void CAL(ProgramContext& ctx) {
  svc::HelpScope help(ctx.con, "ECAL");
  const svc::Date today = ctx.clock.today();
  Month m;
  auto to_today = [&] {
    m.month = svc::month_of(today);
    m.year = svc::year_of(today);
    // offset() depends on the month and year, so both have to be set before the cell.
    m.cell = svc::day_of(today) + m.offset();
  };
  to_today();
  svc::Window w(ctx.con, 5, 23, 15, 34, svc::Frame::Double, kCalAttr);
  auto step = [&](int by) {
    // A step that would leave the month is ignored; only the month and year keys change the page.
    if (m.holds_day(m.cell + by)) m.cell += by;
  };
  for (;;) {
    draw(w, m);
    int k = ctx.con.get_key();
    switch (k) {
      case svc::key::kLeft: step(-1); break;
      case svc::key::kRight: step(1); break;
      case svc::key::kUp: step(-7); break;
      case svc::key::kDown: step(7); break;
      case svc::key::kPgUp: m.move_months(-1); break;
      case svc::key::kPgDn: m.move_months(1); break;
      case svc::key::kFirstPage: m.move_months(-12); break;
      case svc::key::kLastPage: m.move_months(12); break;
      case svc::key::kToday: to_today(); break;
      case svc::key::kEnter:
        ctx.cal_date = m.date();
        ctx.action = kDone;
        return;
      case svc::key::kEsc:
      case svc::key::kReject:
        return;
      default: break;
    }
  }
}

std::string DAYNAME(svc::Date date, int style) {
  // Nine is the length of "Wednesday", the longest name, so a missing date takes the same width as
  // a real one.
  if (date == 0) return std::string(9, ' ');
  auto wd = static_cast<std::size_t>(svc::weekday_of(date));
  return svc::center(style == 2 ? kLongDays[wd] : kShortDays[wd], 9);
}

}  // namespace common
