// vrlprint: the report program.

#include <cstdio>
#include <exception>

#include "common/dos.h"
#include "reports/context.h"
#include "reports/startup.h"
#include "services/core/clock.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/terminal.h"

int main(int argc, char** argv) {
  try {
    svc::SystemClock clock;
    svc::Console con(svc::open_terminal(), clock);
    common::DosServices dos(svc::command_tail(argc, argv));
    reports::Context ctx(con, clock, dos);
    return svc::run_main([&] {
      reports::VRLPRINT(ctx);
      return 0;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrlprint: %s\n", e.what());
    return 1;
  }
}
