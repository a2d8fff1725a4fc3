#pragma once
// Scheduled hours: the rules every program that writes or totals schedule
// records uses (the schedule forms, the demo data, the time reports).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "services/core/datetime.h"

namespace common {

// The value of TRX:HOURS that means "no hours". It is the standard time of
// the day's end: a shift of nothing and a shift of a whole day are stored
// alike, which is why totals count it as nothing (counted_hours).
inline constexpr std::int32_t kNoHours = svc::kTimeEndOfDay;

// Net hours of a shift: ELAPTIME of the two times less the break, or
// kNoHours when that is below 2 (nothing, or less than nothing).
std::int32_t net_hours(svc::Time start, svc::Time end, svc::Time brk);

// The break a stored schedule was written with, which the record does not
// keep: its gross span less its hours, as a standard time. A schedule of no
// hours took its whole span as the break; one without a span gives `fallback`.
svc::Time break_of(svc::Time start, svc::Time end, std::int32_t hours, svc::Time fallback);

// An hours value as the tables add it up: kNoHours counts as 1 (nothing).
std::int64_t counted_hours(std::int32_t hours);

// The hours as an "Hours :" field shows them: no hours is 0:00.
svc::Time shown_hours(std::int32_t hours);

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

}  // namespace common
