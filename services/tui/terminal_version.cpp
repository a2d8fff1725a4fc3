/*
 * Asks the curses library for its version text at run time.
 */
#include "services/tui/terminal_version.h"

#include <curses.h>

namespace svc {
std::string terminal_library_version() { return curses_version(); }
}  // namespace svc
