/*
 * Maintains the user id, password and access level held inside the employee records, so an add or
 * a delete here is also written as a change to an existing employee. SHOUSER lists the employees
 * by name, reads the chosen one again by position and sets ctx.action. UPDUSER takes record and
 * action from the context, edits a copy and saves it with a check against the record as read. It
 * sets ctx.action to kDone after writing, which tells SHOUSER to refill the table, and can leave a
 * refusal in ctx.message for the list to show.
 */
#include "admin/users.h"

#include <string>

#include "admin/form_rules.h"
#include "common/names.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "data/password.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {
namespace {

using Row = svc::RecordRow<data::EmpRec>;


// Compares employee numbers, not user ids. A blank number matches nobody, so two blank numbers are
// not taken for the same person.
bool is_signed_on_user(const Context& ctx, const data::EmpRec& e) {
  return !e.EMP.blank() && e.EMP == ctx.user.EMP;
}

// Padding before cutting keeps the columns aligned: a number of 4 characters gets 9 spaces added
// and is cut to 9, leaving 4 characters and 5 spaces. Level 0, the state a delete leaves behind,
// shows as a blank.
std::string row_text(const Row& r) {
  const data::EmpRec& e = r.rec;
  std::string level = e.LEVEL == 0 ? " " : std::to_string(e.LEVEL);
  return " " + svc::sub(e.EMP.str() + std::string(9, ' '), 1, 9) + "   " + level + "    " +
         svc::sub(e.USERID.str() + std::string(10, ' '), 1, 10) + "   " + svc::sub(common::last_first(e.EMPNAME), 1, 40);
}

const char* action_message(int action) {
  switch (action) {
    case common::kAdd: return "System User Record will be Added";
    case common::kDelete: return "Press Enter to Delete";
    default: return "System User Record will be Changed";
  }
}

}  // namespace

void SHOUSER(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 2, 3, 22, 76, {.title = " System Users "});
  const std::int64_t count = ctx.EMP.records();
  f.text(2, 2, svc::center("There are " + std::to_string(count) + " Current System Users Listed", 74));
  f.text(4, 5, "Emp #       Lvl  User ID      Name");
  f.message_field(17, 2, 74);
  f.help_lines(19, 3);
  // The legend: Use <arrows> to Scan, ESC Return, Press ENTER to Edit, DEL Delete.
  f.scan_legend(21, 5);
  f.legend(21, 21, "ESC", "Return");
  f.text(21, 33, "Press");
  f.legend(21, 39, "ENTER", "to Edit");
  f.legend(21, 54, "DEL", "Delete");
  f.help("SHOUSER");
  f.returns({svc::key::kIns, svc::key::kDel, svc::key::kEnter, svc::key::kAccept, svc::key::kReject});

  svc::RecordSource<data::EmpRec> source(ctx.EMP, data::EmpRec::NAME_KEY);
  svc::Table<Row> table(f, 5, 4, 12, 70, source, row_text);
  // User entries live in employee records, so with no employees there is nothing to edit and the
  // list ends after one key.
  if (table.first_page() == 0) {
    svc::Window w(ctx.con, 10, 16, 5, 50, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
    w.center(3, "You Must Add Employees First! - Press any key");
    ctx.con.get_key();
    return;
  }
  for (;;) {
    auto [l1, l2] = common::XIMS(ctx.MES, 22);
    f.set_help_lines(l1, l2);
    f.message(ctx.message);
    auto [k, current] = table.accept();
    // Cleared once a key has come in, so a refusal set by the previous turn or by UPDUSER stays up
    // for one turn.
    ctx.message.clear();
    if (k == svc::key::kEsc || k == svc::key::kReject) return;
    if (current == nullptr) continue;
    // Copied out of the table, because the row is still needed for refill_at after the form has
    // run and the table is being rebuilt.
    const Row row = *current;
    int action = 0;
    if (k == svc::key::kIns) action = common::kAdd;
    else if (k == svc::key::kEnter || k == svc::key::kAccept) action = common::kChange;
    else if (k == svc::key::kDel) action = common::kDelete;
    else continue;
    // Tested on the listed row here, and again in UPDUSER on the record as just read.
    if (action == common::kDelete && is_signed_on_user(ctx, row.rec)) {
      ctx.beep();
      ctx.message = "You Cannot Delete the Current User";
      continue;
    }
    // This read also loads the buffer and position that UPDUSER starts from, so it must come
    // directly before the call.
    if (ctx.EMP.get_pos(row.pos) != svc::kOk) {  // deleted at another station
      table.refill_at(row);
      continue;
    }
    ctx.action = action;
    UPDUSER(ctx);
    // A cancelled or refused form leaves the action as set above, and the table is then not
    // refilled.
    if (ctx.action == common::kDone) table.refill_at(row);
  }
}

void UPDUSER(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  const int action = ctx.action;
  // Position and record are taken now because the user id lookup further down clears the buffer
  // and moves the file to another record.
  const svc::RecPos pos = ctx.EMP.position();
  data::EmpRec saved = ctx.EMP.rec;
  if (action == common::kDelete && is_signed_on_user(ctx, saved)) {
    ctx.message = "You Cannot Delete the Current User";
    return;
  }
  data::EmpRec rec = saved;
  // Only rec is blanked for an add. The copy in saved keeps the values as read, since the save is
  // checked against it.
  if (action == common::kAdd) {
    rec.LEVEL = 0;
    rec.USERID.clear();
    rec.PASSWORD.clear();
  }
  // Typed text is kept apart from the record. Left blank, the password in rec stays as it is;
  // otherwise the save stores a verifier made from it.
  svc::Text<10> password;

  svc::Form f(ctx.con, 6, 3, 15, 76, {.title = " Password Update Form "});
  f.text(3, 14, "EMP#    :");
  f.text(4, 14, "Name    :");
  f.text(6, 14, "Level   :");
  f.text(7, 14, "User ID :");
  f.text(8, 14, "Password:");
  auto fFirst = f.hidden();
  f.display(3, 24, rec.EMP, svc::pic::text(9));
  auto fName = f.display(4, 24, 40);
  auto fLevel = f.choice(6, 24, rec.LEVEL, {"1", "2", "3"});
  auto fUser = f.entry(7, 24, rec.USERID, {.upper = true});
  auto fPass = f.entry(8, 24, password, {.password = true});
  auto fSave = f.pause(10, 23, " Press ENTER to Save & Continue ");
  f.message_field(11, 2, 74);
  f.help_lines(12, 3);
  f.returns({svc::key::kAccept, svc::key::kReject, svc::key::kF(9)});
  f.help("UPDUSER");
  auto show_name = [&] {
    f.set_text(fName, common::full_name(rec.EMPNAME));
  };
  show_name();
  auto [l1, l2] = common::XIMS(ctx.MES, 23);
  f.set_help_lines(l1, l2);
  f.message(action_message(action));
  f.display();

  for (;;) {
    auto [field, k] = f.accept();
    if (k == svc::key::kReject) return;
    if (f.accepts_all(k, {svc::key::kAccept, svc::key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, action == common::kDelete ? fSave : 0)) return;
      continue;
    }
    if (field == fUser) {
      f.message(action_message(action));
      if (rec.USERID.blank()) continue;
      // The lookup overwrites the shared buffer, which is why the form's values live in rec.
      // Finding the employee's own record is no clash: with pos 12, a hit at 12 passes and a hit
      // at 15 is refused.
      ctx.EMP.clear();
      ctx.EMP.rec.USERID = rec.USERID;
      if (ctx.EMP.get(data::EmpRec::USERID_KEY) == svc::kOk && ctx.EMP.position() != pos) {
        f.message("User ID Number Already Assigned");
        f.select(fUser);
      }
      continue;
    }
    if (field == fLevel || field == fPass) continue;
    if (field != fSave) continue;
    if (!confirmed(ctx, f, fSave, k)) continue;

    // Blanking for a delete and the new verifier go into a second copy, so a write refused as a
    // duplicate leaves rec as it was.
    data::EmpRec edited = rec;
    if (action == common::kDelete) {
      // The employee stays; only his user entry goes.
      edited.LEVEL = 0;
      edited.USERID.clear();
      edited.PASSWORD.clear();
    } else if (!password.blank()) {
      edited.PASSWORD = data::make_verifier(password.clipped());
    }
    password.clear();
    ctx.EMP.rec = edited;
    auto outcome = svc::save_checked(ctx.EMP, svc::WriteAction::Change, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      // The buffer becomes both the form's contents and the new copy to check against. Edits typed
      // before are dropped, and the next save is compared with the newer record.
      saved = ctx.EMP.rec;
      rec = saved;
      show_name();
      f.display();
      f.select(fLevel);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) {
      // Another station can take the id between the lookup and this write, so the duplicate is
      // handled here too and the cursor goes back to the id.
      if (ctx.EMP.errcode() == svc::kErrDuplicate) {
        f.message(ctx.EMP.error());
        f.select(fUser);
        continue;
      }
      common::CHKERR(ctx, ctx.EMP, "EMPWIN Error: " + ctx.EMP.error());
    }
    // Keeps the signed-on user's id and level in the context equal to the record just written when
    // he edits his own entry.
    if (is_signed_on_user(ctx, saved)) {
      ctx.user.USERID = edited.USERID;
      ctx.user.LEVEL = edited.LEVEL;
    }
    ctx.action = common::kDone;
    return;
  }
}

}  // namespace admin
