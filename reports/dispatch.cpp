/*
 * Finds the procedure that prints a report from the identifier its library entry carries. One
 * table serves both the call that runs a report and the question whether an identifier is known,
 * so the two cannot disagree. Both clip the identifier first and then compare it whole, capitals
 * included. Procedures that need more than the context stand in the table behind small lambdas
 * that fix the extra arguments.
 */
#include "reports/dispatch.h"

#include "reports/printdoc.h"
#include "reports/employee_reports.h"
#include "reports/note_reports.h"
#include "reports/schedule_reports.h"
#include "reports/time_reports.h"
#include "services/core/strings.h"
#include "services/tui/window.h"

namespace reports {

// One line per identifier.
const std::vector<DispatchEntry>& dispatch_table() {
  // Built on the first call and shared from then on. The lambdas choose a variant: SCHEDULE_5 and
  // SCHEDULE_6 both run the procedure SCHEDULE_6, with 1 and 2.
  static const std::vector<DispatchEntry> table = {
      {"MANAGEMENT", MANAGEMENT},
      {"BIRTHDAYS", BIRTHDAYS},
      {"PHONES", PHONES},
      {"CE_LABELS", [](Context& c) { C_LABELS(c, 1); }},
      {"CR_LABELS", [](Context& c) { C_LABELS(c, 2); }},
      {"SE_LABELS", S1_LABELS},
      {"SR_LABELS", SR_LABELS},
      {"CODE_LIST", CODE_MENU},
      {"SCHEDULE_1", SCHEDULE_1},
      {"SCHEDULE_2", SCHEDULE_2},
      {"SCHEDULE_3", SCHEDULE_3},
      {"SCHEDULE_4", SCHEDULE_4},
      {"SCHEDULE_5", [](Context& c) { SCHEDULE_6(c, 1); }},
      {"SCHEDULE_6", [](Context& c) { SCHEDULE_6(c, 2); }},
      {"SALARY", SALARY_2},
      {"TIME1", [](Context& c) { run_time_report(c, TIME1, false); }},
      {"TIME2", [](Context& c) { run_time_report(c, TIME2, false); }},
      {"TIME3", [](Context& c) { run_time_report(c, TIME3, false); }},
      {"TIME4", [](Context& c) { run_time_report(c, TIME4, false); }},
      {"SENIORITY", SEN_RPT},
      {"EMERGENCY", EMER_RPT},
      {"USER GUIDE", PRINTDOC},
      {"E-MAIL", MAIL_RPT},
      {"TODO_LIST", TODO_RPT},
      {"ONDUTY", ONDU_RPT},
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

// Returns straight after the run, so the identifier, a view of REPORT_ID, is not read again once a
// procedure has had the context.
void CALL_RPT(Context& ctx) {
  std::string_view id = svc::clip_view(ctx.rs.REPORT_ID.view());
  for (const auto& e : dispatch_table()) {
    if (e.report != id) continue;
    e.run(ctx);
    return;
  }
}

void NOT_INSTALLED(Context& ctx) {
  // The window stays in scope until the key is read, which keeps the message up.
  svc::Window w(ctx.con, 10, 20, 6, 42, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "This report is not yet installed.");
  w.center(4, "Press any key to Continue");
  ctx.con.get_key();
}

}  // namespace reports
