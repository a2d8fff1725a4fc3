#include "common/hours.h"

#include <cmath>
#include <cstdio>

#include "common/elapsed.h"

namespace common {

using data::TrxRec;

std::int32_t net_hours(svc::Time start, svc::Time end, svc::Time brk) {
  std::int32_t net = ELAPTIME(start, end, brk);
  return net >= 2 ? net : kNoHours;
}

std::int64_t counted_hours(std::int32_t hours) { return hours == kNoHours ? 1 : hours; }

svc::Time shown_hours(std::int32_t hours) { return hours == kNoHours ? 1 : hours; }

std::string hours_text(std::int64_t total) {
  std::int64_t minutes = total / 100 / 60;
  char b[32];
  std::snprintf(b, sizeof b, "%lld.%02lld", static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
  return b;
}

std::vector<TrxRec> overnight(const TrxRec& shift, svc::Time brk, std::string_view method) {
  const bool past_midnight = shift.END < shift.START && shift.END > svc::kTimeMidnight;
  if (!past_midnight) return {shift};
  if (method == "E") {
    TrxRec r = shift;
    r.DATE = shift.DATE + 1;
    return {r};
  }
  if (method != "D") return {shift};

  const std::int64_t net = shift.HOURS;
  TrxRec first = shift;
  first.END = svc::kTimeMidnight;
  const std::int64_t p1 = std::int64_t{svc::kTimeEndOfDay} + 1 - shift.START;  // start to midnight
  // The first part's share of the break, in proportion to its length.
  const auto share =
      static_cast<std::int64_t>(std::trunc(static_cast<double>(p1) / static_cast<double>(net) * brk));
  auto hours_of = [](std::int64_t h) { return h >= 2 && h <= kNoHours ? static_cast<std::int32_t>(h) : kNoHours; };
  first.HOURS = hours_of(p1 - share);
  first.MARK2 = 1;

  TrxRec second = shift;
  second.DATE = shift.DATE + 1;
  second.START = svc::kTimeMidnight;
  second.MARK2 = 1;
  // The rest of the break goes to the second part. Past a minute of it the
  // part gets one minute more than its end less the rest, so that the two
  // halves add up to a minute more than the whole shift.
  const std::int64_t rest = (brk > 0 ? std::int64_t{brk} - 1 : 0) - share;
  second.HOURS = hours_of(rest >= svc::kMinute ? shift.END + svc::kMinute - rest : shift.END + 1 - rest);
  return {first, second};
}

}  // namespace common
