#pragma once
// Scoped locks and holds.
//
//   svc::Hold h(f, svc::kHoldSeconds);
//   if (!h) return h.rc();            // not taken: nothing to undo
//   ... read again, write ...
//   if (int e = h.commit(); e != svc::kOk) ...   // the write is kept only here
//
// A guard that goes out of scope without commit() (an early return, an error
// stop unwinding the stack) rolls the file's whole transaction back, so work
// that was never finished is never kept; a lock or hold taken around it then
// reports 38 at its own end instead of committing half. A guard whose lock
// or hold was refused does nothing on destruction.

#include "services/recfile/recfile.h"

namespace svc {

class Lock {
 public:
  template <class F>
  Lock(F& f, int wait_seconds) : Lock(f.core(), wait_seconds) {}
  Lock(RecFileCore& f, int wait_seconds) : f_(&f), rc_(f.lock(wait_seconds)) {}
  ~Lock() { abandon(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  explicit operator bool() const { return rc_ == kOk && !done_; }
  // The result of taking the lock.
  [[nodiscard]] int rc() const { return rc_; }
  // Unlocks: the work under the lock is committed when no other lock or
  // hold of the file remains. The guard is done after it either way.
  [[nodiscard]] int commit() {
    if (!*this) return rc_ != kOk ? rc_ : kErrNotLocked;
    done_ = true;
    return f_->unlock();
  }
  // Rolls the work back now.
  void abandon() {
    if (!*this) return;
    done_ = true;
    f_->rollback();
  }

 private:
  RecFileCore* f_;
  int rc_;
  bool done_ = false;
};

class Hold {
 public:
  template <class F>
  Hold(F& f, int wait_seconds) : Hold(f.core(), wait_seconds) {}
  Hold(RecFileCore& f, int wait_seconds) : f_(&f), rc_(f.hold(wait_seconds)) {}
  ~Hold() { abandon(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  explicit operator bool() const { return rc_ == kOk && !done_; }
  [[nodiscard]] int rc() const { return rc_; }
  // Releases: what was written under the hold is committed when no other
  // lock or hold of the file remains.
  [[nodiscard]] int commit() {
    if (!*this) return rc_ != kOk ? rc_ : kErrNotLocked;
    done_ = true;
    return f_->release();
  }
  void abandon() {
    if (!*this) return;
    done_ = true;
    f_->rollback();
  }

 private:
  RecFileCore* f_;
  int rc_;
  bool done_ = false;
};

}  // namespace svc
