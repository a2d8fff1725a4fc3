// vrl: the administrator's program.

#include "admin/context.h"
#include "admin/startup.h"
#include "common/program_main.h"

namespace {
// The name, description and usage text that main() hands to program_main(); a switch added to the
// program needs its line here as well.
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

// program_main() receives the command line, this text and admin::VRL as the program to run; what
// it returns becomes the exit status.
int main(int argc, char** argv) { return common::program_main(argc, argv, kAbout, admin::VRL); }
