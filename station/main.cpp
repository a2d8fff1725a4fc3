// vrlcard: the employee station.

#include <cstdio>
#include <exception>

#include "common/dos.h"
#include "services/core/clock.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/terminal.h"
#include "station/context.h"
#include "station/startup.h"

int main(int argc, char** argv) {
  try {
    svc::SystemClock clock;
    svc::Console con(svc::open_terminal(), clock);
    common::DosServices dos(svc::command_tail(argc, argv));
    station::Context ctx(con, clock, dos);
    return svc::run_main([&] {
      station::VRLCARD(ctx);
      return 0;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrlcard: %s\n", e.what());
    return 1;
  }
}
