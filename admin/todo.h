#pragma once
// The signed-on user's own to-do notes (file VTODO): the list (TODO_TBL)
// and the form of one note (TODO_UPD), which the to-do check after sign-on
// opens too.

#include "admin/context.h"

namespace admin {

// The user's notes by date. Needs level 2. Opens VTODO for its run and
// closes it on every way out.
void TODO_TBL(Context& ctx);

// One note in ctx.VTO.rec (read by the caller, so ctx.VTO.position() is its
// record) with ctx.action 1 add, 2 change or 3 delete; ctx.action is 0
// afterwards when the note was written or deleted. The note always belongs
// to the signed-on user, and one without a date is due tomorrow. F9 leaves
// at once without writing. `reminder` is 1 when the to-do check after
// sign-on opens a due note (with the action 3: Enter deletes it, F9 keeps
// it) and 0 from the list. Needs level 2.
void TODO_UPD(Context& ctx, int reminder);

}  // namespace admin
