#pragma once
// The run loop (CALL_IT) and the report library menu (REPORT_LST).

#include "reports/context.h"

namespace reports {

// With a report number: that report, then "print another report?"; without
// one (or one not in the library): the library menu.
void CALL_IT(Context& ctx);

// "Report Library Menu": the reports of VRLLIB in number order; Enter runs
// one (the bar-code entries are refused, the access level is checked).
void REPORT_LST(Context& ctx);

// The access check of a library entry: true when the user may run it
// (access 0, or not less than the user's level).
bool may_run(const data::DefRec& entry, int user_level);

}  // namespace reports
