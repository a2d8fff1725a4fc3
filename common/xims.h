#pragma once
// The two help lines of an information window (file MESYS), which every
// menu, table and form shows at its foot.

#include <string>
#include <utility>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

// Reads window `window` by MES:WINDOW_KEY and gives its two lines (code
// page 437, without trailing blanks). When the window is not on file the
// read leaves the buffer as it was, so the lines are those of the window
// read before it (blank when none was).
std::pair<std::string, std::string> XIMS(svc::RecFile<data::MesRec>& mes, int window);

}  // namespace common
