#pragma once
// The version of the terminal library the screen runs with, for --version.
#include <string>

namespace svc {
std::string terminal_library_version();
}
