#pragma once
// The employee's own to-do notes: the list, the note form, and the
// reminder the menu shows for each note due today or later.

#include <functional>

#include "station/context.h"

namespace station {

// The list of the signed-on employee's notes (opens and closes VTODO).
void TO_DO_TBL(Context& ctx);

// One note in ctx.VTO.rec, driven by ctx.action (1 add, 2 change, 3
// delete); `from_reminder` 1 when the menu's reminder check calls it. F9
// leaves without writing. ctx.action is 0 afterwards when it wrote.
void TO_DO_UPD(Context& ctx, int from_reminder);

// "You have a To-Do Note to Read!" (n 1) or "You Have Another To-Do Note
// to Read!"; returns 'Y' or 'N', beeping at every other key.
char REMINDER(Context& ctx, int n);

// The menu's check: every note of the employee dated today or later is
// announced with REMINDER; a "Y" shows it with the offer to delete it
// (`on_show` runs first, the menu marks its item 3), the first "N" ends
// the check. Opens VTODO and closes it again.
void check_reminders(Context& ctx, const std::function<void()>& on_show);

}  // namespace station
