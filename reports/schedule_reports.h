#pragma once
// The weekly schedule grids (SCHEDULE_1 to SCHEDULE_4) and the daily charts
// (SCHEDULE_6 with 1 or 2), over TIMETRX in name order.
//
// A grid is the week of seven days from the filter's from-date: one row
// group per employee, and an extra row group for each further shift of a
// day (the second shift of any day in the first extra group, the third in
// the second, ...). Paging keeps every page within its length: a name row
// is printed only when its first row group fits under it, the rule closing
// a page is the bottom rule exactly when the next employee starts a new
// page, and extra row groups that would run past the page go on the next
// one under the name row again.
//
// A chart draws each shift of the day as a bar over 96 quarter-hour
// columns. A time that is not a whole quarter hour goes to the nearest
// quarter (a half quarter up); the start and end texts always show whole,
// inside the 98 columns, and so does the comment of chart 2.
//
// A schedule stored with 8640001 hours has no hours: its cell shows 00:00
// and it adds nothing to the week and report totals.

#include <string>

#include "data/records.h"
#include "reports/context.h"

namespace reports {

void SCHEDULE_1(Context& ctx);
void SCHEDULE_2(Context& ctx);
void SCHEDULE_3(Context& ctx);
void SCHEDULE_4(Context& ctx);
// 1: "SCHEDULE_5", the bars; 2: "SCHEDULE_6", the bars with the comments.
void SCHEDULE_6(Context& ctx, int variant);

// The bar of a shift on the chart: the 98 columns of its line and the end
// column of the comment (1-based). Exposed for the tests of its cases.
struct ChartBar {
  std::string bar;      // 98 columns, code page 437
  int comment_end = 0;  // the column the comment ends at
};
ChartBar chart_bar(svc::Time start, svc::Time end);
// The comment line of chart 2: "* " and the comment ending at `end`
// (moved right so that it starts in column 1 at the earliest); blank for a
// blank comment.
std::string chart_comment(std::string_view comment, int end);

}  // namespace reports
