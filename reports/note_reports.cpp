/*
 * Prints the mail, to-do, on-duty and code lists. Each report chooses its route, builds its
 * sections, opens the output, lets frame() lay out the first page and then reads a file along a
 * key, breaking pages by the pager's line number. ReportRun carries the progress and cancel state
 * through these steps, and finish() is told whether anything was printed. The on-duty list makes
 * two passes, first into a scratch file and then from it to paper. The sections are locals of each
 * report, and the pager's callbacks refer to them, so they must live until printing ends.
 */
#include "reports/note_reports.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/onduty_scan.h"
#include "common/report_run.h"
#include "common/xims.h"
#include "reports/picture_builder.h"
#include "reports/report_common.h"
#include "reports/startup.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace reports {
namespace {

using svc::Section;
using svc::rpt::Value;
namespace pic = svc::pic;
namespace key = svc::key;

const Section& blank_line() {
  static const Section s(std::vector<std::string>{""}, {});
  return s;
}

Section page_footer() {
  PictureBuilder f;
  f.blank().to(3).lit("Page Number ").value(3, pic::number(3)).sp().code(2).line();
  return f.build(svc::SectionKind::PageFooter);
}

// With a label the section has one extra line with a six-place number, and the caller must then
// pass that value to print; with nullptr it takes none.
Section end_of_report(const char* label) {
  PictureBuilder r;
  r.blank();
  if (label) r.to(3).lit(label).sp().value(6, pic::number(6)).line();
  r.to(30).code(22).sp(16).code(23).line();
  r.to(34).lit("End of Report").line();
  return r.build();
}

// The common frame of these reports: page top, footer and title.
void frame(common::ReportRun& job, const Section& header, const std::vector<Value>& hv, const Section& footer) {
  svc::Pager& pg = job.pager();
  auto& rs = job.state();
  pg.set_blank(blank_line());
  // The header is captured by reference and must stay alive in the caller, while the values are
  // copied because callers pass a temporary list.
  pg.set_top([&pg, &rs, &header, hv] {
    common::print_setup(pg, rs, false);
    pg.print(header, hv);
  });
  pg.set_footer([&pg, &footer] { pg.print(footer, {pg.page_no()}); });
  // The first page is laid out directly, since it alone carries the list title; the page-top
  // callback above repeats only the print setup and the header.
  common::print_setup(pg, rs, false);
  print_list_title(pg, rs, 16);
  pg.print(header, hv);
}

// Both ends are inclusive and a bound of zero is open. With no FROM_DATE and a TO_DATE of 100, day
// 100 passes and day 101 does not; a record without a date (0) fails as soon as FROM_DATE is set.
bool in_dates(const common::QbeRec& q, svc::Date d) {
  if (q.FROM_DATE > 0 && d < q.FROM_DATE) return false;
  if (q.TO_DATE > 0 && d > q.TO_DATE) return false;
  return true;
}

void notice(Context& ctx, std::string_view text) {
  svc::Window w(ctx.con, 10, 18, 5, 46, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(3, text);
  ctx.beep();
  ctx.con.get_key();
}

// An unknown type gives an empty word, so the type line of the mail is still printed, with nothing
// after its caption.
std::string type_word(const data::VrlRec& m) {
  if (m.TYPE == "S") return "Startup";
  if (m.TYPE == "E") return "Exit";
  if (m.TYPE == "R") return "Regular";
  if (m.TYPE == "P") return "Private";
  return "";
}

// Together these limit a printed message to 7 * 48 = 336 characters. The width also sets the text
// columns of the pictures in MAIL_RPT, so slices and columns stay equal.
constexpr int kMemoLines = 7;
constexpr int kMemoWidth = 48;

}  // namespace

void MAIL_RPT(Context& ctx) {
  // A true result ends the report here, before a route is chosen or a file opened, so there is
  // nothing to close.
  if (ask_filter(ctx, kQbeUtl2, 2)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route("E-MAIL")) return;
  // From here on every return has to close file group 11 again; the returns above come before it
  // is opened.
  G_OPENFILES(ctx, 11, false);
  svc::Pager& pg = job.pager();
  const int P = job.page_len();
  const common::QbeRec& q = ctx.filter;
  // Two different people: who is the employee asked for in the filter and may be empty for all
  // mail, while reader is the user signed on and decides which private mail may be shown.
  const std::string who(svc::clip_view(q.EMP.view()));
  const std::string reader(svc::clip_view(ctx.user.EMP.view()));

  PictureBuilder h;
  h.to(3).lit("Run Date: ").value(8, pic::date()).line().blank();
  const Section header = h.build(svc::SectionKind::PageHeader);
  PictureBuilder b;
  b.blank();
  b.to(3).lit("DATE & TIME : ").value(8, pic::date()).sp(2).value(7, pic::time12()).line();
  b.to(3).lit("MAILED FROM : ").text(38).line();
  b.to(3).lit("MAILED TO   : ").text(38).line();
  b.to(3).lit("SUBJECT     : ").text(30).line();
  b.to(3).lit("E-MAIL TYPE : ").text(7).line();
  b.to(3).lit("MESSAGE     : ").text(kMemoWidth).line();
  const Section block = b.build();
  PictureBuilder t;
  t.to(17).text(kMemoWidth).line();
  const Section text_line = t.build();
  PictureBuilder e;
  e.to(15).code().lit("End of Message").code(16).line();
  const Section end_msg = e.build();
  const Section footer = page_footer();

  job.open_progress();
  job.start(ctx.VRL.records());
  if (!job.open_output()) {
    close_group(ctx, 11);
    return;
  }
  frame(job, header, {static_cast<std::int64_t>(ctx.clock.today())}, footer);
  auto& rs = host.state();
  long printed = 0;
  // Low values in the key make the first next() deliver the lowest date. The whole file is read
  // and the date range tested record by record, which fits the progress total set from records().
  ctx.VRL.clear(svc::Fill::Low);
  ctx.VRL.set(data::VrlRec::DATE_KEY);
  while (ctx.VRL.next() == svc::kOk && !pg.failed()) {
    if (!job.step()) break;
    const data::VrlRec& m = ctx.VRL.rec;
    const std::string from(svc::clip_view(m.FROM_EMP.view()));
    const std::string to(svc::clip_view(m.TO_EMP.view()));
    // His own: sent by him, or addressed to him or to everybody.
    if (!who.empty() && from != who && to != who && !to.empty()) continue;
    if (!in_dates(q, m.DATE)) continue;
    // Private mail is printed only when the signed-on user sent or received it, whatever the
    // filter asks for. A user without an employee number sees none, and private mail with an empty
    // addressee shows for its sender alone.
    if (m.TYPE == "P" && (reader.empty() || (from != reader && to != reader))) continue;
    std::array<std::string, kMemoLines> lines;
    std::string_view all = m.MESSAGE.view();
    int last = 0;
    for (int i = 0; i < kMemoLines; ++i) {
      // A message of 100 characters is cut at 0, 48 and 96, which leaves last at 2. Blank lines
      // inside the text are kept and those after the last written one dropped. The size test is
      // needed because substr throws when the start lies beyond the end.
      std::size_t at = static_cast<std::size_t>(i * kMemoWidth);
      lines[static_cast<std::size_t>(i)] = at < all.size() ? std::string(all.substr(at, kMemoWidth)) : std::string();
      if (!svc::clip(lines[static_cast<std::size_t>(i)]).empty()) last = i;
    }
    // The block, its first text line and "End of Message" stay together.
    if (pg.line_no() >= P - 9) pg.break_page(P - 3 - pg.line_no(), 0);
    pg.print(block, {static_cast<std::int64_t>(m.DATE), static_cast<std::int64_t>(m.TIME), m.FROM, m.TO, m.SUBJECT,
                     type_word(m), lines[0]});
    for (int i = 1; i <= last; ++i) {
      if (pg.line_no() >= P - 5) pg.break_page(P - 3 - pg.line_no(), 0);
      pg.print(text_line, {lines[static_cast<std::size_t>(i)]});
    }
    pg.print(end_msg, {rs.BOLD_CODE});
    ++printed;
  }
  if (!job.cancelled() && printed > 0) {
    // Pushes the closing lines to the foot of the page: with P at 60 and L at 40, 13 blanks are
    // printed. From L = 53 on there is no room to fill and they follow at once.
    const int L = pg.line_no();
    if (L <= P - 8) pg.blanks(P - 7 - L);
    pg.print(end_of_report(nullptr));
  }
  // Also reached after a cancel or a failed pager, so the run is finished and the file group
  // closed on those paths too.
  job.finish(printed > 0);
  close_group(ctx, 11);
}

void TODO_RPT(Context& ctx) {
  if (ask_filter(ctx, kQbeUtl2, 2)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route("TODO_LIST")) return;
  G_OPENFILES(ctx, 10, false);
  svc::Pager& pg = job.pager();
  const int P = job.page_len();
  const common::QbeRec& q = ctx.filter;
  const std::string who(svc::clip_view(q.EMP.view()));

  PictureBuilder h;
  h.to(3).lit("Date : ").value(8, pic::date()).line().blank();
  h.sp().code(22).to(5).lit("EMPLOYEE").to(15).lit("DATE").to(26).lit("TO DO NOTE").to(70).code(23).line().blank();
  const Section header = h.build(svc::SectionKind::PageHeader);
  PictureBuilder eh;
  eh.to(3).text(60).line();
  const Section emp_header = eh.build();
  PictureBuilder d;
  d.to(11).value(8, pic::date()).to(22).text(40).line();
  const Section detail = d.build();
  PictureBuilder ef;
  ef.to(11).lit("TOTAL TO DO NOTES : ").value(6, pic::number(6)).line().blank();
  const Section emp_footer = ef.build();
  PictureBuilder rf;
  rf.blank().to(3).lit("THIS REPORT TOTAL : ").value(6, pic::number(6)).line();
  rf.to(30).code(22).sp(16).code(23).line();
  rf.to(34).lit("End of Report").line();
  const Section report_footer = rf.build();
  const Section footer = page_footer();

  job.open_progress();
  job.start(ctx.VTO.records());
  if (!job.open_output()) {
    close_group(ctx, 10);
    return;
  }
  frame(job, header, {static_cast<std::int64_t>(ctx.clock.today())}, footer);
  // Reads the employee by number for the group heading. A number that is no longer on file gives a
  // fixed text instead, so his notes are still listed. Each call replaces the record in ctx.EMP.
  auto heading = [&](const std::string& emp) {
    ctx.EMP.clear();
    ctx.EMP.rec.EMP = emp;
    if (ctx.EMP.get(data::EmpRec::EMP_KEY) != svc::kOk) return std::string("No Employee Found");
    return list_name(ctx.EMP.rec.EMPNAME) + " - " + emp;
  };
  ctx.VTO.clear(svc::Fill::Low);
  // With an employee chosen the key starts at his number, not at the lowest one, so the loop
  // begins at his first note and may stop at the first note of somebody else.
  if (!who.empty()) ctx.VTO.rec.EMP = who;
  ctx.VTO.set(data::VtoRec::EMP_KEY);
  std::string current;
  std::string current_heading;
  long notes = 0, total = 0;
  bool open = false;
  while (ctx.VTO.next() == svc::kOk && !pg.failed()) {
    if (!job.step()) break;
    const data::VtoRec& n = ctx.VTO.rec;
    const std::string emp(svc::clip_view(n.EMP.view()));
    if (!who.empty() && emp != who) break;  // past his notes
    // Tested before the group change, so an employee whose notes all fall outside the dates gets
    // neither a heading nor a total of zero.
    if (!in_dates(q, n.DATE)) continue;
    // The flag is needed beside the comparison: current starts empty, and notes with an empty
    // employee number would otherwise look like a group already begun and get no heading.
    if (!open || emp != current) {
      if (open) pg.print(emp_footer, {notes});
      notes = 0;
      current = emp;
      current_heading = heading(emp);
      // A heading is not left alone at the foot of a page.
      if (pg.line_no() >= P - 6) pg.break_page(P - 3 - pg.line_no(), 0);
      pg.print(emp_header, {current_heading});
      // The callback refers to current_heading, which must therefore outlive the group and already
      // hold the new employee. It lets the heading be printed again when his notes run on to
      // another page.
      pg.open(0, [&] { pg.print(emp_header, {current_heading}); });
      open = true;
    }
    // The second argument is 1 here, inside an open group, and 0 above, where a new heading
    // follows the break anyway.
    if (pg.line_no() >= P - 5) pg.break_page(P - 3 - pg.line_no(), 1);
    pg.print(detail, {static_cast<std::int64_t>(n.DATE), n.NOTE});
    ++notes;
    ++total;
  }
  if (!job.cancelled() && total > 0) {
    // The loop prints a group's total only when the next employee turns up, so the last group is
    // closed here.
    pg.print(emp_footer, {notes});
    const int L = pg.line_no();
    // With P at 60 and L at 50, four blanks bring the total down to its place; at 54 the count is
    // zero, and beyond that nothing is filled.
    if (L <= P - 6) pg.blanks(P - 6 - L);
    pg.print(report_footer, {total});
  }
  job.finish(total > 0);
  close_group(ctx, 10);
}

std::string onduty_report_file(const Context& ctx) {
  // "R": the report's scratch file never meets the on-duty table's own.
  return common::onduty_scratch_path(ctx.program_dir, ctx.user.USERID.view(), "R");
}

void ONDU_RPT(Context& ctx) {
  if (ask_filter(ctx, kQbeTm2, 2)) return;
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route("ONDUTY")) return;
  G_OPENFILES(ctx, 7, false);
  // Closes file group 7 on each of the returns below. It is declared before the scratch file and
  // after the run, so on leaving the scratch file goes first, then the group, then the run.
  struct CloseVti {
    Context& c;
    ~CloseVti() { close_group(c, 7); }
  } close_vti{ctx};
  svc::Pager& pg = job.pager();
  const int P = job.page_len();

  common::ScratchFile<data::TemRptRec> scratch(onduty_report_file(ctx));
  job.open_progress();
  // The progress counts employees in this first pass and is started again with the number found
  // for the second.
  job.start(ctx.EMP.records());
  bool made = scratch.make();
  auto& tem = scratch.file;
  long found = 0;
  // Starts as an error, so a scratch file that was made but could not be locked ends in the notice
  // below and not as an empty list.
  common::OnDutyScan scan = common::OnDutyScan::kPunchError;
  if (made && tem.lock(0) == svc::kOk) {
    scan = common::scan_on_duty(ctx.EMP, ctx.VTI, [&] { return job.step(); },
                                [&](const data::EmpRec&, const data::VtiRec& last) {
                                  // Only the fields that the list or its filter uses are kept from
                                  // the punch record. A failed add returns false to the scan.
                                  tem.clear();
                                  tem.rec.EMP = last.EMP;
                                  tem.rec.EMPNAME = last.EMPNAME;
                                  tem.rec.DEPT = last.DEPT;
                                  tem.rec.DATE = last.DATE;
                                  tem.rec.ATIME = last.ATIME;
                                  tem.rec.ABS_CODE = last.ABS_CODE;
                                  tem.rec.ACCOUNT = last.ACCOUNT;
                                  ++found;
                                  return tem.add() == svc::kOk;
                                });
    // A failed unlock spoils a scan that was otherwise done, but does not replace an earlier
    // result such as a cancel.
    if (tem.unlock() != svc::kOk && scan == common::OnDutyScan::kDone) scan = common::OnDutyScan::kPunchError;
  }
  // The cancel is tested before the errors, so a user who stopped the scan is not shown an error
  // notice as well.
  if (job.cancelled() || scan == common::OnDutyScan::kCancelled) {
    job.finish(false);
    return;
  }
  if (scan != common::OnDutyScan::kDone) {
    job.finish(false);  // closes the progress window; nothing was printed
    // Trouble with the scratch file or the punches gets the plain notice; what is left is reported
    // as a failure of the employee file, with that file's own error.
    if (!made || scan == common::OnDutyScan::kPunchError)
      notice(ctx, "Could Not Build TEMP File.. Press any key");
    else
      job.fail(ctx.names.EMPWIN, ctx.EMP.error());
    return;
  }

  PictureBuilder h;
  h.sp().code(13).to(5).lit("Run Date: ").value(8, pic::date()).line().blank();
  h.sp().code(22).to(5).lit("EMPLOYEE").to(43).lit("DEPT").to(51).lit("DATE").to(61).lit("TIME").to(68).lit("ABS")
      .to(75).lit("ACCOUNT").to(84).code(23).line().blank();
  const Section header = h.build(svc::SectionKind::PageHeader);
  PictureBuilder d;
  d.to(2).text(35).to(39).text(6).to(47).value(8, pic::date()).to(57).value(5, pic::time24()).to(64).text(5)
      .to(71).text(9).line();
  const Section detail = d.build();
  const Section footer = page_footer();
  PictureBuilder rf;
  rf.blank().to(3).lit("TOTAL REPORT : ").value(6, pic::number(6)).line();
  rf.to(30).code(22).sp(16).code(23).line();
  rf.to(34).lit("End of Report").line();
  const Section report_footer = rf.build();

  job.start(found);
  if (!job.open_output()) return;
  frame(job, header, {static_cast<std::int64_t>(ctx.clock.today())}, footer);
  long listed = 0;
  const common::QbeRec& q = ctx.filter;
  // Reading along the employee key sets the order of the list, whatever order the scan added the
  // records in.
  tem.clear(svc::Fill::Low);
  tem.set(data::TemRptRec::EMP_KEY);
  while (tem.next() == svc::kOk && !pg.failed()) {
    if (!job.step()) break;
    const data::TemRptRec& r = tem.rec;
    // The filter test works on a punch record, so the scratch fields are copied back into one.
    // Fields not copied keep their initial values and have no data to test, so a new filter field
    // must be stored in the scan and copied here as well.
    if (q.in_use()) {
      data::VtiRec v;
      v.EMP = r.EMP;
      v.EMPNAME = r.EMPNAME;
      v.DEPT = r.DEPT;
      v.DATE = r.DATE;
      v.ATIME = r.ATIME;
      v.ABS_CODE = r.ABS_CODE;
      v.ACCOUNT = r.ACCOUNT;
      if (common::ANL_QBE(q, 7, v) != common::kQbeTake) continue;
    }
    if (pg.line_no() >= P - 5) pg.break_page(P - 3 - pg.line_no(), 0);
    // Name and number share one column of 35: a name of 20 characters, the dash with its blanks
    // and a number of 6 make 29. Longer text is cut at the right, where the number stands.
    pg.print(detail, {svc::sub(list_name(r.EMPNAME) + " - " + std::string(r.EMP.clipped()), 1, 35), r.DEPT,
                      static_cast<std::int64_t>(r.DATE), static_cast<std::int64_t>(r.ATIME), r.ABS_CODE, r.ACCOUNT});
    ++listed;
  }
  if (!job.cancelled() && listed > 0) {
    const int L = pg.line_no();
    if (L < P - 6) pg.blanks(P - 6 - L);
    pg.print(report_footer, {listed});
  }
  job.finish(listed > 0);
}

// ---- code lists ----

namespace {

// The number is the one CODE_MENU passes; heading and columns fill the two text columns of the
// table head.
struct CodeTable {
  int table;
  std::string heading;
  const char* columns;
};

struct CodeRow {
  std::string code;
  std::string desc;
};

// Reads one table along its key; blank codes are not codes.
template <class R>
void read_codes(common::ReportRun& job, svc::RecFile<R>& f, svc::KeyId k, std::string_view (*code)(const R&),
                std::string_view (*desc)(const R&), const std::function<void(const CodeRow&)>& row) {
  f.clear(svc::Fill::Low);
  f.set(k);
  while (f.next() == svc::kOk) {
    // A cancel only ends the reading here; the caller sees it through job.cancelled() before it
    // starts the next table.
    if (!job.step()) return;
    std::string c(svc::clip_view(code(f.rec)));
    if (c.empty()) continue;
    row({c, std::string(svc::clip_view(desc(f.rec)))});
  }
}

}  // namespace

void CODE_RPT(Context& ctx, int table) {
  auto& host = ctx.host();
  common::ReportRun job(host, ctx.con);
  if (!job.choose_route("CODE_LIST")) return;
  svc::Pager& pg = job.pager();
  const int P = job.page_len();
  // Cut to 12 characters, the width of the heading column in the table head.
  const std::string u1 = svc::sub(ctx.setup.USER1_LABEL.view(), 1, 12);
  const std::string u2 = svc::sub(ctx.setup.USER2_LABEL.view(), 1, 12);
  const std::vector<CodeTable> all{{1, "ABSENCE", "ABS CODE DESCRIPTION"},
                                   {2, "ACCOUNT", "ACCOUNT CODE DESCRIPTION"},
                                   {5, "DEPARTMENT", "DEPARTMENT CODE DESCRIPTION"},
                                   {6, u1, "CODE DESCRIPTION"},
                                   {7, u2, "CODE DESCRIPTION"}};
  std::vector<CodeTable> tables;
  // 8 selects all tables, printed in the order of the list above. A number that matches none
  // leaves the list empty, and the report ends before any output is opened.
  for (const auto& t : all)
    if (table == 8 || t.table == table) tables.push_back(t);
  if (tables.empty()) return;

  PictureBuilder h;
  h.to(3).lit("Date: ").value(8, pic::date()).line().blank();
  const Section header = h.build(svc::SectionKind::PageHeader);
  PictureBuilder th;
  th.sp().code(22).to(5).text(12).to(20).text(30).code(23).line().blank();
  const Section table_head = th.build();
  PictureBuilder d;
  d.to(5).text(9).to(20).text(25).line();
  const Section detail = d.build();
  PictureBuilder tf;
  tf.blank().to(5).lit("Total Codes : ").value(6, pic::number(6)).line();
  const Section table_foot = tf.build();
  PictureBuilder gt;
  gt.blank().to(5).lit("Total Report: ").value(6, pic::number(6)).line();
  const Section grand = gt.build();
  const Section footer = page_footer();

  job.open_progress();
  // COD and CM1 count twice because each is read along two keys, once per code table. With 10, 5
  // and 4 records in COD, CM2 and CM1 the total is 20 + 5 + 8 = 33.
  job.start(ctx.COD.records() * 2 + ctx.CM2.records() + ctx.CM1.records() * 2);
  if (!job.open_output()) return;
  frame(job, header, {static_cast<std::int64_t>(ctx.clock.today())}, footer);
  long total = 0;
  for (const auto& t : tables) {
    if (job.cancelled() || pg.failed()) break;
    long count = 0;
    std::vector<Value> head{t.heading, t.columns};
    auto row = [&](const CodeRow& r) {
      // The heading waits for the first code, so an empty table leaves no trace on the page. Its
      // margin is two lines wider than that of a detail line, as the heading brings two lines of
      // its own.
      if (count == 0) {
        if (pg.line_no() >= P - 7) pg.break_page(P - 3 - pg.line_no(), 0);
        pg.print(table_head, head);
        pg.open(0, [&] { pg.print(table_head, head); });
      }
      if (pg.line_no() >= P - 5) pg.break_page(P - 3 - pg.line_no(), 1);
      pg.print(detail, {r.code, r.desc});
      ++count;
    };
    switch (t.table) {
      case 1:
        // The record type has to be written out: the lambdas turn into function pointers only when
        // the template does not have to deduce its type from them.
        read_codes<data::CodRec>(job, ctx.COD, data::CodRec::ABS_KEY, [](const data::CodRec& r) { return r.ABS.view(); },
                                 [](const data::CodRec& r) { return r.ABS_DESC.view(); }, row);
        break;
      case 5:
        read_codes<data::CodRec>(job, ctx.COD, data::CodRec::DEPT_KEY,
                                 [](const data::CodRec& r) { return r.DEPT.view(); },
                                 [](const data::CodRec& r) { return r.DEPT_DESC.view(); }, row);
        break;
      case 2:
        read_codes<data::Cm2Rec>(job, ctx.CM2, data::Cm2Rec::ACCT_KEY,
                                 [](const data::Cm2Rec& r) { return r.ACCOUNT.view(); },
                                 [](const data::Cm2Rec& r) { return r.ACCT_DESC.view(); }, row);
        break;
      case 6:
        read_codes<data::Cm1Rec>(job, ctx.CM1, data::Cm1Rec::USER1_KEY,
                                 [](const data::Cm1Rec& r) { return r.USER1.view(); },
                                 [](const data::Cm1Rec& r) { return r.USER1_DESC.view(); }, row);
        break;
      // Only table 7 can arrive here, since the list built above holds no other numbers than those
      // in its five entries.
      default:
        read_codes<data::Cm1Rec>(job, ctx.CM1, data::Cm1Rec::USER2_KEY,
                                 [](const data::Cm1Rec& r) { return r.USER2.view(); },
                                 [](const data::Cm1Rec& r) { return r.USER2_DESC.view(); }, row);
        break;
    }
    // Must come before the end of this pass: the group's callback refers to head, which is a local
    // of the loop body. It also keeps this heading off the pages of the next table.
    pg.close(0);
    if (count > 0) pg.print(table_foot, {count});
    total += count;
  }
  if (!job.cancelled() && total > 0) {
    // A single table already shows its own total, so the grand total appears only when all were
    // asked for.
    if (table == 8) pg.print(grand, {total});
    pg.print(end_of_report(nullptr));
  }
  job.finish(total > 0);
}

void CODE_MENU(Context& ctx) {
  struct Choice {
    std::string caption;
    const char* help;
    int table;
  };
  auto caption = [](const svc::Text<15>& label) {
    return label.blank() ? std::string("User Defined Codes") : std::string(label.clipped());
  };
  const std::vector<Choice> choices{{"1. ABSence Codes", "Print ABSence Benefits Codes", 1},
                                    {"2. Department Codes", "Print Department Codes", 5},
                                    {"3. Account Codes", "Print Account Codes", 2},
                                    {"4. " + caption(ctx.setup.USER1_LABEL), "Print User Defined Codes", 6},
                                    {"5. " + caption(ctx.setup.USER2_LABEL), "Print User Defined Codes", 7},
                                    {"6. Print All Codes", "Print All Codes On File", 8}};
  svc::HelpScope scope(ctx.con, "CD_MENU");
  // Kept outside the loop, so the menu opens again on the entry last chosen.
  std::size_t at = 0;
  const svc::Attr item = svc::kWindowAttr;
  const svc::Attr chosen = svc::make_attr(svc::color::kBlack, svc::color::kWhite);
  for (;;) {
    int k = 0;
    {
      svc::Window w(ctx.con, 6, 22, 14, 38, svc::Frame::Double, item, " Codes Menu ");
      auto [l1, l2] = common::XIMS(ctx.MES, 33);
      for (;;) {
        // All entries are drawn on each pass, padded to 28, so the old highlight is wiped and the
        // bar has the same width on every entry.
        for (std::size_t i = 0; i < choices.size(); ++i)
          w.put(3 + static_cast<int>(i), 6, svc::pad(choices[i].caption, 28), i == at ? chosen : item);
        w.put(10, 2, svc::center(choices[at].help, 36));
        w.put(11, 2, svc::center(svc::sub(l1, 1, 36), 36));
        w.put(12, 2, svc::center(svc::sub(l2, 1, 36), 36));
        ctx.con.refresh();
        k = ctx.con.get_key();
        if (k == key::kEsc || k == key::kReject) return;
        if (k == key::kUp) {
          // Wraps from the first entry to the last. The zero test is needed because the index is
          // unsigned and one less than zero would be a huge number.
          at = at == 0 ? choices.size() - 1 : at - 1;
          continue;
        }
        if (k == key::kDown) {
          at = (at + 1) % choices.size();
          continue;
        }
        if (k >= '1' && k <= '6') {
          // The digit is the place in the menu, not the table number: key 2 gives index 1, whose
          // entry holds table 5. A digit runs its entry at once, without Enter.
          at = static_cast<std::size_t>(k - '1');
          break;
        }
        if (k == key::kEnter || k == key::kAccept) break;
        ctx.beep();
      }
    }  // the menu closes while the report runs
    CODE_RPT(ctx, choices[at].table);
  }
}

}  // namespace reports
