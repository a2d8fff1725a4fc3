// The schedules of one employee: SCH_TBL and its speed entry form SPEED_UPD.

#include "admin/form_rules.h"
#include "admin/schedules.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "admin/employee_table.h"
#include "admin/picks.h"
#include "admin/schedule_parts.h"
#include "common/calendar.h"
#include "common/hours.h"
#include "common/names.h"
#include "common/lookup.h"
#include "common/name_list.h"
#include "common/notices.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/datetime.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {

using namespace schedule;
namespace {
namespace key = svc::key;
using common::overnight;
using data::TrxRec;

// A row of the employee's table: date, day name, start, end, account.
std::string row_text(const Row& r) {
  const TrxRec& t = r.rec;
  return " " + svc::format_date(t.DATE) + "   " + svc::pad(svc::trim(common::DAYNAME(t.DATE, 2)), 9) + "   " +
         svc::format_time12(t.START) + "   " + svc::format_time12(t.END) + "   " + t.ACCOUNT.str();
}

std::string title(const data::NameGroup& n) {
  return "Schedules Currently on File for " + n.FIRST.str() + " " + n.LAST.str();
}
}  // namespace

// ---- SPEED_UPD ----

ScheduleTotals SPEED_UPD(Context& ctx) {
  // The totals cover only the days after the first: an add from the 5th to the 8th returns a count
  // of 3, with the hours of the 6th, 7th and 8th. A day counts once even when its shift is split.
  // As in the day form, the caller learns of a save from ctx.action.
  ScheduleTotals extra;
  // The level has to be set before CHKLOG is asked; an answer of 1 leaves before ctx.action or the
  // schedule file is used.
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return extra;
  // A date already in ctx.cal_date is kept; an add proposes the day after it as its start date.
  if (ctx.cal_date == 0) ctx.cal_date = ctx.clock.today();
  const int action = ctx.action;
  // An add starts from an empty record; its employee is taken from ctx.EMP only in save, so that
  // buffer must stay on the chosen employee while the form is open. A change or delete works on
  // the record in ctx.TRX's buffer.
  TrxRec rec = action == common::kAdd ? TrxRec{} : ctx.TRX.rec;
  TrxRec saved = rec;
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.TRX.position();
  svc::Date start_date = rec.DATE;
  svc::Date end_date = 0;
  if (action == common::kAdd) start_date = ctx.cal_date + 1;
  FormHours hours = start_hours(ctx, rec, action == common::kAdd);
  // The last range the operator was warned about, so that a new start or end brings the warning
  // back.
  std::pair<svc::Date, svc::Date> warned_range{0, 0};

  svc::Form f(ctx.con, 3, 3, 20, 76, {.title = " Speed Entry Schedule Form "});
  f.text(2, 4, "Employee:");
  f.text(2, 14, svc::sub(common::full_name(ctx.EMP.rec.EMPNAME), 1, 40));
  f.text(2, 56, "EMP#: " + ctx.EMP.rec.EMP.str());
  f.text(4, 4, "Start Date   :");
  f.text(5, 4, "Ending Date  :");
  f.text(7, 4, "Schedule From:");
  f.text(7, 28, "To :");
  f.text(8, 4, "Total Breaks :");
  f.text(8, 28, "Hrs:");
  f.text(10, 4, "Work Code");
  f.text(10, 27, "(F5 Lookup)");
  f.text(11, 4, "Account");
  f.text(12, 4, "Comment:");
  auto fFirst = f.hidden();
  auto fStartDate = f.entry(4, 19, start_date, svc::pic::date());
  auto fStartDay = f.display(4, 29, 10);
  auto fEndDate = f.entry(5, 19, end_date, svc::pic::date());
  auto fEndDay = f.display(5, 29, 10);
  auto fFrom = f.entry(7, 19, rec.START, svc::pic::time12());
  auto fTo = f.entry(7, 33, rec.END, svc::pic::time12());
  auto fBreak = f.entry(8, 19, hours.brk, svc::pic::time24());
  auto fHours = f.display(8, 33, hours.shown, svc::pic::time24());
  auto fWork = f.entry(10, 19, rec.WORK_CODE, {.upper = true});
  auto fAcct = f.entry(11, 19, rec.ACCOUNT, {.upper = true});
  auto fComment = f.entry(12, 19, rec.COMMENT);
  auto fSave = f.pause(14, 22, " Press ENTER to Save & Return ");
  svc::Form::FieldId fDel = 0;
  if (action == common::kDelete) fDel = f.pause(15, 26, " Press ENTER to Delete ");
  f.message_field(16, 2, 74);
  f.help_lines(17, 3, 72);
  f.frame_legend(20, 25, {{"Ctrl ESC", "Return"}, {"F4", "Calendar"}});
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5)});
  f.help("SPEED_UPD");
  const SaveButtons buttons{.save = fSave, .del = fDel, .deleting = action == common::kDelete, .back = true};
  auto [l1, l2] = common::XIMS(ctx.MES, 16);
  f.set_help_lines(l1, l2);
  auto message_for_action = [&] {
    f.message(action == common::kDelete   ? "WARNING! - Press Enter to Delete or ESC to Cancel"
              : action == common::kChange ? "Schedule will be Changed"
                                          : "Schedule will be Added");
  };
  auto show_days = [&] {
    f.set_text(fStartDay, svc::trim(common::DAYNAME(start_date, 2)));
    f.set_text(fEndDay, svc::trim(common::DAYNAME(end_date, 2)));
  };
  message_for_action();
  show_days();
  f.display();

  auto other_station = [&] {
    // start_date is edited apart from rec, so it has to follow the reloaded record, or the next
    // change would put the old date back over it.
    take_changed(ctx, f, rec, saved, hours);
    start_date = rec.DATE;
    show_days();
    f.display();
    f.select(fStartDate);
  };

  auto save = [&]() -> bool {
    if (action != common::kDelete) {
      rec.HOURS = hours.net;
      rec.DATE = start_date;
    }
    // A change or delete concerns one record; end_date plays no part in it.
    if (action != common::kAdd) {
      if (save_schedule(ctx, action, rec, hours, pos, saved,
                        {.write = {"SPEED/351", "SPEED/379", "SPEED/389"}, .moved = "SPEED/354"}))
        return true;
      other_station();
      return false;
    }
    svc::Window w(ctx.con, 11, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr);
    w.center(2, "Updating Data Files");
    ctx.con.refresh();
    rec.EMPNAME = ctx.EMP.rec.EMPNAME;
    rec.EMP = ctx.EMP.rec.EMP;
    rec.DEPT = ctx.EMP.rec.DEPT;
    svc::RecPos first_pos = 0;
    // Writes start_date first and goes on while end_date lies after d, so an empty end date (0)
    // gives one schedule. With the 5th and the 8th it writes the 5th, 6th, 7th and 8th. Each date
    // goes through overnight by itself, so a shift past midnight is divided anew for each day.
    for (svc::Date d = start_date;; ++d) {
      rec.DATE = d;
      auto parts = overnight(rec, hours.brk, ctx.acct_method.view());
      std::int64_t day_hours = 0;
      write_parts(ctx, parts, false, 0, saved, {d == start_date ? "SPEED/346" : "SPEED/352", "SPEED/379", "SPEED/389"},
                  &day_hours);
      // write_parts leaves ctx.TRX on the first record of the schedule, so the position is read
      // right after it, before the next date moves it.
      if (d == start_date) {
        first_pos = ctx.TRX.position();
      } else {
        ++extra.count;
        extra.hours += day_hours;
      }
      if (!(end_date > d)) break;
    }
    // The table goes on at the first record written.
    if (ctx.TRX.get_pos(first_pos) != svc::kOk) common::CHKERR(ctx, ctx.TRX, "SPEED/359");
    ctx.action = common::kDone;
    return true;
  };

  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return extra;
    if (f.accepts_all(k, {key::kAccept})) continue;
    // On the two date fields F4 picks a date into the field, further down; elsewhere the calendar
    // is only looked at.
    if (k == key::kF(4) && field != fStartDate && field != fEndDate) {
      show_calendar(ctx);
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, fDel, FirstBeep::Typed)) return extra;
    } else if (field == fStartDate) {
      if (k == key::kF(4)) {
        if (svc::Date d = pick_date(ctx); d != 0) start_date = d;
        f.display(fStartDate);
        f.select(fStartDate);
      } else if (k == key::kF(5)) {
        f.select(fStartDate);
      } else if (action != common::kAdd) {
        f.select(fFrom);  // a change or delete keeps to its one date
      }
      show_days();
    } else if (field == fEndDate) {
      if (k == key::kF(4)) {
        if (svc::Date d = pick_date(ctx); d != 0) end_date = d;
        f.display(fEndDate);
        show_days();
        f.select(fEndDate);
        continue;
      }
      if (k == key::kF(5)) {
        f.select(fEndDate);
        continue;
      }
      show_days();
      message_for_action();
      // 0 means no end date, so one day only. The same day as the start is refused. More than 5
      // days apart brings a warning: Monday to Saturday is 5 and passes quietly, Monday to Sunday
      // is 6 and warns.
      if (end_date != 0 && end_date <= start_date) {
        f.message("ENDING DATE MUST BE GREATER THAT START DATE!");
        ctx.beep();
        f.select(fEndDate);
      } else if (end_date != 0 && end_date - start_date > 5 &&
                 (end_date != warned_range.second || start_date != warned_range.first)) {
        // Once for a range: the accept key's run through the fields does not repeat it.
        warned_range = {start_date, end_date};
        // The warning does not hold the operator: the key only closes the window, and the range
        // stands.
        svc::Window w(ctx.con, 10, 22, 5, 38, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
        w.center(2, "Schedule dates may span weekends!");
        w.center(4, "Press Any Key");
        ctx.beep();
        ctx.con.get_key();
      }
    } else if (field == fFrom || field == fTo) {
      if (k == key::kF(5)) {
        f.select(field);
        continue;
      }
      (field == fFrom ? ctx.last_start : ctx.last_end) = field == fFrom ? rec.START : rec.END;
    } else if (field == fBreak) {
      // The hours are counted again here, from both times and the break; leaving the time fields
      // does not do it.
      leave_break(f, k, fBreak, fHours, hours, rec);
    } else if (field == fWork || field == fAcct) {
      const bool work_code = field == fWork;
      const int kind = work_code ? common::kAbsCode : common::kAccountCode;
      // Put back before the check, so that the error of an earlier try goes away once the code is
      // found.
      message_for_action();
      if (k == key::kF(5)) {
        // Two calls instead of one, since the template takes the length of the code from its type
        // and the two may differ.
        if (work_code) pick_into_field(ctx, f, field, kind, rec.WORK_CODE);
        else pick_into_field(ctx, f, field, kind, rec.ACCOUNT);
        continue;
      }
      const bool known = code_on_file(ctx, kind, work_code ? rec.WORK_CODE.view() : rec.ACCOUNT.view(),
                                      work_code ? "CODES/SPEED_UPD Error: " : "CODES2/SPEED_UPD Error: ");
      if (!known) {
        f.message(work_code ? "THIS WORK CODE IS NOT ON FILE!" : "THIS ACCOUNT CODE IS NOT ON FILE");
        ctx.beep();
        f.select(field);
      }
    } else if (field == fComment) {
      if (k == key::kF(5)) f.select(fComment);
    } else if (buttons.holds(field)) {
      // A save that returns false leaves the form open for another try.
      if (buttons.pressed(ctx, f, field, k) && save()) return extra;
    }
  }
}

// ---- SCH_TBL ----

void SCH_TBL(Context& ctx) {
  // Only the access check and the screen's fixed texts are done here; the work on the rows is left
  // to run_employee_table, which gets this screen's row text, title and form.
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 1, 2, 24, 78, {.title = " Schedules "});
  const EmployeeHead head =
      employee_head(f, {{13, "Date"}, {25, "Day"}, {36, "Start"}, {46, "End"}, {56, "Account"}});
  f.help_lines(20, 4, 72);
  f.scan_legend(22, 12);
  f.legend(22, 30, "ESC", "for New Name");
  f.legend(22, 50, "F9", "Return");
  f.legend(23, 12, "ENTER", "to Edit");
  f.legend(23, 30, "INS", "Add");
  f.legend(23, 50, "DEL", "Delete");
  f.help("SCH_TBL");
  // The schedules are read by employee. The totals of SPEED_UPD are dropped here, so the table can
  // learn of a save only through ctx.
  run_employee_table<TrxRec>(ctx, f, ctx.TRX, TrxRec::EMP_KEY,
                             {.head = head, .left = 10, .width = 60, .row_text = row_text, .title = title,
                              .window = 15, .question = 2, .form = [&] { SPEED_UPD(ctx); }});
}

}  // namespace admin
