#pragma once
// The small dialogs of the printing programs: where the output goes
// (ASK_ROUTE, GET_FILENAME), the yes/no question (ASK_OK) and the empty
// report (NO_DATA). Beeps follow ctx's beep switch.

#include <string>
#include <string_view>

#include "common/context.h"
#include "common/report_state.h"
#include "common/site.h"

namespace common {

// "Report Output Menu": Screen, Printer or Disk. Clears the route, the file
// name, the copies and the page range first. Disk asks GET_FILENAME; a
// blank answer makes the route 0. Esc and Ctrl-Esc give 0.
int ASK_ROUTE(ProgramContext& ctx, ReportRunState& rs, const FileNames& names);

// "Print To File": the text file's name and the printer whose control
// sequences go into it (A to C the setup's printers, D none). Returns the
// full path to write, or "" when cancelled. Names are checked by
// check_out_file (report_file.h).
std::string GET_FILENAME(ProgramContext& ctx, ReportRunState& rs, const FileNames& names);

// The question followed by "?", with Yes and No. True for Yes; No, Esc and
// Ctrl-Esc give false.
bool ASK_OK(ProgramContext& ctx, std::string_view question);

// "There is no data to report!"; waits for a key.
void NO_DATA(ProgramContext& ctx);

// The setup printer of a letter A to D (PRINTER1/PORT1 ... PRINTER4/PORT4).
struct SetupPrinter {
  svc::Text<20> name;
  svc::Text<4> port;
};
SetupPrinter setup_printer(const data::VtsRec& setup, char letter);

}  // namespace common
