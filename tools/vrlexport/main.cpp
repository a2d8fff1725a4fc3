// vrlexport: the punches of a site as CSV for payroll. See `vrlexport --help`.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/about.h"
#include "services/core/clock.h"
#include "services/core/datetime.h"
#include "tools/vrlexport/export.h"

int main(int argc, char** argv) {
  static const std::string kUsage = vrlexport::usage();
  const common::About about{"vrlexport", "the punches of a Vorlane! site as CSV for payroll", kUsage};
  if (auto rc = common::answer_info_switches(argc, argv, about)) return *rc;
  svc::SystemClock clock;
  auto args = vrlexport::parse_args(std::vector<std::string>(argv + 1, argv + argc), svc::year_of(clock.today()));
  if (!args.error.empty()) return common::usage_error(about.name, args.error, kUsage);
  const auto& o = args.options;
  auto src = vrlexport::find_timecards(o);
  if (!src.error.empty()) {
    std::cerr << "vrlexport: " << src.error << "\n";
    return 1;
  }
  std::string err;
  if (o.output.empty()) {
    err = vrlexport::write_csv(o, src.path, std::cout);
    std::cout.flush();
    if (err.empty() && !std::cout) err = "standard output could not be written";
  } else {
    // Written beside its name and renamed at the end, so that a stopped run
    // never leaves a short file that looks complete.
    const std::string part = o.output + ".part";
    {
      std::ofstream file(part, std::ios::binary | std::ios::trunc);
      if (!file) {
        std::cerr << "vrlexport: " << o.output << " cannot be written\n";
        return 1;
      }
      err = vrlexport::write_csv(o, src.path, file);
      file.close();
      if (err.empty() && !file) err = o.output + " could not be written";
    }
    if (err.empty() && std::rename(part.c_str(), o.output.c_str()) != 0) err = o.output + " could not be written";
    if (!err.empty()) std::remove(part.c_str());
  }
  if (!err.empty()) {
    std::cerr << "vrlexport: " << err << "\n";
    return 1;
  }
  return 0;
}
