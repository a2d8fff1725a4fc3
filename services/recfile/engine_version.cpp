/*
 * Builds the database engine's name-and-version text.
 */
#include "services/recfile/engine_version.h"

#include <sqlite3.h>

namespace svc {
// Asks the library actually linked, not the header compiled against.
std::string engine_version() { return std::string("SQLite ") + sqlite3_libversion(); }
}  // namespace svc
