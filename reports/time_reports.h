#pragma once
// The time-card reports (TC1_RPT to TC4_RPT) and the schedule time reports
// (TIME1 to TIME4). Each follows the report run of common/report_run.h; the
// procedures here hold their filter, reading order, sections, groups and
// reserves.
//
// A report takes what it needs as a TimeReportInputs: the program's report
// host (route, options, NO_DATA, ROUTE_FILE), its console and clock, the
// filter record and the form that fills it, and the open files it reads.
// The time-card reports open the time-card file the filter chose
// (`timecards`, switched to an archive copy by QBE_TM2) for their run and
// close it afterwards.

#include <functional>
#include <string>

#include "common/qbe.h"
#include "common/report_state.h"
#include "data/records.h"
#include "services/core/clock.h"
#include "services/recfile/recfile.h"
#include "services/tui/console.h"

namespace reports {

struct TimeReportInputs {
  common::ReportHost& host;
  svc::Console& con;
  const svc::Clock& clock;
  common::QbeRec& filter;
  // The filter form (QBE_TM2 for the time-card reports, QBE_TM1 for the
  // schedule reports, argument 1); true when the user cancelled.
  std::function<bool()> ask_filter;
  common::TimeCardFile* timecards = nullptr;    // time-card reports
  svc::RecFile<data::TrxRec>* TRX = nullptr;    // schedule reports
  svc::RecFile<data::EmpRec>* EMP = nullptr;    // TIME1
  svc::RecFile<data::CodRec>* COD = nullptr;    // TIME3, TC3_RPT, TC4_RPT
  svc::RecFile<data::Cm2Rec>* CM2 = nullptr;    // TIME4, TC2_RPT
};

void TC1_RPT(TimeReportInputs& in);
void TC2_RPT(TimeReportInputs& in);
void TC3_RPT(TimeReportInputs& in);
void TC4_RPT(TimeReportInputs& in);

void TIME1(TimeReportInputs& in);
void TIME2(TimeReportInputs& in);
void TIME3(TimeReportInputs& in);
void TIME4(TimeReportInputs& in);

class Context;

// A report as the dispatcher runs it: the program's filter record and the
// time-card file chosen in QBE_TM2 (ctx.filter, ctx.timecards), the filter
// form of the report's kind, and the files of file group 1.
void run_time_report(Context& ctx, void (*report)(TimeReportInputs&), bool timecard);

}  // namespace reports
