// vrlmigrate: moves a site between SQLite files and a database server. See
// `vrlmigrate --help`.

#include <iostream>
#include <string>
#include <vector>

#include "common/about.h"
#include "services/sys/permissions.h"
#include "tools/vrlmigrate/migrate.h"

int main(int argc, char** argv) {
  static const std::string kUsage = vrlmigrate::usage();
  const common::About about{"vrlmigrate", "moves a Vorlane! site between SQLite files and a database server", kUsage};
  // Information switches are answered before parse_args, which would otherwise demand a direction
  // and a program directory.
  if (auto rc = common::answer_info_switches(argc, argv, about)) return *rc;
  auto args = vrlmigrate::parse_args(std::vector<std::string>(argv + 1, argv + argc));
  if (!args.error.empty()) return common::usage_error(about.name, args.error, kUsage);
  // Set before migrate creates anything: replace_file asks for mode 0666 and relies on the umask
  // to narrow it.
  svc::use_site_umask();
  return vrlmigrate::migrate(args.options, std::cout, std::cerr);
}
