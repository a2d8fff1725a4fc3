#pragma once
// The clock of a program: today's date and the time of day. Programs ask
// their context's clock, never the system directly, so that tests can fix
// the time without any switch in the product.

#include "services/core/datetime.h"

namespace svc {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() const = 0;
  // Hundredths of a second since midnight plus one.
  virtual Time now() const = 0;
};

// The system clock in local time.
class SystemClock final : public Clock {
 public:
  Date today() const override;
  Time now() const override;
};

// A clock that shows what it is told; tests advance it by hand.
class FixedClock final : public Clock {
 public:
  FixedClock(Date d, Time t) : date_(d), time_(t) {}
  Date today() const override { return date_; }
  Time now() const override { return time_; }
  void set(Date d, Time t) {
    date_ = d;
    time_ = t;
  }
  // Moves the clock on by hundredths of a second, across midnight if need be.
  void advance(int hundredths) {
    long long t = static_cast<long long>(time_ - 1) + hundredths;
    while (t >= kDay) {
      t -= kDay;
      ++date_;
    }
    time_ = static_cast<Time>(t) + 1;
  }

 private:
  Date date_;
  Time time_;
};

}  // namespace svc
