#pragma once
// Schedules: the schedules of one work date (SDAY_TBL with its form
// SDAY_UPD and the question DO_LTS) and the schedules of one employee
// (SCH_TBL with the speed entry form SPEED_UPD). The hours rules both
// forms write by are in common/hours.h.

#include <cstdint>

#include "admin/context.h"

namespace admin {

// What a form that writes several schedules reports to its table.
struct ScheduleTotals {
  long count = 0;          // records (SPEED_UPD: the days after the first)
  std::int64_t hours = 0;  // their hours, added up as the tables do
};

// The "Daily Schedule Table": every schedule of one work date, with the
// count and hours of the date at its foot. Ins/"a" adds, Enter/"e" changes,
// Del/"d" deletes; a date without schedules asks (DO_LTS) for one schedule
// or the same schedule for every employee.
void SDAY_TBL(Context& ctx);

// The "Daily Schedule Update" on ctx.TRX's buffer, driven by ctx.action
// (1 add, 2 change, 3 delete). For an add the caller puts the date into the
// buffer (none: the day after the calendar date). `all` 1 with an add writes
// the schedule for every employee. ctx.action is 0 afterwards when it wrote
// (ctx.TRX then holds the record on the date shown); the totals are those
// of an all-employees write.
ScheduleTotals SDAY_UPD(Context& ctx, int all);

// "Schedule Records Not Found": question 1 offers D(efault) or S(peed
// Update), any other S(ingle) or A(ll Employees); both offer C(ancel).
// Returns the letter chosen, in capitals.
char DO_LTS(Context& ctx, int question);

// The schedules of one employee picked from the employee list, with the
// speed entry form on Ins, Enter and Del. Needs access level 1.
void SCH_TBL(Context& ctx);

// The "Speed Entry Schedule Form" for the employee in ctx.EMP's buffer,
// driven by ctx.action: an add writes one schedule for every date from the
// start date to the ending date, weekends included; a change or delete works
// on the schedule read into ctx.TRX. ctx.action is 0 afterwards when it
// wrote (ctx.TRX then holds the first record written). The totals count the
// days after the first. Needs access level 1.
ScheduleTotals SPEED_UPD(Context& ctx);

}  // namespace admin
