#pragma once
// The report program's start and end, its switches and its file groups.

#include <string>
#include <string_view>

#include "reports/context.h"

namespace reports {

// The program: switches, report file, file group 1 and the setup values,
// the user check, CALL_IT, and the end (the report file removed).
void VRLPRINT(Context& ctx);

// The switches of the command line (upper-cased).
struct Switches {
  bool no_beep = false;  // "/B=NO"
  std::string user_id;   // "/U=": up to ten characters, cut before a "/"
  std::string level;     // "/A=": one character, only with "/U="
  int report_no = 0;     // "/P=": two characters as a number; 0 none
};
Switches parse_switches(std::string_view command_line);

// Opens a file group (1 start-up with the setup values; 3 PRINTERS and
// PRTCODE; 5 DBFILES; 7 VTIME; 10 VTODO; 11 VCOMM; the others open
// nothing). With `show`, "Sharing Files... Please Wait" is shown meanwhile.
// A file that cannot be opened ends the program through CHKERR with
// "<NAME> FILE NOT FOUND".
void G_OPENFILES(Context& ctx, int group, bool show);
// Closes the files of a group opened when needed (5, 7, 10, 11).
void close_group(Context& ctx, int group);

}  // namespace reports
