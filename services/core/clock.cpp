/*
 * Reads the system time, breaks it down into local calendar fields and turns those into a day
 * number or a hundredths count.
 */
#include "services/core/clock.h"

#include <sys/time.h>

#include <ctime>

namespace svc {
namespace {
struct Local {
  std::tm tm{};
  long usec = 0;
};
Local local_now() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  Local l;
  time_t s = tv.tv_sec;
  ::localtime_r(&s, &l.tm);
  l.usec = tv.tv_usec;
  return l;
}
}  // namespace

Date SystemClock::today() const {
  Local l = local_now();
  return date_of(l.tm.tm_mon + 1, l.tm.tm_mday, l.tm.tm_year + 1900);
}

Time SystemClock::now() const {
  Local l = local_now();
  // Microseconds to hundredths: 999,999 / 10,000 gives 99.
  return time_of(l.tm.tm_hour, l.tm.tm_min, l.tm.tm_sec, static_cast<int>(l.usec / 10000));
}

}  // namespace svc
