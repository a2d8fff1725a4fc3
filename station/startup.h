#pragma once
// The employee station's start, its main loop and the opening of its files.

#include <string>
#include <string_view>

#include "station/context.h"

namespace station {

// The station: switches, program directory, files, then one employee after
// another (Stay mode) or one (Return mode). Ends the process.
void VRLCARD(Context& ctx);

// Opens a file group: 1 at start-up (VRLSET, EMPWIN, MESYS, CODES, CODES2,
// VTIME, VCOMM and the station's copies of the setup), 2 VTODO, 3 DBFILES,
// 4 TIMETRX. A file that cannot be opened ends the station through CHKERR.
void G_OPENFILES(Context& ctx, int group, bool show);

// The station's command-line switches, read from the command-line tail.
struct Switches {
  bool message_set = false;
  std::string message;   // "/M=": up to 30 characters before the next "/", case kept
  bool beeps_off = false;    // "/B=NO"
  bool blanker_off = false;  // "/V=0"
  // "/U=" id "/" password (the value ends at the next blank; without the
  // "/" the switch is ignored) and "/A=" level.
  std::string user;
  std::string password;
  std::string access;
};
Switches parse_switches(std::string_view tail);

// Serves one employee: sign-on, then the menu or the punch. False when the
// sign-on ended the station. In Stay mode a failure of the employee's
// transaction (other than a fatal one) is shown and the station goes on.
bool serve_employee(Context& ctx);

}  // namespace station
