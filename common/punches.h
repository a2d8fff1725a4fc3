#pragma once
// The searches for an employee's punches in VTIME that the punch clock, the
// time-card form and the on-duty table rest on, and the punch add that all
// of them share.

#include <optional>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

// The latest punch of an employee as the punch clock decides it: reading
// VTIME backwards along its first key from the end of this employee's
// records, the first record carrying this employee id. The employee's own
// records come first, so normally one indexed read answers; an employee
// whose id is nowhere on file is answered by one more (the key by id);
// only an employee with no records under this name group but some under
// another looks on towards the start of the file, one read for each name
// group and id before his. Uses the file's buffer and leaves no read
// running. Returns 0 with `found` set (nullopt when there is none) and
// `pos` its position (0 for none), or the file's error code when a read
// failed (its error() says why).
[[nodiscard]] int latest_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name,
                               const svc::Text<9>& emp, std::optional<data::VtiRec>& found,
                               svc::RecPos* pos = nullptr);

// The last record filed under exactly this name group and employee id (one
// indexed read), or nullopt. Returns 0, or the file's error code.
[[nodiscard]] int last_own_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name,
                                 const svc::Text<9>& emp, std::optional<data::VtiRec>& found);

// The same search answered from the key alone: `status` is the record's
// PUNCH (blank for none) and `pos` its position (0 for none); the record
// itself is not read.
[[nodiscard]] int last_own_status(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name,
                                  const svc::Text<9>& emp, svc::Text<1>& status, svc::RecPos& pos);

enum class PunchAdd {
  Added,   // the punch is on file
  OnFile,  // another punch came first with this direction: nothing added
  Failed,  // a read or the add failed: the file's errcode() and error() say why
};

// The decision and the add of a punch, to be run inside the caller's lock
// of the file (the punch transaction, where more writes may join it). Reads
// the latest punch of `punch`'s employee; when it is no longer the one at
// `opened_with` (the position of the latest punch when the form was opened,
// 0 for none) and has `punch`'s direction, adds nothing and gives it in
// `on_file`. Otherwise adds `punch`; the file's position() is then the new
// record's.
PunchAdd add_punch_locked(svc::RecFile<data::VtiRec>& vti, const data::VtiRec& punch, svc::RecPos opened_with,
                          std::optional<data::VtiRec>& on_file);

// The employee's key lock (lock_key on his id, waiting up to
// kPunchWaitSeconds) and then latest_punch: on a server the lock and the
// first read in one round trip. `locked` says whether the lock was taken:
// when not, the lock's error; otherwise latest_punch's outcome, the lock held.
[[nodiscard]] int lock_and_latest_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name,
                                        const svc::Text<9>& emp, std::optional<data::VtiRec>& found, bool& locked,
                                        svc::RecPos* pos = nullptr);

// add_punch_locked after its read: the decision on `latest` (at `at`) and the add.
PunchAdd add_decided(svc::RecFile<data::VtiRec>& vti, const data::VtiRec& punch, svc::RecPos opened_with,
                     const std::optional<data::VtiRec>& latest, svc::RecPos at, std::optional<data::VtiRec>& on_file);

// The punch transaction: takes the employee's key lock (waiting up to
// kPunchWaitSeconds for other stations, error 32 after that), runs
// add_punch_locked, then `also()` when the punch was added (the writes that
// belong with it; it returns 0 or its error code), and commits. Anything
// that fails undoes all of it: Failed, with the file's errcode() and
// error() saying why (or also's code when the file shows none).
template <class Also>
PunchAdd add_punch(svc::RecFile<data::VtiRec>& vti, const data::VtiRec& punch, svc::RecPos opened_with,
                   std::optional<data::VtiRec>& on_file, Also&& also);

// The punch transaction of a punch decided on what is on file inside it,
// where no form showed an earlier view (a badge read): takes the employee's
// key lock as add_punch does, reads the latest punch of (`name`, `emp`),
// `decide(latest)` fills `punch` from it, then the add, `also()` and the
// commit as add_punch. One transaction and no read before it; never OnFile,
// since nothing can come first between the read and the add. `decide` is
// not called when the lock or the read failed.
template <class Decide, class Also>
PunchAdd add_decided_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                           data::VtiRec& punch, Decide&& decide, Also&& also);

// How long a punch waits for other stations' writes before it gives up
// (the file's error 32), as a single write always has.
inline constexpr int kPunchWaitSeconds = 30;

namespace detail {

// The end of a punch transaction whose decision is `outcome`: also() after
// an add, then the commit, or the rollback of all of it.
template <class Also>
PunchAdd finish_punch(svc::RecFile<data::VtiRec>& vti, PunchAdd outcome, Also&& also) {
  int code = outcome == PunchAdd::Failed ? vti.errcode() : svc::kOk;
  std::string text = code != svc::kOk ? vti.error() : std::string{};
  if (outcome == PunchAdd::Added) {
    const svc::RecPos at = vti.position();
    if (int e = also(); e != svc::kOk) {
      outcome = PunchAdd::Failed;
      code = vti.errcode() != svc::kOk ? vti.errcode() : e;
      text = vti.errcode() != svc::kOk ? vti.error() : std::string(svc::rec_error_text(e));
    }
    vti.core().set_current(at);
  }
  if (outcome == PunchAdd::Failed) {
    vti.core().rollback();
    vti.core().restore_error(code, std::move(text));
    return outcome;
  }
  if (vti.unlock() != svc::kOk) return PunchAdd::Failed;
  return outcome;
}

}  // namespace detail

template <class Also>
PunchAdd add_punch(svc::RecFile<data::VtiRec>& vti, const data::VtiRec& punch, svc::RecPos opened_with,
                   std::optional<data::VtiRec>& on_file, Also&& also) {
  on_file.reset();
  // Only this employee's punches wait for each other (on a server; on the
  // files every writer takes its turn).
  std::optional<data::VtiRec> latest;
  svc::RecPos at = 0;
  bool locked = false;
  const int rc = lock_and_latest_punch(vti, punch.EMPNAME, punch.EMP, latest, locked, &at);
  if (!locked) return PunchAdd::Failed;
  return detail::finish_punch(vti, rc != svc::kOk ? PunchAdd::Failed : add_decided(vti, punch, opened_with, latest, at, on_file),
                              also);
}

template <class Decide, class Also>
PunchAdd add_decided_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                           data::VtiRec& punch, Decide&& decide, Also&& also) {
  std::optional<data::VtiRec> latest;
  bool locked = false;
  const int rc = lock_and_latest_punch(vti, name, emp, latest, locked);
  if (!locked) return PunchAdd::Failed;
  PunchAdd outcome = PunchAdd::Failed;
  if (rc == svc::kOk) {
    decide(latest);
    vti.rec = punch;
    outcome = vti.add_kept() == svc::kOk ? PunchAdd::Added : PunchAdd::Failed;
  }
  return detail::finish_punch(vti, outcome, also);
}

}  // namespace common
