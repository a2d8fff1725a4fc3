#include "common/hours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/elapsed.h"

namespace common {

using data::TrxRec;

std::int32_t net_hours(svc::Time start, svc::Time end, svc::Time brk) {
  std::int32_t net = ELAPTIME(start, end, brk);
  return net >= 2 ? net : kNoHours;
}

svc::Time break_of(svc::Time start, svc::Time end, std::int32_t hours, svc::Time fallback) {
  const std::int32_t gross = ELAPTIME(start, end, 0);
  if (gross < 2) return fallback;
  if (hours == kNoHours) return gross;
  return std::max<std::int32_t>(gross - hours, 0) + 1;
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

  // Spans in hundredths (the stored hours are the plus-one form).
  const std::int64_t net = shift.HOURS == kNoHours ? 0 : std::max<std::int64_t>(shift.HOURS - 1, 0);
  TrxRec first = shift;
  first.END = svc::kTimeMidnight;
  const std::int64_t p1 = std::int64_t{svc::kTimeEndOfDay} + 1 - shift.START;  // start to midnight, plus one
  // The first part's share of the break, in proportion to its length.
  const auto share = net == 0 ? std::int64_t{0}
                              : static_cast<std::int64_t>(std::trunc(static_cast<double>(p1) /
                                                                     static_cast<double>(shift.HOURS) * brk));
  const std::int64_t first_span = net == 0 ? 0 : std::clamp<std::int64_t>(p1 - share - 1, 0, net);
  auto hours_of = [](std::int64_t span) { 
    return span >= 1 && span + 1 <= kNoHours ? static_cast<std::int32_t>(span + 1) : kNoHours;
  };
  first.HOURS = hours_of(first_span);
  first.MARK2 = 1;

  TrxRec second = shift;
  second.DATE = shift.DATE + 1;
  second.START = svc::kTimeMidnight;
  second.MARK2 = 1;
  // The second part is the rest of the shift, so that the halves add up to
  // the whole; a share computed on its own would round a minute away.
  second.HOURS = hours_of(net - first_span);
  return {first, second};
}

}  // namespace common
