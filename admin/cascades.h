#pragma once
// The employee cascades: deleting an employee with all of his records
// (DEL_FILES), and carrying a new name, number or department into the
// records that copy them (CHG_NAME). The employee form calls both.
//
// Each file is rewritten inside its own lock, one transaction per file: a
// run that is stopped halfway leaves every file either as it was or wholly
// rewritten. A file that cannot be locked is skipped without a message.

#include <string_view>

#include "admin/context.h"
#include "data/records.h"

namespace admin {

// Deletes the employee whose master record is the current record of
// ctx.EMP (the buffer holds it), then his punches (VTIME) and schedules
// (TIMETRX) of this name group and number, the messages he sent (VCOMM)
// and his to-do notes (VTODO). Messages sent to him stay. A hold the
// caller took on EMPWIN for its check ends with the delete. Returns 1 when
// the employee record was deleted, 0 when it could not be (nothing else is
// touched then).
int DEL_FILES(Context& ctx, const data::NameGroup& name, std::string_view number);

// Rewrites the schedules and punches of (old name, old number) with the new
// name, number and department, and the sent messages and to-do notes of
// the old number with the new number. The names and the addressee stored in
// messages are kept. ctx.EMP.rec is the employee (for the caption); the
// caller writes the employee record itself.
void CHG_NAME(Context& ctx, const data::NameGroup& old_name, std::string_view old_number,
              const data::NameGroup& new_name, std::string_view new_number, std::string_view new_dept);

}  // namespace admin
