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

}  // namespace common
