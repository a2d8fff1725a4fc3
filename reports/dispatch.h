#pragma once
// The dispatcher: which procedure runs the report of a library identifier.

#include <functional>
#include <string_view>
#include <vector>

#include "reports/context.h"

namespace reports {

using ReportProcedure = std::function<void(Context&)>;

struct DispatchEntry {
  std::string_view report;  // DEF:REPORT
  ReportProcedure run;
};

// Every identifier the program knows, in the library's order.
const std::vector<DispatchEntry>& dispatch_table();

// Runs the report of ctx.rs.REPORT_ID; an identifier the table does not
// hold does nothing.
void CALL_RPT(Context& ctx);

// Whether the table holds the identifier (blanks at the end ignored).
bool report_known(std::string_view report);

// "This report is not yet installed."; waits for a key.
void NOT_INSTALLED(Context& ctx);

}  // namespace reports
