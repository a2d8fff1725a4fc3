#pragma once
// The command line of vrlinit.

#include <string>
#include <vector>

#include "tools/vrlinit/site.h"

namespace vrlinit {

struct ParsedArgs {
  Options options;
  bool help = false;
  bool have_user = false;      // --admin-user given
  bool have_password = false;  // --admin-password given
  bool have_name = false;      // --admin-name given
  std::string error;           // blank when the command line is good
};

ParsedArgs parse_args(const std::vector<std::string>& args);

// The text of `vrlinit --help`.
std::string usage();

}  // namespace vrlinit
