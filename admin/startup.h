#pragma once
// The administrator program's start and end, and the opening of its files.

#include "admin/context.h"

namespace admin {

// The program: switches, program directory, files, sign-on, the main menu,
// sign-off. Ends the process (by returning, or with ProgramExit).
void VRL(Context& ctx);

// Opens the files of a mode (1 start-up: setup, data directory, names and
// the files of the whole run; 2 TIMETRX; 3 VCOMM; 4 VTODO; 5 VRLLIB,
// PRTCODE and PRINTERS; 6 EMPWIN; 7 DBFILES). `show` displays "Sharing Data
// Files..." while it works. A file that cannot be opened ends the program.
void G_OPENFILES(Context& ctx, int mode, bool show);

}  // namespace admin
