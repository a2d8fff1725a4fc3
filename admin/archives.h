#pragma once
// The time-card archive library (file DBFILES): copies of the active
// time-card file, each a complete time-card file of its own in a directory
// of the operator's choice. Choosing an entry makes that copy the active
// time-card file of every program, through the setup record's TC_PATH and
// TC_FILE, which each program reads at start-up.

#include <string>
#include <string_view>

#include "admin/context.h"
#include "common/intent.h"

namespace admin {

// " TimeCard Archive Library Table ". Enter makes the highlighted copy the
// active time-card file (a copy that cannot be opened shows "PROBLEM!" and
// the active file stays); Ins makes a new copy; Del removes an entry (never
// the active file's; the copy's file stays on disk); F4 shows the calendar.
// `kind` is 1 (time-card copies), passed on to FILE_UPD and MAKE_FILES.
// Needs level 1. Opens DBFILES for its run.
void FILE_TBL(Context& ctx, int kind);

// "TimeCard Archive Library Update": with ctx.action 1 a new entry, whose
// copy MAKE_FILES makes (the entry goes again when the copy fails, with the
// reason on the message line and the form still open); with 3 the deletion
// of the entry in ctx.DBF.rec (read by the caller). ctx.action is 0 after a
// write. The active time-card file is open again afterwards.
void FILE_UPD(Context& ctx, int kind);

// Copies the active time-card file, records and keys, into `file_name`
// (a base name: 1 to 8 letters, digits or underscores) in `path` (with or
// without a final "/"; one missing level is made), consistently while
// stations may be punching, and with `empty` "Y" empties the active file in
// the same step. Returns 0 on success; 1 on failure, with the reason in
// ctx.message and nothing left behind (no copy, no directory made, the
// active file as it was). The active file is closed; the caller opens it
// again.
int MAKE_FILES(Context& ctx, std::string_view path, std::string_view file_name, std::string_view empty, int kind);
// The same, and the library entry `entry` (DBFILES open) once the copy is
// complete. The copy is an intent in the journal: a stop at any point is
// finished or taken back at the next start (resume_archive).
int MAKE_FILES(Context& ctx, std::string_view path, std::string_view file_name, std::string_view empty, int kind,
               const data::DbfRec* entry);

// Completes an archive copy whose program stopped: a copy not complete is
// removed (the active file was never emptied); a complete one gets its
// name, the active file is emptied of what the copy holds unchanged, and
// the entry is made. Returns what was done, for the operator.
std::string resume_archive(Context& ctx, common::Intent& intent);

}  // namespace admin
