/*
 * Prints eight reports: TC1_RPT to TC4_RPT list punches from a time-card file, and TIME1 to TIME4
 * list or total the schedules of TIMETRX. run_time_report fills the inputs from the context and
 * calls one of them. A report asks for filter and route, sets its file to a key, and lets
 * common::read_groups pull records through NextRecord and call the group headers, the detail and
 * the footers. The totals are locals shared by those lambdas, and a group footer prints its total
 * before setting it back to zero. The report total is printed only when the run was not stopped
 * and at least one record was taken.
 */
#include "reports/time_reports.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "common/report_run.h"
#include "common/report_time.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/report/paged.h"
#include "services/report/section.h"
#include "reports/context.h"
#include "reports/report_common.h"

namespace reports {
namespace {

using namespace svc::rpt;
using common::Group;
using data::TrxRec;
using data::VtiRec;
using svc::Section;
namespace pic = svc::pic;

// In the pictures below a field is a run of one mark: digits first, then
// punctuation, so that no mark can be part of a section's own words.

const Section kBlank{{""}};

// The width given here has to agree with the run of marks in the picture the text is printed into,
// so a change of a column means a change in both places.
std::string hm(std::int64_t span, int width) { return common::hm_text(common::CONV_TIME(span), width); }
std::string hrs(std::int64_t span, int width) { return common::hours_text(span, width); }

// The page footer: a blank line, "Page Number" from column `col`, the page
// number in 3, `gap` blanks and code 2; the time-card reports end it with a
// blank line.
Section page_footer(int col, int gap, bool blank_after) {
  // The column is 1-based, hence one blank fewer than `col`. With col 5 and gap 1 there are four
  // blanks, the words start in column 5, the number stands in columns 17 to 19 and the code mark
  // in 21 and 22.
  std::vector<std::string> lines = {"", std::string(static_cast<std::size_t>(col - 1), ' ') + "Page Number 111" +
                                            std::string(static_cast<std::size_t>(gap), ' ') + "22"};
  if (blank_after) lines.emplace_back("");
  return Section(lines, {field('1', pic::number(3)), code('2', 2)}, svc::SectionKind::PageFooter);
}

// Reads the next record the report takes: every record read moves the
// progress bar (and lets Esc ask "Cancel Report"); with the filter in use
// ANL_QBE decides. `stop_on_other` ends the data at the first record of
// another employee (TIME1 reads from the filtered employee on).
template <class Rec>
struct NextRecord {
  // The file, the run and the filter are held by reference, so the reader must not outlive the
  // report method that builds it.
  svc::RecFile<Rec>& f;
  common::ReportRun& run;
  const common::QbeRec& q;
  // Tells ANL_QBE what sort of record it is given: the time-card reports pass 7 and the schedule
  // reports 5.
  int kind;
  bool stop_on_other = false;
  // Once set, it stays set: each later call returns false without touching the file again.
  bool done = false;

  // Loops past the records the filter rejects and returns true with the next accepted one copied
  // to `r`. When it returns false, `r` has not been written, so the caller still holds the last
  // record taken.
  bool operator()(Rec& r) {
    while (!done) {
      int rc = f.next();
      if (rc != svc::kOk) {
        done = true;
        // Running out of records is the normal end; another code is a fault and goes to the run,
        // which makes stopped() true in the reports.
        if (rc != svc::kErrNoMore) run.fail(f.path(), f.error());
        return false;
      }
      // This comes before the filter test, so a long stretch of rejected records still moves the
      // bar and can still be cancelled.
      if (!run.step()) {
        done = true;
        return false;
      }
      if (!q.in_use()) {
        r = f.rec;
        return true;
      }
      int a = common::ANL_QBE(q, kind, f.rec);
      if (a == common::kQbeTake) {
        r = f.rec;
        return true;
      }
      // Sound only where the file is read in employee order, since the first record of another
      // employee then means that no more of the wanted one follow. Without the flag the record is
      // just skipped.
      if (a == common::kQbeOtherEmployee && stop_on_other) done = true;
    }
    return false;
  }
};

// Builds an index before the file is read along it.
template <class Rec>
bool build_key(common::ReportRun& run, svc::RecFile<Rec>& f, data::KeyId k) {
  // The progress display is switched to index building first and back to scanning only after
  // success. On failure the fault is already reported, so the caller just has to leave.
  run.building_key();
  if (f.build_index(k) != svc::kOk) {
    run.fail(f.path(), f.error());
    return false;
  }
  run.scanning();
  return true;
}

// The description of a code in its code file; blank when the code is not
// on file, so a missing code never shows another code's description.
std::string abs_desc(svc::RecFile<data::CodRec>* cod, std::string_view code) {
  // A null or closed code file is not an error here: the report goes on with an empty description.
  if (cod == nullptr || !cod->is_open()) return {};
  // The record is cleared before the code is put in, so nothing left from the previous lookup
  // takes part in this one.
  cod->clear();
  cod->rec.ABS.assign(code);
  if (cod->get(data::CodRec::ABS_KEY) != svc::kOk) return {};
  return cod->rec.ABS_DESC.str();
}
// Works as abs_desc does, on the same code file but through the department key.
std::string dept_desc(svc::RecFile<data::CodRec>* cod, std::string_view code) {
  if (cod == nullptr || !cod->is_open()) return {};
  cod->clear();
  cod->rec.DEPT.assign(code);
  if (cod->get(data::CodRec::DEPT_KEY) != svc::kOk) return {};
  return cod->rec.DEPT_DESC.str();
}
std::string acct_desc(svc::RecFile<data::Cm2Rec>* cm2, std::string_view code) {
  if (cm2 == nullptr || !cm2->is_open()) return {};
  cm2->clear();
  cm2->rec.ACCOUNT.assign(code);
  if (cm2->get(data::Cm2Rec::ACCT_KEY) != svc::kOk) return {};
  return cm2->rec.ACCT_DESC.str();
}

// The summary tables of TIME3 and TIME4: a code is looked up; when it is
// missing the table is sorted by code and looked up again; when still
// missing a row is appended. Rows print in table order.
struct SummaryRow {
  std::string code;
  std::string desc;
  // Kept as a span and turned into text only when the row is printed, so that many small amounts
  // add up without rounding in between.
  std::int64_t span = 0;
};
// The sort runs only on a miss and before the new row is appended, so the newest row may stand out
// of order. With A and C in the table, B is appended as A, C, B; when D comes next, the sort gives
// A, B, C and D follows. A code already present keeps the description of its first row and only
// gains the span.
void add_to_summary(std::vector<SummaryRow>& t, const std::string& code, const std::string& desc, std::int64_t span) {
  auto find = [&] { return std::find_if(t.begin(), t.end(), [&](const SummaryRow& r) { return r.code == code; }); };
  auto it = find();
  if (it == t.end()) {
    std::sort(t.begin(), t.end(), [](const SummaryRow& a, const SummaryRow& b) { return a.code < b.code; });
    // The sort has moved the rows, so the search is made afresh and the old iterator is not used
    // again.
    it = find();
  }
  if (it == t.end()) {
    t.push_back({code, desc, span});
    return;
  }
  it->span += span;
}

// ---------------------------------------------------------------------------
// The time-card reports

const common::TitleGeometry kTcTitle{16, 46, 20, false, 2, 22, 2};
const Section kTcPageFooter1 = page_footer(5, 1, true);
const Section kTcPageFooter = page_footer(3, 1, true);

// Only "I" counts as a punch in; any other value, a blank one included, prints as a punch out.
const char* action_of(const VtiRec& r) { return r.PUNCH == "I" ? "Punch In" : "Punch Out"; }

// Opens the time-card file the filter chose, for this run.
bool open_timecards(common::ReportRun& run, TimeReportInputs& in, svc::RecFile<VtiRec>& f) {
  // The inputs may come without a time-card file; the path is then empty, and the failure is
  // reported if the file cannot be opened under it.
  std::string path = in.timecards != nullptr ? in.timecards->path : std::string();
  if (f.open(path, svc::OpenMode::Shared) != svc::kOk) {
    run.fail(path, f.error());
    return false;
  }
  return true;
}

// A mark declared as code with a number takes no value from print; the other marks take theirs in
// the order of the field list. Here 1, 4, 5 and 6 are numbered codes, so print is given just two
// values, the date for 2 and the range for 3. Adding a field without a number means adding a value
// at the same place in each print call.
const Section kTc1Header{
    {" 11",
     "  Run Date: 22222222                   Filter Dates: 33333333333333333333",
     " 44                                                                         55 66"},
    {code('1', 13), field('2', pic::date()), text('3'), code('4', 22), code('5', 23), code('6', 14)}};
const Section kTc1EmpHeader{{" 11",
                             " EMP# : 222222222",
                             " NAME : 33333333333333333333333333333333333333",
                             " DEPT.: 444444",
                             "",
                             "   55   DATE       TIME    ACTION      ABS      ACCOUNT     TIME  HOURS   66 88",
                             ""},
                            {code('1', 13), text('2'), text('3'), text('4'), code('5', 22), code('6', 23),
                             code('8', 14)}};
const Section kTc1Detail{{"      11111111   22222   333333333   44444    555555555  66666  77777"},
                         {field('1', pic::date()), field('2', pic::time24()), text('3'), text('4'), text('5'),
                          text('6'), text('7')}};
// The runs of 4 and 5 are 8 and 9 columns wide, the same widths TC1_RPT passes to hm and hrs for
// the employee total.
const Section kTc1EmpFooter{{"                                    11                                  33",
                             "                                    TOTAL EMPLOYEE TIME :     44444444",
                             "                                    TOTAL EMPLOYEE HOURS:    555555555",
                             ""},
                            {code('1', 22), code('3', 23), text('4'), text('5')}};
// The report totals have wider columns, 11 and 13, than the employee totals they are the sum of.
const Section kTc1ReportFooter{{"",
                                "    TOTAL REPORT TIME  :   11111111111",
                                "    TOTAL REPORT HOURS : 2222222222222",
                                "",
                                "                              ───────────────",
                                "                               End of Report",
                                ""},
                               {text('1'), text('2')}};

// The fields the time-card reports print or test: all but the spares.
const std::vector<std::string_view> kTcFields = {"EMP",   "EMPNAME",  "DEPT",   "DATE",
                                                 "ATIME", "PUNCH", "ABS_CODE", "ACCOUNT"};

// Opening a time-card report: filter, route, progress, the file (and its
// index), the report file with set-up line, title and page header.
struct TcRun {
  TimeReportInputs& in;
  common::ReportRun run;
  svc::RecFile<VtiRec> f;
  explicit TcRun(TimeReportInputs& i) : in(i), run(i.host, i.con) {}

  // Returns false either because the user left the filter or the route, or because a step failed;
  // the caller then calls abandon, which tells the two apart by `begun`. The index has to be built
  // before the key is set, and the output is opened last, so that a failed start leaves no report
  // begun.
  bool start(std::string_view id, data::KeyId key, bool index) {
    // ask_filter returns true when the user gives up; an empty function means that no question is
    // asked.
    if (in.ask_filter && in.ask_filter()) return false;
    if (!run.choose_route(id)) return false;
    // Set only after both questions are answered, since from here on a run is under way that must
    // be finished.
    begun = true;
    run.open_progress();
    if (!open_timecards(run, in, f)) return false;
    if (index && !build_key(run, f, key)) return false;
    run.start(f.records());
    f.clear(svc::Fill::Low);  // from the key's first entry: no bound to test each record against
    f.set(key);
    // The low values serve only to place the file at the start of the key, and are cleared again
    // before reading.
    f.clear();
    return run.open_output();
  }
  // Has to be called after start(), because the dates it shows are those the user enters in the
  // filter there.
  std::string range() const {
    return common::date_range_text(in.filter.in_use(), in.filter.FROM_DATE, in.filter.TO_DATE);
  }
  bool stopped() const { return run.cancelled() || run.failed(); }
  // A run that stopped before its report file: after a cancelled filter or
  // route nothing more is shown; after a fault only what the fault showed.
  void abandon() {
    if (begun) run.finish(false);
  }
  // Tells abandon whether there is a run to finish; it stays false after a cancelled filter or
  // route.
  bool begun = false;
};

}  // namespace

// Lists the punches by employee along a key that needs no building, with a total under each
// employee. The report total is gathered from the employee footers and not from the single
// punches, so it is complete only after the last employee has been closed.
void TC1_RPT(TimeReportInputs& in) {
  TcRun t(in);
  if (!t.start("TIMECARD1", VtiRec::EMP_KEY, false)) {
    t.abandon();
    return;
  }
  auto& pg = t.run.pager();
  auto& st = t.run.state();
  std::int64_t emp_total = 0;
  std::int64_t report_total = 0;
  auto header = [&] { pg.print(kTc1Header, {in.clock.today(), t.range()}); };
  pg.set_blank(kBlank);
  // Used for the pages after the first. They carry the set-up line and the header but not the
  // title, which is why the first page is printed by hand below.
  pg.set_top([&] {
    common::print_setup(pg, st, true);
    header();
  });
  pg.set_footer([&] { pg.print(kTcPageFooter1, {pg.page_no()}); });
  common::print_setup(pg, st, true);
  common::print_title(pg, st, kTcTitle);
  header();

  // Lives outside the detail lambda because it keeps what it needs from earlier punches. Each
  // accepted punch must be fed to it once, in reading order, or the elapsed times go wrong.
  common::PunchPairing pairing;
  // Limits reading to the listed fields. A new column or test in these reports needs its field
  // added to kTcFields first.
  t.f.read_only(kTcFields);
  NextRecord<VtiRec> next{t.f, t.run, in.filter, 7};
  std::vector<Group<VtiRec>> groups(1);
  auto& emp = groups[0];
  emp.same = [](const VtiRec& a, const VtiRec& b) { return a.EMP == b.EMP; };
  // Kept apart from the header, which makes a page check first; reprint only prints, so it can
  // also be used to repeat the employee at the top of a page without starting another check.
  emp.reprint = [&](const VtiRec& r) { pg.print(kTc1EmpHeader, {r.EMP, common::report_name(r.EMPNAME), r.DEPT}); };
  emp.header = [&](const VtiRec& r) {
    // The last argument of fit follows the number of groups already standing above the line: 0 for
    // the header of the outermost group, 1 for what is printed inside it.
    pg.fit(8, 3, 0);
    emp.reprint(r);
  };
  // The total goes into the report total before it is set to zero; in the other order the report
  // total would stay at zero.
  emp.footer = [&](const VtiRec&) {
    pg.fit(8, 3, 1);
    pg.print(kTc1EmpFooter, {hm(emp_total, 8), hrs(emp_total, 9)});
    report_total += emp_total;
    emp_total = 0;
  };
  // The reader refers to `next` and does not copy it, so its `done` flag exists once.
  std::function<bool(VtiRec&)> reader = std::ref(next);
  std::int64_t n = common::read_groups<VtiRec>(
      pg, reader, groups,
      [&](const VtiRec& r) {
        // The span is worked out once and used for the total and for both time columns, so the
        // printed line and the sum cannot differ.
        std::int64_t span = common::span_of(pairing.feed(r).elapsed);
        emp_total += span;
        pg.fit(5, 3, 1);
        pg.print(kTc1Detail, {r.DATE, r.ATIME, action_of(r), r.ABS_CODE, r.ACCOUNT, hm(span, 5), hrs(span, 5)});
      },
      [&] { return t.stopped(); });
  if (!t.stopped() && n > 0) {
    int pl = pg.page_len();
    if (pg.line_no() < pl - 11) pg.blanks(pl - 11 - pg.line_no());
    pg.print(kTc1ReportFooter, {hm(report_total, 11), hrs(report_total, 13)});
  }
  // A run that took no record is finished with false, the same value abandon uses.
  t.run.finish(n > 0);
}

namespace {

// TC2_RPT, TC3_RPT and TC4_RPT: punches under an outer code, then by
// employee. The employee group is closed only by a change of employee, so
// an employee whose punches run on under the next code keeps one total.
struct CodeReport {
  std::string_view id;
  // The index has to bring equal outer codes together, as `code` returns them. With a key in
  // another order the same code would be opened and closed several times.
  data::KeyId key;
  // Plain function pointers: the lambdas given for them must capture nothing, and get what they
  // need as arguments.
  std::string (*code)(const VtiRec&);
  // Printed in place of the code when a record has none; `describe` is then not called.
  std::string_view blank_code;
  std::string_view blank_desc;
  std::string (*describe)(TimeReportInputs&, std::string_view);
  // The column the detail shows after the action (the account in TC3_RPT,
  // the absence code in the others).
  std::string (*fourth)(const VtiRec&);
  // The sections are held by reference, which suits the static descriptions below because the
  // sections themselves live as long as the program.
  const Section& page_header;
  const Section& group_header;
  const Section& emp_line;
  const Section& detail;
  const Section& emp_footer;
  const Section& group_footer;
  const Section& report_footer;
  // Chooses the layout of TC2_RPT: other page margins and total widths, and no page check of its
  // own before the code and employee headers.
  bool tc2;
};

const Section kTc3PageHeader{
    {"",
     "  Run Date: 11111111                     Filter Dates: 22222222222222222222",
     "",
     "33 44  ABS CODE - DESCRIPTION                                                    55 77"},
    {field('1', pic::date()), text('2'), code('3', 13), code('4', 22), code('5', 23), code('7', 14)}};
const Section kTc4PageHeader{
    {"",
     "  Run Date: 11111111                     Filter Dates: 22222222222222222222",
     "",
     "33 44  DEPARTMENT - DESCRIPTION                                                  55 77"},
    {field('1', pic::date()), text('2'), code('3', 13), code('4', 22), code('5', 23), code('7', 14)}};
// The column titles stand in this page header, so kTc2EmpLine needs a single line. TC3_RPT and
// TC4_RPT repeat their titles under each employee instead.
const Section kTc2PageHeader{
    {"",
     "  Run Date: 11111111                    Filter Dates: 22222222222222222222",
     "",
     "3344ACCOUNT - DESCRIPTION         DATE     TIME   ACTION   ABS    TIME  HOURS55 77",
     ""},
    {field('1', pic::date()), text('2'), code('3', 13), code('4', 22), code('5', 23), code('7', 14)}};

// Code and description are the only two values; the marks 1 and 5 are numbered codes. The three
// group headers keep this order, so code_report can print each with the same call.
const Section kTc3GroupHeader{{"", "  11   22222   3333333333333333333333333 55", ""},
                              {code('1', 13), text('2'), text('3'), code('5', 14)}};
const Section kTc4GroupHeader{{"", "  11 222222222  3333333333333333333333333 55", ""},
                              {code('1', 13), text('2'), text('3'), code('5', 14)}};
const Section kTc2GroupHeader{{"", "  11   222222222   3333333333333333333333333 55", ""},
                              {code('1', 13), text('2'), text('3'), code('5', 14)}};

const Section kTc3EmpLine{{"",
                           "    111111111111111111111111111111111111111111111",
                           "",
                           "                            22  DATE     TIME   ACTION   ACCOUNT   TIME HOURS 33",
                           ""},
                          {text('1'), code('2', 22), code('3', 23)}};
const Section kTc4EmpLine{{"",
                           "    111111111111111111111111111111111111111111111",
                           "",
                           "                            22DATE     ATIME   ACTION    ABS     TIME  HOURS 33",
                           ""},
                          {text('1'), code('2', 22), code('3', 23)}};
const Section kTc2EmpLine{{"     1111111111111111111111111111111111111111"}, {text('1')}};

const Section kTc3Detail{{"                            11111111  22222  333333333 444444444 55555 66666"},
                         {field('1', pic::date()), field('2', pic::time24()), text('3'), text('4'), text('5'),
                          text('6')}};
const Section kTc4Detail{{"                            11111111   22222  333333333  44444  55555  66666"},
                         {field('1', pic::date()), field('2', pic::time24()), text('3'), text('4'), text('5'),
                          text('6')}};
const Section kTc2Detail{{"                              11111111  22222  333333333 44444 55555 66666"},
                         {field('1', pic::date()), field('2', pic::time24()), text('3'), text('4'), text('5'),
                          text('6')}};

// Shared by TC3_RPT and TC4_RPT, so a change of width here changes both; code_report prints it
// with width 7 for time and hours.
const Section kTc34EmpFooter{{"                                            11                                33",
                              "                                            TOTAL EMPLOYEE TIME :    4444444",
                              "                                            TOTAL EMPLOYEE HOURS:    5555555",
                              ""},
                             {code('1', 22), code('3', 23), text('4'), text('5')}};
const Section kTc2EmpFooter{{"                                            11                                33",
                             "                                            Total Employee Time :    4444444",
                             "                                            Total Employee Hours:    5555555",
                             ""},
                            {code('1', 22), code('3', 23), text('4'), text('5')}};
const Section kTc3GroupFooter{{"                                            11                                33",
                               "                                            TOTAL ABS CODE TIME :  444444444",
                               "                                            TOTAL ABS CODE HOURS: 5555555555",
                               ""},
                              {code('1', 22), code('3', 23), text('4'), text('5')}};
const Section kTc4GroupFooter{{"                                          11                                   33",
                               "                                          TOTAL DEPARTMENT TIME :  444444444",
                               "                                          TOTAL DEPARTMENT HOURS: 5555555555",
                               ""},
                              {code('1', 22), code('3', 23), text('4'), text('5')}};
const Section kTc2GroupFooter{{"                                            11                                33",
                               "                                            Total Account Time :     4444444",
                               "                                            Total Account Hours:     5555555",
                               ""},
                              {code('1', 22), code('3', 23), text('4'), text('5')}};

const Section kTc34ReportFooter{{"",
                                 "  TOTAL REPORT TIME :    1111111111",
                                 "  TOTAL REPORT HOURS:  222222222222",
                                 "",
                                 "                               ───────────────",
                                 "                                End of Report"},
                                {text('1'), text('2')}};
const Section kTc2ReportFooter{{"",
                                "  Total Report Time :      11111111",
                                "  Total Report Hours:     222222222",
                                "",
                                "                               ───────────────",
                                "                                End of Report"},
                               {text('1'), text('2')}};

// One body for three reports; what differs comes from `d`. A punch is added to two running totals,
// the employee's and the code's, which are closed at different moments, and the report total is
// taken from the code totals alone so that nothing is counted twice.
void code_report(TimeReportInputs& in, const CodeReport& d) {
  TcRun t(in);
  if (!t.start(d.id, d.key, true)) {
    t.abandon();
    return;
  }
  auto& pg = t.run.pager();
  auto& st = t.run.state();
  std::int64_t emp_total = 0;
  std::int64_t group_total = 0;
  std::int64_t report_total = 0;
  const int emp_margin = d.tc2 ? 3 : 2;
  // The totals the footers show are wider in the outer group.
  const int emp_w = 7;
  // These follow the pictures of the group footers: 7 and 7 columns in kTc2GroupFooter, 9 and 10
  // in those of TC3_RPT and TC4_RPT.
  const int group_w = d.tc2 ? 7 : 9;
  const int group_hw = d.tc2 ? 7 : 10;
  auto header = [&] { pg.print(d.page_header, {in.clock.today(), t.range()}); };
  pg.set_blank(kBlank);
  pg.set_top([&] {
    common::print_setup(pg, st, true);
    header();
  });
  pg.set_footer([&] { pg.print(kTcPageFooter, {pg.page_no()}); });
  common::print_setup(pg, st, true);
  common::print_title(pg, st, kTcTitle);
  header();

  common::PunchPairing pairing;
  t.f.read_only(kTcFields);
  NextRecord<VtiRec> next{t.f, t.run, in.filter, 7};
  // Passes word from the outer header to the employee header that follows it, so that the room for
  // both is checked once.
  bool outer_just_printed = false;
  std::vector<Group<VtiRec>> groups(2);
  auto& outer = groups[0];
  auto& emp = groups[1];
  // Compares the text `code` returns, so two records without a code belong to the same group.
  outer.same = [&d](const VtiRec& a, const VtiRec& b) { return d.code(a) == d.code(b); };
  outer.reprint = [&](const VtiRec& r) {
    // Without a code there is nothing to look up, so the fixed text is printed; otherwise the
    // description is read from its file each time the header is printed, repeats included.
    std::string c = d.code(r);
    if (c.empty())
      pg.print(d.group_header, {d.blank_code, d.blank_desc});
    else
      pg.print(d.group_header, {c, d.describe(in, c)});
  };
  outer.header = [&](const VtiRec& r) {
    if (!d.tc2) pg.fit(7, 2, 0);
    outer.reprint(r);
    outer_just_printed = true;
  };
  outer.footer = [&](const VtiRec&) {
    pg.fit(8, 3, 1);
    pg.print(d.group_footer, {hm(group_total, group_w), hrs(group_total, group_hw)});
    // Summed from the code totals because each punch falls under exactly one code group. The
    // employee totals can run across codes and are left out of it.
    report_total += group_total;
    group_total = 0;
  };
  emp.same = [](const VtiRec& a, const VtiRec& b) { return a.EMP == b.EMP; };
  // An employee with 2 hours under one code and 3 under the next, with nobody between, gets one
  // footer of 5 hours. The first code's footer still counts only the 2 hours and the second only
  // the 3.
  emp.closes_with_outer = false;
  emp.reprint = [&](const VtiRec& r) {
    // The name is clipped before the number is joined to it, so no run of trailing blanks stands
    // in front of the dash.
    pg.print(d.emp_line, {svc::clip(common::report_name(r.EMPNAME)) + " - " + r.EMP.str()});
  };
  emp.header = [&](const VtiRec& r) {
    // The check before a code header covers the employee line under it.
    if (!d.tc2 && !outer_just_printed) pg.fit(7, 2, 1);
    // Cleared at each employee, so that only the first one under a code header skips the check.
    outer_just_printed = false;
    emp.reprint(r);
  };
  emp.footer = [&](const VtiRec&) {
    // The last argument is 2 because both the code and the employee stand above this footer.
    pg.fit(8, emp_margin, 2);
    pg.print(d.emp_footer, {hm(emp_total, emp_w), hrs(emp_total, emp_w)});
    emp_total = 0;
  };
  std::function<bool(VtiRec&)> reader = std::ref(next);
  std::int64_t n = common::read_groups<VtiRec>(
      pg, reader, groups,
      [&](const VtiRec& r) {
        std::int64_t span = common::span_of(pairing.feed(r).elapsed);
        // Both totals take the span here, since the employee's total is not reset when the code
        // changes and neither can be derived from the other.
        emp_total += span;
        group_total += span;
        if (d.tc2)
          pg.fit(5, 3, 2);
        else
          pg.fit(4, 2, 2);
        pg.print(d.detail, {r.DATE, r.ATIME, action_of(r), d.fourth(r), hm(span, 5), hrs(span, 5)});
      },
      [&] { return t.stopped(); });
  if (!t.stopped() && n > 0) {
    int pl = pg.page_len();
    if (d.tc2) {
      if (pg.line_no() < pl - 11) pg.blanks(pl - 11 - pg.line_no());
      pg.print(d.report_footer, {hm(report_total, 8), hrs(report_total, 9)});
    } else {
      if (pg.line_no() < pl - 10) pg.blanks(pl - 9 - pg.line_no());
      pg.print(d.report_footer, {hm(report_total, 10), hrs(report_total, 12)});
    }
  }
  // Reached after a cancelled or failed run as well, so the run is closed on each way out of this
  // method.
  t.run.finish(n > 0);
}

}  // namespace

void TC2_RPT(TimeReportInputs& in) {
  // Built once, on the first call. The initialisers follow the order of the members of CodeReport,
  // several of which have the same type, so two swapped entries could still compile and print
  // under the wrong heading.
  static const CodeReport d{
      "TIMECARD2",
      VtiRec::ACCT_NDX,
      [](const VtiRec& r) { return r.ACCOUNT.str(); },
      "*NO/ACCT*",
      "NO ACCOUNT ASSIGNED",
      [](TimeReportInputs& i, std::string_view c) { return acct_desc(i.CM2, c); },
      [](const VtiRec& r) { return r.ABS_CODE.str(); },
      kTc2PageHeader,
      kTc2GroupHeader,
      kTc2EmpLine,
      kTc2Detail,
      kTc2EmpFooter,
      kTc2GroupFooter,
      kTc2ReportFooter,
      true};
  code_report(in, d);
}

void TC3_RPT(TimeReportInputs& in) {
  // The outer code is the absence code here, so the detail shows the account in the column where
  // the other two show the absence code.
  static const CodeReport d{
      "TIMECARD3",
      VtiRec::ABS_NDX,
      [](const VtiRec& r) { return r.ABS_CODE.str(); },
      "*****",
      "NO ABS WORK CODE ASSIGNED",
      [](TimeReportInputs& i, std::string_view c) { return abs_desc(i.COD, c); },
      [](const VtiRec& r) { return r.ACCOUNT.str(); },
      kTc3PageHeader,
      kTc3GroupHeader,
      kTc3EmpLine,
      kTc3Detail,
      kTc34EmpFooter,
      kTc3GroupFooter,
      kTc34ReportFooter,
      false};
  code_report(in, d);
}

void TC4_RPT(TimeReportInputs& in) {
  // The description comes from the same code file as in TC3_RPT, but is found by department.
  static const CodeReport d{
      "TIMECARD4",
      VtiRec::DEPT_NDX,
      [](const VtiRec& r) { return r.DEPT.str(); },
      "*NO/DEPT*",
      "NO DEPARTMENT ASSIGNED",
      [](TimeReportInputs& i, std::string_view c) { return dept_desc(i.COD, c); },
      [](const VtiRec& r) { return r.ABS_CODE.str(); },
      kTc4PageHeader,
      kTc4GroupHeader,
      kTc4EmpLine,
      kTc4Detail,
      kTc34EmpFooter,
      kTc4GroupFooter,
      kTc34ReportFooter,
      false};
  code_report(in, d);
}

// ---------------------------------------------------------------------------
// The schedule time reports

namespace {

constexpr std::string_view kSearch = "Schedules";

// A schedule's hours as the columns show them: hh:mm, and the hours of what
// it adds to the totals (nothing for the "no hours" value).
std::string sched_hhmm(const TrxRec& r) { return common::schedule_hhmm(r.HOURS); }
// The span can be zero although the record holds a value in HOURS; totals and hour columns use
// this and not the raw field.
std::int64_t sched_span(const TrxRec& r) { return common::schedule_span(r.HOURS); }
// A blank comment gives an empty text, so no lone "* " is printed.
std::string comment_line(const TrxRec& r) { return r.COMMENT.blank() ? std::string() : "* " + r.COMMENT.str(); }

struct TrxRun {
  // Unlike TcRun this owns no file: TRX belongs to the caller, who has it open before the report
  // and keeps it afterwards.
  TimeReportInputs& in;
  common::ReportRun run;
  explicit TrxRun(TimeReportInputs& i) : in(i), run(i.host, i.con) {}
  // Follows the pointer without a test, so it may be used only after start() has found the file
  // there and open.
  svc::RecFile<TrxRec>& f() { return *in.TRX; }

  // Same contract as TcRun::start: false means that the caller must call abandon and leave. The
  // file is not opened here, only tested, and a missing one is reported as a fault of the run.
  bool start(std::string_view id, data::KeyId key, bool index) {
    if (in.ask_filter && in.ask_filter()) return false;
    if (!run.choose_route(id)) return false;
    begun = true;
    run.open_progress();
    if (in.TRX == nullptr || !in.TRX->is_open()) {
      run.fail("TIMETRX", "the schedule file is not open");
      return false;
    }
    if (index && !build_key(run, f(), key)) return false;
    run.start(f().records());
    // Clearing comes before set, so the reading along the key does not begin from whatever record
    // an earlier use left in the buffer.
    f().clear();
    f().set(key);
    return run.open_output();
  }
  std::string range() const {
    return common::date_range_text(in.filter.in_use(), in.filter.FROM_DATE, in.filter.TO_DATE);
  }
  bool stopped() const { return run.cancelled() || run.failed(); }
  void abandon() {
    if (begun) run.finish(false);
  }
  bool begun = false;
  // The pre-summary check ends a page only when something stands on it
  // below its top.
  int top_end = 0;
};

// ---- TIME1 ----
const common::TitleGeometry kTime1Title{22, 46, 26, false, 2, 28, 3};
const Section kTime1PageFooter = page_footer(3, 3, false);
// The marks 1, 2 and 3 have no number, so they take the pitch, italic and quality codes from print
// ahead of the texts; 4 is fixed.
const Section kTime1Header{
    {"11 22 33 44",
     "  SEARCH: 555555555",
     "  UPDATE: 66666666, 7777777                              PERIOD: 88888888888888888888"},
    {code('1'), code('2'), code('3'), code('4', 19), text('5'), field('6', pic::date()), field('7', pic::time12()),
     text('8')}};
// The bold code is passed three times, for 1, 6 and the exclamation mark, between the name, number
// and department. The other code marks are numbered and take nothing.
const Section kTime1EmpHeader{
    {"",
     "11  NAME: 22222222222222222222222222222222222222                  EMPLOYEE #: 333333333 55",
     "66  DEPT: 777777 99",
     "",
     "!! $$ DATE       START     END        TIME  HOURS   ABS    ACCOUNT   COMMENT                  %% ==",
     ""},
    {code('1'), text('2'), text('3'), code('5', 16), code('6'), text('7'), code('9', 16), code('!'), code('$', 22),
     code('%', 23), code('=', 16)}};
const Section kTime1Detail{
    {"   11111111  2222222   3333333   44444  55555   66666  777777777 8888888888888888888888888"},
    {field('1', pic::date()), field('2', pic::time12()), field('3', pic::time12()), text('4'), text('5'), text('6'),
     text('7'), text('8')}};
const Section kTime1EmpFooter{{"", "   TOTAL TIME :  11111111", "   TOTAL HOURS: 222222222", ""},
                              {text('1'), text('2')}};
const Section kTime1ReportFooter{{"",
                                  "   TOTAL REPORT TIME :  11111111",
                                  "   TOTAL REPORT HOURS: 222222222",
                                  "",
                                  "                                    33                 55",
                                  "                                      End of Report"},
                                 {text('1'), text('2'), code('3', 22), code('5', 23)}};

}  // namespace

// Lists the schedules by employee. It goes through the steps of TrxRun::start itself, because the
// key values of the filtered employee have to be put in between clearing the record and setting
// the key.
void TIME1(TimeReportInputs& in) {
  TrxRun t(in);
  // Nothing has been started yet at these two returns, so there is no run to finish; the returns
  // further down must finish it.
  if (in.ask_filter && in.ask_filter()) return;
  if (!t.run.choose_route("TIME1")) return;
  t.run.open_progress();
  if (in.TRX == nullptr || !in.TRX->is_open()) {
    t.run.fail("TIMETRX", "the schedule file is not open");
    t.run.finish(false);
    return;
  }
  auto& f = *in.TRX;
  t.run.start(f.records());
  f.clear();
  // A filter on one employee starts at that employee's first schedule.
  if (in.filter.in_use() && !in.filter.EMP.blank() && in.EMP != nullptr && in.EMP->is_open()) {
    // The filter holds only the number, so the employee file supplies the name for the schedule
    // key too. If the employee is not on file, the record stays cleared and the reading starts
    // from there.
    in.EMP->clear();
    in.EMP->rec.EMP = in.filter.EMP;
    if (in.EMP->get(data::EmpRec::EMP_KEY) == svc::kOk) {
      f.rec.EMPNAME = in.EMP->rec.EMPNAME;
      f.rec.EMP = in.EMP->rec.EMP;
    }
  }
  // Must follow the assignments above, since the starting place is taken from the fields in the
  // record.
  f.set(TrxRec::EMP_KEY);
  if (!t.run.open_output()) {
    t.run.finish(false);
    return;
  }
  auto& pg = t.run.pager();
  auto& st = t.run.state();
  std::int64_t emp_total = 0;
  std::int64_t report_total = 0;
  auto header = [&] {
    pg.print(kTime1Header, {st.PITCH_CODE, st.ITALIC_CODE, st.QUALITY_CODE, kSearch, in.clock.today(),
                            in.clock.now(), t.range()});
  };
  pg.set_blank(kBlank);
  pg.set_top([&] {
    common::print_setup(pg, st, false);
    header();
  });
  pg.set_footer([&] { pg.print(kTime1PageFooter, {pg.page_no()}); });
  common::print_setup(pg, st, false);
  common::print_title(pg, st, kTime1Title);
  header();

  // The last argument ends the reading at the first schedule of another employee, so a filter on
  // one person does not read the rest of the file.
  NextRecord<TrxRec> next{f, t.run, in.filter, 5, true};
  std::vector<Group<TrxRec>> groups(1);
  auto& emp = groups[0];
  emp.same = [](const TrxRec& a, const TrxRec& b) { return a.EMP == b.EMP; };
  emp.reprint = [&](const TrxRec& r) {
    pg.print(kTime1EmpHeader, {st.BOLD_CODE, common::report_name(r.EMPNAME), r.EMP, st.BOLD_CODE, r.DEPT,
                               st.BOLD_CODE});
  };
  emp.header = [&](const TrxRec& r) {
    pg.fit(6, 2, 0);
    emp.reprint(r);
  };
  emp.footer = [&](const TrxRec&) {
    pg.fit(5, 2, 1);
    pg.print(kTime1EmpFooter, {hm(emp_total, 8), hrs(emp_total, 9)});
    emp_total = 0;
  };
  std::function<bool(TrxRec&)> reader = std::ref(next);
  std::int64_t n = common::read_groups<TrxRec>(
      pg, reader, groups,
      [&](const TrxRec& r) {
        std::int64_t span = sched_span(r);
        // Both totals are added to here, so the employee footer only prints and resets its own.
        emp_total += span;
        report_total += span;
        pg.fit(6, 2, 1);
        pg.print(kTime1Detail, {r.DATE, r.START, r.END, sched_hhmm(r), hrs(span, 5), r.WORK_CODE, r.ACCOUNT,
                                r.COMMENT});
      },
      [&] { return t.stopped(); });
  // The file stays open for the caller; only this reading along the key is ended.
  f.stop();
  if (!t.stopped() && n > 0) {
    int pl = pg.page_len();
    if (pg.line_no() <= pl - 10) pg.blanks(pl - 9 - pg.line_no());
    pg.print(kTime1ReportFooter, {hm(report_total, 8), hrs(report_total, 9)});
  }
  t.run.finish(n > 0);
}

namespace {

// ---- TIME2 ----
const common::TitleGeometry kTime2Title{25, 44, 28, false, 2, 30, 3};
const Section kTime24PageFooter = page_footer(5, 2, false);
const Section kTime2Header{
    {"  UPDATE: 11111111, 2222222                                REPORT DATES: 33333333333333333333",
     "",
     "  SEARCH: 444444444",
     "",
     "55 66 EMPLOYEE                        EMP#      DEPT    START     END   TIME  HOURS  ABS  ACCOUNT  77 99",
     ""},
    {field('1', pic::date()), field('2', pic::time12()), text('3'), text('4'), code('5'), code('6', 22),
     code('7', 23), code('9', 16)}};
const Section kTime2DateHeader{{"", " 11 DATE: 22222222 44, 555555555", ""},
                               {code('1', 22), field('2', pic::date()), code('4', 23), text('5')}};
// Two lines for each schedule: the columns, and under them the comment from comment_line. The page
// check in the detail has to allow for both.
const Section kTime2Detail{
    {"  111111111111111111111111111111 222222222 333333 4444444  5555555  66666 77777 88888 999999999",
     "      !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"},
    {text('1'), text('2'), text('3'), field('4', pic::time12()), field('5', pic::time12()), text('6'), text('7'),
     text('8'), text('9'), text('!')}};
const Section kTime2DateFooter{
    {"", "  TOTAL TIME FOR 11111111  :  22222222", "  TOTAL HOURS FOR 33333333 : 444444444", ""},
    {field('1', pic::date()), text('2'), field('3', pic::date()), text('4')}};
const Section kTime2ReportFooter{{"",
                                  "",
                                  "  TOTAL REPORT TIME :  11111111",
                                  "  TOTAL REPORT HOURS: 222222222",
                                  "",
                                  "                                      ───────────────",
                                  "                                       End of Report"},
                                 {text('1'), text('2')}};

}  // namespace

// Lists the schedules by day along a key that needs no index built, with a total under each day.
// Employee and department are printed on each line because the group header shows only the date.
void TIME2(TimeReportInputs& in) {
  TrxRun t(in);
  if (!t.start("TIME2", TrxRec::DATE_KEY, false)) {
    t.abandon();
    return;
  }
  auto& f = *in.TRX;
  auto& pg = t.run.pager();
  auto& st = t.run.state();
  std::int64_t date_total = 0;
  std::int64_t report_total = 0;
  auto header = [&] {
    pg.print(kTime2Header, {in.clock.today(), in.clock.now(), t.range(), kSearch, st.BOLD_CODE});
  };
  pg.set_blank(kBlank);
  pg.set_top([&] {
    common::print_setup(pg, st, false);
    header();
  });
  pg.set_footer([&] { pg.print(kTime24PageFooter, {pg.page_no()}); });
  common::print_setup(pg, st, false);
  common::print_title(pg, st, kTime2Title);
  header();

  NextRecord<TrxRec> next{f, t.run, in.filter, 5};
  std::vector<Group<TrxRec>> groups(1);
  auto& day = groups[0];
  day.same = [](const TrxRec& a, const TrxRec& b) { return a.DATE == b.DATE; };
  day.reprint = [&](const TrxRec& r) { pg.print(kTime2DateHeader, {r.DATE, common::DAYNAME(r.DATE, 2)}); };
  day.header = [&](const TrxRec& r) {
    pg.fit(6, 3, 0);
    day.reprint(r);
  };
  // The record given here must be one of the day being closed, as its date is printed in the
  // footer; it appears twice because the picture has a date on both total lines.
  day.footer = [&](const TrxRec& r) {
    pg.fit(6, 3, 1);
    pg.print(kTime2DateFooter, {r.DATE, hm(date_total, 8), r.DATE, hrs(date_total, 9)});
    date_total = 0;
  };
  std::function<bool(TrxRec&)> reader = std::ref(next);
  std::int64_t n = common::read_groups<TrxRec>(
      pg, reader, groups,
      [&](const TrxRec& r) {
        std::int64_t span = sched_span(r);
        date_total += span;
        report_total += span;
        pg.fit(6, 3, 1);
        pg.print(kTime2Detail, {common::report_name(r.EMPNAME), r.EMP, r.DEPT, r.START, r.END, sched_hhmm(r),
                                hrs(span, 5), r.WORK_CODE, r.ACCOUNT, comment_line(r)});
      },
      [&] { return t.stopped(); });
  f.stop();
  if (!t.stopped() && n > 0) {
    int pl = pg.page_len();
    // Makes room first, because the closing block is longer than a detail and the checks made for
    // details do not cover it.
    pg.fit(11, 3, 0);
    if (pg.line_no() <= pl - 11) pg.blanks(pl - 11 - pg.line_no());
    pg.print(kTime2ReportFooter, {hm(report_total, 8), hrs(report_total, 9)});
  }
  t.run.finish(n > 0);
}

namespace {

// ---- TIME3 ----
const common::TitleGeometry kTime3Title{25, 46, 29, true, 2, 31, 3};
const Section kTime3PageFooter = page_footer(3, 2, false);
const Section kTime3Header{
    {"11 22 33 44",
     "  55UPDATE: 66666666, 7777777                                    PERIOD: 88888888888888888888 !!",
     "",
     "  SEARCH: $$$$$$$$$",
     "",
     "%% && EMPLOYEE                      EMP#     DEPT    ABS    DESCRIPTION            TIME     HOURS  == ??",
     ""},
    {code('1'), code('2'), code('3'), code('4', 19), code('5'), field('6', pic::date()), field('7', pic::time12()),
     text('8'), code('!', 16), text('$'), code('%'), code('&', 22), code('=', 23), code('?', 16)}};
const Section kTime3EmpHeader{{"", " 11 2222222222222222222222222222 333333333 444444 66", ""},
                              {code('1', 22), text('2'), text('3'), text('4'), code('6', 23)}};
// Time and hours are 7 and 8 columns wide here, one less each than in the employee footer and the
// summary rows.
const Section kTime3CodeLine{
    {"                                                 11111  22222222222222222222  3333333  44444444"},
    {text('1'), text('2'), text('3'), text('4')}};
const Section kTime3EmpFooter{
    {"", "                                                             TOTAL EMPLOYEE: 11111111 222222222"},
    {text('1'), text('2')}};
const Section kTime3SummaryHeader{
    {"", "", "                                             11 22ABS SUMMARY TOTALS                                33 55",
     ""},
    {code('1'), code('2', 22), code('3', 23), code('5', 16)}};
const Section kTime3SummaryRow{
    {"                                              11111   22222222222222222222   33333333 444444444"},
    {text('1'), text('2'), text('3'), text('4')}};
const Section kTime3ReportFooter{
    {"",
     "",
     "                                                               11TOTAL REPORT: 22222222 33333333344",
     "",
     "                                      55                 77",
     "                                        End of Report",
     ""},
    {code('1'), text('2'), text('3'), code('4', 16), code('5', 22), code('7', 23)}};

}  // namespace

// Prints one line per work code of an employee, then a table of the codes over all employees.
// Single schedules are not printed: the detail only adds to three totals, and the work is done
// when a code or an employee closes.
void TIME3(TimeReportInputs& in) {
  TrxRun t(in);
  if (!t.start("TIME3", TrxRec::CODE_NDX, true)) {
    t.abandon();
    return;
  }
  auto& f = *in.TRX;
  auto& pg = t.run.pager();
  auto& st = t.run.state();
  std::int64_t code_total = 0;
  std::int64_t emp_total = 0;
  std::int64_t report_total = 0;
  std::vector<SummaryRow> summary;
  auto header = [&] {
    pg.print(kTime3Header, {st.PITCH_CODE, st.ITALIC_CODE, st.QUALITY_CODE, st.BOLD_CODE, in.clock.today(),
                            in.clock.now(), t.range(), kSearch, st.BOLD_CODE});
  };
  pg.set_blank(kBlank);
  pg.set_top([&] {
    common::print_setup(pg, st, false);
    header();
    // Noted after the header, so that the summary can tell a page holding only its header from one
    // with rows on it.
    t.top_end = pg.line_no();
  });
  pg.set_footer([&] { pg.print(kTime3PageFooter, {pg.page_no()}); });
  common::print_setup(pg, st, false);
  common::print_title(pg, st, kTime3Title);
  header();
  // The first page is printed by hand and not through the top function, so its value has to be set
  // here.
  t.top_end = pg.line_no();

  NextRecord<TrxRec> next{f, t.run, in.filter, 5};
  std::vector<Group<TrxRec>> groups(2);
  auto& emp = groups[0];
  auto& code = groups[1];
  emp.same = [](const TrxRec& a, const TrxRec& b) { return a.EMP == b.EMP; };
  emp.reprint = [&](const TrxRec& r) {
    pg.print(kTime3EmpHeader, {common::report_name(r.EMPNAME), r.EMP, r.DEPT});
  };
  emp.header = [&](const TrxRec& r) {
    pg.fit(7, 3, 0);
    emp.reprint(r);
  };
  emp.footer = [&](const TrxRec&) {
    pg.fit(5, 3, 1);
    pg.print(kTime3EmpFooter, {hm(emp_total, 8), hrs(emp_total, 9)});
    emp_total = 0;
    // With the employee closed nothing has to be repeated, hence the 0. Room for what comes next
    // is checked already here.
    pg.fit(5, 3, 0);
  };
  // Compares the code alone. When the employee changes, the code group closes with it, so the same
  // code at the end of one employee and the start of the next still gives two lines.
  code.same = [](const TrxRec& a, const TrxRec& b) { return a.WORK_CODE == b.WORK_CODE; };
  // One line per work code of an employee, printed when the code closes.
  code.footer = [&](const TrxRec& r) {
    std::string c = r.WORK_CODE.str();
    // Cut to the 20 columns of the picture; a shorter or empty description passes unchanged.
    std::string desc = abs_desc(in.COD, c).substr(0, 20);
    pg.fit(5, 3, 1);
    pg.print(kTime3CodeLine, {c, desc, hm(code_total, 7), hrs(code_total, 8)});
    // Must come before the total is set to zero. The employees' spans for the same code meet in
    // one summary row.
    add_to_summary(summary, c, desc, code_total);
    code_total = 0;
  };
  std::function<bool(TrxRec&)> reader = std::ref(next);
  std::int64_t n = common::read_groups<TrxRec>(
      pg, reader, groups,
      [&](const TrxRec& r) {
        std::int64_t span = sched_span(r);
        code_total += span;
        emp_total += span;
        report_total += span;
      },
      [&] { return t.stopped(); });
  f.stop();
  if (!t.stopped() && n > 0) {
    int pl = pg.page_len();
    int rows = static_cast<int>(summary.size());
    auto summary_header = [&] { pg.print(kTime3SummaryHeader, {st.BOLD_CODE}); };
    if (pg.line_no() >= pl - (rows + 9) && pg.line_no() > t.top_end) pg.break_page(0, 0);
    summary_header();
    for (std::size_t i = 0; i < summary.size(); ++i) {
      const auto& s = summary[i];
      pg.print(kTime3SummaryRow, {s.code, s.desc, hm(s.span, 8), hrs(s.span, 9)});
      // The page ends only when the next row (or the report footer after
      // the last) no longer fits above the page footer.
      bool last = i + 1 == summary.size();
      // fit returns true when it has ended the page, and the summary heading is then printed again
      // above the rows that follow.
      if (!last && pg.fit(4, 3, 0)) summary_header();
    }
    summary.clear();
    pg.fit(10, 3, 0);
    if (pg.line_no() <= pl - 13) pg.blanks(pl - 10 - pg.line_no());
    pg.print(kTime3ReportFooter, {st.BOLD_CODE, hm(report_total, 8), hrs(report_total, 9)});
  }
  t.run.finish(n > 0);
}

namespace {

// ---- TIME4 ----
const common::TitleGeometry kTime4Title{25, 44, 28, false, 1, 30, 2};
const Section kTime4Header{
    {"  UPDATE: 11111111, 2222222                                REPORT DATES: 33333333333333333333",
     "",
     "  SEARCH: 444444444",
     "",
     "55 66 EMPLOYEE                        EMP#     DEPT    ABS    DATE     START     END     TIME  HOURS 77 99",
     ""},
    {field('1', pic::date()), field('2', pic::time12()), text('3'), text('4'), code('5'), code('6', 22),
     code('7', 23), code('9', 16)}};
const Section kTime4AcctHeader{{" 11 ACCOUNT: 222222222 - 333333333333333333333333344", ""},
                               {code('1'), text('2'), text('3'), code('4', 16)}};
const Section kTime4Detail{
    {"  111111111111111111111111111111 222222222 333333 44444 55555555  6666666  7777777  88888  99999",
     "   !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"},
    {text('1'), text('2'), text('3'), text('4'), field('5', pic::date()), field('6', pic::time12()),
     field('7', pic::time12()), text('8'), text('9'), text('!')}};
// The literals without a comma between them join into one picture line; a comma there would split
// it in two and shift the columns. The account is printed on both total lines.
const Section kTime4AcctFooter{{"",
                                "                                                            TOTAL TIME FOR "
                                "111111111 :  22222222",
                                "                                                            TOTAL HOURS FOR "
                                "333333333: 444444444",
                                ""},
                               {text('1'), text('2'), text('3'), text('4')}};
const Section kTime4SummaryHeader{{"", "   11 22ACCOUNT SUMMARY TOTALS               33 55", ""},
                                  {code('1'), code('2', 22), code('3', 23), code('5', 16)}};
// The summary row carries no description, and takes the account twice, once for the time and once
// for the hours.
const Section kTime4SummaryRow{
    {"    TOTAL TIME FOR 111111111 :  22222222", "    TOTAL HOURS FOR 333333333: 444444444", ""},
    {text('1'), text('2'), text('3'), text('4')}};
const Section kTime4ReportFooter{{"",
                                  "    TOTAL REPORT TIME :  11111111",
                                  "    TOTAL REPORT HOURS: 222222222",
                                  "",
                                  "                                       33                 55",
                                  "                                         End of Report"},
                                 {text('1'), text('2'), code('3', 22), code('5', 23)}};

// Nine characters, as wide as the account field in the pictures.
constexpr std::string_view kNoAccount = "*********";

}  // namespace

// Lists the schedules by account with an account summary at the end. The index is built for each
// run before reading, as the groups depend on equal accounts lying together.
void TIME4(TimeReportInputs& in) {
  TrxRun t(in);
  if (!t.start("TIME4", TrxRec::ACCT_NDX, true)) {
    t.abandon();
    return;
  }
  auto& f = *in.TRX;
  auto& pg = t.run.pager();
  auto& st = t.run.state();
  std::int64_t acct_total = 0;
  std::int64_t report_total = 0;
  std::vector<SummaryRow> summary;
  auto header = [&] {
    pg.print(kTime4Header, {in.clock.today(), in.clock.now(), t.range(), kSearch, st.BOLD_CODE});
  };
  pg.set_blank(kBlank);
  pg.set_top([&] {
    common::print_setup(pg, st, false);
    header();
    t.top_end = pg.line_no();
  });
  pg.set_footer([&] { pg.print(kTime24PageFooter, {pg.page_no()}); });
  common::print_setup(pg, st, false);
  common::print_title(pg, st, kTime4Title);
  header();
  t.top_end = pg.line_no();

  // Gives records without an account one common name, so the footer and the summary show the same
  // text and their time gathers in one row.
  auto shown = [](const TrxRec& r) { return r.ACCOUNT.blank() ? std::string(kNoAccount) : r.ACCOUNT.str(); };
  NextRecord<TrxRec> next{f, t.run, in.filter, 5};
  std::vector<Group<TrxRec>> groups(1);
  auto& acct = groups[0];
  acct.same = [](const TrxRec& a, const TrxRec& b) { return a.ACCOUNT == b.ACCOUNT; };
  acct.reprint = [&](const TrxRec& r) {
    if (r.ACCOUNT.blank())
      pg.print(kTime4AcctHeader, {st.BOLD_CODE, kNoAccount, "No Account Specified"});
    else
      pg.print(kTime4AcctHeader, {st.BOLD_CODE, r.ACCOUNT, acct_desc(in.CM2, r.ACCOUNT.clipped())});
  };
  // The account header and footer have the detail's check, so that no page
  // runs past its length.
  acct.header = [&](const TrxRec& r) {
    pg.fit(6, 3, 0);
    acct.reprint(r);
  };
  acct.footer = [&](const TrxRec& r) {
    pg.fit(6, 3, 1);
    std::string a = shown(r);
    pg.print(kTime4AcctFooter, {a, hm(acct_total, 8), a, hrs(acct_total, 9)});
    // The description is left empty because the summary rows of this report do not print one.
    add_to_summary(summary, a, {}, acct_total);
    acct_total = 0;
  };
  std::function<bool(TrxRec&)> reader = std::ref(next);
  std::int64_t n = common::read_groups<TrxRec>(
      pg, reader, groups,
      [&](const TrxRec& r) {
        std::int64_t span = sched_span(r);
        acct_total += span;
        report_total += span;
        pg.fit(6, 3, 1);
        pg.print(kTime4Detail, {common::report_name(r.EMPNAME), r.EMP, r.DEPT, r.WORK_CODE, r.DATE, r.START, r.END,
                                sched_hhmm(r), hrs(span, 5), comment_line(r)});
        // Separates a schedule with a comment from the next one by a blank line.
        if (!r.COMMENT.blank()) pg.blanks(1);
      },
      [&] { return t.stopped(); });
  f.stop();
  if (!t.stopped() && n > 0) {
    int pl = pg.page_len();
    int rows = static_cast<int>(summary.size());
    auto summary_header = [&] { pg.print(kTime4SummaryHeader, {st.BOLD_CODE}); };
    if (pg.line_no() >= pl - (rows + 8) && pg.line_no() > t.top_end) pg.break_page(pl - 4 - pg.line_no(), 0);
    summary_header();
    for (std::size_t i = 0; i < summary.size(); ++i) {
      const auto& s = summary[i];
      // A row that follows needs its reserve; after the last one the report
      // footer's check below decides.
      if (i > 0 && pg.fit(6, 3, 0)) summary_header();
      pg.print(kTime4SummaryRow, {s.code, hm(s.span, 8), s.code, hrs(s.span, 9)});
    }
    summary.clear();
    pg.fit(5, 3, 0);
    if (pg.line_no() < pl - 8) pg.blanks(pl - 6 - pg.line_no());
    pg.print(kTime4ReportFooter, {hm(report_total, 8), hrs(report_total, 9)});
  }
  t.run.finish(n > 0);
}

}  // namespace reports

namespace reports {

// Joins the program's context to reports that know only TimeReportInputs. The inputs are a local
// that points into the context, so a report must not keep them after it returns.
void run_time_report(Context& ctx, void (*report)(TimeReportInputs&), bool timecard) {
  TimeReportInputs in{ctx.host(), ctx.con, ctx.clock, ctx.filter,
                      [&ctx, timecard] { return ask_filter(ctx, timecard ? kQbeTm2 : kQbeTm1, 1); }};
  if (timecard) {
    // The time-card file is settled only while no path is set; a path already in the context is
    // used as it is. The path is assigned after active(), which would otherwise overwrite it.
    if (ctx.timecards.path.empty()) {
      ctx.timecards = common::TimeCardFile::active(ctx);
      ctx.timecards.path = ctx.names.VTIME;
    }
    in.timecards = &ctx.timecards;
  }
  // The files are passed whether open or not. The schedule reports test TRX themselves, and a
  // closed code file just leaves descriptions empty.
  in.TRX = &ctx.TRX;
  in.EMP = &ctx.EMP;
  in.COD = &ctx.COD;
  in.CM2 = &ctx.CM2;
  report(in);
}

}  // namespace reports
