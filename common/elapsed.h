#pragma once
// Elapsed time between two times of day (ELAPTIME), shared by the schedule
// forms of the administrator and the time-card reports.

#include <cstdint>

namespace common {

// The time from in_time to out_time less the break, as a duration in
// standard-time form (hundredths of a second plus one), so 8:00 to 17:00
// with no break gives 9:00 (3240001) and equal times give 0.
//
// Times and the break are standard times (0 no time, 1 midnight). Without
// dates, or with out_date not after in_date:
//   - midnight (1) is taken as the end of the day (8640001);
//   - an out time before the in time lies on the following day;
//   - when either time is 0 the result is just minus the break, so a zero
//     time with a break is negative.
// With out_date after in_date (one day or more) the result is the true span
// between the two moments: (out_date - in_date) days plus out_time - in_time
// (midnight here is the start of its date), less the break, plus one; a
// span beyond what the result can hold gives the largest value.
std::int32_t ELAPTIME(std::int32_t in_time, std::int32_t out_time, std::int32_t brk, std::int32_t in_date = 0,
                      std::int32_t out_date = 0);

}  // namespace common
