// The weekly grid and the employee list on the 1,000-employee site (with a
// week of schedules for every employee), each against a raw program that
// reads the same rows in the same order with one SQLite statement and
// formats the same lines into a file:
//
//   SCHEDULE_4 for one week of all employees to a file   (goal 1.5x)
//   MANAGEMENT for 1,000 employees to a file             (goal 2x)
//
// Prints the minimum and the median of several runs of each, and their
// ratios.
//
// Usage: bench_roster_reports_bench [site] [runs]
// A missing site is made with the vrlinit of the build tree (--size 1000:0,
// which gives every employee his shifts of the coming week).

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/dos.h"
#include "common/report_state.h"
#include "common/report_time.h"
#include "data/records.h"
#include "reports/context.h"
#include "reports/employee_reports.h"
#include "reports/schedule_reports.h"
#include "services/core/clock.h"
#include "services/core/cp437.h"
#include "services/core/picture.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Runs two reports through a headless console and sets each against a hand-written SQLite loop.
// main finds or makes the site, reads its data directory from VRLSET.DAT and builds one Program,
// which holds the open files, the clock and the host that stands in for the dialogs. The first
// schedule date and the filter have to be set before the first report, since the filter callback
// hands that date over and raw_schedule takes it as its week. The four legs then run in turn on
// each pass, and summary() reduces their times to the printed figures.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Goes up two levels from the running executable, so <build>/bench/x gives <build>; the caller
// adds /tools/vrlinit to it.
std::string build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string(); }

// Takes the directory from the first setup record. The site must end in a slash, as the file name
// is joined on directly; callers join names to the returned path the same way.
std::string data_dir_of(const std::string& site) {
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(site + "VRLSET.DAT") != svc::kOk) fail("no site at " + site + ": " + vts.error());
  vts.set_order();
  if (vts.next() != svc::kOk) fail("no setup record in " + site);
  return vts.rec.DATA_PATH.str();
}

class FileHost final : public common::ReportHost {
 public:
  // Fills in the run state a user would otherwise set up, with the report file as the target.
  explicit FileHost(std::string file) {
    st_.REPORT_FILE = std::move(file);
    st_.LIB_PAGE_LEN = 60;
    st_.TITLE = "Weekly Schedule";
    st_.BOX_TITLE = "Y";
  }
  common::ReportRunState& state() override { return st_; }
  int ASK_ROUTE() override { return common::kRouteFile; }
  bool CHK_OPTS(std::string_view) override { return false; }
  bool ASK_OK(std::string_view) override { return false; }
  // An empty report would make its time meaningless, so it ends the benchmark.
  void NO_DATA() override { fail("the report found no data"); }
  void ROUTE_FILE(const std::string&, int) override { routed = true; }
  bool routed = false;

 private:
  common::ReportRunState st_;
};

struct Times {
  double min = 0, median = 0;
};
// Takes a copy because it sorts. With an even count the median is the upper of the two middle
// values: of 4 runs, v[2], the third smallest. The list must not be empty, which main ensures by
// making at least one run.
Times summary(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2]};
}

// ---- the raw programs ----

std::string col_text(sqlite3_stmt* st, int i) {
  // SQLite returns a null pointer for a NULL column, and a std::string cannot be built from that.
  const unsigned char* t = sqlite3_column_text(st, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}
// Pads or cuts to exactly w bytes: "AB" at 5 gets three blanks, "ABCDEFG" at 5 becomes "ABCDE".
std::string fit(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}
std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void put(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

// SCHEDULE_4's grid written by hand: the rows of the week in EMP_KEY order,
// one name row and row group of four lines per employee, week totals,
// separators, page breaks every so many lines and the report totals.
long raw_schedule(const std::string& data, svc::Date day1, const std::string& out_path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((data + "TIMETRX.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("open");
  // EMP in the order keeps the rows of two people with the same name apart, so a change of EMP
  // marks the end of one employee's rows. The loop below depends on that.
  const char* sql =
      "SELECT LAST, FIRST, EMP, DATE, START, END, HOURS, ACCOUNT, WORK_CODE, COMMENT FROM TIMETRX "
      "ORDER BY LAST, MID, FIRST, EMP, DATE, START";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  // Converted once, outside the loops, to the one-byte code page in which the rest of the line is
  // counted.
  const std::string bar = svc::utf8_to_cp437("│");
  const std::string rule = svc::utf8_to_cp437(
      "├─────────────────────────────────┼────────────────┼────────────────┼────────────────┼────────────────┼──────"
      "──────────┼────────────────┼────────────────┼──────────┤");
  std::string out;
  struct CellV {
    long start = 0, end = 0, hours = 0;
    std::string acct, work, comment;
  };
  // One slot per day of the week for the current employee. A second shift on the same day
  // overwrites the first, and since rows come in START order the later one stays.
  std::array<CellV, 7> cells{};
  std::array<long long, 7> sums{};
  std::string emp, name;
  long rows = 0;
  int line_no = 1;
  // Writes out the employee gathered so far. At the first row no employee has been gathered yet,
  // so it returns without output.
  auto flush = [&] {
    if (emp.empty()) return;
    put(out, bar + " " + fit(name, 30) + "  " + bar);
    std::string l1 = bar + "  - Start                        " + bar, l2 = bar + "  - End/Hours                    " + bar,
                l3 = bar + "  - Account/Work Code            " + bar, l4 = bar + "  - Comment                      " + bar;
    long long week = 0;
    for (int d = 0; d < 7; ++d) {
      const CellV& c = cells[static_cast<std::size_t>(d)];
      long long span = common::schedule_span(static_cast<std::int32_t>(c.hours));
      // The week total is kept in the converted form: day 0 starts it with CONV_TIME and the other
      // days go in through ADD_COMBO. The daily sums stay plain spans and are converted once, at
      // the end.
      week = d == 0 ? common::CONV_TIME(span) : common::ADD_COMBO(week, span);
      sums[static_cast<std::size_t>(d)] += span;
      l1 += " " + svc::format_time12(static_cast<svc::Time>(c.start)) + "        " + bar;
      // Zero hours print as five blanks, so the column keeps its width.
      l2 += " " + svc::format_time12(static_cast<svc::Time>(c.end)) + "  " +
            fit(c.hours ? common::schedule_hhmm(static_cast<std::int32_t>(c.hours)) : "", 5) + " " + bar;
      // Day cells are 16 bytes wide: here 9 + 1 + 5 + 1, and in the comment line a text cut or
      // padded to 16.
      l3 += fit(c.acct, 9) + " " + fit(c.work, 5) + " " + bar;
      l4 += fit(c.comment.substr(0, std::min<std::size_t>(16, c.comment.size())), 16) + bar;
    }
    put(out, l1 + "          " + bar);
    put(out, l2 + "   " + common::hm_text(week, 6) + " " + bar);
    put(out, l3 + "          " + bar);
    put(out, l4 + "          " + bar);
    put(out, rule);
    // Six lines per employee: the name, four detail lines and the rule. From 1 the count reaches
    // 49 after eight employees and 55 after nine, so the page breaks after the ninth.
    line_no += 6;
    if (line_no >= 52) {
      out += "\r\n\r\n Schedule Page Number:   1    \x07\x02\r\n\x0c";
      line_no = 1;
    }
    // Without this a day with no schedule would show the previous employee's shift.
    cells = {};
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    long date = sqlite3_column_int(st, 3);
    // The week is picked here and not in the SQL, so the whole table is read. The test also keeps
    // date - day1 within 0 to 6, the range of the cells index below.
    if (date < day1 || date > day1 + 6) continue;
    std::string e = col_text(st, 2);
    if (e != emp) {
      // Must come before emp and name change, because flush() prints them.
      flush();
      emp = e;
      name = clipped(col_text(st, 0)) + ", " + clipped(col_text(st, 1));
    }
    CellV& c = cells[static_cast<std::size_t>(date - day1)];
    c.start = sqlite3_column_int(st, 4);
    c.end = sqlite3_column_int(st, 5);
    c.hours = sqlite3_column_int(st, 6);
    c.acct = col_text(st, 7);
    c.work = col_text(st, 8);
    c.comment = col_text(st, 9);
    ++rows;
  }
  // No further change of employee follows the last one, so his group is written here, before the
  // totals that include it.
  flush();
  std::string totals = bar + "              Total Report Hours " + bar;
  // sums is complete only after the last flush, as that is where the days are added.
  for (long long s : sums) totals += "        " + common::hm_text(common::CONV_TIME(s), 7) + " " + bar;
  put(out, totals);
  sqlite3_finalize(st);
  sqlite3_close(db);
  // The grid is built in memory and written in one go. Binary mode leaves the CR LF pairs as they
  // are.
  FILE* f = std::fopen(out_path.c_str(), "wb");
  if (!f) fail("cannot write " + out_path);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return rows;
}

// MANAGEMENT's cards written by hand: every employee in name order, eleven
// lines each.
long raw_management(const std::string& data, const std::string& out_path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((data + "EMPWIN.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("open");
  const char* sql =
      "SELECT EMP, STATUS, LAST, FIRST, MID, SSN, STREET, DEPT, CITY, STATE, ZIP, TITLE, WORK_PHONE, EXT, EXEMPT, "
      "HOME_PHONE, SALARY, VMAIL_PHONE, VMAIL_BOX, HIRED, USER1, SENIORITY, USER2, BIRTH_MONTH, BIRTH_DAY, "
      "BIRTH_YEAR FROM EMPWIN ORDER BY LAST, MID, FIRST, EMP";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  std::string out;
  long n = 0;
  int line_no = 1;
  char b[256];
  while (sqlite3_step(st) == SQLITE_ROW) {
    // Returns a string by value, so t(i).c_str() is valid until the end of the full expression.
    // That covers the snprintf call it is passed to, but the pointer must not be kept.
    auto t = [&](int i) { return col_text(st, i); };
    std::string name = clipped(t(2)) + ", " + clipped(t(3)) + " " + clipped(t(4));
    // Rounds a salary held in ten-thousandths to cents: 123450 becomes 1235 and prints as 12.35.
    long long cents = (sqlite3_column_int64(st, 16) + 50) / 100;
    put(out, "");
    // The precision in formats such as %-9.9s cuts long values as the width pads short ones, so
    // the right-hand column stays in place whatever the data.
    std::snprintf(b, sizeof b, "  EMP#    : %-9.9s                             STATUS    : %-7.7s", t(0).c_str(),
                  t(1).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "  NAME    : %-32.32s      S.S.#     : %-11.11s", name.c_str(), t(5).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "  ADDRESS : %-25.25s             DEPT      : %-6.6s", t(6).c_str(), t(7).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "          : %-15.15s %-2.2s %-10.10s         TITLE     : %-12.12s", t(8).c_str(),
                  t(9).c_str(), t(10).c_str(), t(11).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "  WORK    : %-13.13s %-5.5s                   EXEMPT    : %-1.1s", t(12).c_str(),
                  t(13).c_str(), t(14).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "  HOME    : %-13.13s                         SALARY    : %9lld.%02lld", t(15).c_str(),
                  cents / 100, cents % 100);
    put(out, b);
    std::snprintf(b, sizeof b, "  VMAIL   : %-13.13s %-5.5s                   HIRE DATE : %s", t(17).c_str(),
                  t(18).c_str(), svc::format_date(sqlite3_column_int(st, 19)).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "  Shift   : %-6.6s                                SENIORITY : %s", t(20).c_str(),
                  svc::format_date(sqlite3_column_int(st, 21)).c_str());
    put(out, b);
    std::snprintf(b, sizeof b, "  Union   : %-6.6s                                BIRTH DATE: %02d/%02d/%d",
                  t(22).c_str(), sqlite3_column_int(st, 23), sqlite3_column_int(st, 24), sqlite3_column_int(st, 25));
    put(out, b);
    put(out, "");
    // Eleven lines per card, the blank ones at both ends included. The count runs 12, 23, 34, 45,
    // 56, so a page takes five cards.
    line_no += 11;
    if (line_no >= 46) {
      out += "\r\n  Page Number   1 \x07\x02\r\n\x0c";
      line_no = 1;
    }
    ++n;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  FILE* f = std::fopen(out_path.c_str(), "wb");
  if (!f) fail("cannot write " + out_path);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return n;
}

// ---- the reports ----

struct Program {
  // The clock stands at noon of today, so time does not move for the reports during the runs. data
  // must end in a slash.
  explicit Program(const std::string& site, const std::string& data, const std::string& out)
      : clock(svc::SystemClock().today(), svc::time_of(12, 0)),
        con(std::make_unique<svc::HeadlessBackend>(clock), clock),
        dos("", std::vector<std::string>{}),
        ctx(con, clock, dos),
        host(out) {
    // The context keeps the address of a member, so the Program has to stay where it was built.
    ctx.set_host(&host);
    ctx.set_beeps_off(true);
    ctx.program_dir = site;
    ctx.data_dir = data;
    if (ctx.EMP.open(data + "EMPWIN.DAT") != svc::kOk || ctx.TRX.open(data + "TIMETRX.DAT") != svc::kOk)
      fail("cannot open the site's files");
    ctx.setup.COMPANY = "Benchmark Works";
  }
  // Members are initialised in the order declared here, not in that of the constructor's list.
  // clock, con and dos must stay above ctx, which is built from them, and are then destroyed after
  // it.
  svc::FixedClock clock;
  svc::Console con;
  common::DosServices dos;
  reports::Context ctx;
  FileHost host;
};

}  // namespace

int main(int argc, char** argv) {
  std::string site = argc > 1 ? argv[1] : (fs::temp_directory_path() / "vrlbench_roster").string();
  // File names are appended to site directly from here on.
  if (site.back() != '/') site += '/';
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!fs::exists(site + "VRLSET.DAT")) {
    std::printf("making a site of 1,000 employees with a week of schedules in %s ...\n", site.c_str());
    svc::RunOptions quiet;
    // The captured output goes into the failure message below.
    quiet.capture_output = true;
    auto r = svc::run_program(build_dir() + "/tools/vrlinit",
                              {"--size", "1000:0", "--admin-user", "BENCHADM", "--admin-password", "bench1", site},
                              quiet);
    if (!r.ok()) fail("vrlinit failed: " + r.error + r.output);
  }
  const std::string data = data_dir_of(site);
  const std::string out = site + "BENCH.TMP";
  const std::string raw_out = site + "RAW.TMP";

  Program p(site, data, out);
  // The site's week starts on the day it was made: the first schedule's date.
  svc::Date day1 = 0;
  // Starting from the lowest values in date order makes the next record the earliest schedule.
  p.ctx.TRX.clear(svc::Fill::Low);
  p.ctx.TRX.set(data::TrxRec::DATE_KEY);
  if (p.ctx.TRX.next() == svc::kOk) day1 = p.ctx.TRX.rec.DATE;
  p.ctx.TRX.stop();
  if (day1 == 0) fail("the site has no schedules");
  // Answers the filter dialog on each report run. It captures by reference, which holds because
  // day1 and p live until main ends.
  p.ctx.filter_answer = [&](int, int) {
    p.ctx.filter.clear();
    p.ctx.filter.USE = "N";
    // The same date is passed to raw_schedule, so both programs cover the same week.
    p.ctx.filter.FROM_DATE = day1;
    p.ctx.filter.SORT = "1";
    p.ctx.filter.STATUS = "NONE";
    return false;
  };
  const long schedules = static_cast<long>(p.ctx.TRX.records());
  const long employees = static_cast<long>(p.ctx.EMP.records());

  std::vector<double> grid, grid_raw, list, list_raw;
  long rows = 0, cards = 0;
  // Taking the four legs in turn spreads any change in the machine's load over all of them,
  // instead of letting it fall on one.
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    reports::SCHEDULE_4(p.ctx);
    grid.push_back(seconds_since(t));
    if (!p.host.routed) fail("SCHEDULE_4 was not routed");
    t = Clock::now();
    rows = raw_schedule(data, day1, raw_out);
    grid_raw.push_back(seconds_since(t));
    t = Clock::now();
    reports::MANAGEMENT(p.ctx);
    list.push_back(seconds_since(t));
    t = Clock::now();
    // Writes over the file of raw_schedule, as opening with "wb" empties it first.
    cards = raw_management(data, raw_out);
    list_raw.push_back(seconds_since(t));
  }
  Times g = summary(grid), gr = summary(grid_raw), l = summary(list), lr = summary(list_raw);
  std::printf("site: %ld employees, %ld schedules (%ld in the week), %d runs\n", employees, schedules, rows, runs);
  // Ratios compare like with like, minimum to minimum and median to median; above 1 the report is
  // the slower one.
  std::printf("SCHEDULE_4  min %.4f s  median %.4f s | raw min %.4f s  median %.4f s | ratio %.2f (median %.2f), goal 1.5\n",
              g.min, g.median, gr.min, gr.median, g.min / gr.min, g.median / gr.median);
  std::printf("MANAGEMENT  min %.4f s  median %.4f s | raw min %.4f s  median %.4f s | ratio %.2f (median %.2f), goal 2\n",
              l.min, l.median, lr.min, lr.median, l.min / lr.min, l.median / lr.median);
  std::printf("  (%ld cards)\n", cards);
  fs::remove(out);
  fs::remove(raw_out);
  return 0;
}
