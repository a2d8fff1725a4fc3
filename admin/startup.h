#pragma once
// The administrator program's start and end, and the opening of its files.

#include <string>
#include <string_view>

#include "admin/context.h"

namespace admin {

// The program: switches, program directory, files, sign-on, the main menu,
// sign-off. Ends the process (by returning, or with ProgramExit).
void VRL(Context& ctx);

// Opens the files of a mode (1 start-up: setup, data directory, names and
// the files of the whole run; 2 TIMETRX; 3 VCOMM; 4 VTODO; 5 VRLLIB,
// PRTCODE and PRINTERS; 6 EMPWIN; 7 DBFILES). `show` displays "Sharing Data
// Files..." while it works. A file that cannot be opened ends the program
// through CHKERR with its "... FILE NOT FOUND". The files of modes 3 to 7
// are closed again by the procedure that asked for them (close_files).
void G_OPENFILES(Context& ctx, int mode, bool show);

// Closes the files that G_OPENFILES opened for `mode` (3 to 7).
void close_files(Context& ctx, int mode);

// The command-line identity: the 22 characters after "/U=", up to the next
// blank, hold the user id, "/" and the password (up to 10 characters); the
// level is the character after "/A=". Without "/" there, user id and
// password stay blank.
struct CommandIdentity {
  std::string user_id;
  std::string password;
  std::string level;
};
CommandIdentity command_identity(std::string_view command_line);

}  // namespace admin
