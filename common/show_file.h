#pragma once
// The full-screen report viewer (SHOW_FILE) and its two small dialogs,
// GET_JUMP and GET_SEARCH. SHOW_FILE owns the screen, the keys and the
// status line; the drawing, the line index and the searching are the text
// viewer's (services/tui/viewer.h), driven by commands through its request.

#include <string>

#include "common/context.h"
#include "services/core/text.h"
#include "services/tui/viewer.h"

namespace common {

struct ShowFileOptions {
  svc::ViewerLimits limits;
};

// Shows the file at `path` on the whole screen (rows 1 to 24, the status
// line on row 25) until Esc. `mode` is the caller's (1 from the report
// delivery); the file is never changed or removed here. A file that cannot
// be shown gives the "** Error **" window with the reason.
void SHOW_FILE(ProgramContext& ctx, const std::string& path, int mode = 1, const ShowFileOptions& opt = {});

// "Jump to:" with the current line; Esc or Ctrl-Esc leave `line` as it was.
// Returns true when a number was entered.
bool GET_JUMP(ProgramContext& ctx, long& line);

// "Search for:" (50 characters, showing the last text) and "Case
// Sensitive:" No/Yes. Esc or Ctrl-Esc put the text back as it was, turn
// case sensitivity off and return false; completing both fields stores them
// and returns true.
bool GET_SEARCH(ProgramContext& ctx, svc::Text<50>& text, int& case_flag);

}  // namespace common
