#pragma once
// The printing options of a report (CHK_OPTS): quality, size, box, italics
// and page length, loaded from the report's library entry and the token
// table; the choices change only this run.

#include <string_view>

#include "reports/context.h"

namespace reports {

// True when cancelled. A missing token record or library entry ends the
// program through CHKERR ("CHK_OPTS/10", "CHK_OPTS/26").
bool CHK_OPTS(Context& ctx, std::string_view report_id);

// Reads the library entry of an identifier into ctx.DEF.rec; 0 or the
// file's error (35 when no entry has that identifier).
int read_library_entry(Context& ctx, std::string_view report_id);

}  // namespace reports
