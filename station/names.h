#pragma once
// The station's copies of two shared procedures: the employee pick list
// (NAME_LST1) and the weekday name of a date (DAYNAME).

#include <string>

#include "services/core/datetime.h"
#include "station/context.h"

namespace station {

// The employee pick list, positioned at the last name in ctx.EMP.rec. Needs
// access level 2. Called with ctx.action 4; on a pick the EMPWIN buffer
// holds the chosen employee and ctx.action is 0.
void NAME_LST1(Context& ctx);

// The weekday of a date centred in 9 characters: style 2 the full name
// ("Sunday"), any other style the short one ("Sun"); blanks for date 0.
std::string DAYNAME(svc::Date date, int style);

}  // namespace station
