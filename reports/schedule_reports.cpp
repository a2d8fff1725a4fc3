/*
 * Prints the schedule records in two shapes: weekly grids with a column for each of seven days,
 * and daily charts that draw each shift as a bar over 24 hours. Both ask the filter, choose the
 * route, build their sections, give the pager its page top and footer, and then read TRX in
 * employee order. A weekly grid gathers one employee's shifts before printing them, because a
 * second shift on a day needs a row group of its own; a chart prints each record as it comes. Page
 * limits are worked out from the page length and the heights of the sections, so a change to a
 * section has to be matched in those limits.
 */
#include "reports/schedule_reports.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/calendar.h"
#include "common/report_run.h"
#include "common/report_time.h"
#include "reports/picture_builder.h"
#include "reports/report_common.h"
#include "services/core/strings.h"

namespace reports {
namespace {

using svc::Section;
namespace pic = svc::pic;

constexpr int kDays = 7;

// ---- the weekly grids ----

// One cell: the values of one shift.
struct Cell {
  // Tells an empty day from a stored shift; only a set cell adds to the week and day sums.
  bool set = false;
  svc::Time start = 0;
  svc::Time end = 0;
  std::int32_t hours = 0;
  std::string account;
  std::string work_code;
  std::string comment;
};
using RowGroup = std::array<Cell, kDays>;

// The geometry and texts of one grid.
struct Grid {
  int kind;         // 1 to 4
  const char* id;   // the print options' identifier
  int m;            // M = PAGE_LEN - m
  int indent;       // columns before the frame
  int name_w;       // the employee column inside the frame
  int day_w;        // a day column inside the frame
  bool total_col;   // the TOTAL column (grids 2 and 4)
  int name_field;   // width of the name in the name row
  int group_lines;  // lines of one row group
  int footer_lines;
  ScheduleTitle title;
};

// group_lines and footer_lines have to agree with the lines that grid_sections really builds,
// since the page tests count on them. Each text_col is box_left + 4, as the cached title boxes
// need.
const Grid kGrids[4] = {
    {1, "SCHEDULE_1", 4, 2, 32, 11, false, 29, 2, 3, {40, 44, false, false}},
    {2, "SCHEDULE_2", 4, 0, 33, 16, true, 30, 2, 3, {60, 64, false, true}},
    {3, "SCHEDULE_3", 6, 3, 33, 11, false, 30, 4, 2, {43, 47, true, false, 4}},
    {4, "SCHEDULE_4", 2, 0, 33, 16, true, 30, 4, 3, {62, 66, false, true}},
};

// The three characters are the left end, the crossing and the right end. Every horizontal line of
// a grid comes from here, so the columns stay in step with name_w and day_w.
std::string rule(const Grid& g, const char* l, const char* m, const char* r) {
  std::string s(static_cast<std::size_t>(g.indent), ' ');
  s += l + run("─", g.name_w);
  for (int d = 0; d < kDays; ++d) s += m + run("─", g.day_w);
  if (g.total_col) s += m + run("─", 10);
  return s + r;
}

// The sections of one grid, built once per run.
struct GridSections {
  Section header;
  Section name_row;
  Section group;
  Section empty_line;
  Section middle;
  Section bottom;
  Section totals;
  Section footer;
  Section blank;
  Section end_line;
};

Section plain(const std::string& line) { return Section(std::vector<std::string>{line}, {}); }

std::unique_ptr<GridSections> grid_sections(const Grid& g) {
  const std::string in(static_cast<std::size_t>(g.indent), ' ');
  const int frame = g.indent + 1;  // column of the frame's left line
  // A day takes day_w columns and its border one. For grid 2 the first border is in column 1 + 1 +
  // 33 = 35 and the next in 35 + 17 = 52.
  auto day_col = [&](int d) { return frame + 1 + g.name_w + d * (g.day_w + 1); };  // column of day d's "│"
  auto after_days = [&] { return day_col(kDays); };

  // Page header.
  PictureBuilder h;
  // The order of the fields in this header is the order of header_values in weekly_grid. Grids 1
  // and 2 have a time after the run date and grids 3 and 4 do not, so the value list leaves it out
  // for them.
  h.to(g.kind == 1 ? 3 : (g.kind == 3 ? 4 : 2)).code().sp().code().sp().code().sp().code(19).line();
  if (g.kind == 2 || g.kind == 4) h.blank();
  switch (g.kind) {
    case 1:
      h.to(5).lit("Run Date: ").value(8, pic::date()).lit(", ").value(7, pic::time12()).to(34).code();
      for (int d = 0; d < kDays; ++d) h.to(39 + 12 * d).text(9);
      h.to(122).code(14).line();
      break;
    case 2:
      h.to(3).lit("Run Date: ").value(8, pic::date()).lit(", ").value(7, pic::time12()).to(35).code();
      for (int d = 0; d < kDays; ++d) h.to(40 + 17 * d).text(9);
      h.to(152).code(16).line();
      break;
    case 3:
      h.to(6).lit("Run Date: ").value(8, pic::date()).to(37).code();
      for (int d = 0; d < kDays; ++d) h.to(42 + 12 * d).text(9);
      h.to(125).code(16).line();
      break;
    default:
      h.to(3).lit("Run Date: ").value(8, pic::date()).to(35).code();
      for (int d = 0; d < kDays; ++d) h.to(40 + 17 * d).text(9);
      h.to(152).code(16).line();
      break;
  }
  h.lit(rule(g, "┌", "┬", "┐")).line();
  h.lit(in + "│  Employee").to(day_col(0)).lit("│");
  for (int d = 0; d < kDays; ++d) {
    if (g.day_w == 16)
      h.sp(4).value(8, pic::date()).to(day_col(d + 1)).lit("│");
    else
      h.sp(1).value(8, pic::date()).to(day_col(d + 1)).lit("│");
  }
  if (g.total_col) h.lit("   TOTAL  │");
  h.line();
  h.lit(rule(g, "└", "┴", "┘")).line();
  h.lit(rule(g, "┌", "┬", "┐")).line();

  // Name row.
  PictureBuilder n;
  n.lit(in + "│ ").text(g.name_field).to(day_col(0)).lit("│");
  for (int d = 0; d < kDays; ++d) n.sp(g.day_w).lit("│");
  if (g.total_col) n.sp(10).lit("│");

  // Row group.
  PictureBuilder r;
  auto label = [&](const char* text) { r.lit(in + "│").lit(text).to(day_col(0)).lit("│"); };
  // Both forms fill the ten columns of TOTAL: 3 blanks, 6 of text and 1 blank, or 10 blanks. The
  // week's total stands on the End line only.
  auto close_total = [&](bool with_total) {
    if (!g.total_col) return;
    if (with_total)
      r.sp(3).text(6).lit(" │");
    else
      r.sp(10).lit("│");
  };
  const bool labels = g.kind != 2;
  const char* lab[4] = {"", "", "", ""};
  if (g.kind == 3) {
    lab[0] = "   - Start";
    lab[1] = "   - End";
    lab[2] = "   - Account";
    lab[3] = "   - Comment";
  } else if (g.kind == 4) {
    lab[0] = "  - Start";
    lab[1] = "  - End/Hours";
    lab[2] = "  - Account/Work Code";
    lab[3] = "  - Comment";
  }
  (void)labels;
  // Start line.
  label(lab[0]);
  for (int d = 0; d < kDays; ++d) {
    r.sp(g.day_w == 16 ? 1 : 2).text(7).to(day_col(d + 1)).lit("│");
  }
  close_total(false);
  r.line();
  // End (and hours) line.
  label(lab[1]);
  for (int d = 0; d < kDays; ++d) {
    // The wide cell holds 1 + 7 + 2 + 5 = 15 columns and to() pads it to 16, leaving room for the
    // hours beside the end time.
    if (g.day_w == 16)
      r.sp(1).text(7).sp(2).text(5).to(day_col(d + 1)).lit("│");
    else
      r.sp(2).text(7).to(day_col(d + 1)).lit("│");
  }
  close_total(true);
  r.line();
  if (g.group_lines == 4) {
    label(lab[2]);
    for (int d = 0; d < kDays; ++d) {
      if (g.day_w == 16)
        r.text(9).sp(1).text(5).to(day_col(d + 1)).lit("│");
      else
        r.sp(1).text(9).to(day_col(d + 1)).lit("│");
    }
    close_total(false);
    r.line();
    label(lab[3]);
    for (int d = 0; d < kDays; ++d) r.text(g.day_w).lit("│");
    close_total(false);
    r.line();
  }

  // Empty grid line.
  std::string empty = in + "│" + std::string(static_cast<std::size_t>(g.name_w), ' ');
  for (int d = 0; d < kDays; ++d) empty += "│" + std::string(static_cast<std::size_t>(g.day_w), ' ');
  if (g.total_col) empty += "│          ";
  empty += "│";

  // Report totals (grids 2 and 4).
  PictureBuilder t;
  t.lit(rule(g, "┌", "┬", "┐")).line();
  // The literal is 33 columns wide between its borders, which is name_w of grids 2 and 4. The
  // section is built for every grid but printed only for those two.
  t.lit("│              Total Report Hours │");
  for (int d = 0; d < kDays; ++d) t.sp(8).text(7).lit(" │");
  t.sp(1).text(8).lit(" │").line();
  t.lit(rule(g, "└", "┴", "┘")).line();

  // Page footer.
  PictureBuilder f;
  switch (g.kind) {
    case 1: f.blank().lit("  Page Number: ").value(3, pic::number(3)).sp().code(2).line().blank(); break;
    case 2: f.blank().blank().lit("  Schedule Page Number: ").value(3, pic::number(3)).sp(5).code(2).line(); break;
    case 3: f.blank().lit("    Schedule Page Number: ").value(3, pic::number(3)).sp().code(2).line(); break;
    default: f.blank().blank().lit(" Schedule Page Number: ").value(3, pic::number(3)).sp(4).code(2).line(); break;
  }
  (void)after_days;

  return std::unique_ptr<GridSections>(new GridSections{h.build(svc::SectionKind::PageHeader),
                                                        n.build(),
                                                        r.build(),
                                                        plain(empty),
                                                        plain(rule(g, "├", "┼", "┤")),
                                                        plain(rule(g, "└", "┴", "┘")),
                                                        t.build(),
                                                        f.build(svc::SectionKind::PageFooter),
                                                        plain(""),
                                                        plain("")});
}

// Zero hours print as an empty cell rather than as a zero time.
std::string hhmm_cell(std::int32_t hours) { return hours == 0 ? std::string() : common::schedule_hhmm(hours); }
std::string time_cell(svc::Time t) { return svc::format_time12(t); }

// Reads the next record of the week that the filter takes.
class WeekReader {
 public:
  WeekReader(Context& ctx, common::ReportRun& run, svc::Date first, svc::Date last)
      : ctx_(ctx), run_(run), first_(first), last_(last) {}
  bool next(data::TrxRec& out) {
    for (;;) {
      // False stands for the end of the file, a read error and a cancelled run alike, so the
      // caller asks job.cancelled() before it prints what it has gathered.
      if (ctx_.TRX.next() != svc::kOk) return false;
      // Each record read is counted, also those skipped below, because progress was started with
      // the record count of the whole file.
      if (!run_.step()) return false;
      const data::TrxRec& r = ctx_.TRX.rec;
      if (r.DATE < first_ || r.DATE > last_) continue;
      if (ctx_.filter.in_use() && common::ANL_QBE(ctx_.filter, 9, r) != common::kQbeTake) continue;
      // A copy, since the next read overwrites the file's record buffer.
      out = r;
      return true;
    }
  }

 private:
  Context& ctx_;
  common::ReportRun& run_;
  svc::Date first_, last_;
};

void weekly_grid(Context& ctx, const Grid& g) {
  if (ask_filter(ctx, kQbeTm1, 2)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route(g.id)) return;
  const svc::Date day1 = ctx.filter.FROM_DATE;
  if (day1 == 0) return;
  const int P = job.page_len();
  const int M = P - g.m;
  const auto S = grid_sections(g);
  auto& rs = host.state();
  svc::Pager& pg = job.pager();

  // Page tests (LINE_NO >= limit starts a new page).
  const bool hours = g.total_col;
  const int group_limit = M - 5;  // grids 2 and 4
  int name_limit = 0;
  int name_blanks_base = 0;  // blanks = base - LINE_NO (none when 0 or less)
  int group_blanks_base = 0;
  switch (g.kind) {
    case 1: name_limit = M - 1; break;
    case 2: name_limit = std::min(M - 2, group_limit - 1); name_blanks_base = P - 3; group_blanks_base = P - 5; break;
    case 3: name_limit = M - 1; break;
    default: name_limit = std::min(M - 5, group_limit - 1); name_blanks_base = P - 2; group_blanks_base = P - 3; break;
  }
  // Grids 1 and 3 test an extra row group against the room left above the
  // footer (with the rule that closes it).
  const int extra_limit = P - g.footer_lines - g.group_lines + 1;

  job.open_progress();
  job.start(ctx.TRX.records());
  const svc::Date today = ctx.clock.today();
  const svc::Time now = ctx.clock.now();
  std::array<std::string, kDays> names;
  for (int d = 0; d < kDays; ++d) names[static_cast<std::size_t>(d)] = common::DAYNAME(day1 + d, 2);

  if (!job.open_output()) return;
  std::vector<svc::rpt::Value> header_values;
  header_values.emplace_back(rs.PITCH_CODE);
  header_values.emplace_back(rs.ITALIC_CODE);
  header_values.emplace_back(rs.QUALITY_CODE);
  header_values.emplace_back(static_cast<std::int64_t>(today));
  if (g.kind <= 2) header_values.emplace_back(static_cast<std::int64_t>(now));
  header_values.emplace_back(rs.BOLD_CODE);
  for (const auto& n : names) header_values.emplace_back(n);
  for (int d = 0; d < kDays; ++d) header_values.emplace_back(static_cast<std::int64_t>(day1 + d));
  pg.set_blank(S->blank);
  // Later pages get the set-up and the column header but no title. The callbacks refer to locals
  // of this function, so they have to stay alive until job.finish has run.
  pg.set_top([&] {
    common::print_setup(pg, rs, false);
    pg.print(S->header, header_values);
  });
  pg.set_footer([&] { pg.print(S->footer, {pg.page_no()}); });

  // The first page is begun by hand, because the title stands between the set-up and the column
  // header.
  common::print_setup(pg, rs, false);
  print_schedule_title(pg, rs, ctx.setup.COMPANY.view(), g.title);
  pg.print(S->header, header_values);

  ctx.TRX.clear(svc::Fill::Low);
  // The loop below depends on this order: one employee's records have to come together, and those
  // of the same date one after another.
  ctx.TRX.set(data::TrxRec::EMP_KEY);
  WeekReader reader(ctx, job, day1, day1 + kDays - 1);

  std::array<std::int64_t, kDays> day_sums{};
  std::vector<RowGroup> groups(1);
  std::string name;
  data::TrxRec rec;
  bool any = reader.next(rec);

  auto print_name = [&](bool test) {
    // The test is left out when a name is repeated after a page break that has just been made.
    if (test && pg.line_no() >= name_limit) pg.break_page(name_blanks_base - pg.line_no(), 0);
    pg.print(S->name_row, {name});
  };
  auto separator = [&](bool last) {
    // The rule itself takes a line, so this is the test of print_name one line further on. If the
    // next name will start a new page, the frame is closed here instead of being continued.
    if (last || pg.line_no() + 1 >= name_limit)
      pg.print(S->bottom);
    else
      pg.print(S->middle);
  };
  std::vector<svc::rpt::Value> vals;
  auto print_group = [&](RowGroup& rg, bool extra) {
    vals.clear();
    std::int64_t week = 0;
    for (int d = 0; d < kDays; ++d) {
      const Cell& c = rg[static_cast<std::size_t>(d)];
      std::int64_t span = c.set ? common::schedule_span(c.hours) : 0;
      // The week is kept in the converted form that ADD_COMBO adds to, whereas day_sums collects
      // plain spans that are converted only for the report totals.
      week = d == 0 ? common::CONV_TIME(span) : common::ADD_COMBO(week, span);
      if (hours) day_sums[static_cast<std::size_t>(d)] += span;
    }
    // The values go in by printed line and not by day: seven starts, then the ends with their
    // hours, the week's total, the accounts with their work codes, and the comments. A change in
    // the row group of grid_sections needs the same change here.
    for (const Cell& c : rg) vals.emplace_back(time_cell(c.start));
    for (const Cell& c : rg) {
      vals.emplace_back(time_cell(c.end));
      if (hours) vals.emplace_back(hhmm_cell(c.hours));
    }
    if (hours) vals.emplace_back(common::hm_text(week, 6));
    if (g.group_lines == 4) {
      for (const Cell& c : rg) {
        vals.emplace_back(c.account);
        if (g.kind == 4) vals.emplace_back(c.work_code);
      }
      for (const Cell& c : rg) vals.emplace_back(c.comment);
    }
    if (hours) {
      // Grids 2 and 4 test every group. Grids 1 and 3 test only the extra ones, because the name
      // limit has already left room for the first.
      if (pg.line_no() >= group_limit) {
        pg.print(S->bottom);
        pg.break_page(group_blanks_base - pg.line_no(), 0);
        // name still belongs to the employee being printed, although rec may already hold the next
        // one, so the new page repeats the right name.
        print_name(false);
      }
    } else if (extra && pg.line_no() >= extra_limit) {
      pg.print(S->bottom);
      pg.break_page(0, 0);
      print_name(false);
    }
    pg.print(S->group, vals);
    rg = RowGroup{};
  };

  if (any) {
    name = last_first(rec.EMPNAME);
    print_name(true);
    svc::Date last_date = 0;
    std::size_t nth = 0;
    for (;;) {
      // The n-th shift of a date goes into row group n. Records dated Monday, Monday, Tuesday give
      // nth 0, 1, 0: the second Monday shift opens a second group, and Tuesday goes back to the
      // first.
      if (rec.DATE != last_date) {
        last_date = rec.DATE;
        nth = 0;
      } else {
        ++nth;
      }
      if (nth >= groups.size()) groups.resize(nth + 1);
      // The index stays within 0 to 6 because WeekReader passes only dates from day1 to day1 + 6.
      Cell& c = groups[nth][static_cast<std::size_t>(rec.DATE - day1)];
      c.set = true;
      c.start = rec.START;
      c.end = rec.END;
      c.hours = rec.HOURS;
      c.account = rec.ACCOUNT.str();
      c.work_code = rec.WORK_CODE.str();
      // Cut to the width of a day column in the grids that print comments: 11 in grid 3 and 16 in
      // grid 4.
      c.comment = svc::sub(rec.COMMENT.view(), 1, g.kind == 3 ? 11 : 16);
      // Kept before the read ahead, which replaces rec. The change of employee, or the end of the
      // data, is what triggers the printing.
      const std::string emp = rec.EMP.str();
      bool more = reader.next(rec);
      // A cancelled or failed run leaves without printing the shifts gathered so far.
      if (job.cancelled() || pg.failed()) break;
      bool changed = !more || svc::clip_view(rec.EMP.view()) != svc::clip_view(emp);
      if (!changed) continue;
      print_group(groups[0], false);
      // Each employee gets one closing rule: here when there is a single group, otherwise after
      // the last extra group.
      if (groups.size() == 1) separator(!more);
      for (std::size_t i = 1; i < groups.size(); ++i) {
        if (hours) pg.print(S->empty_line);
        print_group(groups[i], true);
      }
      if (groups.size() > 1) separator(!more);
      groups.assign(1, RowGroup{});
      if (!more) break;
      // Without this, a new employee whose first shift has the same date as the previous one's
      // last would start in the second row group.
      last_date = 0;
      name = last_first(rec.EMPNAME);
      print_name(true);
    }
  }
  if (!job.cancelled() && any) {
    // Report end: the end fill, then the totals or a single empty line.
    const int L = pg.line_no();
    switch (g.kind) {
      case 1: if (L < M - 4) pg.blanks(P - 4 - L); break;
      case 3: if (L <= P - 4) pg.blanks(P - 4 - L); break;
      default: if (L < M - 5) pg.blanks(P - 5 - L); break;
    }
    if (hours) {
      std::vector<svc::rpt::Value> tv;
      std::int64_t grand = 0;
      for (int d = 0; d < kDays; ++d) {
        std::int64_t s = day_sums[static_cast<std::size_t>(d)];
        tv.emplace_back(common::hm_text(common::CONV_TIME(s), 7));
        grand = d == 0 ? common::CONV_TIME(s) : common::ADD_COMBO(grand, s);
      }
      tv.emplace_back(common::hm_text(grand, 8));
      pg.print(S->totals, tv);
    } else {
      pg.print(S->end_line);
    }
  }
  job.finish(any);
}

// ---- the daily charts ----

constexpr int kChartCols = 98;
// A quarter of an hour in hundredths of a second: 15 x 60 x 100.
constexpr std::int64_t kQuarter = 90000;
const std::string kDash(1, '\xC4');

int quarter_of(svc::Time t) {
  // Times count from 1 at midnight, hence the t - 1 below; half a quarter is added to round to the
  // nearest one. 08:00 gives 32, 08:07 still 32 and 08:08 gives 33.
  if (t <= 1) return 0;
  return static_cast<int>((t - 1 + kQuarter / 2) / kQuarter);
}

std::string hhmm(svc::Time t) { return t == 0 ? std::string("00:00") : svc::format_time24(t); }

// At least one dash is drawn, even for a zero or negative count. The dash is a single byte, so
// that the size of a bar's text is also its width in columns.
std::string dashes(int n) { return std::string(static_cast<std::size_t>(std::max(n, 1)), '\xC4'); }

// Places `text` to end at column `end`, kept inside the 98 columns.
std::string placed(const std::string& text, int end) {
  const int len = static_cast<int>(text.size());
  // Text that would begin left of the chart is moved right until it fits: 12 characters asked to
  // end at column 6 end at column 12. Text wider than the chart loses its beginning.
  end = std::clamp(end, std::min(len, kChartCols), kChartCols);
  std::string line(static_cast<std::size_t>(kChartCols), ' ');
  int from = end - len;  // 0-based start
  for (int i = 0; i < len; ++i) {
    int c = from + i;
    if (c >= 0 && c < kChartCols) line[static_cast<std::size_t>(c)] = text[static_cast<std::size_t>(i)];
  }
  return line;
}

}  // namespace

ChartBar chart_bar(svc::Time start, svc::Time end) {
  int s = quarter_of(start);
  int e = quarter_of(end);
  // A shift that ends at midnight, or at the time it starts, runs to the last quarter of the day.
  if (start == end || end == svc::kTimeMidnight) e = 96;
  std::string text;
  int at = 0;
  // Near the left edge there is no room for two labels, so only the end time is shown: up to 01:00
  // with one dash, and before 02:00 with five.
  if (start == svc::kTimeMidnight && end <= 360001) {
    text = hhmm(end) + kDash;
    at = 6;
  } else if (start == svc::kTimeMidnight && end < 720001) {
    text = hhmm(end) + dashes(5);
    at = 10;
  } else if (start == svc::kTimeMidnight) {
    text = hhmm(start) + dashes(e - s - 8) + hhmm(end);
    at = e + 2;
  } else if (start >= 8280000) {
    text = hhmm(start) + dashes(3);
    at = kChartCols;
  } else {
    if (e < s) e = 96;  // past midnight: to the right edge
    // Up to five quarters the two labels leave no room for a bar to scale, so a single dash joins
    // them. 08:00 to 09:00 gives s = 32 and e = 36: 11 characters in columns 30 to 40.
    if (e - s <= 5) {
      text = hhmm(start) + kDash + hhmm(end);
      at = e + 4;
    } else {
      // Each five-character label is centred on its quarter. 08:00 to 16:30 gives s = 32, e = 66
      // and 29 dashes: 39 characters in columns 30 to 68, with the start centred on 32 and the end
      // on 66.
      text = hhmm(start) + dashes(e - s - 5) + hhmm(end);
      at = e + 2;
    }
  }
  return {placed(text, at), e};
}

std::string chart_comment(std::string_view comment, int end) {
  std::string c = svc::clip(comment);
  if (c.empty()) return std::string(static_cast<std::size_t>(kChartCols), ' ');
  // The comment ends in the column of the bar's end, or further right when it is too long to fit
  // before it.
  return placed("* " + c, end);
}

namespace {

void daily_chart(Context& ctx, int variant) {
  if (ask_filter(ctx, kQbeTm1, 3)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route(variant == 1 ? "SCHEDULE_5" : "SCHEDULE_6")) return;
  const svc::Date day = ctx.filter.FROM_DATE;
  if (day == 0) return;
  const int P = job.page_len();
  const int M = P - 4;
  auto& rs = host.state();
  svc::Pager& pg = job.pager();

  PictureBuilder h;
  h.to(2).code().sp().code().sp().code().sp().code(19).line();
  h.to(3).code().lit(" Schedule for: ").value(8, pic::date()).to(104).lit("Report Date : ").value(8, pic::date()).line();
  h.to(74).lit("Noon").to(127).code(16).line();
  const std::string scale_top = " ┌" + run("─", 24) + "┬" + run("─", kChartCols) + "┐";
  const std::string scale_bottom = " └" + run("─", 24) + "┴" + run("─", kChartCols) + "┘";
  // The label of hour h begins in column 4h of the 98.
  std::string hours_scale(static_cast<std::size_t>(kChartCols), ' ');
  for (int hr = 1; hr <= 24; ++hr) {
    // Hours 13 to 24 are labelled 1 to 12 again. Replacing as many characters as the label has
    // keeps the scale 98 columns wide.
    std::string lab = std::to_string((hr - 1) % 12 + 1);
    hours_scale.replace(static_cast<std::size_t>(4 * hr - 1), lab.size(), lab);
  }
  const std::string scale = " │  Employee              │" + hours_scale + "│";
  // The second top line opens the frame of the details, which the section bottom closes at each
  // page break and at the end.
  h.lit(scale_top).line().lit(scale).line().lit(scale_bottom).line().lit(scale_top).line();
  const Section header = h.build(svc::SectionKind::PageHeader);
  PictureBuilder d;
  d.lit(" │ ").text(21).lit("  │").text(kChartCols).lit("│").line();
  d.lit(" │ ").text(6).to(27).lit("│").text(kChartCols).lit("│").line();
  const Section detail = d.build();
  const Section bottom(std::vector<std::string>{scale_bottom}, {});
  PictureBuilder f;
  f.blank().lit("   Schedule Page Number: ").value(3, pic::number(3)).sp().code(2).line();
  const Section footer = f.build(svc::SectionKind::PageFooter);
  const Section blank(std::vector<std::string>{""}, {});

  job.open_progress();
  job.start(ctx.TRX.records());
  const svc::Date today = ctx.clock.today();
  if (!job.open_output()) return;
  auto print_header = [&] {
    pg.print(header, {rs.PITCH_CODE, rs.ITALIC_CODE, rs.QUALITY_CODE, rs.BOLD_CODE, static_cast<std::int64_t>(day),
                      static_cast<std::int64_t>(today)});
  };
  pg.set_blank(blank);
  pg.set_top([&] {
    common::print_setup(pg, rs, false);
    print_header();
  });
  pg.set_footer([&] { pg.print(footer, {pg.page_no()}); });
  common::print_setup(pg, rs, false);
  print_schedule_title(pg, rs, ctx.setup.COMPANY.view(), {39, 43, true, false, 2});
  print_header();

  ctx.TRX.clear(svc::Fill::Low);
  ctx.TRX.set(data::TrxRec::EMP_KEY);
  bool any = false;
  bool first_on_page = true;
  while (ctx.TRX.next() == svc::kOk) {
    // The step comes before the date and filter tests, so records that are skipped move the
    // progress too.
    if (!job.step() || pg.failed()) break;
    const data::TrxRec& r = ctx.TRX.rec;
    if (r.DATE != day) continue;
    if (ctx.filter.in_use() && common::ANL_QBE(ctx.filter, 9, r) != common::kQbeTake) continue;
    // The page test comes before a detail, so that no page ends up with
    // its headings alone.
    if (!first_on_page && pg.line_no() >= M) {
      pg.print(bottom);
      pg.break_page(0, 0);
    }
    first_on_page = false;
    ChartBar bar = chart_bar(r.START, r.END);
    std::string comment = variant == 2 ? chart_comment(r.COMMENT.view(), bar.comment_end) : std::string();
    pg.print(detail, {svc::sub(last_first(r.EMPNAME), 1, 21), bar.bar, r.DEPT, comment});
    if (pg.line_no() == 1) first_on_page = true;
    any = true;
  }
  if (!job.cancelled() && any) {
    pg.print(bottom);
    const int L = pg.line_no();
    if (L < M - 4) pg.blanks(P - 4 - L);
    pg.print(blank);
  }
  // Reached by cancelled and empty runs as well; any tells it whether a record was printed.
  job.finish(any);
}

}  // namespace

void SCHEDULE_1(Context& ctx) { weekly_grid(ctx, kGrids[0]); }
void SCHEDULE_2(Context& ctx) { weekly_grid(ctx, kGrids[1]); }
void SCHEDULE_3(Context& ctx) { weekly_grid(ctx, kGrids[2]); }
void SCHEDULE_4(Context& ctx) { weekly_grid(ctx, kGrids[3]); }
// Any variant other than 1 gives the chart with comments.
void SCHEDULE_6(Context& ctx, int variant) { daily_chart(ctx, variant == 1 ? 1 : 2); }

}  // namespace reports
