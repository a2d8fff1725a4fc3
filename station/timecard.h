#pragma once
// The employee's own records: his punches (TC_TBL, which also punches) and
// his schedules (SCH_TBL, read-only). Both are bound to the employee who
// signed on; there is no way to reach anyone else's.

#include "station/context.h"

namespace station {

// The time-card table on its last page; Enter punches. After a badge
// sign-on it punches first, once. Keeps the caller's action.
void TC_TBL(Context& ctx);

// The schedule table on its last page (opens file group 4). An employee
// without schedules gets NO_RECS and TIMETRX is closed again.
void SCH_TBL(Context& ctx);

}  // namespace station
