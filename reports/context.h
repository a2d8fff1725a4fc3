#pragma once
// The report program's context: the values kept for the whole run (the
// report number and identifier, the report-run state with the print
// options, route and delivery values) and the files it opens by group:
//   1  VRLSET, EMPWIN, TIMETRX, CODES, CODES1, CODES2, VRLLIB, PRINTERS,
//      PRTCODE (start-up, for the whole run), and MESYS for the help lines
//   5  DBFILES        (the archive choice of the filters)
//   7  VTIME          (under the name the archive choice may replace)
//   10 VTODO          11 VCOMM
// A report procedure takes this context and asks ctx.host() for its dialogs
// and the delivery of its report file.

#include <functional>
#include <memory>
#include <string>

#include "common/context.h"
#include "common/qbe.h"
#include "common/report_state.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/cups.h"
#include "services/sys/program.h"

namespace reports {

template <class T>
using File = svc::RecFile<T>;

class Context : public common::ProgramContext {
 public:
  Context(svc::Console& console, const svc::Clock& clk, common::DosServices& dos_services);
  ~Context() override;

  File<data::VtsRec> VTS;
  File<data::EmpRec> EMP;
  File<data::TrxRec> TRX;
  File<data::CodRec> COD;
  File<data::Cm1Rec> CM1;
  File<data::Cm2Rec> CM2;
  File<data::DefRec> DEF;  // VRLLIB, "DEFPRINT" in messages
  File<data::PriRec> PRI;
  File<data::TokRec> TOK;
  File<data::MesRec> MES;
  File<data::DbfRec> DBF;  // group 5
  File<data::VtiRec> VTI;  // group 7
  File<data::VtoRec> VTO;  // group 10
  File<data::VrlRec> VRL;  // group 11

  common::FileNames names;
  common::ShareTiming share_timing;

  // The report-run state (report file, print options, route, copies, page
  // range, printer) and the program's own values.
  common::ReportRunState rs;
  int REPORT_NO = 0;  // "/P=": the library position to run; 0 none
  // The filter record of the run (each filter form clears it when it
  // opens) and the time-card file the filters chose.
  common::QbeRec filter;
  common::TimeCardFile timecards;
  // In place of the filter forms: tests answer them directly (form, kind;
  // true = cancelled). Empty: the program's own forms.
  std::function<bool(int form, int kind)> filter_answer;

  // The ticket token the program was started with (VRL_TICKET).
  std::string ticket;

  // The dialogs and the delivery a report procedure asks for. The program's
  // own host by default; tests may put a scripted one in place.
  common::ReportHost& host() { return *host_; }
  void set_host(common::ReportHost* h);

  // Waiting for a busy printer: the pause between two checks in
  // milliseconds (PRINT_WAIT tenths of a second by default; tests set 0).
  int print_wait_ms() const;
  int print_wait_override_ms = -1;

  // The spooler clients (tests point them at a private scheduler).
  svc::CupsCommands cups;
  // Random numbers for the report and spool file names.
  svc::Random random;

 private:
  std::unique_ptr<common::ReportHost> own_host_;
  common::ReportHost* host_ = nullptr;
};

// The name the report procedures are written against.
using PrintContext = Context;

}  // namespace reports
