#pragma once
// The timekeeper's time cards: the table of one employee's punches
// (TC_TBL) and the Punch Clock form that adds, changes or deletes one of
// them (TC_UPD); and the two searches for an employee's latest punch.

#include <optional>

#include "admin/context.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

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

// The latest punch of an employee as the punch clock decides it: reading
// VTIME backwards along its first key from the end of this employee's
// records, the first record carrying this employee id. The employee's own
// records come first, so normally one read answers; only an employee with
// no records under this name group looks on towards the start of the file
// for a record of his id filed under an earlier name, one read for each
// name group and id before his rather than one for each record.
// Returns 0 with `found` set (nullopt when there is none), or the file's
// error code when a read failed.
int latest_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                 std::optional<data::VtiRec>& found);

// The last record filed under exactly this name group and employee id (one
// indexed read), or nullopt. Returns 0, or the file's error code.
int last_own_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                   std::optional<data::VtiRec>& found);

}  // namespace admin
