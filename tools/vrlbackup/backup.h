#pragma once
// Backing up a site while it is in use, checking a backup and putting one
// back.
//
// A backup is one directory DEST/VRL-YYYYMMDD-HHMMSS holding DATA/ (every
// record file of the data directory), PROGRAM/ (the setup file VRLSET.DAT
// and the settings files VRLPORTS.CFG and VRL.CFG), EXTRA/ (an employee,
// time-card or schedule file the setup keeps outside the data directory)
// and MANIFEST. Each record file is copied through the engine's online
// backup from one read snapshot, so stations go on punching and every copy
// is whole. The backup is written under a hidden name and gets its own
// name only when complete: a stopped backup leaves no directory that looks
// like one (the next backup removes the leftover).
//
// MANIFEST is text, one line a file, fields separated by tabs:
//   db|file  RELATIVE_PATH  ORIGINAL_PATH  BYTES  SHA256  TABLE=ROWS;...
// after a first line "vrlbackup 1" and the lines "site DIR", "data DIR",
// "made YYYY-MM-DD HH:MM:SS".

#include <iosfwd>
#include <string>
#include <vector>

namespace vrlbackup {

struct BackupOptions {
  std::string site_dir;  // the program directory (VRLSET.DAT)
  std::string dest;      // where the backups are kept
  int keep = 0;          // 0: keep every backup
};

// Exit codes of the program.
enum Exit : int { kOk = 0, kFailed = 1, kUsage = 2, kInUse = 3 };

// Makes one backup; progress and faults go to `log`. Returns an exit code.
int backup(const BackupOptions& opt, std::ostream& log);

// Checks a backup (a backup directory, or DEST: its newest backup): every
// file there, of its size and checksum, every record file passing the
// engine's integrity check with the rows the manifest counts.
int verify(const std::string& where, std::ostream& log);

// Puts a backup back into the site at `site_dir` when no program has the
// site open. Checks it first; every file is staged beside its target and
// then renamed over it, so a target is always either the old file or the
// backup's. Running it again after a stop finishes it.
int restore(const std::string& where, const std::string& site_dir, std::ostream& log);

// The backups in `dest`, oldest first (full paths).
std::vector<std::string> backups_in(const std::string& dest);

}  // namespace vrlbackup
