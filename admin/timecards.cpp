/*
 * Shows one employee's punches in a table and edits them in a form. TC_TBL hands the table TC_UPD
 * as its form, and the two work through ctx.VTI's buffer and ctx.action. TC_UPD edits a copy of
 * the record; an add goes through add_punch, a change or delete through save_checked, both with
 * the journal entry passed along. Either write can find that another station was faster; the form
 * then loads the newer state and stays open. ctx.action becomes kDone only when the write is
 * settled.
 */
#include "admin/timecards.h"

#include <string>
#include <string_view>

#include "admin/employee_table.h"
#include "admin/form_rules.h"
#include "admin/picks.h"
#include "common/audit.h"
#include "common/calendar.h"
#include "common/lookup.h"
#include "common/name_list.h"
#include "common/names.h"
#include "common/notices.h"
#include "common/punches.h"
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

namespace admin {
namespace {

namespace key = svc::key;
using data::VtiRec;
using Row = svc::RecordRow<VtiRec>;

// One row: date, short day name, time, activity word, account code.
std::string row_text(const Row& r) {
  // The row starts at column 14, so its leading blank puts the date under the heading at 15. Three
  // cells of day name and three blanks lead from 26 to 32, nine of activity and three blanks from
  // 42 to 54. A width changed here must be changed in TC_TBL's headings too.
  const VtiRec& v = r.rec;
  return " " + svc::format_date(v.DATE) + "   " + svc::pad(svc::trim(common::DAYNAME(v.DATE, 0)), 3) + "   " +
         svc::format_time12(v.ATIME) + "   " + svc::pad(v.PUNCH == "I" ? "Punch In" : "Punch Out", 9) + "   " +
         v.ACCOUNT.str();
}

// For an add: the proposed punch from the employee's latest one. Leaves
// the new record in ctx.VTI.rec and gives the last status.
svc::Text<1> propose_punch(Context& ctx, svc::RecPos& opened_with) {
  // Copied out first, because the search and the clear below reuse ctx.VTI's buffer.
  const data::NameGroup name = ctx.VTI.rec.EMPNAME;
  const svc::Text<9> emp = ctx.VTI.rec.EMP;
  std::optional<VtiRec> last;
  if (int rc = common::latest_punch(ctx.VTI, name, emp, last, &opened_with); rc != svc::kOk)
    common::CHKERR(ctx, rc, ctx.VTI.error(), "VTIME/TC_UPD Error: ");
  svc::Text<1> last_status;
  svc::Text<5> last_work;
  svc::Text<9> last_account;
  if (last) {
    last_status = last->PUNCH;
    last_work = last->ABS_CODE;
    last_account = last->ACCOUNT;
  }
  // The employee master record: the one the caller picked, or read again.
  if (!(ctx.EMP.rec.EMP == emp)) {
    ctx.EMP.clear();
    ctx.EMP.rec.EMP = emp;
    // When the master record cannot be read, the proposal goes on with the id and name alone.
    if (ctx.EMP.get(data::EmpRec::EMP_KEY) != svc::kOk) {
      ctx.EMP.clear();
      ctx.EMP.rec.EMP = emp;
      ctx.EMP.rec.EMPNAME = name;
    }
  }
  ctx.VTI.clear();
  VtiRec& r = ctx.VTI.rec;
  r.DATE = ctx.clock.today();
  r.ATIME = ctx.clock.now();
  r.EMP = ctx.EMP.rec.EMP;
  r.EMPNAME = ctx.EMP.rec.EMPNAME;
  r.DEPT = ctx.EMP.rec.DEPT;
  // After a punch In the proposal is Out with the same account and absence code. After an Out, or
  // with no punch on file, it is In with both codes left empty.
  if (last_status == "I") {
    r.PUNCH = "O";
    r.ACCOUNT = last_account;
    r.ABS_CODE = last_work;
  } else {
    r.PUNCH = "I";
  }
  return last_status;
}

std::string title(const data::NameGroup& n) {
  return "Time Card Activity Currently on File for " + common::first_last(n);
}

const char* action_message(int action) {
  switch (action) {
    case common::kChange: return "Time Card Record will be Changed";
    case common::kDelete: return "WARNING! - Press Enter to Delete Time Card Entry - ESC Cancel";
    default: return "";
  }
}

void box(svc::Form& f, int top, int left, int width) {
  // The middle row gets only its sides, since a form field fills it. Width 36 at column 19 spans
  // columns 19 to 56, leaving 20 to 55 for the button text.
  f.text(top, left, "\xDA" + svc::repeat('\xC4', width) + "\xBF");
  f.text(top + 1, left, "\xB3");
  f.text(top + 1, left + width + 1, "\xB3");
  f.text(top + 2, left, "\xC0" + svc::repeat('\xC4', width) + "\xD9");
}

}  // namespace

void TC_UPD(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  // Kept apart from ctx.action, which the write below sets to kDone.
  const int action = ctx.action;
  svc::Text<1> last_status;  // known only for an add
  svc::RecPos opened_with = 0;  // an add: the latest punch it was proposed from
  if (action == common::kAdd) last_status = propose_punch(ctx, opened_with);
  // The fields edit rec; saved stays as read, so save_checked can tell whether another station has
  // changed the record.
  VtiRec rec = ctx.VTI.rec;
  VtiRec saved = rec;
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.VTI.position();
  // The choice works on its own variable; rec.PUNCH follows only after the direction has been
  // accepted.
  svc::Text<1> status = rec.PUNCH == "O" ? "O" : "I";

  svc::Form f(ctx.con, 3, 3, 19, 76, {.title = " Punch Clock "});
  f.text(3, 14, "Activity Date   :");
  f.text(4, 14, "Activity Time   :");
  f.text(6, 14, "Account Code");
  f.text(7, 14, "ABSence Code");
  f.text(9, 14, "Select Activity :");
  auto fFirst = f.hidden();
  auto fDate = f.entry(3, 32, rec.DATE, svc::pic::date());
  auto fTime = f.entry(4, 32, rec.ATIME, svc::pic::time12());
  auto fAcct = f.entry(6, 32, rec.ACCOUNT, {.upper = true});
  auto fWork = f.entry(7, 32, rec.ABS_CODE, {.upper = true});
  auto fStatus = f.choice(9, 32, status, {"In", "Out"});
  auto fPrompt = f.display(10, 2, 74);
  box(f, 11, 19, 36);
  auto fPunch = f.pause(12, 20, "     Press ENTER to Punch Clock     ");
  svc::Form::FieldId fDel = 0;
  if (action == common::kDelete) fDel = f.pause(14, 27, " Press ENTER to Delete ");
  f.message_field(15, 2, 74);
  f.help_lines(16, 3, 72);
  f.frame_legend(19, 27, {{"F5", "Lookup"}});
  f.frame_legend(19, 39, {{"^ESC", "Cancel"}});
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5)});
  f.help("TC_UPD");
  const SaveButtons buttons{.save = fPunch, .del = fDel, .deleting = action == common::kDelete, .back = true};

  auto [l1, l2] = common::XIMS(ctx.MES, 13);
  f.set_help_lines(l1, l2);
  if (action == common::kAdd) f.message("Add Time Card Entry for " + common::first_last(rec.EMPNAME));
  else f.message(action_message(action));
  f.display();

  // The write at the last field; false when the operator must edit again.
  // Every save is journaled with it; the site may want to know why.
  auto write = [&]() -> bool {
    const auto how = write_action(action);
    common::JournalSave also{ctx, ctx.JRN, ctx.VTI, how, {}};
    // An add is not asked for a reason. When the question is declined nothing has been written and
    // the form goes on at the date.
    if (how != svc::WriteAction::Add && common::asks_change_reason(common::Config::load(ctx.program_dir)) &&
        !common::ask_reason(ctx, also.reason)) {
      f.display();
      f.select(fDate);
      return false;
    }
    // The journal is opened before VTIME is written, so a failure to open it is reported while the
    // punch is still untouched.
    if (data::open_journal(ctx.JRN, ctx.VTI) != svc::kOk) common::CHKERR(ctx, ctx.JRN, "VJOURNAL/TC_UPD Error: ");
    ctx.VTI.rec = rec;
    if (action == common::kAdd) {
      std::optional<VtiRec> came_first;
      // Through opened_with add_punch can see whether the latest punch is still the one the
      // proposal was made from.
      switch (common::add_punch(ctx.VTI, rec, opened_with, came_first,
                                [&] { return also(svc::SaveOutcome::Written, nullptr); })) {
        case common::PunchAdd::Added:
          ctx.VTI.rec = rec;
          // Keys typed ahead are dropped so that they do not act on the table behind the form.
          ctx.con.flush_typeahead();
          ctx.action = common::kDone;
          return true;
        case common::PunchAdd::OnFile:
          // Another station punched this direction first: propose from it.
          f.message("CHANGED BY ANOTHER STATION - RETRY");
          ctx.beep();
          // propose_punch takes the employee from ctx.VTI's buffer, so rec goes back there first.
          // It also renews opened_with for the next try; the operator's edits give way to the new
          // proposal.
          ctx.VTI.rec = rec;
          last_status = propose_punch(ctx, opened_with);
          rec = ctx.VTI.rec;
          status = rec.PUNCH == "O" ? "O" : "I";
          f.display();
          f.select(fDate);
          return false;
        case common::PunchAdd::Failed: break;
      }
      common::CHKERR(ctx, ctx.VTI, "VTIME/TC_UPD Error: ");
      return false;
    }
    switch (svc::save_checked(ctx.VTI, how, pos, saved, svc::kHoldSeconds, also)) {
      case svc::SaveOutcome::Written:
      case svc::SaveOutcome::ReAdded:  // deleted meanwhile: the edited punch is filed again
      case svc::SaveOutcome::Gone:
        ctx.action = common::kDone;
        return true;
      case svc::SaveOutcome::Changed:
        f.message("CHANGED BY ANOTHER STATION - RETRY");
        ctx.beep();
        // The next save is compared with the newer record, which also replaces the operator's
        // edits in the form.
        saved = ctx.VTI.rec;
        rec = saved;
        status = rec.PUNCH == "O" ? "O" : "I";
        f.display();
        f.select(fDate);
        return false;
      case svc::SaveOutcome::Failed: break;
    }
    common::CHKERR(ctx, ctx.VTI, "VTIME/TC_UPD Error: ");
    return false;
  };

  // A code field: a code typed that is not on file (or F5) opens its list.
  auto code_field = [&](auto& code, int kind, std::string_view file, int the_key, svc::Form::FieldId field,
                        svc::Form::FieldId next) {
    // F5 takes in what has been typed and opens the list even for a valid code; otherwise a code
    // on file ends the check here.
    const bool asked = the_key == key::kF(5);
    if (asked) f.update(field);
    else if (code_on_file(ctx, kind, code.view(), std::string(file) + "/TC_UPD Error: ")) return;
    if (pick_code_into(ctx, kind, code)) {
      f.display(field);
      // Only F5 needs the cursor moved on explicitly; a cancelled list puts it back on the same
      // field.
      if (asked) f.select(next);
    } else {
      f.select(field);
    }
  };

  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, fDel, FirstBeep::Typed)) return;
    } else if (field == fDate) {
      if (k == key::kF(4)) {
        if (svc::Date d = pick_date(ctx); d != 0) {
          rec.DATE = d;
          f.display(fDate);
          f.select(fTime);
        } else {
          f.select(fDate);
        }
      }
    } else if (field == fTime) {
      // F4 and F5 open no list here: the typed time is taken in and the cursor stays.
      if (k == key::kF(4) || k == key::kF(5)) f.update(fTime);
      rec.ATIME = svc::cut_to_minute(rec.ATIME);
      f.display(fTime);
      if (k == key::kF(4) || k == key::kF(5)) f.select(fTime);
    } else if (field == fAcct) {
      if (k == key::kF(4)) continue;
      code_field(rec.ACCOUNT, common::kAccountCode, ctx.CM2.base(), k, fAcct, fWork);
    } else if (field == fWork) {
      if (k == key::kF(4)) continue;
      code_field(rec.ABS_CODE, common::kAbsCode, ctx.COD.base(), k, fWork, fStatus);
    } else if (field == fStatus) {
      if (k == key::kF(4) || k == key::kF(5)) continue;
      // Two punches in the same direction are refused: after an In only Out passes. last_status is
      // blank for a first punch, a change or a delete, so either choice passes then.
      if (last_status == "I" && status == "I") {
        f.set_text(fPrompt, svc::center("Please Punch Out", 74));
        ctx.beep();
        f.select(fStatus);
      } else if (last_status == "O" && status == "O") {
        f.set_text(fPrompt, svc::center("Please Punch In", 74));
        ctx.beep();
        f.select(fStatus);
      } else {
        f.set_text(fPrompt, "");
        rec.PUNCH = status;
      }
    } else if (buttons.holds(field)) {
      // A false from write keeps the loop going with the form open.
      if (buttons.pressed(ctx, f, field, k) && write()) return;
    }
  }
}

void TC_TBL(Context& ctx) {
  // An empty employee file is answered before the access check, since there is nobody to pick.
  if (ctx.EMP.records() == 0) {
    common::NO_RECS(ctx);
    return;
  }
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 1, 2, 24, 78, {.title = " Time Cards "});
  const EmployeeHead head =
      employee_head(f, {{15, "Date"}, {26, "Day"}, {32, "Time"}, {42, "Activity"}, {54, "Account"}});
  f.message_field(20, 2, 76);
  f.help_lines(21, 4, 72);
  f.scan_legend(23, 3);
  f.legend(23, 20, "ESC", "for New Name");
  f.legend(23, 39, "F9", "Return");
  f.legend(23, 51, "INS", "to Add");
  f.legend(23, 64, "DEL", "to Delete");
  f.help("TC_TBL");
  // The form callback takes no arguments; TC_UPD finds the record and the action in ctx. The show
  // callback empties the message line.
  run_employee_table<VtiRec>(ctx, f, ctx.VTI, VtiRec::EMP_KEY,
                             {.head = head, .left = 14, .width = 52, .row_text = row_text, .title = title,
                              .window = 12, .question = 3, .form = [&] { TC_UPD(ctx); },
                              .show = [&] { f.message(""); }});
}

}  // namespace admin
