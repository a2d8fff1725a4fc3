#pragma once

#include <array>

struct sqlite3;

namespace svc::detail {

// The name of the engine's file layer that writes a transaction's log
// frames with one write instead of two per page (registered at the first
// call). Everything else is the system's own file layer.
const char* batched_log_vfs();

// The header of a database's log index (the start of its shared memory, in
// the engine's documented layout, kept there twice): every commit of any
// connection and every restart of the log change it. Read from memory with
// no lock and no system call, once the connection (opened through the layer
// above) has mapped the index; false when it has not, or a commit was
// writing it at that moment.
using LogIndexHeader = std::array<unsigned char, 48>;
bool log_index_header(sqlite3* db, LogIndexHeader& out);

}  // namespace svc::detail
