#pragma once
// A consistent copy of a record file that stations may be writing to.
//
// The copy is made through the engine's own online backup from one read
// snapshot of the file, so it holds every record and key as they stood at
// one moment, never a mix of before and after a station's write. Copying
// the bytes of a live file could catch a write half done (or miss the
// writes still in the file's write-ahead log); this never does.
//
// The copy is written under a temporary name in the target directory and
// appears under its own name only when complete and on disk: a failure at
// any point leaves no file `to` behind. An existing `to` is never
// replaced.
//
// With `empty_source`, the file's records are deleted in the same
// transaction as the copy is read: other stations' writes wait for the copy
// (up to their own wait limit) and a record added meanwhile is in the copy
// or in the emptied file, never lost between them. The file keeps its
// layout and keys, and record positions are still never given again.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

struct CopyResult {
  // 0 done; 2 `from` missing; 5 `to` exists already or cannot be written;
  // 32 `from` is open for one station alone, or its writers did not let go
  // within the wait; 39 no room left for the copy (the text names its
  // directory); 48 `from` is damaged; 90 any other failure.
  int code = 0;
  std::string text;  // why, for the operator; empty when done
};

// Copies the record file `from` (a BASE.DAT) into the new file `to`. With
// `empty_table` not empty, also empties that table of `from` (the file's
// base name, "VTIME") in the same transaction. `wait_ms` bounds the wait for
// other stations' writes to finish.
// For a caller that journals the copy's steps:
struct CopySteps {
  // The temporary copy's name (beside `to`); empty: one is chosen. A name
  // known beforehand can be found and removed after a kill.
  std::string temp;
  // Called once the temporary copy is complete and on disk, before the
  // source is emptied and before the copy gets its name.
  std::function<void()> copied;
  // When emptying: fills in the record positions that stay in the file and
  // are left out of the copy (a time card's open punch-ins); false when they
  // cannot be read, and nothing is copied. Called once the file's writers
  // are held off, so what it reads stands until the copy is taken.
  std::function<bool(std::vector<std::int64_t>&)> keep;
};

// When emptying: the source is emptied before the copy gets its name, so
// a stop between the two leaves the records in the complete temporary copy
// (which publish_copy() then names), never in neither file.
CopyResult copy_file_consistent(const std::string& from, const std::string& to, std::string_view empty_table = {},
                                int wait_ms = 30000, const CopySteps& steps = {});

// Gives a complete temporary copy its name `to`, never replacing another
// file; safe to repeat (a copy already named is left as it is).
CopyResult publish_copy(const std::string& temp, const std::string& to);

// Removes a temporary copy and the engine's journal beside it.
void remove_copy(const std::string& temp);

struct EmptyResult {
  int code = 0;
  std::string text;
  std::int64_t deleted = 0;  // records of the copy taken out of the file
  std::int64_t kept = 0;     // records of the copy changed in the file since, left in it
};

// The emptying of a copy whose program stopped before it was committed:
// deletes from table `table` of `file` every record that `copy` holds
// unchanged (same position, same fields). Safe to repeat: after an emptying
// that did commit, there is nothing left to delete. Records added or
// changed since the copy stay.
EmptyResult empty_copied(const std::string& file, const std::string& copy, std::string_view table,
                         int wait_ms = 30000);

}  // namespace svc
