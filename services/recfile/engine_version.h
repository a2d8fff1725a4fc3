#pragma once
// The version of the database engine the record layer runs with, for --version.
#include <string>

namespace svc {
std::string engine_version();
}
