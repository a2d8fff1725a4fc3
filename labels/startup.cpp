// vbcprint's start: switches, files and the caller.

#include <optional>

#include "common/badge.h"
#include "common/child_start.h"
#include "common/config.h"
#include "common/site.h"
#include "common/startup.h"
#include "common/ticket.h"
#include "labels/vbcprint.h"
#include "services/core/strings.h"
#include "services/sys/program.h"
#include "services/tui/window.h"

namespace labels {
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

std::string after(std::string_view line, std::string_view tag, std::size_t n) {
  std::size_t at = line.find(tag);
  if (at == std::string_view::npos) return {};
  return std::string(line.substr(at + tag.size(), n));
}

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
  }
  sw.level = after(line, "/A=", 1);
  std::string p = svc::clip(after(line, "/P=", 2));
  int n = 0;
  for (char c : p) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  sw.lib_no = n;
  return sw;
}

void G_OPENFILES(Context& ctx) {
  svc::Window notice(ctx.con, 12, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr);
  notice.center(2, "Sharing Files... Please Wait");
  ctx.con.refresh();
  common::read_setup(ctx, ctx.VTS, "VRLSET FILE NOT FOUND", ctx.share_timing);
  const data::VtsRec& s = ctx.setup;
  if (s.BEEPS == "N") ctx.set_beeps_off(true);
  if (s.TIMEOUTS > 0) ctx.PRINT_WAIT = s.TIMEOUTS * 10;
  ctx.user1_caption = s.USER1_LABEL.str();
  ctx.user2_caption = s.USER2_LABEL.str();
  common::settle_data_dir(ctx, ctx.VTS);
  ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
  open_or_halt(ctx, ctx.EMP, ctx.names.EMPWIN, "EMPWIN", "EMPWIN");
  open_or_halt(ctx, ctx.COD, ctx.names.CODES, "CODES", "CODES");
  open_or_halt(ctx, ctx.CM1, ctx.names.CODES1, "CODES1", "CODES1");
  open_or_halt(ctx, ctx.CM2, ctx.names.CODES2, "CODES2", "CODES2");
  open_or_halt(ctx, ctx.DEF, ctx.names.VRLLIB, "VRLLIB", "DEFPRINT");
  open_or_halt(ctx, ctx.PRI, ctx.names.PRINTERS, "PRINTERS", "PRINTERS");
}

void VBCPRINT(Context& ctx) {
  ctx.settings = bc::Settings{};
  ctx.lib.setup(ctx.settings);
  ctx.DEVICE = "DEVICE.PRN";
  ctx.command_line = svc::upper(ctx.dos.COMMAND_LINE());
  Switches sw = parse_switches(ctx.command_line);
  const bool no_beep = sw.no_beep;
  if (no_beep) ctx.set_beeps_off(true);
  ctx.program_dir = common::with_slash(svc::current_directory());
  ctx.LIB_NO = sw.lib_no;
  if (ctx.ticket.empty()) ctx.ticket = ctx.dos.ENVIRONMENT(common::kTicketVariable);
  ctx.revocable = common::revocable_badges(common::Config::load(ctx.program_dir));

  clear_screen(ctx);
  G_OPENFILES(ctx);
  if (no_beep) ctx.set_beeps_off(true);  // the switch holds whatever the setting says
  ctx.help_file = ctx.program_dir + "VRLPRINT.HLP";
  ctx.con.set_help_file(ctx.help_file);

  ctx.user.clear();
  if (!common::check_child_user(ctx, ctx.EMP, sw.user_id, sw.level, ctx.ticket)) {
    clear_screen(ctx);
    ctx.con.screen().put(13, 20, "You Must Run This Program From VRL!", kWhiteOnBlack);
    ctx.con.get_key();
    clear_screen(ctx);
    return;
  }
  CALL_IT(ctx);
  ctx.user.clear();
  clear_screen(ctx);
}

}  // namespace labels
