// vrl: the administrator's program.

#include <cstdio>
#include <exception>

#include "admin/context.h"
#include "admin/startup.h"
#include "common/dos.h"
#include "services/core/clock.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/terminal.h"

int main(int argc, char** argv) {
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
