#pragma once
// The employee master (EMPWIN): the master and emergency tables, the two
// employee forms and the emergency form.
//
// The forms work on the employee buffer ctx.EMP.rec and its position
// (ctx.EMP.position(), the record read) and on ctx.action: 1 add, 2 change,
// 3 delete. A form that wrote leaves the action 0; one that was left keeps
// it.

#include "admin/context.h"

namespace admin {

// Kind 1: the "Master Employee Table" (" Employee File "); any other kind:
// the "Emergency Information Table" (" Emergency Info "). Employees in name
// order, filtered by the run-time employee filter, with the "Search:"
// field. Ins and Del only for level 1. Needs access level 2.
void EMP_TBL(Context& ctx, int kind);

// "Employee Master File Update #1": identity, address, phones. Writes the
// record (with EMP_UPD2 first when F9 or the accept key asked for it). A
// delete goes through DEL_FILES; a change of the name, number or department
// is carried into the other files by CHG_NAME once the record is written.
void EMP_UPD(Context& ctx);

// "Employee Master File Update #2": employment data. Edits a copy of the
// buffer and puts it back into ctx.EMP.rec only when completed (action 0);
// writes nothing.
void EMP_UPD2(Context& ctx);

// "Emergency Information Update": the five emergency fields of the
// employee, always written with a put (an add clears them first, a delete
// clears them at the save).
void EMER_UPD(Context& ctx);

}  // namespace admin
