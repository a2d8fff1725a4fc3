#pragma once
// The month calendar (CAL) and the weekday names (DAYNAME), shared by the
// programs.

#include <string>

#include "common/context.h"
#include "services/core/datetime.h"

namespace common {

// The month calendar. When the operator picks a day (Enter) it sets
// ctx.cal_date to that day and ctx.action to 0; Esc leaves both as they
// were. A form that wants a date saves its action, sets it to 4, calls CAL,
// takes ctx.cal_date when the action has become 0 and restores its action.
void CAL(ProgramContext& ctx);

// The weekday name of a date centred in 9 characters: style 2 the long name
// ("Sunday"), any other style the short one ("Sun"); nine blanks for date 0.
std::string DAYNAME(svc::Date date, int style);

}  // namespace common
