#pragma once
// Creating a site: the program directory (VRLSET.DAT, VRLPORTS.CFG, the help
// files, the user guide) and the data directory with every shared data file
// and the contents delivered with the system, plus the first administrator.
// Optionally a sample company (--demo) or a large benchmark site (--size).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/core/clock.h"

namespace vrlinit {

// A fault while making the site (a file that cannot be written, a record
// file that refuses an add). The message says what and where.
struct SiteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Admin {
  std::string user_id;   // stored upper-cased
  std::string password;  // 1 to 10 characters
  std::string last;      // name group of the administrator's employee record
  std::string first;
};

struct BulkSize {
  int employees = 0;
  std::int64_t punches = 0;
};

struct Options {
  std::string program_dir;
  std::string data_dir;  // blank: PROGRAM_DIR/DATA/
  bool force = false;
  bool demo = false;
  std::optional<BulkSize> size;
  std::string company;  // blank: the demo company for --demo, else none
  std::string group;    // the site's group; blank: the invoking user's group
  std::string fix_dir;  // --fix-permissions: only close this directory
  std::string database; // --database: the server's connection string; blank: SQLite files
  Admin admin;
};

// Absolute directories, each ending in "/".
struct SitePaths {
  std::string program_dir;
  std::string data_dir;
};

// Resolves the directories of the options. Throws SiteError when the data
// directory is too long for the setup record's "Data Location" field.
SitePaths resolve_paths(const Options& opt);

// The first file of an existing site found at these paths (VRLSET.DAT or a
// data file), or blank when there is none; on the server `database` names
// when it is not blank.
std::string existing_site_file(const SitePaths& paths, const std::string& database = {});

// Throws SiteError when the program or data directory exists with other
// files in it and not the site's mode: a site does not take such a
// directory over (its group and mode would change).
void refuse_foreign_dirs(const SitePaths& paths);

enum class Outcome { Created, SiteExists };

// Makes the site. Without opt.force an existing site is left alone and
// SiteExists returned; with it, the old site's files are replaced. Every
// date written comes from `clock`. Progress lines go to `log`. Faults throw
// SiteError; a half-made site is left for --force to replace.
Outcome create_site(const Options& opt, const svc::Clock& clock, std::ostream& log);

// --fix-permissions: directories 2770 and files 0660 throughout `dir`, given
// `group` when it is not blank. Reports to `log`; false when an entry could
// not be changed.
bool fix_site_permissions(const std::string& dir, const std::string& group, std::ostream& log);

// Checks of the administrator's identity; blank when acceptable, else the
// reason. User ids are compared upper-cased everywhere (command lines are
// upper-cased), so they are stored that way.
std::string user_id_problem(std::string_view id);
std::string password_problem(std::string_view password);

// "LAST,FIRST" into the name group; "Administrator" when blank.
void parse_name(std::string_view text, Admin& admin);

}  // namespace vrlinit
