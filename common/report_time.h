#pragma once
// The time arithmetic of the reports: hours-and-minutes numbers (CONV_TIME,
// ADD_COMBO), two-decimal hours and the printed forms of both. Elapsed time
// is common::ELAPTIME (common/elapsed.h); weekday names common::DAYNAME
// (common/calendar.h).
//
// Durations here are hundredths of a second. ELAPTIME and TRX:HOURS carry
// them in the plus-one form (a 9-hour span is 3240001); what a total adds is
// the span itself (span_of), so that a report over a million punches does
// not gain a hundredth per pair.

#include <cstdint>
#include <string>

#include "services/core/datetime.h"

namespace common {

// A schedule stored with these hours means "no hours": it shows as 0:00 and
// 0.00 and adds nothing to any total.
inline constexpr std::int32_t kReportNoHours = 8640001;

// The span of a plus-one duration: value - 1, and 0 for 0, 1 and anything
// below (a zero elapsed time, no time).
inline std::int64_t span_of(std::int64_t plus_one) { return plus_one > 1 ? plus_one - 1 : 0; }

// The span of a schedule's TRX:HOURS: nothing for kReportNoHours.
inline std::int64_t schedule_span(std::int32_t hours) {
  return hours == kReportNoHours ? 0 : span_of(hours);
}

// hours x 100 + minutes of a duration; the fraction of a minute is dropped
// (the printed form shows whole minutes). Negative durations give the
// negative of their magnitude's value.
std::int64_t CONV_TIME(std::int64_t duration);

// An hours-and-minutes number plus a duration, as an hours-and-minutes number.
std::int64_t ADD_COMBO(std::int64_t combo, std::int64_t duration);

// Hours of a duration in hundredths of an hour, rounded half up from the
// exact value (8:20 gives 833, 8:30 gives 850).
std::int64_t hours_x100(std::int64_t duration);

// "h:mm total w": an hours-and-minutes number as hours, ":" and two minute
// digits, right-aligned in `width` (12345 prints as "123:45"). Hours have no
// leading zero ("0:05"). A value too wide shows as "#"s.
std::string hm_text(std::int64_t combo, int width);

// "hours w": the hours of a duration with two decimals, right-aligned in
// `width`, thousands separated by "," when width is 8 or more.
std::string hours_text(std::int64_t duration, int width);

// A schedule's TRX:HOURS as a time of day "hh:mm"; kReportNoHours (and 0)
// show as "00:00".
std::string schedule_hhmm(std::int32_t hours);

// The date range of a page header: "mm/dd/yy - mm/dd/yy" when the filter is
// in use and both dates are set, otherwise "None".
std::string date_range_text(bool filter_on, svc::Date from, svc::Date to);

}  // namespace common

#include "data/records.h"

namespace common {

// Pairing the punches of a time-card report (and of the payroll export):
// each punch-out pairs with the pending punch-in before it. The pending
// punch-in belongs to one employee: it is cleared when the employee number
// changes, so an employee's first punch being an Out pairs with nothing
// (elapsed 0), never with another employee's In.
class PunchPairing {
 public:
  struct Line {
    bool out = false;
    bool paired = false;          // an Out that found its In
    std::int32_t elapsed = 0;     // ELAPTIME, plus-one form; 0 for an In or an unpaired Out
    svc::Date in_date = 0;
    svc::Time in_time = 0;
  };
  Line feed(const data::VtiRec& r);
  void reset() { *this = PunchPairing{}; }

 private:
  std::string emp_;
  svc::Time in_time_ = 0;
  svc::Date in_date_ = 0;
};

}  // namespace common
