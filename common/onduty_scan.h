#pragma once
// The search for the employees on duty, shared by the administrator's
// on-duty table and the report program's on-duty report: every employee
// with a user id whose latest punch is an In, found by the same latest-punch
// search, and the scratch file of one user that holds them for one run.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

enum class OnDutyScan { kDone, kCancelled, kEmpError, kPunchError };

// Reads EMPWIN in record order. `step` runs once per employee read (the
// progress, a waiting key); false abandons the search. `found` gets each
// employee on duty and the In punch that is his latest. The time cards are
// read in one read transaction; each employee's direction comes from the
// key alone and only the punches of those on duty are read.
OnDutyScan scan_on_duty(svc::RecFile<data::EmpRec>& emp, svc::RecFile<data::VtiRec>& vti,
                        const std::function<bool()>& step,
                        const std::function<bool(const data::EmpRec&, const data::VtiRec&)>& found);

// The scratch file's path: `dir`, the first seven characters of the user
// id followed by "@" (characters other than letters, digits, "_" and "-"
// become "_", so that an id never leads the path elsewhere), `suffix` and
// ".DAT".
std::string onduty_scratch_path(const std::string& dir, std::string_view user_id, std::string_view suffix = "");

// The scratch file of one run: made (or a leftover of an earlier run
// emptied) and held for this station alone; closed and removed, with the
// engine's side files, when the object goes, whichever way the run ends.
template <class Rec>
class ScratchFile {
 public:
  explicit ScratchFile(std::string path) : path_(std::move(path)) {}
  ~ScratchFile() {
    file.close();
    if (made_) {
      std::error_code ec;
      for (const char* end : {"", "-wal", "-shm", "-journal", ".lck"}) std::filesystem::remove(path_ + end, ec);
    }
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // False when the file cannot be made; then nothing of it is removed,
  // since it may be the same user's table at another station.
  bool make() {
    // Rebuilt on every run: nothing in it needs to survive a crash.
    file.set_durable(false);
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
      int rc = file.open(path_, svc::OpenMode::Exclusive);
      if (rc == svc::kErrInUse) return false;
      if (rc == svc::kOk) {
        made_ = true;
        return file.empty() == svc::kOk;
      }
      // A damaged leftover nobody holds: start afresh.
      for (const char* end : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + end, ec);
    }
    if (file.create(path_) != svc::kOk) return false;
    made_ = true;
    return file.open(path_, svc::OpenMode::Exclusive) == svc::kOk;
  }
  const std::string& path() const { return path_; }

  svc::RecFile<Rec> file;

 private:
  std::string path_;
  bool made_ = false;
};

}  // namespace common
