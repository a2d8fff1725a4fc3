// vrlcard: the employee station.

#include "common/program_main.h"
#include "station/context.h"
#include "station/startup.h"

namespace {
// The usage text is one literal joined from adjacent strings, so every line carries its own
// newline. The switches it lists are kept in Context as blanker_message, beeps_switch_off,
// blanker_enabled, cmd_user, cmd_password and cmd_access.
const common::About kAbout{
    "vrlcard", "the Vorlane! employee station (clock-in point)",
    "Usage: vrlcard [/M=TEXT] [/B=NO] [/V=0] [/U=ID/PASSWORD /A=LEVEL]\n"
    "\n"
    "Run it in the program directory of a site (the directory holding VRLSET.DAT).\n"
    "In Stay mode (the site's operation mode S) it serves one employee after the\n"
    "other; in Return mode it ends after one.\n"
    "\n"
    "  /M=TEXT             the screen blanker's message (30 characters, case kept)\n"
    "  /B=NO               beeps off for the whole run\n"
    "  /V=0                screen blanker off (date and time stay current)\n"
    "  /U=ID/PASSWORD      sign one employee on without the sign-on screen\n"
    "  /A=LEVEL            the access level that /U= must have\n"};
}  // namespace

// The value program_main returns becomes the exit status of the process.
int main(int argc, char** argv) { return common::program_main(argc, argv, kAbout, station::VRLCARD); }
