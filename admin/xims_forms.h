#pragma once
// The information windows (file MESYS) whose two lines every screen shows
// at its foot: the list of windows (SMW_TBL) and the form of one window
// (SMW_UPD), where the administrator edits those texts.

#include "admin/context.h"

namespace admin {

// The windows by number, nine to the page, with the two lines of the
// highlighted window below the list. Windows are changed, not added or
// removed; on an empty file the list makes window 1 and opens it, and
// removes it again when its form is left without saving. Needs level 1.
void SMW_TBL(Context& ctx);

// One window in ctx.MES.rec (read by the caller, so ctx.MES.position() is
// its record) with ctx.action 2 change, 3 delete or 5 (a blank window the
// caller has just added: shown as an add, written as a change); ctx.action
// is 0 afterwards when it was written. The window number is not editable.
// Needs level 1.
void SMW_UPD(Context& ctx);

}  // namespace admin
