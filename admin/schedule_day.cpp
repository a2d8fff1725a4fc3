// The schedules of one work date: SDAY_TBL, its form SDAY_UPD and DO_LTS.

#include "admin/form_rules.h"
#include "admin/schedules.h"

#include <cmath>
#include <cstdio>
#include <string>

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
using common::counted_hours;
using common::hours_text;
using common::overnight;
using data::TrxRec;
using svc::kKeyAttr;
}  // namespace

// ---- DO_LTS ----

char DO_LTS(Context& ctx, int question) {
  // The answer comes back as the capital letter of the choice: D, S or C for question 1, and S, A
  // or C for any other value. S means Speed Update in the first case and a single schedule in the
  // second, so a caller must read it together with the question it asked.
  svc::HelpScope help(ctx.con, "DO_LTS");
  const bool defaults = question == 1;
  svc::Window w(ctx.con, 8, 14, 9, 52, svc::Frame::Double, svc::kWindowAttr, " Schedule Records Not Found ");
  w.center(3, defaults ? "Would you like to use the Default Schedules" : "Would you like to enter a new single schedule");
  w.center(4, defaults ? "or the Speed Update form?" : "or schedule for all employees?");
  const char first = defaults ? 'D' : 'S';
  const char second = defaults ? 'S' : 'A';
  const std::string first_rest = defaults ? "efault" : "ingle";
  const std::string second_rest = defaults ? "peed Update" : "ll Employees";
  std::string line = std::string(1, first) + first_rest + "    " + second + second_rest + "    Cancel";
  // Centres the three choices in 50 columns. For question 2 the line is 6 + 4 + 13 + 4 + 6 = 33
  // long, so it starts at 2 + 17 / 2 = 10, with the second choice at 20 and Cancel at 37. `line`
  // serves only for this length; the pieces are put one by one so that the first letters get the
  // key colour.
  int col = 2 + (50 - static_cast<int>(line.size())) / 2;
  w.put(6, col, std::string(1, first), kKeyAttr);
  w.put(6, col + 1, first_rest);
  col += 1 + static_cast<int>(first_rest.size()) + 4;
  w.put(6, col, std::string(1, second), kKeyAttr);
  w.put(6, col + 1, second_rest);
  col += 1 + static_cast<int>(second_rest.size()) + 4;
  w.put(6, col, "C", kKeyAttr);
  w.put(6, col + 1, "ancel");
  // Any key but the three letters beeps and waits again, so the caller needs no case for a bad
  // answer.
  for (;;) {
    int k = ctx.con.get_key();
    if (k >= 'a' && k <= 'z') k = k - 'a' + 'A';
    if (k == first || k == second || k == 'C') return static_cast<char>(k);
    ctx.beep();
  }
}

// ---- SDAY_UPD ----

ScheduleTotals SDAY_UPD(Context& ctx, int all) {
  // Success is told through ctx.action, which a save sets to kDone; that is why the action asked
  // for is kept in a local. The returned totals are filled only by an add for all employees and
  // stay zero for a single schedule, a change or a delete.
  ScheduleTotals totals;
  const int action = ctx.action;
  const bool every_employee = all == 1 && action == common::kAdd;
  const bool pick_employee = all != 1 && action == common::kAdd;
  // `rec` is what the fields edit; `saved` is the record as read, which goes to save_checked for
  // the check against other stations. For an add the caller must have prepared the buffer, since
  // its date is used here too.
  TrxRec rec = ctx.TRX.rec;
  TrxRec saved = rec;
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.TRX.position();
  // A buffer without a date proposes the day after ctx.cal_date. The date lives apart from rec
  // until save puts it back, so code that reloads rec must also reload `date`.
  svc::Date date = rec.DATE != 0 ? rec.DATE : ctx.cal_date + 1;
  FormHours hours = start_hours(ctx, rec, action == common::kAdd);

  svc::Form f(ctx.con, 4, 3, 19, 76, {.title = " Daily Schedule Update "});
  f.text(2, 52, "EMP#:");
  f.text(4, 4, "Date       :");
  f.text(6, 4, "Start Time :");
  f.text(7, 4, "End Time   :");
  f.text(8, 4, "Breaks     :");
  f.text(8, 30, "Hours :");
  f.text(9, 4, "Work Code  :");
  f.text(9, 30, "(F5 Lookup)");
  f.text(10, 4, "Account    :");
  f.text(11, 4, "Comments   :");
  auto fFirst = f.hidden();
  // "Employee" is a button only where it picks the employee; otherwise it
  // is a caption, so the first key typed goes to the start time.
  auto fEmp = pick_employee ? f.pause(2, 3, " Employee ") : f.display(2, 3, 10);
  if (!pick_employee) f.set_text(fEmp, " Employee ");
  auto fEmpName = f.display(2, 14, 38);
  auto fEmpNo = f.display(2, 58, 9);
  auto fDate = f.display(4, 17, 30);
  auto fStart = f.entry(6, 17, rec.START, svc::pic::time12());
  auto fEnd = f.entry(7, 17, rec.END, svc::pic::time12());
  auto fBreak = f.entry(8, 17, hours.brk, svc::pic::time24());
  auto fHours = f.display(8, 38, hours.shown, svc::pic::time24());
  auto fWork = f.entry(9, 17, rec.WORK_CODE, {.upper = true});
  auto fAcct = f.entry(10, 17, rec.ACCOUNT, {.upper = true});
  auto fComment = f.entry(11, 17, rec.COMMENT);
  auto fSave = f.pause(13, 22, " Press ENTER to Save & Continue ");
  svc::Form::FieldId fDel = 0;
  if (action == common::kDelete) fDel = f.pause(14, 26, " Press ENTER to Delete ");
  f.message_field(15, 2, 74);
  f.help_lines(16, 3, 72);
  f.frame_legend(19, 22, {{"F4", "Calendar"}, {"F9", "Save"}, {"^ESC", "Cancel"}});
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5), key::kF(9)});
  f.help("SDAY_UPD");
  const SaveButtons buttons{.save = fSave, .del = fDel, .deleting = action == common::kDelete, .back = true};

  auto show_employee = [&] {
    if (every_employee) {
      f.set_text(fEmpName, "ALL EMPLOYEES");
      f.set_text(fEmpNo, "");
      return;
    }
    std::string name = rec.EMP.blank() ? std::string() : common::last_first(rec.EMPNAME) + "  " + rec.EMPNAME.MID.str();
    f.set_text(fEmpName, name);
    f.set_text(fEmpNo, rec.EMP.str());
  };
  auto choose_employee = [&] {
    if (!admin::pick_employee(ctx)) return false;
    rec.EMPNAME = ctx.EMP.rec.EMPNAME;
    rec.EMP = ctx.EMP.rec.EMP;
    rec.DEPT = ctx.EMP.rec.DEPT;
    show_employee();
    return true;
  };
  auto show_date = [&] { f.set_text(fDate, svc::format_date(date) + "  " + std::string(svc::trim(common::DAYNAME(date, 2)))); };
  auto message_for_action = [&] {
    f.message(action == common::kDelete   ? "Press Enter to Delete"
              : action == common::kChange ? "Daily Schedule Record will be Changed"
                                          : "Daily Schedule Record will be Added");
  };

  show_employee();
  show_date();
  auto [l1, l2] = common::XIMS(ctx.MES, 16);
  f.set_help_lines(l1, l2);
  message_for_action();
  f.display();

  auto other_station = [&] {
    // take_changed renews rec and saved, so what the operator typed is dropped and the next save
    // is checked against the newer record. The date, the employee line and the fields have to be
    // brought up to date here, as they are kept or drawn outside rec.
    take_changed(ctx, f, rec, saved, hours);
    date = rec.DATE;
    show_employee();
    show_date();
    f.display();
    f.select(fStart);
  };

  // The save at the last field; false when the operator must edit again.
  auto save = [&]() -> bool {
    rec.DATE = date;
    rec.HOURS = hours.net;
    if (action == common::kDelete || !every_employee) {
      if (save_schedule(ctx, action, rec, hours, pos, saved,
                        {.del = "SDAYUPD/331", .write = {"SDAYUPD/331", "SDAY/370", "SDAY/379"}}))
        return true;
      other_station();
      return false;
    }
    svc::Window w(ctx.con, 10, 20, 5, 42, svc::Frame::Double, svc::kWindowAttr);
    w.put(2, 3, "Scheduling:");
    ctx.EMP.set_order();
    // Each record of the employee file gets a schedule; none is skipped. The end of the file is
    // the normal way out, and any other failure goes to CHKERR.
    for (;;) {
      int rc = ctx.EMP.next();
      if (rc == svc::kErrNoMore) break;
      if (rc != svc::kOk) common::CHKERR(ctx, ctx.EMP, "SDAYUPD\\405");
      const data::EmpRec& e = ctx.EMP.rec;
      w.put(3, 3, svc::pad(common::last_first(e.EMPNAME), 38));
      ctx.con.refresh();
      // A fresh copy for each employee keeps `rec` as the common pattern of times, codes and
      // comment.
      TrxRec one = rec;
      one.EMPNAME = e.EMPNAME;
      one.EMP = e.EMP;
      one.DEPT = e.DEPT;
      one.MARK1 = 0;
      auto parts = overnight(one, hours.brk, ctx.acct_method.view());
      // One part on another date means that the whole shift moved, which only picks the name for
      // an error stop. With two parts write_parts uses the other two names instead.
      const bool dated_next = parts.size() == 1 && parts.front().DATE != date;
      write_parts(ctx, parts, false, 0, saved,
                  {dated_next ? "SDAYUPD\\410" : "SDAYUPD\\405", "SDAYUPD\\416", "SDAYUPD\\424"}, &totals.hours);
      // Counts records, not people: three employees with a shift split in two add 6. The hours
      // were added to totals.hours by write_parts through the pointer.
      totals.count += static_cast<long>(parts.size());
    }
    ctx.action = common::kDone;
    return true;
  };

  // The checks run in a fixed order: cancel, accept, calendar, then the rules of the field just
  // left. A branch that selects its own field holds the cursor there, so a refused value has to be
  // corrected before the operator goes on.
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return totals;
    // Accept and F9 do not save at once; the form runs on through its fields, so that the field
    // rules below still apply before the save.
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (k == key::kF(4)) {  // the calendar for reference
      show_calendar(ctx);
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, fDel, FirstBeep::Typed)) return totals;
      // A single add opens the employee list at once, unless the form is running through its
      // fields by itself. A choice leads to the start time, backing out to the Employee button.
      if (pick_employee && !f.passing()) f.select(choose_employee() ? fStart : fEmp);
    } else if (field == fEmp) {
      if (k == key::kUp || k == key::kShiftTab) continue;
      // Enter asks again; the automatic pass asks only while nobody is chosen.
      if (pick_employee && (k != key::kNone || rec.EMP.blank()) && !choose_employee()) f.select(fEmp);
    } else if (field == fStart || field == fEnd) {
      if (k == key::kF(5)) {
        f.select(field);
        continue;
      }
      svc::Time t = field == fStart ? rec.START : rec.END;
      // Zero stands for no time and is refused. An accepted time is kept in ctx, from where
      // start_hours proposes it in the next add. The hours are not counted here but when the break
      // field, which follows both times, is left.
      if (t == 0) {
        f.message("A TIME MUST BE ENTERED");
        ctx.beep();
        f.select(field);
        continue;
      }
      (field == fStart ? ctx.last_start : ctx.last_end) = t;
    } else if (field == fBreak) {
      leave_break(f, k, fBreak, fHours, hours, rec);
    } else if (field == fWork) {
      if (k == key::kF(5)) {
        pick_into_field(ctx, f, fWork, common::kAbsCode, rec.WORK_CODE);
        continue;
      }
      // F5 is handled first, so that the list can be opened from an empty field. Otherwise a blank
      // becomes W, and the field is drawn again to show it.
      if (rec.WORK_CODE.blank()) {
        rec.WORK_CODE = "W";
        f.display(fWork);
      }
    } else if (field == fAcct) {
      message_for_action();
      if (k == key::kF(5)) {
        pick_into_field(ctx, f, fAcct, common::kAccountCode, rec.ACCOUNT);
        continue;
      }
      std::string error;
      if (int rc = read_code(ctx, common::kAccountCode, rec.ACCOUNT.view(), &error); rc != svc::kOk) {
        common::CHK_CODE(ctx, common::kAccountCode, rc, error);
        f.message(ctx.message);
        ctx.message.clear();
        f.select(fAcct);
      }
    } else if (field == fComment) {
      if (k == key::kF(5)) f.select(fComment);
    } else if (buttons.holds(field)) {
      if (buttons.pressed(ctx, f, field, k) && save()) return totals;
    }
  }
}

// ---- SDAY_TBL ----

void SDAY_TBL(Context& ctx) {
  // Two loops do the work: the outer one takes a work date, the inner one runs its table. Esc in
  // the table goes back to the date, Esc at the date leaves the screen, and F9 leaves from both.
  if (ctx.EMP.records() == 0) {
    common::NO_RECS(ctx);
    return;
  }
  const svc::Date today = ctx.clock.today();
  ctx.cal_date = today;
  svc::Date work = today;
  long count = 0;
  std::int64_t total = 0;

  svc::Form f(ctx.con, 1, 2, 24, 78, {.title = " Daily Schedule Table "});
  f.text(2, 4, "Work Date:");
  auto fDate = f.entry(2, 15, work, svc::pic::date());
  auto fDay = f.display(2, 25, 10);
  f.text(3, 2, svc::repeat('\xC4', 76));
  f.text(4, 5, "Employee");
  f.text(4, 37, "Date");
  f.text(4, 48, "Start");
  f.text(4, 58, "End");
  f.text(5, 2, svc::repeat('\xC4', 76));
  f.text(6 + kPageRows, 2, svc::repeat('\xC4', 76));
  f.text(19, 10, "Scheduled:");
  auto fCount = f.display(19, 21, 8);
  f.text(19, 40, "Hours:");
  auto fTotal = f.display(19, 47, 12);
  f.message_field(20, 2, 76);
  f.help_lines(21, 4, 72);
  f.legend(23, 8, "ESC", "for New Date");
  f.legend(23, 28, "F4", "Calendar");
  f.legend(23, 43, "DEL", "Delete");
  f.legend(23, 56, "INS", "Add");
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5), key::kF(9)});
  f.help("SDAY_TBL");
  auto [l1, l2] = common::XIMS(ctx.MES, 15);
  f.set_help_lines(l1, l2);
  f.message("Highlight & Press ENTER to Edit - F9 Return");

  // Both lambdas hold `work` by reference: the first sets the date where reading begins, the
  // second tells which records belong to it. A new date therefore needs no new source, but the
  // table must be filled again.
  svc::RecordSource<TrxRec> source(
      ctx.TRX, TrxRec::DATE_KEY, [&](TrxRec& r) { r.DATE = work; }, [&](const TrxRec& r) { return r.DATE == work; });
  svc::Table<Row> table(f, 6, 3, kPageRows, 74, source, [](const Row& r) {
    const TrxRec& t = r.rec;
    return " " + svc::pad(svc::sub(common::last_first(t.EMPNAME), 1, 18), 18) + "  " + svc::pad(t.EMP.str(), 9) + "   " +
           svc::format_date(t.DATE) + "   " + svc::format_time12(t.START) + "   " + svc::format_time12(t.END);
  });

  // The count and hours of the work date, read from the file, so that the
  // foot stays true when a shift moved to the next date or was split.
  auto recount = [&] {
    count = 0;
    total = 0;
    // Filling with low values and setting only the date puts the start ahead of the date's first
    // record, whatever the rest of the key holds. The walk uses ctx.TRX itself, so it moves the
    // position and replaces the buffer; anything needed from them must be taken before.
    ctx.TRX.clear(svc::Fill::Low);
    ctx.TRX.rec.DATE = work;
    ctx.TRX.set(TrxRec::DATE_KEY);
    for (;;) {
      int rc = ctx.TRX.next();
      if (rc == svc::kErrNoMore) break;
      if (rc != svc::kOk) common::CHKERR(ctx, ctx.TRX, "TIMETRX/SDAY_TBL Error: ");
      if (ctx.TRX.rec.DATE != work) break;
      ++count;
      total += counted_hours(ctx.TRX.rec.HOURS);
    }
    f.set_text(fCount, std::to_string(count));
    f.set_text(fTotal, hours_text(total));
  };
  auto show_date = [&] {
    f.display(fDate);
    f.set_text(fDay, svc::trim(common::DAYNAME(work, 2)));
  };
  auto call_form = [&](int action, int all) {
    ctx.action = action;
    SDAY_UPD(ctx, all);
    return ctx.action == common::kDone;
  };
  auto new_schedule_buffer = [&] {
    ctx.TRX.clear();
    ctx.TRX.rec.DATE = work;
  };

  show_date();
  for (;;) {
    auto [field, k] = f.accept();
    (void)field;
    if (k == key::kEsc || k == key::kF(9) || k == key::kReject) return;
    if (k == key::kF(4) || k == key::kF(5)) {
      svc::Date d = pick_date(ctx);
      if (d == 0) {
        f.select(fDate);
        continue;
      }
      work = d;
    } else if (k == key::kAccept) {
      // Takes the date as typed into `work` before the day name, the count and the table are built
      // from it.
      f.update(fDate);
    }
    show_date();
    recount();
    table.first_page();

    // The table of the date until Esc.
    for (bool on_table = true; on_table;) {
      // An empty date has no row to work on, so the operator is asked what to add. A form left
      // without saving returns to the date if the table is still empty; otherwise the same
      // question would come up again at once.
      if (table.empty()) {
        char c = DO_LTS(ctx, 2);
        if (c == 'C') break;
        new_schedule_buffer();
        bool wrote = call_form(common::kAdd, c == 'A' ? 1 : 0);
        recount();
        table.first_page();
        if (!wrote && table.empty()) break;
        continue;
      }
      auto [tk, current] = table.accept();
      if (tk == key::kF(9) || tk == key::kReject) return;
      if (tk == key::kEsc) break;
      if (tk == key::kF(4)) {
        if (svc::Date d = pick_date(ctx); d != 0) {
          work = d;
          show_date();
          recount();
          table.first_page();
        }
        continue;
      }
      if (tk == key::kIns || tk == 'a' || tk == 'A') {
        new_schedule_buffer();
        if (call_form(common::kAdd, 0)) {
          // Taken before recount, which reads through ctx.TRX. After a split the position is that
          // of the first part, as write_parts goes back to it.
          const Row at{ctx.TRX.rec, ctx.TRX.position()};
          recount();
          table.refill_at(at);
        }
        continue;
      }
      const bool change = tk == key::kEnter || tk == key::kAccept || tk == 'e' || tk == 'E';
      const bool remove = tk == key::kDel || tk == 'd' || tk == 'D';
      if ((!change && !remove) || !current) continue;
      const Row row = *current;
      // Reads the record again, so that the form starts from the file and not from the row as it
      // was drawn.
      if (ctx.TRX.get_pos(row.pos) != svc::kOk) {  // deleted at another station
        recount();
        table.refill_at(row);
        continue;
      }
      if (call_form(remove ? common::kDelete : common::kChange, 0)) {
        // A delete leaves no written record to go to, so the old row gives the place; a change
        // gives the record as written.
        const Row at = remove ? row : Row{ctx.TRX.rec, ctx.TRX.position()};
        recount();
        table.refill_at(at);
      }
    }
    f.select(fDate);
  }
}

}  // namespace admin
