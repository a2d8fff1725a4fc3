#include "reports/startup.h"

#include <optional>

#include "common/child_start.h"
#include "common/config.h"
#include "common/report_dialogs.h"
#include "common/report_file.h"
#include "common/signon.h"
#include "common/site.h"
#include "common/startup.h"
#include "common/ticket.h"
#include "reports/library.h"
#include "services/core/strings.h"
#include "services/sys/program.h"
#include "services/tui/window.h"

namespace reports {
namespace {

constexpr svc::Attr kWhiteOnBlack = svc::make_attr(svc::color::kWhite, svc::color::kBlack);

template <class T>
void open_or_halt(Context& ctx, svc::RecFile<T>& f, const std::string& path, std::string_view name,
                  std::string_view shown) {
  if (common::SHAREIT(ctx, f, path, name, common::kShareOpen, ctx.share_timing) == 1) return;
  int err = f.errcode() != 0 ? f.errcode() : svc::kErrFileNotFound;
  std::string text = f.errcode() != 0 ? f.error() : std::string(svc::rec_error_text(err));
  common::CHKERR(ctx, err, text, std::string(shown) + " FILE NOT FOUND");
}

// The setup values the program takes at start.
void take_setup_values(Context& ctx) {
  const data::VtsRec& s = ctx.setup;
  char to = s.PRINT_TO.view()[0];
  common::SetupPrinter p = common::setup_printer(s, to == 'A' || to == 'B' || to == 'C' ? to : 'D');
  ctx.rs.PRINTER_NAME = p.name;
  ctx.rs.PRINTER_PORT = p.port;
  if (s.BEEPS == "N") ctx.rs.NO_BEEP = true;
  ctx.set_beeps_off(ctx.rs.NO_BEEP);
  if (s.TIMEOUTS > 0) ctx.rs.PRINT_WAIT = s.TIMEOUTS * 10;
}

void open_group1(Context& ctx) {
  common::read_setup(ctx, ctx.VTS, "VRLSET FILE NOT FOUND", ctx.share_timing);
  take_setup_values(ctx);
  common::settle_data_dir(ctx, ctx.VTS);
  ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
  open_or_halt(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN", "EMPWIN");
  open_or_halt(ctx, ctx.TRX, ctx.names.TIMETRX, "TIMETRX", "TIMETRX");
  open_or_halt(ctx, ctx.COD, ctx.names.CODES, "CODES", "CODES");
  open_or_halt(ctx, ctx.CM1, ctx.names.CODES1, "CODES1", "CODES1");
  open_or_halt(ctx, ctx.CM2, ctx.names.CODES2, "CODES2", "CODES2");
  open_or_halt(ctx, ctx.DEF, ctx.names.VRLLIB, "VRLLIB", "DEFPRINT");
  open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS");
  open_or_halt(ctx, ctx.TOK, ctx.names.PRTCODE, "PRTCODE", "PRTCODE");
  // The help lines of the filter forms' information windows.
  open_or_halt(ctx, ctx.MES, ctx.names.MESYS, "MESYS", "MESYS");
}

std::string after(std::string_view line, std::string_view tag, std::size_t n) {
  std::size_t at = line.find(tag);
  if (at == std::string_view::npos) return {};
  return std::string(line.substr(at + tag.size(), n));
}

// Whether the employee file holds a user who can sign on as an
// administrator (user id, level 1, a password).
void clear_screen(Context& ctx) {
  ctx.con.screen().clear(kWhiteOnBlack);
  ctx.con.refresh();
}

}  // namespace

Switches parse_switches(std::string_view line) {
  Switches sw;
  sw.no_beep = line.find("/B=NO") != std::string_view::npos;
  if (line.find("/U=") != std::string_view::npos) {
    std::string u = after(line, "/U=", 10);
    if (auto slash = u.find('/'); slash != std::string::npos) u.resize(slash);
    sw.user_id = svc::clip(u);
    sw.level = after(line, "/A=", 1);
  }
  std::string p = svc::clip(after(line, "/P=", 2));
  int n = 0;
  for (char c : p) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  sw.report_no = n;
  return sw;
}

bool check_user(Context& ctx, const Switches& sw) {
  return common::check_child_user(ctx, ctx.EMP, sw.user_id, sw.level, ctx.ticket);
}

void G_OPENFILES(Context& ctx, int group, bool show) {
  std::optional<svc::Window> notice;
  if (show) {
    notice.emplace(ctx.con, 12, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr);
    notice->center(2, "Sharing Files... Please Wait");
    ctx.con.refresh();
  }
  switch (group) {
    case 1: open_group1(ctx); break;
    case 3:
      if (!ctx.PRI.is_open()) open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS");
      if (!ctx.TOK.is_open()) open_or_halt(ctx, ctx.TOK, ctx.names.PRTCODE, "PRTCODE", "PRTCODE");
      break;
    case 5: open_or_halt(ctx, ctx.DBF, ctx.names.DBFILES, "DBFILES", "DBFILES"); break;
    case 7: open_or_halt(ctx, ctx.VTI, ctx.names.VTIME, "VTIME", "VTIME"); break;
    case 10: open_or_halt(ctx, ctx.VTO, ctx.names.VTODO, "VTODO", "VTODO"); break;
    case 11: open_or_halt(ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", "VCOMM"); break;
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
  ctx.command_line = svc::upper(ctx.dos.COMMAND_LINE());
  Switches sw = parse_switches(ctx.command_line);
  if (sw.no_beep) {
    ctx.rs.NO_BEEP = true;
    ctx.set_beeps_off(true);
  }
  ctx.program_dir = common::with_slash(svc::current_directory());
  // The run's report file: removed however the run ends.
  common::ReportFileGuard guard(ctx.rs.REPORT_FILE);
  ctx.rs.REPORT_FILE = common::claim_report_file(ctx.program_dir, ctx.random);
  ctx.user.clear();
  ctx.REPORT_NO = sw.report_no;
  if (ctx.ticket.empty()) ctx.ticket = ctx.dos.ENVIRONMENT(common::kTicketVariable);

  clear_screen(ctx);
  G_OPENFILES(ctx, 1, true);
  ctx.help_file = ctx.program_dir + "VRLPRINT.HLP";
  ctx.con.set_help_file(ctx.help_file);

  if (!check_user(ctx, sw)) {
    clear_screen(ctx);
    ctx.con.screen().put(13, 20, "You Must Run This Program From VRL!", kWhiteOnBlack);
    // Left on the screen until a key, so that the text is read before the
    // terminal is given back.
    ctx.con.get_key();
    ctx.user.clear();
    clear_screen(ctx);
    return;
  }
  if (ctx.rs.REPORT_FILE.empty()) {
    common::CHKERR(ctx, svc::kSysAccessDenied, "no report file can be made in " + ctx.program_dir,
                   "VRLPRINT/REPORT FILE");
  }
  CALL_IT(ctx);
  ctx.user.clear();
  clear_screen(ctx);
}

}  // namespace reports
