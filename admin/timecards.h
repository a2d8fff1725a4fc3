#pragma once
// The timekeeper's time cards: the table of one employee's punches
// (TC_TBL) and the Punch Clock form that adds, changes or deletes one of
// them (TC_UPD).

#include "admin/context.h"

namespace admin {

// The punches of one employee picked from the employee list, in the order
// of VTIME's first key, with Ins, Enter and Del calling TC_UPD; Esc picks
// another employee, F9 returns. Needs access level 1.
void TC_TBL(Context& ctx);

// The Punch Clock form on ctx.VTI's buffer, driven by ctx.action: 1 add
// (the caller has put the employee id and name group into the buffer; the
// form proposes the direction opposite to the latest punch), 2 change or
// 3 delete (the caller has read the record, so ctx.VTI.position() is its
// place). ctx.action is 0 afterwards when the record was written, and
// ctx.VTI holds it (its position too); left without saving, the action
// keeps its value. Needs access level 1.
void TC_UPD(Context& ctx);

}  // namespace admin
