#pragma once
// Moving a site's data files between SQLite files and a database server.
//
// Every data file of the site (the setup file, the shared files of the data
// directory, the time-card and schedule files in use, the archive copies the
// library lists, the intent journal, and the tables kept inside the
// time-card files) is copied record by record with its positions, into
// tables (or files) of the same names on the other side, which are replaced.
// The source is opened for this program alone and kept open until the end,
// so no program can change it meanwhile, and it is left as it was. When every
// record count matches, VRL.CFG is switched by renaming a complete new copy
// over it: a stop at any point leaves the site on the side it was on, and a
// new run starts over.

#include <iosfwd>
#include <string>
#include <vector>

namespace vrlmigrate {

enum class Direction { None, ToServer, ToFiles };

struct Options {
  Direction direction = Direction::None;
  std::string conninfo;     // --to-server: the server's connection string
  std::string program_dir;  // the site's program directory
};

struct ParsedArgs {
  Options options;
  std::string error;  // blank when the command line is good
};

ParsedArgs parse_args(const std::vector<std::string>& args);
std::string usage();

// Why a connection string may not be used, or blank: a blank one, or what
// the record layer refuses as a site's setting (a password, which belongs
// in the server library's password file or PGPASSWORD, never on a command
// line or in VRL.CFG, where other users and logs would see it).
std::string conninfo_problem(const std::string& conninfo);

// Exit codes of a run.
enum Exit : int { kDone = 0, kFailed = 1, kInUse = 3 };

// Copies the site and switches it; progress and the final check go to
// `out`, the reason of a failure to `err`.
int migrate(const Options& opt, std::ostream& out, std::ostream& err);

// The text of VRL.CFG with its DATABASE setting set to `conninfo`, or
// removed when that is blank; every other line kept as it was.
std::string with_database(const std::string& cfg_text, const std::string& conninfo);

}  // namespace vrlmigrate
