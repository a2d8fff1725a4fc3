/*
 * Turns durations in hundredths of a second into hours-and-minutes numbers, decimal hours and
 * fixed-width report text, and pairs time-clock punches. The conversions keep no state, while
 * PunchPairing::feed carries the pending punch-in from one record to the next, so records must
 * arrive grouped by employee and in time order.
 */
#include "common/report_time.h"

#include "services/core/picture.h"

namespace common {

std::int64_t CONV_TIME(std::int64_t duration) {
  if (duration < 0) return -CONV_TIME(-duration);
  std::int64_t minutes = duration / 6000;
  return minutes / 60 * 100 + minutes % 60;
}

// There are 6000 hundredths of a second in a minute. For non-negative input both minute parts are
// below 60, so their sum is at most 118 and one carry is enough: 850 plus 120000 (20 minutes)
// makes 8 hours 70 minutes, returned as 910.
std::int64_t ADD_COMBO(std::int64_t combo, std::int64_t duration) {
  std::int64_t combo_min = combo % 100;
  std::int64_t combo_hours = (combo - combo_min) / 100;
  std::int64_t minutes = duration / 6000;
  std::int64_t sum_min = minutes % 60 + combo_min;
  std::int64_t sum_hours = minutes / 60 + combo_hours;
  if (sum_min >= 60) return (sum_hours + 1) * 100 + (sum_min - 60);
  return sum_hours * 100 + sum_min;
}

std::int64_t hours_x100(std::int64_t duration) {
  if (duration < 0) return -hours_x100(-duration);
  // A hundredth of an hour is 3600 hundredths of a second, and adding half of that, 1800, does the
  // rounding.
  return (duration + 1800) / 3600;
}

std::string hm_text(std::int64_t combo, int width) {
  bool neg = combo < 0;
  std::int64_t v = neg ? -combo : combo;
  std::string s = std::to_string(v / 100) + ":";
  std::int64_t m = v % 100;
  s += static_cast<char>('0' + m / 10);
  s += static_cast<char>('0' + m % 10);
  if (neg) s.insert(0, "-");
  auto w = static_cast<std::size_t>(width);
  if (s.size() > w) return std::string(w, '#');
  return std::string(w - s.size(), ' ') + s;
}

std::string hours_text(std::int64_t duration, int width) {
  return svc::format_number(svc::pic::number(width, 2, false, width >= 8), hours_x100(duration), 2);
}

std::string schedule_hhmm(std::int32_t hours) {
  if (hours == kReportNoHours || hours <= 0) return "00:00";
  return svc::format_time24(hours);
}

std::string date_range_text(bool filter_on, svc::Date from, svc::Date to) {
  if (filter_on && from > 0 && to > 0) return svc::format_date(from) + " - " + svc::format_date(to);
  return "None";
}

}  // namespace common

#include "common/elapsed.h"

namespace common {

PunchPairing::Line PunchPairing::feed(const data::VtiRec& r) {
  std::string_view emp = r.EMP.view();
  if (emp != emp_) {
    emp_.assign(emp);
    in_time_ = 0;
    in_date_ = 0;
  }
  Line l;
  if (r.PUNCH == "I") {
    in_time_ = r.ATIME;
    in_date_ = r.DATE;
    return l;
  }
  l.out = true;
  l.paired = in_time_ != 0;
  l.in_date = in_date_;
  l.in_time = in_time_;
  l.elapsed = in_time_ != 0 ? ELAPTIME(in_time_, r.ATIME, 0, in_date_, r.DATE) : 0;
  // Clearing the time marks the In as used, so a second Out in a row comes back unpaired.
  in_time_ = 0;  // the in-date stays, as in the time-card screens
  return l;
}

}  // namespace common
