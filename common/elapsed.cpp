#include "common/elapsed.h"

#include <limits>

#include "services/core/datetime.h"

namespace common {

std::int32_t ELAPTIME(std::int32_t in_time, std::int32_t out_time, std::int32_t brk, std::int32_t in_date,
                      std::int32_t out_date) {
  // Widened so that a span of many days or an extreme argument cannot wrap.
  std::int64_t in = in_time;
  std::int64_t out = out_time;
  std::int64_t b = brk > 0 ? std::int64_t{brk} - 1 : brk;  // a standard time made hundredths
  std::int64_t result = 0;
  const std::int64_t days = std::int64_t{out_date} - in_date;
  if (in != 0 && out != 0) {
    if (days >= 1) {
      // Two moments on different dates: their true distance. The steps
      // without dates would fold a pair a day apart into one day (8:00 to
      // 9:00 the next day would be 1:00, a whole day nothing).
      result = days * svc::kDay + (out - in) + 1;
    } else {
      if (in == svc::kTimeMidnight) in = svc::kTimeEndOfDay;
      if (out == svc::kTimeMidnight) out = svc::kTimeEndOfDay;
      if (out < in) out += svc::kDay;
      if (out == in) out -= 1;
      result = out - in + 1;
    }
  }
  result -= b;
  if (result > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (result < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(result);
}

}  // namespace common
