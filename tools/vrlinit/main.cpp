// vrlinit: creates a Vorlane! site. See `vrlinit --help`.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "common/about.h"
#include "services/core/clock.h"
#include "services/sys/permissions.h"
#include "tools/vrlinit/options.h"
#include "tools/vrlinit/prompt.h"
#include "tools/vrlinit/site.h"

int main(int argc, char** argv) {
  using namespace vrlinit;
  // Recognized as the first argument only; parse_args does not know this option and would report
  // it as unknown.
  if (argc > 1 && std::string(argv[1]) == "--version") {
    std::cout << common::version_text({"vrlinit", "", ""});
    return 0;
  }
  ParsedArgs args = parse_args(std::vector<std::string>(argv + 1, argv + argc));
  // Help is tested before the error, so a command line with both a mistake and --help prints the
  // help and exits 0.
  if (args.help) {
    std::cout << usage();
    return 0;
  }
  if (!args.error.empty()) return common::usage_error("vrlinit", args.error, usage());
  // The umask must be set before the first file or directory is made, since it applies at
  // creation.
  svc::use_site_umask();
  try {
    if (!args.options.fix_dir.empty())
      return fix_site_permissions(args.options.fix_dir, args.options.group, std::cout) ? 0 : 1;
    // Refuse an existing site before asking for anything.
    SitePaths paths = resolve_paths(args.options);
    if (auto existing = existing_site_file(paths, args.options.database); !existing.empty() && !args.options.force) {
      std::cerr << "vrlinit: a site already exists here (" << existing
                << "); give --force to replace it and lose its data\n";
      return 3;
    }
    // Skipped when a site was found, which at this point means --force was given.
    if (existing_site_file(paths, args.options.database).empty()) refuse_foreign_dirs(paths);
    if (!ask_admin(args, std::cin, std::cout, STDIN_FILENO)) {
      std::cerr << "vrlinit: no administrator given; the site was not made\n";
      return 1;
    }
    svc::SystemClock clock;
    // The result is checked again because a site may have appeared while the prompt was waiting.
    if (create_site(args.options, clock, std::cout) == Outcome::SiteExists) {
      std::cerr << "vrlinit: a site already exists here; give --force to replace it\n";
      return 3;
    }
  } catch (const std::exception& e) {
    std::cerr << "vrlinit: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
