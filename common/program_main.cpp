/*
 * Answers the information switches, then builds clock, console and DOS services for the body. The
 * clock is declared before the console that takes it, so it is destroyed later.
 */
#include "common/program_main.h"

#include <cstdio>
#include <exception>

#include "services/tui/terminal.h"

namespace common {

int program_main_core(int argc, char** argv, const About& about, const ProgramBody& body) {
  if (auto rc = answer_info_switches(argc, argv, about)) return *rc;
  try {
    svc::SystemClock clock;
    svc::Console con(svc::open_terminal(), clock);
    DosServices dos(svc::command_tail(argc, argv));
    return body(con, clock, dos);
  } catch (const std::exception& e) {
    // Unwinding has already destroyed the console when this message is written.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(about.name.size()), about.name.data(), e.what());
    return 1;
  }
}

}  // namespace common
