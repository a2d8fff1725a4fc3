/*
 * Starts the station, opens its data files and serves employees until it ends. VRLCARD turns the
 * command-line switches into context values first, because opening file group 1 already depends on
 * them, then calls serve_employee in a loop. Each round signs one employee on, checks whether the
 * time-card file has moved, and leads to the menu or straight to a punch. Errors from that work
 * arrive as exceptions in serve_employee, which decides between keeping the punch offline, going
 * on with the next employee and ending the run.
 */
#include "station/startup.h"

#include <exception>
#include <optional>

#include "common/audit.h"
#include "common/site.h"
#include "common/startup.h"
#include "services/core/strings.h"
#include "services/sys/program.h"
#include "services/tui/window.h"
#include "station/idle.h"
#include "station/menu.h"
#include "station/offline.h"
#include "station/punch.h"
#include "station/screens.h"
#include "station/signon.h"

namespace station {
namespace {

constexpr std::size_t kMessageMax = 30;
constexpr std::size_t kUserValueMax = 22;
constexpr std::size_t kPasswordMax = 10;

template <class T>
void open_file(Context& ctx, svc::RecFile<T>& file, const std::string& path, std::string_view name,
               std::string_view message) {
  // SHAREIT returns 1 when the file is open. Otherwise CHKERR gets the file's own error code, or
  // "file not found" when the file reports 0, so a failed open is never passed on as no error.
  if (common::SHAREIT(ctx, file, path, name, common::kShareOpen, ctx.share_timing) == 1) return;
  common::CHKERR(ctx, file.errcode() != 0 ? file.errcode() : svc::kErrFileNotFound, file.error(), message);
}

template <class T>
void open_file(Context& ctx, svc::RecFile<T>& file, const std::string& path, std::string_view name) {
  open_file(ctx, file, path, name, "FILE ERROR - " + std::string(name));
}

// Whether VCOMM holds a message of type "E".
bool exit_message_on_file(Context& ctx) {
  auto& vrl = ctx.VRL;
  vrl.set_order();
  while (vrl.next() == svc::kOk)
    if (vrl.rec.TYPE == "E") return true;
  return false;
}

void show_failure(Context& ctx, std::string_view what) {
  svc::Window w(ctx.con, 9, 12, 7, 58, svc::Frame::Double, kNoticeAttr);
  w.center(2, "Sorry, this transaction could not be completed:");
  w.center(3, svc::sub(what, 1, 54));
  w.center(5, "Press a Key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

}  // namespace

// Switches are searched for in the capitalised copy, so their case does not matter. The message is
// cut from the original text at the same position, while user id, password and level come out in
// capitals.
Switches parse_switches(std::string_view tail) {
  Switches sw;
  const std::string up = svc::upper(tail);
  if (auto p = up.find("/M="); p != std::string::npos) {
    std::string_view text = tail.substr(p + 3);
    // The text ends at the next "/" or quotation mark, then at 30 characters, and is clipped last:
    // "/M=Back at 5 /B=NO" gives "Back at 5". A message that ends up empty counts as not given.
    text = text.substr(0, text.find_first_of("/\""));
    sw.message = svc::clip(text.substr(0, kMessageMax));
    sw.message_set = !sw.message.empty();
  }
  sw.beeps_off = up.find("/B=NO") != std::string::npos;
  sw.blanker_off = up.find("/V=0") != std::string::npos;
  if (auto p = up.find("/U="); p != std::string::npos) {
    std::string_view value = std::string_view(up).substr(p + 3, kUserValueMax);
    // "/U=1234/ABCD /A=3" is first cut to 22 characters, then at the blank to "1234/ABCD", and
    // splits into user "1234" and password "ABCD". With "/U=1234 /A=3" the slash lies beyond the
    // blank, so both stay empty and the sign-on is by keyboard.
    value = value.substr(0, value.find(' '));
    if (auto slash = value.find('/'); slash != std::string_view::npos) {
      sw.user = std::string(value.substr(0, slash));
      sw.password = std::string(value.substr(slash + 1, kPasswordMax));
    }
  }
  if (auto p = up.find("/A="); p != std::string::npos) sw.access = svc::clip(up.substr(p + 3, 1));
  return sw;
}

void G_OPENFILES(Context& ctx, int group, bool show) {
  std::optional<svc::Window> notice;
  if (show) {
    notice.emplace(ctx.con, 12, 28, 3, 26, svc::Frame::Single, kStationAttr);
    notice->center(2, "Sharing Data Files...");
    ctx.con.refresh();
  }
  const common::FileNames& n = ctx.names;
  switch (group) {
    case 1: {
      // When the station can start away from the server, none of the shared files is opened; only
      // the default blanker text still has to be set.
      if (!ctx.VTS.is_open() && offline::start_away(ctx)) {
        if (!ctx.blanker_message_set) ctx.blanker_message = framed_blanker_message("Press any key to Continue", false);
        break;
      }
      common::read_setup(ctx, ctx.VTS, "FILE ERROR - VRLSET", ctx.share_timing);
      // VRLCARD has already applied this switch; applying it again after the setup is read gives
      // the command line the last word.
      if (ctx.beeps_switch_off) ctx.set_beeps_off(true);
      if (!ctx.blanker_message_set) ctx.blanker_message = framed_blanker_message("Press any key to Continue", false);
      // The order is fixed: the setup must be read before the data directory is settled, and
      // file_names needs both to build the paths that the opens below use.
      common::settle_data_dir(ctx, ctx.VTS);
      ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
      open_file(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN");
      open_file(ctx, ctx.MES, ctx.names.MESYS, "MESYS");
      open_file(ctx, ctx.COD, ctx.names.CODES, "CODES");
      open_file(ctx, ctx.CM2, ctx.names.CODES2, "CODES2");
      open_file(ctx, ctx.VTI, ctx.names.VTIME, "VTIME");
      open_file(ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM");
      ctx.broadcast = exit_message_on_file(ctx);
      ctx.max_shift_hours = common::max_shift_hours(common::Config::load(ctx.program_dir));
      finish_open_in_notes(ctx);
      offline::open_store(ctx);
      offline::keep_setup(ctx);
      break;
    }
    case 2: open_file(ctx, ctx.VTO, n.VTODO, "VTODO"); break;
    case 3: open_file(ctx, ctx.DBF, n.DBFILES, "DBFILES"); break;
    case 4: open_file(ctx, ctx.TRX, n.TIMETRX, "TIMETRX", "FILE ERROR - SCHEDULE FILE"); break;
    default: break;
  }
}

// The time-card file named in the setup record now: vrl's archive switch
// names another one, and punches belong in that from the next sign-on on,
// not only after this station is started again.
void follow_archive_switch(Context& ctx) {
  // Without a known position of the setup record there is nothing to read again, and the file
  // opened at start-up stays in use.
  if (ctx.setup_pos == 0) return;
  // The record is read again only when the file has changed since.
  svc::RecFileCore::ChangeStamp stamp;
  const bool stamped = ctx.VTS.core().change_stamp(stamp) == svc::kOk;
  if (stamped && stamp == ctx.setup_stamp) return;
  if (ctx.VTS.get_pos(ctx.setup_pos) != svc::kOk) return;
  // The stamp is stored only after a successful read, so a failed one is tried again at the next
  // sign-on.
  if (stamped) ctx.setup_stamp = stamp;
  const data::VtsRec now = ctx.VTS.rec;
  const std::string vtime = common::file_names(now, ctx.program_dir, ctx.data_dir).VTIME;
  // The setup file may have changed in some other value; the open files are then left alone.
  if (vtime == ctx.names.VTIME) return;
  ctx.JRN.close();
  ctx.PID.close();
  ctx.VTI.close();
  // The new name is set before the open, which reads it. Only the two time-card values are taken
  // into ctx.setup; the rest stays as it was read at start-up.
  ctx.names.VTIME = vtime;
  ctx.setup.TC_PATH = now.TC_PATH;
  ctx.setup.TC_FILE = now.TC_FILE;
  open_file(ctx, ctx.VTI, ctx.names.VTIME, "VTIME");
}

// Returning true means this employee is finished, even if the transaction failed and was shown;
// whether another one follows is decided by VRLCARD from op_mode.
bool serve_employee(Context& ctx) {
  try {
    if (SIGNON(ctx) == 0) return false;
    if (ctx.offline) {
      // Signed on from the station's own copy: a punch is all it can do.
      ctx.screen_kind = ScreenKind::SignOn;
      offline::punch_offline(ctx, nullptr);
      return true;
    }
    follow_archive_switch(ctx);
    // Leaves a mark for TC_TBL, which makes the badge punch once and clears it.
    ctx.badge_punch_pending = ctx.badge_signon;
    // Levels 1 and 2 get the menu, higher levels only punch: through BC_UPD after a badge, through
    // TC_UPD after a password. Level 0 was already turned away by find_user.
    if (ctx.user.LEVEL <= 2) {
      ctx.screen_kind = ScreenKind::Work;
      MAIN_2(ctx);
    } else {
      ctx.screen_kind = ScreenKind::SignOn;
      ctx.action = common::kAdd;
      if (ctx.badge_signon) BC_UPD(ctx);
      else TC_UPD(ctx, 1);
      // An abandoned punch does not end in kDone and is not remembered.
      if (ctx.action == common::kDone) offline::remember_punch(ctx, ctx.VTI.rec);
    }
    return true;
  } catch (const svc::ProgramExit&) {
    // Must stand before the std::exception handler, so that a requested end of the program is
    // passed on and not shown as a failed transaction.
    throw;
  } catch (const offline::ServerAway& away) {
    // The server went while this employee punched: the punch is kept.
    ctx.screen_kind = ScreenKind::SignOn;
    offline::punch_offline(ctx, &away);
    return true;
  } catch (const std::exception& e) {
    // Done before the failure is shown or thrown on, so that the next sign-on already works from
    // the station's own store.
    if (ctx.on_server && offline::server_lost(ctx)) offline::go_offline(ctx);
    // A kiosk goes on with the next employee; a one-employee run ends.
    if (!(ctx.op_mode == "S")) throw;
    show_failure(ctx, e.what());
    return true;
  }
}

// The message and beep switches and the program directory must be in the context before group 1 is
// opened, and GET_INTRO needs VCOMM from that group.
void VRLCARD(Context& ctx) {
  const std::string tail = ctx.dos.COMMAND_LINE();
  const Switches sw = parse_switches(tail);
  if (sw.message_set) {
    ctx.blanker_message = framed_blanker_message(sw.message, true);
    ctx.blanker_message_set = true;
  }
  ctx.command_line = svc::upper(tail);
  ctx.beeps_switch_off = sw.beeps_off;
  if (sw.beeps_off) ctx.set_beeps_off(true);
  ctx.blanker_enabled = !sw.blanker_off;
  ctx.program_dir = common::with_slash(svc::current_directory());
  ctx.cmd_user = sw.user;
  ctx.cmd_password = sw.password;
  ctx.cmd_access = sw.access;

  ctx.con.screen().clear(svc::kPlainAttr);
  G_OPENFILES(ctx, 1, false);
  ctx.help_file = ctx.program_dir + "VRLCARD.HLP";
  ctx.con.set_help_file(ctx.help_file);

  ctx.screen_kind = ScreenKind::SignOn;
  GET_INTRO(ctx);
  arm_idle(ctx);
  // Clearing the employee between rounds keeps one person's values from reaching the next. The
  // command-line user id is not cleared here and need not be: such a sign-on either fails, which
  // ends the loop, or sets op_mode to "R", which ends it after one round.
  while (serve_employee(ctx)) {
    if (!(ctx.op_mode == "S")) break;
    ctx.user.clear();
    ctx.DEPT.clear();
    ctx.ACCOUNT.clear();
    ctx.badge_signon = false;
    ctx.badge_punch_pending = false;
  }
  ctx.con.clear_idle();
  ctx.cmd_user.clear();
  ctx.cmd_password.clear();
  ctx.con.screen().clear(svc::kPlainAttr);
  ctx.con.refresh();
}

}  // namespace station
