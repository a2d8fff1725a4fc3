#pragma once
// The employee station's start, its main loop and the opening of its files.

#include "station/context.h"

namespace station {

// The station: switches, program directory, files, then one employee after
// another (Stay mode) or one (Return mode). Ends the process.
void VRLCARD(Context& ctx);

// Opens a file group: 1 at start-up (VRLSET, EMPWIN, MESYS, CODES, CODES2,
// VTIME, VCOMM and the station's copies of the setup), 2 VTODO, 3 DBFILES,
// 4 TIMETRX. A file that cannot be opened ends the station through CHKERR.
void G_OPENFILES(Context& ctx, int group, bool show);

}  // namespace station
