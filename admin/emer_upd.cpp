// EMER_UPD: the emergency contact of an employee. The fields belong to the
// employee record, so every action is a change of that record.

#include <string>

#include "admin/employees.h"
#include "admin/form_rules.h"
#include "admin/picks.h"
#include "common/calendar.h"
#include "common/name_list.h"
#include "common/names.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"

namespace admin {
namespace {

namespace key = svc::key;

// Empties the five emergency fields and leaves the rest of the record alone. An add uses it to
// start from a blank form, a delete to produce the record that is written back.
void clear_emergency(data::EmpRec& r) {
  r.EMER_CONTACT.clear();
  r.EMER_STREET.clear();
  r.EMER_CITY.clear();
  r.EMER_PHONE1.clear();
  r.EMER_PHONE2.clear();
}

}  // namespace

void EMER_UPD(Context& ctx) {
  auto& emp = ctx.EMP;
  const int action = ctx.action;
  const bool deleting = action == common::kDelete;
  const svc::RecPos pos = emp.position();
  // Two copies of the record as read: the form edits r, while saved stays untouched so that
  // save_checked can tell whether the file's record has changed since.
  data::EmpRec saved = emp.rec;
  data::EmpRec r = emp.rec;
  if (action == common::kAdd) clear_emergency(r);
  const svc::Picture phone = svc::pic::pattern("(###)###-####");

  svc::Form f(ctx.con, 4, 3, 18, 76, {.title = " Emergency Information Update "});
  f.text(3, 14, "Employee Name     :");
  auto fName = f.display(3, 34, 41);
  f.text(5, 14, "Emergency Contact :");
  f.text(6, 14, "Street Address    :");
  f.text(7, 14, "City/State/Zip    :");
  f.text(8, 14, "Primary Phone     :");
  f.text(9, 14, "Secondary Phone   :");
  auto fFirst = f.hidden();
  auto fContact = f.entry(5, 34, r.EMER_CONTACT);
  f.entry(6, 34, r.EMER_STREET);
  f.entry(7, 34, r.EMER_CITY);
  f.entry(8, 34, r.EMER_PHONE1, phone);
  f.entry(9, 34, r.EMER_PHONE2, phone);
  auto fSave = f.pause(11, 23, " Press ENTER to Save & Continue ");
  auto fDelete = f.pause(11, 60, "");
  f.message_field(13, 2, 74);
  f.help_lines(15, 3);
  f.returns({key::kAccept, key::kReject, key::kF(9), key::kF(4)});
  f.help("EMER_UPD");
  auto [l1, l2] = common::XIMS(ctx.MES, 21);
  f.set_help_lines(l1, l2);
  f.set_text(fName, common::full_name(r.EMPNAME));
  f.message(action == common::kAdd      ? "Emergency Record will be Added"
            : action == common::kDelete ? "WARNING! Press Enter to Delete or ESC to Cancel"
                                        : "Emergency Record will be Changed");
  f.display();

  const SaveButtons buttons{.save = fSave, .del = fDelete, .deleting = deleting};
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (k == key::kF(4)) {
      show_calendar(ctx);
      f.select(field);
      continue;
    }
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, deleting ? fDelete : 0, FirstBeep::Never)) return;
      continue;
    }
    if (!buttons.holds(field) || !buttons.pressed(ctx, f, field, k)) continue;
    // A delete goes through the same Change write as an edit, with the five fields emptied, so the
    // employee stays on file.
    if (deleting) clear_emergency(r);
    emp.rec = r;
    auto outcome = svc::save_checked(emp, svc::WriteAction::Change, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      // The buffer now becomes both the edited copy and the copy to compare with. What the
      // operator typed is dropped, and the next save is checked against the record now on the
      // screen.
      r = saved = emp.rec;
      f.set_text(fName, common::full_name(r.EMPNAME));
      f.display();
      f.select(fContact);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) {
      // A duplicate key is an operator's matter and gets just the message line; other errors go
      // through CHKERR first.
      if (emp.errcode() != svc::kErrDuplicate) common::CHKERR(ctx, emp, "EMPWIN File Error: " + emp.error());
      f.message(emp.error());
      f.select(fContact);
      continue;
    }
    // EMP_TBL takes kDone as the sign that the form wrote. The exits by the reject key and at the
    // first field leave the action as it came, so the table is not refilled.
    ctx.action = common::kDone;
    return;
  }
}

}  // namespace admin
