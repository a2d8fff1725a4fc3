// vrl: the administrator's program.

#include <cstdio>
#include <exception>

#include "admin/context.h"
#include "admin/startup.h"
#include "common/about.h"
#include "common/dos.h"
#include "services/core/clock.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/terminal.h"

namespace {
const common::About kAbout{
    "vrl", "the Vorlane! administrator's program",
    "Usage: vrl [/B=NO] [/U=ID/PASSWORD /A=LEVEL] [/WORD]\n"
    "\n"
    "Run it in the program directory of a site (the directory holding VRLSET.DAT).\n"
    "\n"
    "  /B=NO               beeps off while the setup file is opened\n"
    "  /U=ID/PASSWORD      sign on without the sign-on screen (visible to other\n"
    "                      users of this machine in the process list)\n"
    "  /A=LEVEL            the access level that /U= must have\n"
    "  /WORD               the rescue switch of VRL.CFG (RESCUE_SWITCH, default\n"
    "                      KORMEX): level 1 while no level-1 user has a password\n"};
}  // namespace

int main(int argc, char** argv) {
  if (auto rc = common::answer_info_switches(argc, argv, kAbout)) return *rc;
  try {
    svc::SystemClock clock;
    svc::Console con(svc::open_terminal(), clock);
    common::DosServices dos(svc::command_tail(argc, argv));
    admin::Context ctx(con, clock, dos);
    return svc::run_main([&] {
      admin::VRL(ctx);
      return 0;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrl: %s\n", e.what());
    return 1;
  }
}
