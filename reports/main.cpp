// vrlprint: the report program.

#include "common/program_main.h"
#include "reports/context.h"
#include "reports/startup.h"

namespace {
// The quoted pieces join into one usage string, so each line needs its own newline and a comma
// between two pieces would split the text into separate fields.
const common::About kAbout{
    "vrlprint", "the Vorlane! report program",
    "Usage: vrlprint [/B=NO] [/P=NN] [/U=ID /A=LEVEL]\n"
    "\n"
    "Run it in the program directory of a site (the directory holding VRLSET.DAT).\n"
    "Started from vrl's report library it runs the chosen report for the user\n"
    "signed on there (vrl hands it a one-time ticket); started by hand it asks\n"
    "for a user id and password and shows the report library.\n"
    "\n"
    "  /B=NO               beeps off for the whole run\n"
    "  /P=NN               the report library entry to run (1 to 99)\n"
    "  /U=ID               the user vrl signed on (honoured only with its ticket)\n"
    "  /A=LEVEL            that user's access level (honoured only with its ticket)\n"};
}  // namespace

// The report program itself is handed over as a function for program_main to call; what
// program_main returns becomes the exit status of the process.
int main(int argc, char** argv) { return common::program_main(argc, argv, kAbout, reports::VRLPRINT); }
