#pragma once

namespace svc::detail {

// The name of the engine's file layer that writes a transaction's log
// frames with one write instead of two per page (registered at the first
// call). Everything else is the system's own file layer.
const char* batched_log_vfs();

}  // namespace svc::detail
