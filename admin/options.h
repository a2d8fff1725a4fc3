#pragma once
// The two option forms of the SYSOP menu over the setup record: the
// run-time options and the main setup.

#include "admin/context.h"

namespace admin {

// "VRL! Run-Time Setup".
void RUN_OPTS(Context& ctx);
// "VRL! Main Setup".
void SET_OPTS(Context& ctx);

}  // namespace admin
