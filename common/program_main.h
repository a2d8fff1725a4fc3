#pragma once
// The main() of the four screen programs: --help and --version first (before
// a terminal is touched), then the terminal, the clock, the DOS services of
// the command line and the program's context for its top procedure. An
// exception that escapes ends the program with "NAME: WHAT" on standard
// error and exit code 1; a ProgramExit ends it with its own code.
//
//   int main(int argc, char** argv) { return common::program_main(argc, argv, kAbout, admin::VRL); }

#include <functional>

#include "common/about.h"
#include "common/dos.h"
#include "services/core/clock.h"
#include "services/sys/program.h"
#include "services/tui/console.h"

namespace common {

// The program's run on an open console: makes its context and runs it.
using ProgramBody = std::function<int(svc::Console&, const svc::Clock&, DosServices&)>;
int program_main_core(int argc, char** argv, const About& about, const ProgramBody& body);

template <class Context>
int program_main(int argc, char** argv, const About& about, void (*top)(Context&)) {
  return program_main_core(argc, argv, about, [top](svc::Console& con, const svc::Clock& clock, DosServices& dos) {
    Context ctx(con, clock, dos);
    return svc::run_main([&] {
      top(ctx);
      return 0;
    });
  });
}

}  // namespace common
