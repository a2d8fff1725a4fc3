#pragma once
// The user guide ("USER GUIDE"): USERGIDE.DOC of the program directory,
// shown in the viewer from its own file, or printed and saved in records of
// 80 bytes with a new page at every record that holds a form feed.

#include "reports/context.h"

namespace reports {

inline constexpr const char* kUserGuideFile = "USERGIDE.DOC";

void PRINTDOC(Context& ctx);

}  // namespace reports
