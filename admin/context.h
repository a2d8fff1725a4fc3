#pragma once
// The administrator program's context: the run-time values every procedure
// reads, and the files the program keeps open (EMPWIN, VTIME, CODES,
// CODES1, CODES2, MESYS, TIMETRX for the whole run; VCOMM, VTODO, the
// printing files and DBFILES while the procedure that asked for them runs).

#include <string>

#include "common/context.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/journal.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace admin {

template <class T>
using File = svc::RecFile<T>;

class Context : public common::ProgramContext {
 public:
  using common::ProgramContext::ProgramContext;

  File<data::VtsRec> VTS;
  File<data::EmpRec> EMP;
  File<data::VtiRec> VTI;
  File<data::JrnRec> JRN;  // the punch journal, inside VTI's file
  File<data::CodRec> COD;
  File<data::Cm1Rec> CM1;
  File<data::Cm2Rec> CM2;
  File<data::MesRec> MES;
  File<data::TrxRec> TRX;
  File<data::VrlRec> VRL;  // G_OPENFILES mode 3
  File<data::VtoRec> VTO;  // mode 4
  File<data::DefRec> DEF;  // mode 5, with PRTCODE and PRINTERS
  File<data::TokRec> TOK;
  File<data::PriRec> PRI;
  File<data::DbfRec> DBF;  // mode 7

  common::FileNames names;
  // Where CALLPGM finds the programs it starts; empty: beside vrl itself.
  std::string child_dir;
  common::ShareTiming share_timing;

  // The setup record as the file held it when last read or written: the
  // option forms' saves compare the file with it (ctx.setup may carry
  // edits never saved, and a data directory settled in memory only).
  data::VtsRec setup_stored;

  // The employee filter of the employee table: blank at the start of every
  // run, set only when the Run-Time Setup form's field is completed.
  svc::Text<1> emp_filter;

  // The schedule forms' remembered last start and end times, shared by both
  // forms for the run of the program.
  svc::Time last_start = 0;
  svc::Time last_end = 0;
};

}  // namespace admin
