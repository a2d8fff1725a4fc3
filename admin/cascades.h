#pragma once
// The employee cascades: deleting an employee with all of his records
// (DEL_FILES), and carrying a new name, number or department into the
// records that copy them (CHG_NAME). The employee form calls both.
//
// Each file is rewritten inside its own lock, one transaction per file, and
// the whole change is an intent in the journal (common/intent.h): a run that
// is stopped halfway is finished at the next start of vrl. A file that
// cannot be locked is skipped without a message and keeps the intent open,
// so the next start finishes it.

#include <string_view>

#include "admin/context.h"
#include "common/intent.h"
#include "data/records.h"
#include "services/recfile/guard.h"

namespace admin {

// Deletes the employee whose master record is the current record of
// ctx.EMP (the buffer holds it), then his punches (VTIME) and schedules
// (TIMETRX) of this name group and number, the messages he sent (VCOMM)
// and his to-do notes (VTODO). Messages sent to him stay. `hold`, the hold
// the caller took on EMPWIN for its check, ends with the delete: the delete
// is committed before any other file is touched. Returns 1 when the
// employee record was deleted, 0 when it could not be (nothing else is
// touched then).
int DEL_FILES(Context& ctx, const data::NameGroup& name, std::string_view number, svc::Hold* hold = nullptr);

// Rewrites the schedules and punches of (old name, old number) with the new
// name, number and department, and the sent messages and to-do notes of
// the old number with the new number. The names and the addressee stored in
// messages are kept. ctx.EMP.rec is the employee (for the caption); the
// caller writes the employee record itself.
void CHG_NAME(Context& ctx, const data::NameGroup& old_name, std::string_view old_number,
              const data::NameGroup& new_name, std::string_view new_number, std::string_view new_dept);

// The intent of a change of the employee at `emp_pos`, written before the
// employee record is saved: a stop before the save is recognised at the
// next start by the record still holding the old key, and dropped. After a
// refused save the caller finishes the intent (nothing was changed).
common::Intent begin_name_change(Context& ctx, svc::RecPos emp_pos, const data::NameGroup& old_name,
                                 std::string_view old_number, const data::NameGroup& new_name,
                                 std::string_view new_number, std::string_view new_dept);
// CHG_NAME once the employee record of `intent` is saved.
void CHG_NAME(Context& ctx, common::Intent& intent);

// Finishes every change that a program stopped before it was complete
// (the cascades, the code replacement, the archive copy), each under a
// window saying what it completes. Called at start, before anything else.
void FINISH_CHANGES(Context& ctx);

// The directory of the intent journal: the data directory, as the files'
// own names give it.
std::string journal_dir(const Context& ctx);

// The resumes of the single kinds (FINISH_CHANGES calls them).
void resume_code_change(Context& ctx, common::Intent& intent);

}  // namespace admin
