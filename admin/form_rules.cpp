/*
 * Turns the keys pressed on a form's hidden first field and its foot buttons into one answer:
 * leave, write or stay. pressed() relies on confirmed(), so a wrong key beeps and holds the cursor
 * on its button.
 */
#include "admin/form_rules.h"

#include "services/tui/keys.h"

namespace admin {

bool leaves_at_first(Context& ctx, svc::Form& f, int k, svc::Form::FieldId then, FirstBeep beep) {
  if (k == svc::key::kEsc) return true;
  if (beep == FirstBeep::Always || (beep == FirstBeep::Typed && !f.passing())) ctx.beep();
  if (then != 0) f.select(then);
  return false;
}

bool confirmed(Context& ctx, svc::Form& f, svc::Form::FieldId button, int k) {
  if (svc::key::confirms(k)) return true;
  ctx.beep();
  f.select(button);
  return false;
}

bool SaveButtons::pressed(Context& ctx, svc::Form& f, svc::Form::FieldId field, int k) const {
  // Tested before confirmed(), which would beep and select the button again, so the cursor could
  // never move up.
  if (back && (k == svc::key::kUp || k == svc::key::kShiftTab)) return false;
  if (!confirmed(ctx, f, field, k)) return false;
  if (field == save && deleting) {
    f.select(del);
    return false;
  }
  return true;
}

svc::WriteAction write_action(int action) {
  return action == common::kAdd      ? svc::WriteAction::Add
         : action == common::kDelete ? svc::WriteAction::Delete
                                     : svc::WriteAction::Change;
}

}  // namespace admin
