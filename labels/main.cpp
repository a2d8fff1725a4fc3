// vbcprint: the bar-code badge program.

#include <cstdio>
#include <exception>

#include "common/about.h"
#include "common/dos.h"
#include "labels/context.h"
#include "labels/vbcprint.h"
#include "services/core/clock.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/terminal.h"

namespace {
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

int main(int argc, char** argv) {
  if (auto rc = common::answer_info_switches(argc, argv, kAbout)) return *rc;
  try {
    svc::SystemClock clock;
    svc::Console con(svc::open_terminal(), clock);
    common::DosServices dos(svc::command_tail(argc, argv));
    labels::Context ctx(con, clock, dos);
    return svc::run_main([&] {
      labels::VBCPRINT(ctx);
      return 0;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vbcprint: %s\n", e.what());
    return 1;
  }
}
