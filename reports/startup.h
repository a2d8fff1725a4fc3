#pragma once
// The report program's start and end, its switches and its file groups.

#include <string>
#include <string_view>

#include "reports/context.h"

namespace reports {

// The program: switches (common/child_start.h, "/A=" only beside "/U="),
// report file, file group 1 and the setup values, the user check, CALL_IT,
// and the end (the report file removed).
void VRLPRINT(Context& ctx);

// Opens a file group (1 start-up with the setup values; 3 PRINTERS and
// PRTCODE; 5 DBFILES; 7 VTIME; 10 VTODO; 11 VCOMM; the others open
// nothing). With `show`, "Sharing Files... Please Wait" is shown meanwhile.
// A file that cannot be opened ends the program through CHKERR with
// "<NAME> FILE NOT FOUND".
void G_OPENFILES(Context& ctx, int group, bool show);
// Closes the files of a group opened when needed (5, 7, 10, 11).
void close_group(Context& ctx, int group);

}  // namespace reports
