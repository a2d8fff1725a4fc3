// vbcprint: the bar-code badge program.

#include "common/program_main.h"
#include "labels/context.h"
#include "labels/vbcprint.h"

namespace {
// Three initializers in order: name, description, usage. The usage lines are adjacent literals
// that join into one string, so a comma between them would start a fourth initializer.
const common::About kAbout{
    "vbcprint", "the Vorlane! badge and bar-code label program",
    "Usage: vbcprint [/B=NO] [/P=NN] [/U=ID /A=LEVEL]\n"
    "\n"
    "Run it in the program directory of a site (the directory holding VRLSET.DAT).\n"
    "Started from vrl's report library it prints badges for the user signed on\n"
    "there (vrl hands it a one-time ticket); started by hand it asks for a user\n"
    "id and password first.\n"
    "\n"
    "  /B=NO               beeps off for the whole run\n"
    "  /P=NN               the label entry of the report library (BC_CONT or BC_SHEET)\n"
    "  /U=ID               the user vrl signed on (honoured only with its ticket)\n"
    "  /A=LEVEL            that user's access level (honoured only with its ticket)\n"};
}  // namespace

// No argument is read here: the switches in kAbout are only text, so a new one must be handled
// behind this call as well as listed there. The exit status is whatever program_main returns.
int main(int argc, char** argv) { return common::program_main(argc, argv, kAbout, labels::VBCPRINT); }
