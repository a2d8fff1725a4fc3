#include "reports/dispatch.h"

#include "reports/printdoc.h"
#include "reports/time_reports.h"
#include "services/core/strings.h"
#include "services/tui/window.h"

namespace reports {
namespace {

const ReportProcedure kNotInstalled = [](Context& ctx) { NOT_INSTALLED(ctx); };

}  // namespace

// One line per identifier. A report whose procedure is not written yet runs
// kNotInstalled.
const std::vector<DispatchEntry>& dispatch_table() {
  static const std::vector<DispatchEntry> table = {
      {"MANAGEMENT", kNotInstalled},
      {"BIRTHDAYS", kNotInstalled},
      {"PHONES", kNotInstalled},
      {"CE_LABELS", kNotInstalled},  // C_LABELS(1)
      {"CR_LABELS", kNotInstalled},  // C_LABELS(2)
      {"SE_LABELS", kNotInstalled},
      {"SR_LABELS", kNotInstalled},
      {"CODE_LIST", kNotInstalled},
      {"SCHEDULE_1", kNotInstalled},
      {"SCHEDULE_2", kNotInstalled},
      {"SCHEDULE_3", kNotInstalled},
      {"SCHEDULE_4", kNotInstalled},
      {"SCHEDULE_5", kNotInstalled},  // SCHEDULE_6(1)
      {"SCHEDULE_6", kNotInstalled},  // SCHEDULE_6(2)
      {"SALARY", kNotInstalled},
      {"TIME1", [](Context& c) { run_time_report(c, TIME1, false); }},
      {"TIME2", [](Context& c) { run_time_report(c, TIME2, false); }},
      {"TIME3", [](Context& c) { run_time_report(c, TIME3, false); }},
      {"TIME4", [](Context& c) { run_time_report(c, TIME4, false); }},
      {"SENIORITY", kNotInstalled},
      {"EMERGENCY", kNotInstalled},
      {"USER GUIDE", PRINTDOC},
      {"E-MAIL", kNotInstalled},
      {"TODO_LIST", kNotInstalled},
      {"ONDUTY", kNotInstalled},
      {"TIMECARD1", [](Context& c) { run_time_report(c, TC1_RPT, true); }},
      {"TIMECARD2", [](Context& c) { run_time_report(c, TC2_RPT, true); }},
      {"TIMECARD3", [](Context& c) { run_time_report(c, TC3_RPT, true); }},
      {"TIMECARD4", [](Context& c) { run_time_report(c, TC4_RPT, true); }},
  };
  return table;
}

bool report_known(std::string_view report) {
  std::string_view id = svc::clip_view(report);
  for (const auto& e : dispatch_table())
    if (e.report == id) return true;
  return false;
}

void CALL_RPT(Context& ctx) {
  std::string_view id = svc::clip_view(ctx.rs.REPORT_ID.view());
  for (const auto& e : dispatch_table()) {
    if (e.report != id) continue;
    e.run(ctx);
    return;
  }
}

void NOT_INSTALLED(Context& ctx) {
  svc::Window w(ctx.con, 10, 20, 6, 42, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "This report is not yet installed.");
  w.center(4, "Press any key to Continue");
  ctx.con.get_key();
}

}  // namespace reports
