#pragma once
// Asking for the first administrator on the terminal.

#include <iosfwd>

#include "tools/vrlinit/options.h"

namespace vrlinit {

// Asks for whatever the command line left open: the user id and the name
// (when no --admin-user was given) and the password, twice, without echo
// when `in_fd` is a terminal. Bad answers are explained and asked again, up
// to three times. Returns false when the input ended or every try failed.
bool ask_admin(ParsedArgs& args, std::istream& in, std::ostream& out, int in_fd);

}  // namespace vrlinit
