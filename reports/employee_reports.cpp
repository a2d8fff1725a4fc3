/*
 * Prints the employee lists and the address labels, for employees or for the company. A list
 * procedure describes its columns, page tests and values, and run_list does the rest: filter,
 * route, reading, page breaks and totals. The label procedures drive their own run in the same
 * order, and those for employees share the reading helpers with the lists. The helpers work on the
 * one open EMPWIN and the run's filter, so position must come before the first next_employee, and
 * nothing may move the file between reads.
 */
#include "reports/employee_reports.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/report_run.h"
#include "reports/picture_builder.h"
#include "reports/report_common.h"
#include "services/core/strings.h"

namespace reports {
namespace {

using svc::Section;
using svc::rpt::Value;
namespace pic = svc::pic;
using data::EmpRec;

// ---- reading the employees ----

// Positions EMPWIN for the report: `key` when it is a fixed order (an
// index, built first), else the filter's sort choice. Returns the employee
// number reading stops after (sort choice 1 with an employee), or blank.
std::string position(Context& ctx, common::ReportRun& job, int key) {
  const common::QbeRec& q = ctx.filter;
  std::string only;
  if (key < 0) {
    // A blank choice counts as 1, and so does any character other than 2 to 5, through the default
    // case.
    switch (q.SORT.blank() ? '1' : q.SORT.view()[0]) {
      case '2': key = EmpRec::EMP_KEY; break;
      case '3': key = EmpRec::DEPT_NDX; break;
      case '4': key = EmpRec::USER1_NDX; break;
      case '5': key = EmpRec::USER2_NDX; break;
      default:
        // An employee number narrows choice 1 to that employee: number order brings the read
        // straight to him, and `only` ends it at the next number. Under the other choices `only`
        // stays empty and the filter test alone decides.
        if (!q.EMP.blank()) {
          key = EmpRec::EMP_KEY;
          only = q.EMP.str();
        } else {
          key = EmpRec::NAME_KEY;
        }
    }
  }
  // These three keys are used as they stand. Any other order, such as DEPT_NDX or SALARY_NDX, is
  // an index built anew for the run, after the progress display is told.
  if (key != EmpRec::NAME_KEY && key != EmpRec::EMP_KEY && key != EmpRec::USERID_KEY) {
    job.building_key();
    (void)ctx.EMP.build_index(key);
  }
  job.scanning();
  // Low values make the read begin at the start of the order. The employee number must go in after
  // the clear, which would wipe it, and before set(), which starts from the record.
  ctx.EMP.clear(svc::Fill::Low);
  if (!only.empty()) ctx.EMP.rec.EMP = only;
  ctx.EMP.set(key);
  return only;
}

// The next employee the report takes.
bool next_employee(Context& ctx, common::ReportRun& job, const std::string& only, EmpRec& out) {
  // False means the end of the file, a read error, a run broken off in step(), or a number past
  // `only`. Callers that must tell a broken-off run apart ask job.cancelled(). Records the filter
  // refuses are stepped too, since the progress was started with the count of the whole file.
  for (;;) {
    if (ctx.EMP.next() != svc::kOk) return false;
    if (!job.step()) return false;
    const EmpRec& e = ctx.EMP.rec;
    if (!only.empty() && !(svc::clip_view(e.EMP.view()) == svc::clip_view(only))) return false;
    if (ctx.filter.in_use() && common::ANL_QBE(ctx.filter, 1, e) != common::kQbeTake) continue;
    // A copy, because the next read puts another record into ctx.EMP.rec.
    out = e;
    return true;
  }
}

// ---- the lists ----

struct Column {
  const char* head;
  int col;    // 1-based, on the detail line
  // The width of the printed value; the header uses it only to place a right-aligned head.
  int width;
  bool right = false;  // the head right-aligned over the column
};

// A list: its filter kind, identifier, order and the tests of its pages.
struct ListSpec {
  const char* id;
  int filter_kind;
  int key;  // -1: the sort choice
  int detail_limit;      // a new page when LINE_NO >= PAGE_LEN - detail_limit
  int break_blanks;      // PAGE_LEN - break_blanks - LINE_NO blank lines; 0: none
  int end_test;          // end fill when LINE_NO < (or <=) PAGE_LEN - end_test
  bool end_test_le;
  int end_blanks;        // PAGE_LEN - end_blanks - LINE_NO blank lines
  int footer_indent;     // columns before "Page Number"
};

// An indent of 2 starts the text in column 3. The section takes one value, the page number, which
// run_list supplies as the footer prints.
Section page_footer(int indent) {
  PictureBuilder f;
  f.blank().to(indent + 1).lit("Page Number ").value(3, pic::number(3)).sp().code(2).line();
  return f.build(svc::SectionKind::PageFooter);
}

// The page header of a one-line list: "UPDATE:" with the date and time,
// then the column heads between code 22 and code 23, after BOLD_CODE.
Section list_header(const std::vector<Column>& cols, bool rule96) {
  // The header takes three values in this order: date, time and the code for the bare code()
  // below. update_values returns them so; a change to one needs the same change to the other.
  PictureBuilder h;
  h.to(3).lit("UPDATE: ").value(8, pic::date()).sp(2).value(7, pic::time12()).line();
  h.blank();
  h.sp().code().code(22);
  // The codes print nothing on paper: a head stands four columns to the
  // right of its column on this line.
  for (const auto& c : cols) {
    // The salary column, 12 wide at 88 with a head of 6 letters, gives 88 + 4 + 12 - 6 = 98. Less
    // the four columns of codes, the head prints at 94 to 99, where the column ends.
    int w = static_cast<int>(std::string_view(c.head).size());
    h.to(c.col + 4 + (c.right ? c.width - w : 0)).lit(c.head);
  }
  h.code(23).sp().code(16).line();
  if (rule96) h.sp().code(22).to(4).lit(std::string(96, '-')).code(23).line();
  h.blank();
  return h.build(svc::SectionKind::PageHeader);
}

// Suits lists whose values are all text, given in the order of `cols`. Lists with dates or amounts
// build their own detail line.
Section list_detail(const std::vector<Column>& cols) {
  PictureBuilder d;
  for (const auto& c : cols) d.to(c.col).text(c.width);
  return d.build();
}

// Takes one value, the number of employees printed.
Section count_footer(const char* label) {
  PictureBuilder r;
  r.blank().to(3).lit(label).sp().value(6, pic::number(6)).line();
  r.to(30).code(22).sp(17).code(23).line();
  r.to(34).lit("End of Report").line();
  return r.build();
}

// Runs a list: `header_values` for the page header, `detail` gives the
// values of one employee (and counts it), `footer` prints the report footer.
void run_list(Context& ctx, const ListSpec& s, const Section& header, const Section& detail,
              const std::function<std::vector<Value>()>& header_values,
              const std::function<std::vector<Value>(const EmpRec&)>& values,
              const std::function<void(svc::Pager&, long)>& report_footer) {
  // Leaving the filter form, or the route below, ends the list before any progress display or
  // output exists, so nothing needs finishing.
  if (ask_filter(ctx, kQbeEmp1, s.filter_kind)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route(s.id)) return;
  auto& rs = host.state();
  svc::Pager& pg = job.pager();
  const int P = job.page_len();
  const Section footer = page_footer(s.footer_indent);
  const Section blank(std::vector<std::string>{""}, {});

  job.open_progress();
  job.start(ctx.EMP.records());
  const std::string only = position(ctx, job, s.key);
  EmpRec e;
  // Reading runs one employee ahead: `any` tells whether `e` still waits to be printed. Even with
  // none found, the set-up, title and header go out, and finish() is told that nothing was
  // counted.
  bool any = next_employee(ctx, job, only, e);
  // Taken once, so all pages carry the same date and time.
  const std::vector<Value> hv = header_values();
  if (!job.open_output()) return;
  pg.set_blank(blank);
  // Serves the pages after the first. The first is printed by hand below, because it alone has the
  // list title between the set-up and the header.
  pg.set_top([&] {
    common::print_setup(pg, rs, false);
    pg.print(header, hv);
  });
  pg.set_footer([&] { pg.print(footer, {pg.page_no()}); });
  common::print_setup(pg, rs, false);
  print_list_title(pg, rs, 16);
  pg.print(header, hv);
  long count = 0;
  while (any && !pg.failed()) {
    if (pg.line_no() >= P - s.detail_limit) pg.break_page(s.break_blanks ? P - s.break_blanks - pg.line_no() : 0, 0);
    ++count;
    pg.print(detail, values(e));
    any = next_employee(ctx, job, only, e);
  }
  if (!job.cancelled() && count > 0) {
    const int L = pg.line_no();
    if (s.end_test_le ? L <= P - s.end_test : L < P - s.end_test) pg.blanks(P - s.end_blanks - L);
    report_footer(pg, count);
  }
  job.finish(count > 0);
}

// Gives dates such as "September 30, 2024", whose 18 characters fit the 21 columns the management
// header keeps for them.
std::string today_long(svc::Date d) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  svc::Ymd y = svc::ymd_of(d);
  return std::string(kMonths[(y.month - 1) % 12]) + " " + std::to_string(y.day) + ", " + std::to_string(y.year);
}

// The amount goes over as whole cents with two decimal places: 123456 prints as 1234.56.
Value money(const svc::Decimal& d) { return svc::rpt::decimal(d.cents(), 2); }

}  // namespace

// Prints a card for each employee instead of a line. The card's fields are filled left to right,
// line by line, so the values must keep that order: the street is followed by the department,
// which shares its line.
void MANAGEMENT(Context& ctx) {
  const ListSpec s{"MANAGEMENT", 1, -1, 14, 3, 6, false, 6, 2};
  PictureBuilder h;
  h.sp().code().line();
  h.to(3).lit("REVISION DATE: ").text(21).line();
  h.blank().blank();
  h.sp().code(22).to(5).lit("EMPLOYEE INFORMATION").to(79).code(23).sp().code(16).line();
  const Section header = h.build(svc::SectionKind::PageHeader);
  PictureBuilder c;
  c.blank();
  c.to(3).lit("EMP#    : ").text(9).to(51).lit("STATUS    : ").text(7).line();
  c.to(3).lit("NAME    : ").text(32).to(51).lit("S.S.#     : ").text(11).line();
  c.to(3).lit("ADDRESS : ").text(25).to(51).lit("DEPT      : ").text(6).line();
  c.to(11).lit(": ").text(15).sp().text(2).sp().text(10).to(51).lit("TITLE     : ").text(12).line();
  c.to(3).lit("WORK    : ").text(13).sp().text(5).to(51).lit("EXEMPT    : ").text(1).line();
  c.to(3).lit("HOME    : ").text(13).to(51).lit("SALARY    : ").value(12, pic::number(12, 2)).line();
  c.to(3).lit("VMAIL   : ").text(13).sp().text(5).to(51).lit("HIRE DATE : ").value(8, pic::date()).line();
  c.to(3).text(8).lit(": ").text(6).to(51).lit("SENIORITY : ").value(8, pic::date()).line();
  c.to(3).text(8).lit(": ").text(6).to(51).lit("BIRTH DATE: ").text(2).lit("/").text(2).lit("/").text(4).line();
  c.blank();
  const Section card = c.build();
  // The site's own captions for the two user fields, cut to the eight columns the card has for
  // them.
  const std::string u1 = svc::sub(ctx.setup.USER1_LABEL.view(), 1, 8);
  const std::string u2 = svc::sub(ctx.setup.USER2_LABEL.view(), 1, 8);
  // Two digits with a leading zero: 5 becomes "05". The birth date prints from its stored parts
  // without a check, so an empty one shows as 00/00/0.
  auto two = [](int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n % 100);
    return std::string(b);
  };
  run_list(
      ctx, s, header, card,
      [&] {
        return std::vector<Value>{ctx.host().state().BOLD_CODE, today_long(ctx.clock.today())};
      },
      [&](const EmpRec& e) {
        return std::vector<Value>{e.EMP,
                                  e.STATUS,
                                  list_name(e.EMPNAME),
                                  e.SSN,
                                  e.STREET,
                                  e.DEPT,
                                  e.CITY,
                                  e.STATE,
                                  e.ZIP,
                                  e.TITLE,
                                  e.WORK_PHONE,
                                  e.EXT,
                                  e.EXEMPT,
                                  e.HOME_PHONE,
                                  money(e.SALARY),
                                  e.VMAIL_PHONE,
                                  e.VMAIL_BOX,
                                  static_cast<std::int64_t>(e.HIRED),
                                  u1,
                                  e.USER1,
                                  static_cast<std::int64_t>(e.SENIORITY),
                                  u2,
                                  e.USER2,
                                  two(e.BIRTH.BIRTH_MONTH),
                                  two(e.BIRTH.BIRTH_DAY),
                                  std::to_string(e.BIRTH.BIRTH_YEAR)};
      },
      [](svc::Pager& pg, long n) { pg.print(count_footer("REPORT TOTAL:"), {n}); });
}

namespace {

// The clock is read when run_list calls the function, after the filter and route are settled, and
// not when the list is described.
std::function<std::vector<Value>()> update_values(Context& ctx) {
  return [&ctx] {
    return std::vector<Value>{static_cast<std::int64_t>(ctx.clock.today()), static_cast<std::int64_t>(ctx.clock.now()),
                              ctx.host().state().BOLD_CODE};
  };
}

}  // namespace

void PHONES(Context& ctx) {
  const std::vector<Column> cols{{"NAME", 2, 32}, {"WORK PHONE", 36, 13}, {"EXT.", 51, 5}, {"HOME PHONE", 58, 13}};
  const ListSpec s{"PHONES", 1, -1, 3, 0, 5, false, 5, 2};
  run_list(
      ctx, s, list_header(cols, false), list_detail(cols), update_values(ctx),
      [](const EmpRec& e) {
        return std::vector<Value>{svc::sub(list_name(e.EMPNAME), 1, 32), e.WORK_PHONE, e.EXT, e.HOME_PHONE};
      },
      [](svc::Pager& pg, long n) { pg.print(count_footer("REPORT TOTAL:"), {n}); });
}

void EMER_RPT(Context& ctx) {
  const std::vector<Column> cols{{"EMPLOYEE", 2, 32}, {"CONTACT", 35, 20}, {"PHONE 1", 56, 13}, {"PHONE 2", 70, 13}};
  // The page tests are those of PHONES, since both print one line per employee under the same
  // header and footer.
  const ListSpec s{"EMERGENCY", 1, -1, 3, 0, 5, false, 5, 2};
  run_list(
      ctx, s, list_header(cols, false), list_detail(cols), update_values(ctx),
      [](const EmpRec& e) {
        return std::vector<Value>{svc::sub(list_name(e.EMPNAME), 1, 32), e.EMER_CONTACT, e.EMER_PHONE1,
                                  e.EMER_PHONE2};
      },
      [](svc::Pager& pg, long n) { pg.print(count_footer("REPORT TOTAL:"), {n}); });
}

void SALARY_2(Context& ctx) {
  const std::vector<Column> cols{{"EMPLOYEE NAME", 2, 27}, {"EMP #", 30, 9},   {"DEPT", 40, 6},
                                 {"S.S.#", 47, 11},        {"HIRED", 59, 8},   {"TITLE", 68, 12},
                                 {"EXEMPT", 81, 6},        {"SALARY", 88, 12, true}};
  // The options are those of the library's "SALARY".
  const ListSpec s{"SALARY", 5, EmpRec::SALARY_NDX, 4, 0, 9, false, 9, 2};
  // Written by hand for the date and the amount, and to set the one-letter EXEMPT value at 83,
  // under the middle of its head at 81. The other positions must be kept equal to `cols`.
  PictureBuilder d;
  d.to(2).text(27).to(30).text(9).to(40).text(6).to(47).text(11).to(59).value(8, pic::date()).to(68).text(12);
  d.to(83).text(1).to(88).value(12, pic::number(12, 2, false, true));
  const Section detail = d.build();
  // Totals in whole cents, so that adding loses nothing. The values function below adds to them as
  // it runs, so it must be called exactly once per employee and before the report footer.
  std::int64_t hourly = 0, salaried = 0;
  PictureBuilder f;
  f.blank();
  f.to(3).lit("EMPLOYEES   : ").value(6, pic::number(6)).line();
  f.to(3).lit("HOURLY TOTAL: ").value(12, pic::number(12, 2, false, true)).line();
  f.to(3).lit("SALARY TOTAL: ").value(14, pic::number(14, 2, false, true)).line();
  f.to(3).lit("REPORT TOTAL: ").value(14, pic::number(14, 2, false, true)).line();
  f.blank();
  f.to(38).code(22).sp(19).code(23).line();
  f.to(42).lit("End of Report").line();
  const Section footer = f.build();
  run_list(
      ctx, s, list_header(cols, true), detail, update_values(ctx),
      [&](const EmpRec& e) {
        // A part-timer's salary is his rate: it counts in the hourly total.
        (e.STATUS == "PTIME" ? hourly : salaried) += e.SALARY.cents();
        return std::vector<Value>{svc::sub(list_name(e.EMPNAME), 1, 27),
                                  e.EMP,
                                  e.DEPT,
                                  e.SSN,
                                  static_cast<std::int64_t>(e.HIRED),
                                  e.TITLE,
                                  e.EXEMPT,
                                  money(e.SALARY)};
      },
      [&](svc::Pager& pg, long n) {
        // The order follows the footer's lines: employees, hourly, salary, and the sum of the two.
        pg.print(footer, {n, svc::rpt::decimal(hourly, 2), svc::rpt::decimal(salaried, 2),
                          svc::rpt::decimal(hourly + salaried, 2)});
      });
}

void BIRTHDAYS(Context& ctx) {
  const std::vector<Column> cols{{"EMPLOYEE", 2, 33}, {"NUMBER", 37, 9}, {"BIRTH DATE", 48, 10}, {"AGE", 61, 3}};
  const ListSpec s{"BIRTHDAYS", 3, EmpRec::BIRTH_NDX, 6, 3, 6, true, 6, 2};
  const svc::Date today = ctx.clock.today();
  const int year = svc::year_of(today);
  run_list(
      ctx, s, list_header(cols, false), list_detail(cols), update_values(ctx),
      [&](const EmpRec& e) {
        const auto& b = e.BIRTH;
        std::string date, age;
        // A month or day out of range leaves both date and age blank. A missing year still prints
        // the date, with 0000, but no age.
        if (b.BIRTH_MONTH >= 1 && b.BIRTH_MONTH <= 12 && b.BIRTH_DAY >= 1 && b.BIRTH_DAY <= 31) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", b.BIRTH_MONTH, b.BIRTH_DAY, b.BIRTH_YEAR);
          date = buf;
          if (b.BIRTH_YEAR > 0) {
            // The age reached on this year's birthday (February 29 on March 1 in other years).
            auto on = [](int m, int d, int y) {
              // A day the month lacks becomes the first of the next month: April 31 has last = 30,
              // so it gives April 30 + 1, May 1.
              int last = svc::days_in_month(m, y);
              return d > last ? svc::date_of(m, last, y) + 1 : svc::date_of(m, d, y);
            };
            // Both dates go through `on`, so the birth date itself is made a real one too. The age
            // is the one this year's birthday brings, whether or not that day has passed.
            age = svc::age_text(on(b.BIRTH_MONTH, b.BIRTH_DAY, b.BIRTH_YEAR), on(b.BIRTH_MONTH, b.BIRTH_DAY, year))
                      .substr(0, 3);
          }
        }
        return std::vector<Value>{svc::sub(list_name(e.EMPNAME), 1, 33), e.EMP, date, age};
      },
      [](svc::Pager& pg, long n) { pg.print(count_footer("REPORT TOTAL:"), {n}); });
}

void SEN_RPT(Context& ctx) {
  const std::vector<Column> cols{{"EMPLOYEE", 2, 30}, {"NUMBER", 33, 9}, {"TITLE", 43, 12}, {"STATUS", 56, 7},
                                 {"HIRED", 64, 8},    {"SENIORITY", 73, 9}, {"YOS", 83, 7}};
  const ListSpec s{"SENIORITY", 2, EmpRec::SENIOR_NDX, 5, 3, 8, true, 7, 2};
  PictureBuilder d;
  d.to(2).text(30).to(33).text(9).to(43).text(12).to(56).text(7).to(64).value(8, pic::date());
  d.to(73).value(8, pic::date()).to(83).text(7);
  const Section detail = d.build();
  const svc::Date today = ctx.clock.today();
  run_list(
      ctx, s, list_header(cols, false), detail, update_values(ctx),
      [&](const EmpRec& e) {
        // Years of service count from the hire date, not from the seniority date beside it; an
        // employee without a hire date gets a blank.
        std::string yos = e.HIRED > 0 ? svc::age_text(e.HIRED, today).substr(0, 7) : std::string();
        return std::vector<Value>{svc::sub(list_name(e.EMPNAME), 1, 30),
                                  e.EMP,
                                  e.TITLE,
                                  e.STATUS,
                                  static_cast<std::int64_t>(e.HIRED),
                                  static_cast<std::int64_t>(e.SENIORITY),
                                  yos};
      },
      [](svc::Pager& pg, long n) { pg.print(count_footer("REPORT TOTAL:"), {n}); });
}

// ---- labels ----

namespace {

constexpr int kRowsPerSheet = 10;
constexpr int kAcross = 3;
// Labels start at columns 1, 29 and 57, so 27 characters leave one blank column between
// neighbours.
constexpr int kLabelW = 27;

using Label = std::array<std::string, 3>;  // the three text lines

// City "DENVER", state "CO" and zip "80202" give "DENVER, CO  80202". The comma and blanks are
// there even when the fields are empty.
Label employee_label(const EmpRec& e) {
  return {label_name(e.EMPNAME), e.STREET.str(),
          std::string(e.CITY.clipped()) + ", " + std::string(e.STATE.view()) + "  " + std::string(e.ZIP.clipped())};
}

// The label lines of the company: four text lines.
std::array<std::string, 4> company_lines(const data::VtsRec& v) {
  // Without a second address line the city moves up, so the blank line falls at the end and not
  // inside the address.
  if (v.ADDRESS2.blank()) return {v.COMPANY.str(), v.ADDRESS1.str(), v.CITY_ST_ZIP.str(), ""};
  return {v.COMPANY.str(), v.ADDRESS1.str(), v.ADDRESS2.str(), v.CITY_ST_ZIP.str()};
}

// A sheet printer: rows of three labels, a page end after every tenth row.
class Sheets {
 public:
  Sheets(svc::Pager& pg, const common::ReportRunState& rs) : pg_(pg), rs_(rs) {
    PictureBuilder r;
    // Four text lines and two blank ones make six lines a row, sixty for a sheet of ten rows.
    for (int line = 0; line < 4; ++line) r.to(1).text(kLabelW).to(29).text(kLabelW).to(57).text(kLabelW).line();
    r.blank().blank();
    row_ = std::make_unique<Section>(r.build());
    PictureBuilder e;
    e.code(2).line();
    end_ = std::make_unique<Section>(e.build(svc::SectionKind::PageFooter));
  }
  // One row; each label has four lines (the last may be blank).
  void row(const std::array<std::array<std::string, 4>, kAcross>& labels) {
    // The set-up waits for the next row to come, so a run that ends on a full sheet does not begin
    // another. The flag starts false because the callers print the first set-up themselves.
    if (new_sheet_) {
      common::print_setup(pg_, rs_, false);
      new_sheet_ = false;
    }
    std::vector<Value> v;
    // Values go across the row and then down: the first line of all three labels, then the second,
    // as the fields of row_ are laid out.
    for (int line = 0; line < 4; ++line)
      for (const auto& l : labels) v.emplace_back(svc::sub(l[static_cast<std::size_t>(line)], 1, kLabelW));
    pg_.print(*row_, v);
    if (++rows_ % kRowsPerSheet == 0) {
      pg_.print(*end_);
      new_sheet_ = true;  // the next sheet begins with its set-up line
    }
  }
  long rows() const { return rows_; }

 private:
  svc::Pager& pg_;
  const common::ReportRunState& rs_;
  std::unique_ptr<Section> row_;
  std::unique_ptr<Section> end_;
  long rows_ = 0;
  bool new_sheet_ = false;
};

std::array<std::string, 4> four(const Label& l) { return {l[0], l[1], l[2], ""}; }

}  // namespace

void C_LABELS(Context& ctx, int variant) {
  // Variant 1 prints a label per chosen employee; variant 2 prints the company's own label as
  // often as the form's count asks.
  if (variant == 1 ? ask_filter(ctx, kQbeEmp1, 1) : ask_filter(ctx, kQbeUtl3, 2)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route(variant == 1 ? "CE_LABELS" : "CR_LABELS")) return;
  auto& rs = host.state();
  svc::Pager& pg = job.pager();
  PictureBuilder b;
  // A blank line, four text lines and a blank line: six lines from one label to the next, the same
  // as a sheet row.
  b.blank();
  for (int i = 0; i < 4; ++i) b.text(40).line();
  b.blank();
  const Section label = b.build();
  job.open_progress();
  long printed = 0;
  if (variant == 1) {
    job.start(ctx.EMP.records());
    const std::string only = position(ctx, job, -1);
    EmpRec e;
    bool any = next_employee(ctx, job, only, e);
    if (!job.open_output()) return;
    common::print_setup(pg, rs, false);
    while (any && !pg.failed()) {
      Label l = employee_label(e);
      pg.print(label, {l[0], l[1], l[2], ""});
      ++printed;
      any = next_employee(ctx, job, only, e);
    }
  } else {
    const long count = ctx.filter.COUNT;
    job.start(count);
    if (!job.open_output()) return;
    common::print_setup(pg, rs, false);
    const auto lines = company_lines(ctx.setup);
    for (long i = 0; i < count && !pg.failed(); ++i) {
      // Breaking off keeps the labels already printed, and finish() still hears that there were
      // some.
      if (!job.step()) break;
      pg.print(label, {lines[0], lines[1], lines[2], lines[3]});
      ++printed;
    }
  }
  job.finish(printed > 0);
}

void S1_LABELS(Context& ctx) {
  if (ask_filter(ctx, kQbeEmp1, 1)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  // The options are those of the library's "SE_LABELS".
  if (!job.choose_route("SE_LABELS")) return;
  auto& rs = host.state();
  svc::Pager& pg = job.pager();
  job.open_progress();
  job.start(ctx.EMP.records());
  const std::string only = position(ctx, job, -1);
  // All labels are gathered before any is printed, because a single employee gets a full sheet and
  // that is known only when the read has ended.
  std::vector<Label> labels;
  EmpRec e;
  while (next_employee(ctx, job, only, e)) labels.push_back(employee_label(e));
  // Nothing has been opened for output yet, so a cancelled or empty read leaves no partial sheet.
  if (job.cancelled() || labels.empty()) {
    job.finish(false);
    return;
  }
  if (!job.open_output()) return;
  common::print_setup(pg, rs, false);
  Sheets sheets(pg, rs);
  const std::array<std::string, 4> none{};
  if (labels.size() == 1) {
    // One employee: a whole sheet of his label.
    for (int r = 0; r < kRowsPerSheet; ++r) sheets.row({four(labels[0]), four(labels[0]), four(labels[0])});
  } else {
    // Four labels make two rows: the second holds one label, and its other two places stay blank
    // from `none`.
    for (std::size_t i = 0; i < labels.size(); i += kAcross) {
      std::array<std::array<std::string, 4>, kAcross> row{none, none, none};
      for (std::size_t k = 0; k < kAcross && i + k < labels.size(); ++k) row[k] = four(labels[i + k]);
      sheets.row(row);
    }
  }
  job.finish(true);
}

void SR_LABELS(Context& ctx) {
  if (ask_filter(ctx, kQbeUtl3, 1)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route("SR_LABELS")) return;
  auto& rs = host.state();
  // Without a company name there is nothing to put on the labels, so the run ends before progress
  // or output begins.
  if (ctx.setup.COMPANY.blank()) {
    host.NO_DATA();
    return;
  }
  svc::Pager& pg = job.pager();
  const long sheets_asked = ctx.filter.COUNT;
  job.open_progress("Building Report... Please Wait");
  // Progress counts rows, not sheets: two sheets are 20 steps. Whole multiples of ten also mean
  // that an unbroken run closes its last sheet with the page end.
  job.start(sheets_asked * kRowsPerSheet);
  if (!job.open_output()) return;
  common::print_setup(pg, rs, false);
  Sheets sheets(pg, rs);
  const auto lines = company_lines(ctx.setup);
  for (long i = 0; i < sheets_asked * kRowsPerSheet && !pg.failed(); ++i) {
    if (!job.step()) break;
    sheets.row({lines, lines, lines});
  }
  // Rows already sent count as output even when the loop was broken off.
  job.finish(sheets.rows() > 0);
}

}  // namespace reports
