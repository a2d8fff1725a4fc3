// vrlbackup: backs up a site while it is in use, checks a backup and puts
// one back. See `vrlbackup --help`.

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "common/about.h"
#include "services/sys/permissions.h"
#include "tools/vrlbackup/backup.h"

namespace {

const common::About kAbout{
    "vrlbackup", "backs up a Vorlane! site while its stations punch",
    "Usage: vrlbackup [--keep N] SITE_DIR DEST\n"
    "       vrlbackup --verify BACKUP\n"
    "       vrlbackup --restore BACKUP SITE_DIR\n"
    "\n"
    "SITE_DIR is the program directory of a site (the one holding VRLSET.DAT).\n"
    "A backup copies every data file, the setup file and the settings files into a\n"
    "new directory DEST/VRL-YYYYMMDD-HHMMSS with a MANIFEST of their row counts and\n"
    "checksums. Each data file is copied whole from one moment while the programs\n"
    "go on working. BACKUP is one such directory, or DEST for its newest backup.\n"
    "\n"
    "  --keep N      after the backup, keep only the newest N backups in DEST\n"
    "  --verify      check a backup: every file there, unchanged and undamaged\n"
    "  --restore     check a backup, then put it back into SITE_DIR; every program\n"
    "                of the site must be ended first\n"
    "\n"
    "Exit codes: 0 done, 1 failure, 2 bad command line, 3 the site is in use.\n"};

// Puts the reason and the full help text together, so that each complaint about the command line
// looks the same.
int usage_error(const std::string& why) {
  return common::usage_error(kAbout.name, why, common::help_text(kAbout));
}

}  // namespace

int main(int argc, char** argv) {
  // Holds a value only when a switch was answered here, and that value is the exit code; otherwise
  // the program goes on.
  if (auto rc = common::answer_info_switches(argc, argv, kAbout)) return *rc;
  // Set before any file or directory is made, because the mask shapes the mode of each one created
  // afterwards, the lock files of a restore included.
  svc::use_site_umask();
  std::vector<std::string> pos;
  // Stays 0 unless --keep is given, since the parser takes no number below 1. The tests below use
  // that to refuse --keep with --verify and --restore.
  int keep = 0;
  bool do_verify = false, do_restore = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      if (++i >= argc) return usage_error("--keep needs a number");
      const std::string v = argv[i];
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), keep);
      // from_chars() stops at the first character that is no digit, so the end is compared as
      // well: "5x" is refused, as are an empty text and a number too large for int.
      if (ec != std::errc() || p != v.data() + v.size() || keep < 1) return usage_error("--keep takes a number from 1");
    } else if (a == "--verify") {
      do_verify = true;
    } else if (a == "--restore") {
      do_restore = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option " + a);
    } else {
      pos.push_back(a);
    }
  }
  // The file system calls without an error_code throw on failure; such a fault ends as a message
  // and exit code 1.
  try {
    if (do_verify && do_restore) return usage_error("choose one of --verify and --restore");
    if (do_verify) {
      if (pos.size() != 1 || keep) return usage_error("--verify takes one backup");
      return vrlbackup::verify(pos[0], std::cout);
    }
    if (do_restore) {
      if (pos.size() != 2 || keep) return usage_error("--restore takes a backup and a site directory");
      return vrlbackup::restore(pos[0], pos[1], std::cout);
    }
    if (pos.size() != 2) return usage_error("give the site directory and where the backups go");
    // Filled by position: site directory, destination, number to keep.
    return vrlbackup::backup({pos[0], pos[1], keep}, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "vrlbackup: " << e.what() << "\n";
    return vrlbackup::kFailed;
  }
}
