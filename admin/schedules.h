#pragma once
// Schedules: the schedules of one work date (SDAY_TBL with its form
// SDAY_UPD and the question DO_LTS), the schedules of one employee
// (SCH_TBL with the speed entry form SPEED_UPD), and the rules both forms
// share: net hours and the shift that runs past midnight.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/context.h"
#include "data/records.h"

namespace admin {

// The value of TRX:HOURS that means "no hours".
inline constexpr std::int32_t kNoHours = 8640001;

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

// ---- the rules ----

// Net hours of a shift: ELAPTIME of the two times less the break, or
// kNoHours when that is below 2 (nothing, or less than nothing).
std::int32_t net_hours(svc::Time start, svc::Time end, svc::Time brk);

// An hours value as the tables add it up: kNoHours counts as 1 (nothing).
std::int64_t counted_hours(std::int32_t hours);

// A total of hours values as "hours.minutes" ("16.30" for 16 h 30 min).
std::string hours_text(std::int64_t total);

// The records one schedule is written as. `shift` holds the chosen date,
// the times and its net hours (with the rest of the record); `brk` is the
// break as entered. Only a shift whose end is before its start and is not
// midnight runs past midnight, and then by the Account Method: "D" splits it
// at midnight into a part on the date and one on the next date (both marked
// in MARK2, the break shared in proportion to their lengths), "E" dates it on
// the next day, any other keeps the date.
std::vector<data::TrxRec> overnight(const data::TrxRec& shift, svc::Time brk, std::string_view method);

}  // namespace admin
