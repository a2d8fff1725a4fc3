/*
 * Finds the employees who are clocked in and lists them in a table. The scan writes one record for
 * each into a scratch file under a single lock, counting them as it goes, and the table then reads
 * that file. The scratch file belongs to the procedure and outlives both the search window and the
 * table. Only a completed scan is committed and shown; an abandoned one ends the procedure without
 * a notice.
 */
#include "admin/onduty.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "admin/picks.h"
#include "admin/timecards.h"
#include "common/calendar.h"
#include "common/name_list.h"
#include "common/names.h"
#include "common/onduty_scan.h"
#include "common/progress.h"
#include "common/punches.h"
#include "common/startup.h"
#include "services/recfile/guard.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
using data::TemRec;
using Row = svc::RecordRow<TemRec>;

constexpr svc::Attr kNoticeAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);
constexpr int kPageRows = 12;

using ScratchFile = common::ScratchFile<TemRec>;

void notice(Context& ctx, std::string_view text) {
  svc::Window w(ctx.con, 10, 18, 5, 46, svc::Frame::Double, kNoticeAttr);
  w.center(3, text);
  ctx.beep();
  ctx.con.get_key();
}

std::string row_text(const Row& r) {
  // The resize cuts longer names and fills shorter ones, which keeps the date and time under their
  // headings.
  std::string name = common::full_name(r.rec.EMPNAME);
  name.resize(40, ' ');
  return " " + name + "   " + svc::format_date(r.rec.DATE) + "   " + svc::format_time12(r.rec.ATIME);
}

// The search: false when it was abandoned with Esc.
bool collect(Context& ctx, svc::RecFile<TemRec>& tem, common::ProgressWindow& progress, long& count) {
  // The file is this station's alone: its records go in as one write, not
  // one durable commit each.
  // Abandoned, the records gathered so far are dropped with the lock.
  svc::Lock lock(tem, 0);
  if (!lock) common::CHKERR(ctx, tem, "TEMP/ONDUTY Error: ");
  progress.start(ctx.EMP.records());
  // Called by the scan as it advances; false stops it. key_waiting() is asked first because
  // get_key() alone would hold up the scan until a key came. Keys other than Esc are read and
  // dropped.
  auto step = [&] {
    progress.step();
    return !(ctx.con.key_waiting() && ctx.con.get_key() == key::kEsc);
  };
  // The row is built from the latest punch, not from the employee record, so name and department
  // appear as they stand in the punch. Returning true lets the scan go on.
  auto found = [&](const data::EmpRec&, const data::VtiRec& last) {
    tem.clear();
    tem.rec.EMP = last.EMP;
    tem.rec.EMPNAME = last.EMPNAME;
    tem.rec.DEPT = last.DEPT;
    tem.rec.DATE = last.DATE;
    tem.rec.ATIME = last.ATIME;
    if (tem.add() != svc::kOk) common::CHKERR(ctx, tem, "TEMP/ONDUTY Error: ");
    ++count;
    return true;
  };
  switch (common::scan_on_duty(ctx.EMP, ctx.VTI, step, found)) {
    case common::OnDutyScan::kDone:
      // The gathered records are kept only by this commit. On the other ways out the lock is
      // destroyed without it, and they are dropped.
      if (lock.commit() != svc::kOk) common::CHKERR(ctx, tem, "TEMP/ONDUTY Error: ");
      return true;
    case common::OnDutyScan::kCancelled: return false;
    case common::OnDutyScan::kEmpError: common::CHKERR(ctx, ctx.EMP, "EMPWIN/ONDUTY Error: "); break;
    case common::OnDutyScan::kPunchError: common::CHKERR(ctx, ctx.VTI, "VTIME/ONDUTY Error: "); break;
  }
  return false;
}

void show_table(Context& ctx, svc::RecFile<TemRec>& tem, long count) {
  svc::Form f(ctx.con, 1, 3, 23, 76, {.title = " On Duty Table "});
  f.text(2, 2, svc::center("These Employees are Currently On Duty", 74));
  f.text(3, 60, "Total: " + std::to_string(count));
  f.text(4, 2, svc::repeat('\xC4', 74));
  f.text(5, 5, "Employee");
  f.text(5, 48, "Date");
  f.text(5, 59, "Time In");
  f.text(6, 2, svc::repeat('\xC4', 74));
  f.text(7 + kPageRows, 2, svc::repeat('\xC4', 74));
  f.help_lines(20, 3, 72);
  f.scan_legend(22, 26);
  f.legend(22, 43, "F9", "to Return");
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(4), key::kF(9)});
  f.help("ONDUTY");
  auto [l1, l2] = common::XIMS(ctx.MES, 14);
  f.set_help_lines(l1, l2);

  svc::RecordSource<TemRec> source(tem, TemRec::EMP_KEY);
  svc::Table<Row> table(f, 7, 4, kPageRows, 70, source, row_text);
  table.first_page();
  for (;;) {
    // Only F4 brings the operator back to the table; the other returned keys all close it, as
    // there is nothing to choose or edit here.
    int k = table.accept().key;
    if (k == key::kF(4)) {
      show_calendar(ctx);
      continue;
    }
    if (k == key::kEsc || k == key::kEnter || k == key::kAccept || k == key::kReject || k == key::kF(9)) return;
  }
}

}  // namespace

std::string onduty_file(const Context& ctx) { return common::onduty_scratch_path(ctx.program_dir, ctx.user.USERID.view()); }

void ONDUTY(Context& ctx) {
  svc::HelpScope help(ctx.con, "ONDUTY");
  // Declared at the top so that it covers everything called below, the calendar behind F4
  // included.
  KeepAction keep(ctx);
  {
    svc::Window w(ctx.con, 10, 19, 5, 44, svc::Frame::Double, svc::kWindowAttr);
    w.center(3, "Press ENTER to Search or ESC to Cancel");
    ctx.beep();
    // Any key except Esc starts the search.
    if (ctx.con.get_key() == key::kEsc) return;
  }
  // Lives outside the blocks below because the table still reads the file after the search window
  // is gone.
  ScratchFile scratch(onduty_file(ctx));
  long count = 0;
  bool made = false;
  {
    common::ProgressWindow progress(ctx.con, " Searching Database... ", "Searching Database... Please Wait", "");
    progress.set_message("Press ESC to Cancel");
    // The result is kept for later, since a notice shown here would stand on top of the progress
    // window.
    made = scratch.make();
    if (made && !collect(ctx, scratch.file, progress, count)) return;
  }  // the search window closes before any notice
  if (!made) {
    notice(ctx, "Could Not Build TEMP File.. Press any key");
    return;
  }
  {
    svc::Window w(ctx.con, 11, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr);
    w.center(2, "Building Table... Please Wait");
    ctx.con.refresh();
  }
  // An empty result gets a notice, so show_table is opened only with at least one row.
  if (count == 0) {
    notice(ctx, "No Employees are on Duty - Press any key");
  } else {
    show_table(ctx, scratch.file, count);
  }
}

}  // namespace admin
