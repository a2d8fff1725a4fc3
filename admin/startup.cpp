/*
 * Runs the program from the command line to the sign-off: VRL takes the switches and the program
 * directory, opens the files of mode 1, finishes interrupted changes, signs a user on and hands
 * over to the main menu. Files are opened in numbered groups, and mode 1 has to come first because
 * it fills ctx.names, which the other modes open by. Signing on needs it too, since it reads the
 * employee file opened there.
 */
#include "admin/startup.h"

#include <optional>

#include "admin/cascades.h"
#include "admin/menus.h"
#include "admin/signon.h"
#include "common/signon.h"
#include "common/site.h"
#include "common/startup.h"
#include "services/core/strings.h"
#include "services/sys/program.h"
#include "services/tui/window.h"

namespace admin {
namespace {

// The order matters: the setup record leads to the data directory and the file names are built
// from both, so no data file can be opened before ctx.names is set.
void open_mode1(Context& ctx) {
  common::read_setup(ctx, ctx.VTS, "VRLSET FILE NOT FOUND", ctx.share_timing);
  common::settle_data_dir(ctx, ctx.VTS);
  // What the file holds now (settle_data_dir may have written it, or set
  // the data directory in memory only).
  ctx.setup_stored = ctx.VTS.get_pos(ctx.setup_pos) == svc::kOk ? ctx.VTS.rec : ctx.setup;
  ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
  const common::ShareTiming& t = ctx.share_timing;
  common::open_or_halt(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN", "EMPWIN", t);
  common::open_or_halt(ctx, ctx.VTI, ctx.names.VTIME, "VTIME", "VTIME", t);
  common::open_or_halt(ctx, ctx.COD, ctx.names.CODES, "CODES", "CODES", t);
  common::open_or_halt(ctx, ctx.CM1, ctx.names.CODES1, "CODES1", "CODES1", t);
  common::open_or_halt(ctx, ctx.CM2, ctx.names.CODES2, "CODES2", "CODES2", t);
  common::open_or_halt(ctx, ctx.MES, ctx.names.MESYS, "MESYS", "MESYS", t);
  common::open_or_halt(ctx, ctx.TRX, ctx.names.TIMETRX, "TIMETRX", "TIMETRX", t);
}

void open_mode5(Context& ctx) {
  const common::ShareTiming& t = ctx.share_timing;
  common::open_or_halt(ctx, ctx.DEF, ctx.names.VRLLIB, "DEFPRINT", "DEFPRINT", t);
  common::open_or_halt(ctx, ctx.TOK, ctx.names.PRTCODE, "PRTCODE", "PRTCODE", t);
  ctx.TOK.set_order();
  // Reading one record shows that the token file is not empty. Reaching the end at once,
  // kErrNoMore, is reported as kErrNoRecord with that code's own text; another error keeps its
  // code and the file's text.
  if (ctx.TOK.next() != svc::kOk) {
    // An empty token file is as unusable as a missing one.
    int err = ctx.TOK.errcode() == svc::kErrNoMore ? svc::kErrNoRecord : ctx.TOK.errcode();
    std::string text = err == ctx.TOK.errcode() ? ctx.TOK.error() : std::string(svc::rec_error_text(err));
    common::CHKERR(ctx, err, text, "PRTCODE FILE NOT FOUND");
  }
  common::open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS", t);
}

// Three ways are tried in turn: the command-line identity, the rescue switch, the screen. A
// refused command-line identity is cleared so that the next way starts with a blank user.
bool sign_on(Context& ctx, const CommandIdentity& id) {
  if (!id.user_id.empty()) {
    ctx.user.USERID = id.user_id;
    // A level of "1" gives 1; an empty one or a letter gives 0.
    ctx.user.LEVEL = static_cast<std::uint8_t>(id.level.size() == 1 && id.level[0] >= '0' && id.level[0] <= '9'
                                                   ? id.level[0] - '0'
                                                   : 0);
    if (common::VALID_USER(ctx, ctx.EMP, id.user_id, id.password, id.level) == 1) return true;
    ctx.user.clear();
  }
  if (rescue_sign_on(ctx)) return true;
  return SIGNON(ctx) == 1;
}

}  // namespace

CommandIdentity command_identity(std::string_view line) {
  CommandIdentity id;
  if (line.find("/U=") == std::string_view::npos) return id;
  id.level = common::switch_value(line, "/A=", 1);
  // The identity is one argument: the switches after it are not part of it.
  std::string u = common::switch_value(line, "/U=", 22);
  // For /U=ID7/WORD /A=1 the cut at the blank leaves ID7/WORD, giving user ID7, password WORD and
  // level 1.
  if (std::size_t blank = u.find(' '); blank != std::string::npos) u.resize(blank);
  std::size_t slash = u.find('/');
  if (slash == std::string::npos) return id;
  // Ten characters of id, the slash and ten of password make 21, which fits the 22 read.
  id.user_id = u.substr(0, std::min<std::size_t>(slash, 10));
  id.password = u.substr(slash + 1, 10);
  return id;
}

void G_OPENFILES(Context& ctx, int mode, bool show) {
  std::optional<svc::Window> notice;
  if (show) {
    notice.emplace(ctx.con, 12, 28, 3, 26, svc::Frame::Single, svc::kWindowAttr);
    notice->center(2, "Sharing Data Files...");
    // Drawn now, because no key is read before the files are opened.
    ctx.con.refresh();
  }
  const common::ShareTiming& t = ctx.share_timing;
  switch (mode) {
    case 1: open_mode1(ctx); break;
    case 2: common::open_or_halt(ctx, ctx.TRX, ctx.names.TIMETRX, "TIMETRX", "TIMETRX", t); break;
    case 3: common::open_or_halt(ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", "VCOMM", t); break;
    case 4: common::open_or_halt(ctx, ctx.VTO, ctx.names.VTODO, "VTODO", "VTODO", t); break;
    case 5: open_mode5(ctx); break;
    case 6: common::open_or_halt(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN", "EMPWIN", t); break;
    case 7: common::open_or_halt(ctx, ctx.DBF, ctx.names.DBFILES, "DBFILES", "DBFILES", t); break;
    default: break;
  }
}

void close_files(Context& ctx, int mode) {
  switch (mode) {
    case 3: ctx.VRL.close(); break;
    case 4: ctx.VTO.close(); break;
    case 5:
      ctx.DEF.close();
      ctx.TOK.close();
      ctx.PRI.close();
      break;
    case 7: ctx.DBF.close(); break;
    // Modes 1, 2 and 6 close nothing here.
    default: break;
  }
}

void VRL(Context& ctx) {
  // In capitals, so switches typed in lower case are found too.
  ctx.command_line = svc::upper(ctx.dos.COMMAND_LINE());
  // Only for errors while the setup file opens: the setup's own setting
  // replaces it as soon as the record is read.
  if (ctx.command_line.find("/B=NO") != std::string::npos) ctx.set_beeps_off(true);
  // Set before the files are opened, because mode 1 builds the file names with it.
  ctx.program_dir = common::with_slash(svc::current_directory());
  ctx.user.clear();
  CommandIdentity id = command_identity(ctx.command_line);

  common::clear_screen(ctx);
  G_OPENFILES(ctx, 1, false);
  ctx.help_file = ctx.program_dir + "VRL.HLP";
  ctx.con.set_help_file(ctx.help_file);
  // A change that a stopped program left half done is finished first.
  FINISH_CHANGES(ctx);

  if (sign_on(ctx, id)) {
    MAIN_MENU(ctx);
    LOGOFF(ctx);
  }
  common::clear_screen(ctx);
}

}  // namespace admin
