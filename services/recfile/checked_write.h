#pragma once
// The save of every form that changes or deletes a record, guarded against
// changes made by another station since the form read the record.
//
// The form keeps a copy of the record as it was read and its position. At
// the save, with the edited record in the buffer:
//   - hold the file's records and read the record again by its position;
//   - gone (35): a change becomes an add of the edited record, a delete
//     simply ends;
//   - there but different in any byte from the saved copy: release, leave
//     the stored record in the buffer and report Changed, so the form shows
//     it, takes it as its new saved copy and lets the operator edit again;
//   - otherwise write the edited record (put or delete) and release.
// An add needs no hold.

#include <string>
#include <type_traits>

#include "services/recfile/guard.h"
#include "services/recfile/recfile.h"

namespace svc {

enum class WriteAction : std::uint8_t { Add, Change, Delete };

enum class SaveOutcome : std::uint8_t {
  Written,  // added, changed or deleted as asked
  ReAdded,  // a change of a record deleted meanwhile: the edited record was added
  Gone,     // a delete of a record deleted meanwhile: nothing left to do
  Changed,  // another station changed it; the buffer holds the stored record
  Failed,   // the file's errcode()/error() tell why (40 duplicate key, 43 held, ...)
};

// How long a save waits for another station's hold before giving up (43).
inline constexpr int kHoldSeconds = 10;

// What a save does besides its own write, inside the same transaction (a
// journal entry): called after a successful write with the outcome and the
// record as stored before (nullptr for an add). It returns 0, or an error
// code after putting its text into the file's handle; the save is then
// rolled back whole and reported Failed.
struct NothingMore {
  template <class T>
  int operator()(SaveOutcome, const T*) const { return kOk; }
};

template <class T, class Also = NothingMore>
SaveOutcome save_checked(RecFile<T>& f, WriteAction action, RecPos pos, const T& saved,
                         int hold_seconds = kHoldSeconds, Also also = {}) {
  constexpr bool more = !std::is_same_v<Also, NothingMore>;
  // Undoes the write after `also` failed, keeping its error.
  auto undo = [&](auto& guard) {
    int err = f.errcode();
    std::string text = f.error();
    guard.abandon();
    f.core().restore_error(err, std::move(text));
    return SaveOutcome::Failed;
  };
  if (action == WriteAction::Add) {
    if constexpr (!more) {
      return f.add() == kOk ? SaveOutcome::Written : SaveOutcome::Failed;
    } else {
      Lock lock(f, hold_seconds);
      if (!lock) return SaveOutcome::Failed;
      if (f.add() != kOk || also(SaveOutcome::Written, static_cast<const T*>(nullptr)) != kOk) return undo(lock);
      return lock.commit() == kOk ? SaveOutcome::Written : SaveOutcome::Failed;
    }
  }
  const T edited = f.rec;
  Hold hold(f, hold_seconds);
  if (!hold) return SaveOutcome::Failed;
  // The hold is released on every path, also when a write failed: a failed
  // write changed nothing, and a lock around this save keeps its own work.
  auto finish = [&](SaveOutcome o) {
    int err = f.errcode();
    std::string text = f.error();
    int rel = hold.commit();
    if (o == SaveOutcome::Failed) f.core().restore_error(err, std::move(text));
    else if (rel != kOk) o = SaveOutcome::Failed;  // the commit itself failed
    return o;
  };
  // A write done: what goes with it, then the commit.
  auto done = [&](SaveOutcome o, const T* before) {
    if (also(o, before) != kOk) return undo(hold);
    return finish(o);
  };
  int rc = f.get_pos(pos);
  if (rc == kErrNoRecord) {
    if (action == WriteAction::Delete) return finish(SaveOutcome::Gone);
    f.rec = edited;
    if (f.add() != kOk) return finish(SaveOutcome::Failed);
    return done(SaveOutcome::ReAdded, nullptr);
  }
  if (rc != kOk) return finish(SaveOutcome::Failed);
  if (!(f.rec == saved)) return finish(SaveOutcome::Changed);
  const T before = f.rec;
  f.rec = edited;
  rc = action == WriteAction::Change ? f.put_at(pos) : f.del_at(pos);
  if (rc != kOk) return finish(SaveOutcome::Failed);
  return done(SaveOutcome::Written, &before);
}

}  // namespace svc
