#pragma once
// The rules the administrator's update forms share: the confirmation
// buttons at their foot and the save of the record they edit.

#include <string>
#include <string_view>

#include "admin/context.h"
#include "common/context.h"
#include "common/startup.h"
#include "services/recfile/checked_write.h"
#include "services/recfile/recfile.h"
#include "services/tui/form.h"

namespace admin {

// The hidden first field, where Esc lands: true when `k` is Esc, which
// leaves the form. Another key there comes from backing up past the first
// field (or from the accept key's pass, key 0): it beeps as `beep` says and,
// for a delete, goes on to the delete button `then` (0: none).
enum class FirstBeep { Always, Typed, Never };
bool leaves_at_first(Context& ctx, svc::Form& f, int k, svc::Form::FieldId then, FirstBeep beep = FirstBeep::Always);

// A confirmation button ("Press ENTER to Save"): true when `k` confirms;
// any other key beeps and keeps the cursor on the button.
bool confirmed(Context& ctx, svc::Form& f, svc::Form::FieldId button, int k);

// The Save button and, for a delete, the Delete button after it.
struct SaveButtons {
  svc::Form::FieldId save = 0;
  svc::Form::FieldId del = 0;  // 0 when the form has none
  bool deleting = false;       // a delete: a confirmed Save goes on to Delete
  bool back = false;           // Up and Shift+Tab on a button go back to the fields above

  bool holds(svc::Form::FieldId field) const { return field == save || (del != 0 && field == del); }
  // The key on one of the buttons: true when the form writes now.
  bool pressed(Context& ctx, svc::Form& f, svc::Form::FieldId field, int k) const;
};

// The write a form's action asks for: 1 add, 3 delete, else change.
svc::WriteAction write_action(int action);

// The save of the record a form edits, checked against other stations
// (services/recfile/checked_write.h): true when it was written, and
// ctx.action is 0; false when another station changed it since the form
// read it, and `rec` and `saved` then hold the record as it is now. A
// failed write stops with `error_prefix` and the file's error text.
template <class Rec>
bool save_form(Context& ctx, svc::RecFile<Rec>& file, Rec& rec, Rec& saved, svc::RecPos pos, int action,
               std::string_view error_prefix) {
  file.rec = rec;
  const svc::SaveOutcome outcome = svc::save_checked(file, write_action(action), pos, saved);
  if (outcome == svc::SaveOutcome::Changed) {
    rec = file.rec;
    saved = rec;
    return false;
  }
  if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, file, std::string(error_prefix) + file.error());
  ctx.action = common::kDone;
  return true;
}

}  // namespace admin
