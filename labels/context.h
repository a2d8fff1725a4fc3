#pragma once
// The label program's context: its files (VRLSET, EMPWIN, the three code
// files, VRLLIB and PRINTERS for the printer check), the values kept for the
// run (caller, library entry, printer wait, page length, output port) and
// the bar-code library with its settings.

#include <memory>
#include <string>
#include <vector>

#include "common/context.h"
#include "common/qbe.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/records.h"
#include "services/barcode/library.h"
#include "services/barcode/settings.h"
#include "services/recfile/recfile.h"
#include "services/tui/row_source.h"
#include "services/sys/cups.h"

namespace labels {

template <class T>
using File = svc::RecFile<T>;

class Context : public common::ProgramContext {
 public:
  using common::ProgramContext::ProgramContext;

  File<data::VtsRec> VTS;
  File<data::EmpRec> EMP;
  File<data::CodRec> COD;
  File<data::Cm1Rec> CM1;
  File<data::Cm2Rec> CM2;
  File<data::DefRec> DEF;  // VRLLIB, "DEFPRINT" in messages
  File<data::PriRec> PRI;  // the printer check needs the models' file

  common::FileNames names;
  common::ShareTiming share_timing;
  std::string ticket;  // VRL_TICKET

  int LIB_NO = 0;               // "/P=": the library position; 0 none
  svc::Text<12> REPORT_ID;      // "BC_CONT" or "BC_SHEET"
  data::DefRec entry;           // the label settings in force for this run
  int PRINT_WAIT = 50;          // tenths of a second between printer checks
  int PAGE_LEN = 0;             // lines per page of labels; 0 none
  std::string DEVICE = "DEVICE.PRN";  // the output port
  bool revocable = false;       // REVOCABLE_BADGES of VRL.CFG

  bc::Settings settings;  // the settings block
  bc::Library lib;

  common::QbeRec qbe;
  // The employees GET_LBLS counted, with their record positions, in order:
  // only what a label prints of each, so that a run of thousands stays small.
  struct LabelEmp {
    data::NameGroup EMPNAME;
    svc::Text<10> USERID;
  };
  std::vector<svc::RecordRow<LabelEmp>> chosen;

  // The last printing or file error (STOP_ON_ERR reports it).
  int err = 0;
  std::string err_text;

  // Tests: false prints every sheet row in line, as the rows made ahead must
  // match; rows_ahead_max makes fewer of them ahead than the most.
  bool rows_ahead = true;
  std::size_t rows_ahead_max = static_cast<std::size_t>(-1);
  // Tests: the pause between printer checks in milliseconds (-1: PRINT_WAIT).
  int print_wait_override_ms = -1;
  int print_wait_ms() const { return print_wait_override_ms >= 0 ? print_wait_override_ms : PRINT_WAIT * 100; }
  svc::CupsCommands cups;

  // What a print run leaves to end after it (its threads' last work): let
  // go at the next run or with the program.
  std::shared_ptr<void> retired;
};

}  // namespace labels
