#pragma once
// The program's own settings: a small text file VRL.CFG in the program
// directory, one setting a line,
//
//     # the switch that signs on a site that has no administrator
//     RESCUE_SWITCH = KORMEX
//
// Names are found without regard to case; blanks around the name and the
// value are dropped; a line starting with '#' is a comment, and a line
// without '=' is ignored. A missing file, or a setting the file does not
// name, gives the setting's default.

#include <map>
#include <string>
#include <string_view>

namespace common {

inline constexpr std::string_view kConfigName = "VRL.CFG";

// The rescue switch's word ("/KORMEX" on the command line). An empty value
// in the file turns the switch off.
inline constexpr std::string_view kRescueSwitch = "RESCUE_SWITCH";
inline constexpr std::string_view kRescueSwitchDefault = "KORMEX";

// The site's database server: "DATABASE = host=srv dbname=vrl user=clock"
// keeps the data files as tables on that server instead of SQLite files in
// the data directory (absent or blank: the files). The password never goes
// here: the server library reads it from ~/.pgpass, PGPASSFILE or
// PGPASSWORD.
inline constexpr std::string_view kDatabase = "DATABASE";

class Config {
 public:
  Config() = default;
  // Settings from the text of a configuration file.
  static Config parse(std::string_view text);
  // Settings from `program_dir` & "VRL.CFG"; no settings when the file
  // cannot be read.
  static Config load(const std::string& program_dir);

  // The value of `name`, or `fallback` when the file does not set it.
  std::string get(std::string_view name, std::string_view fallback) const;
  bool has(std::string_view name) const;

  // The rescue switch's word, upper-cased; "" when it is turned off.
  std::string rescue_switch() const;
  // The DATABASE setting; "" for the SQLite files.
  std::string database() const { return get(kDatabase, ""); }

 private:
  std::map<std::string, std::string> values_;  // by upper-cased name
};

// VRL.CFG read again only when the file has changed: for a setting looked
// at on every sign-on, a look at the file's identity, size and times instead
// of reading it. A file changed within a moment of its reading is read again
// next time, as its time may not have moved since.
class ConfigCopy {
 public:
  const Config& get(const std::string& program_dir);

 private:
  struct Look {
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, mtime_ns = 0, ctime_ns = 0;
    bool operator==(const Look&) const = default;
  };
  bool valid_ = false;
  bool settled_ = false;  // the file had not changed just before it was read
  std::string dir_;
  Look look_;
  Config config_;
};

}  // namespace common
