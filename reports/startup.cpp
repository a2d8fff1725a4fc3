/*
 * Brings the report program up, opens its data files by group number and passes control to
 * CALL_IT. VRLPRINT drives the whole run, and the Context it is given carries all the state
 * between the steps. Group 1 has to come first, because it reads the setup record and works out
 * the file names that the other groups open by.
 */
#include "reports/startup.h"

#include <optional>

#include "common/child_start.h"
#include "common/config.h"
#include "common/report_dialogs.h"
#include "common/report_file.h"
#include "common/site.h"
#include "common/startup.h"
#include "reports/library.h"

namespace reports {
namespace {

// The setup values the program takes at start.
void take_setup_values(Context& ctx) {
  const data::VtsRec& s = ctx.setup;
  // Only A, B or C is passed on as it stands; a blank or any other first character selects D.
  char to = s.PRINT_TO.view()[0];
  common::SetupPrinter p = common::setup_printer(s, to == 'A' || to == 'B' || to == 'C' ? to : 'D');
  ctx.rs.PRINTER_NAME = p.name;
  ctx.rs.PRINTER_PORT = p.port;
  // NO_BEEP is switched on here but not off, so the switch VRLPRINT took earlier still holds when
  // the setup record allows beeps.
  if (s.BEEPS == "N") ctx.rs.NO_BEEP = true;
  ctx.set_beeps_off(ctx.rs.NO_BEEP);
  // Ten times the setup value: 3 gives a PRINT_WAIT of 30. Zero or less keeps the wait already
  // set.
  if (s.TIMEOUTS > 0) ctx.rs.PRINT_WAIT = s.TIMEOUTS * 10;
}

// The order matters: the setup record is read first, the data directory is settled next, and only
// then can the file names be formed from both.
void open_group1(Context& ctx) {
  common::read_setup(ctx, ctx.VTS, "VRLSET FILE NOT FOUND", ctx.share_timing);
  take_setup_values(ctx);
  common::settle_data_dir(ctx, ctx.VTS);
  ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
  const common::ShareTiming& t = ctx.share_timing;
  common::open_or_halt(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN", "EMPWIN", t);
  common::open_or_halt(ctx, ctx.TRX, ctx.names.TIMETRX, "TIMETRX", "TIMETRX", t);
  common::open_or_halt(ctx, ctx.COD, ctx.names.CODES, "CODES", "CODES", t);
  common::open_or_halt(ctx, ctx.CM1, ctx.names.CODES1, "CODES1", "CODES1", t);
  common::open_or_halt(ctx, ctx.CM2, ctx.names.CODES2, "CODES2", "CODES2", t);
  common::open_or_halt(ctx, ctx.DEF, ctx.names.VRLLIB, "VRLLIB", "DEFPRINT", t);
  common::open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS", t);
  common::open_or_halt(ctx, ctx.TOK, ctx.names.PRTCODE, "PRTCODE", "PRTCODE", t);
  // The help lines of the filter forms' information windows.
  common::open_or_halt(ctx, ctx.MES, ctx.names.MESYS, "MESYS", "MESYS", t);
}

}  // namespace

void G_OPENFILES(Context& ctx, int group, bool show) {
  std::optional<common::SharingNotice> notice;
  if (show) notice.emplace(ctx);
  const common::ShareTiming& t = ctx.share_timing;
  switch (group) {
    case 1: open_group1(ctx); break;
    case 3:
      // Group 1 opens these two files as well, so each is opened here only if it is not open now.
      if (!ctx.PRI.is_open()) common::open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS", t);
      if (!ctx.TOK.is_open()) common::open_or_halt(ctx, ctx.TOK, ctx.names.PRTCODE, "PRTCODE", "PRTCODE", t);
      break;
    case 5: common::open_or_halt(ctx, ctx.DBF, ctx.names.DBFILES, "DBFILES", "DBFILES", ctx.share_timing); break;
    case 7: common::open_or_halt(ctx, ctx.VTI, ctx.names.VTIME, "VTIME", "VTIME", ctx.share_timing); break;
    case 10: common::open_or_halt(ctx, ctx.VTO, ctx.names.VTODO, "VTODO", "VTODO", ctx.share_timing); break;
    case 11: common::open_or_halt(ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", "VCOMM", ctx.share_timing); break;
    default: break;
  }
}

void close_group(Context& ctx, int group) {
  switch (group) {
    case 5: ctx.DBF.close(); break;
    case 7: ctx.VTI.close(); break;
    case 10: ctx.VTO.close(); break;
    case 11: ctx.VRL.close(); break;
    default: break;
  }
}

void VRLPRINT(Context& ctx) {
  ctx.REPORT_NO = 0;
  const common::ChildSwitches sw = common::begin_child(ctx, ctx.ticket, true);
  if (sw.no_beep) ctx.rs.NO_BEEP = true;
  // The run's report file: removed however the run ends.
  common::ReportFileGuard guard(ctx.rs.REPORT_FILE);
  ctx.rs.REPORT_FILE = common::claim_report_file(ctx.program_dir, ctx.random);
  ctx.user.clear();
  ctx.REPORT_NO = sw.entry_no;

  common::clear_screen(ctx);
  G_OPENFILES(ctx, 1, true);
  common::take_child_help(ctx);

  if (!common::admit_child(ctx, ctx.EMP, sw, ctx.ticket)) return;
  // An empty name means the claim above gave no file. It is tested only here, after the files are
  // open and the user is admitted.
  if (ctx.rs.REPORT_FILE.empty()) {
    common::CHKERR(ctx, svc::kSysAccessDenied, "no report file can be made in " + ctx.program_dir,
                   "VRLPRINT/REPORT FILE");
  }
  CALL_IT(ctx);
  common::end_child(ctx);
}

}  // namespace reports
