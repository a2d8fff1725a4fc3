/*
 * Settles who called a launched program and lets the run go on only for a caller it can sign on.
 * begin_child fills ctx.command_line and ctx.program_dir, which the caller check reads later, so
 * it has to run before admit_child. The check tries the rescue word on the command line, then a
 * ticket made out for that word, and last the ordinary CHILD_SIGNON.
 */
#include "common/child_start.h"

#include "common/config.h"
#include "common/startup.h"
#include "common/ticket.h"
#include "services/core/strings.h"
#include "services/sys/program.h"

namespace common {
namespace {

// Clearing first drops the EMP and EMPNAME of an earlier user, so this identity has a level but no
// employee behind it.
void take_rescue(ProgramContext& ctx, const std::string& word) {
  ctx.user.clear();
  ctx.user.USERID = word;
  ctx.user.LEVEL = 1;
}

}  // namespace

bool site_has_administrator(EmpFile& emp) {
  emp.set_order();
  bool found = false;
  while (emp.next() == svc::kOk)
    if (emp.rec.LEVEL == 1 && !emp.rec.USERID.blank() && !emp.rec.PASSWORD.blank()) {
      found = true;
      break;
    }
  // Both ways out of the loop, a match or the end of the file, pass through here to end the read.
  emp.stop();
  return found;
}

bool check_child_user(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view level,
                      std::string& ticket) {
  std::string word = Config::load(ctx.program_dir).rescue_switch();
  // The employee file is read only when a word is set. An empty word has to be ruled out, as the
  // search below would then be for a bare "/", which any switch contains.
  bool rescue = !word.empty() && !site_has_administrator(emp);
  if (rescue && ctx.command_line.find("/" + word) != std::string::npos) {
    take_rescue(ctx, word);
    return true;
  }
  // vrl signed on by the rescue switch hands its child a ticket for that word.
  if (rescue && !ticket.empty() && user_id == word && level == "1") {
    if (redeem_ticket(ctx.program_dir, ticket, word, 1)) {
      take_rescue(ctx, word);
      return true;
    }
    // A ticket refused here is emptied, so CHILD_SIGNON is not handed it a second time.
    ticket.clear();
  }
  return CHILD_SIGNON(ctx, emp, user_id, level, ticket) == 1;
}

ChildSwitches parse_child_switches(std::string_view line, bool level_needs_user) {
  ChildSwitches sw;
  sw.no_beep = line.find("/B=NO") != std::string_view::npos;
  const bool has_user = line.find("/U=") != std::string_view::npos;
  if (has_user) {
    // The ten characters may run into the next switch: "/U=BOB/A=1/P=07" yields "BOB/A=1/P=",
    // which the cut at the first "/" brings down to "BOB".
    std::string u = switch_value(line, "/U=", 10);
    if (auto slash = u.find('/'); slash != std::string::npos) u.resize(slash);
    sw.user_id = svc::clip(u);
  }
  if (has_user || !level_needs_user) sw.level = switch_value(line, "/A=", 1);
  std::string p = svc::clip(switch_value(line, "/P=", 2));
  int n = 0;
  // Reading stops at the first character that is no digit: "07" gives 7, "4/" gives 4, and text
  // without a leading digit leaves 0.
  for (char c : p) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  sw.entry_no = n;
  return sw;
}

ChildSwitches begin_child(ProgramContext& ctx, std::string& ticket, bool level_needs_user) {
  ctx.command_line = svc::upper(ctx.dos.COMMAND_LINE());
  ChildSwitches sw = parse_child_switches(ctx.command_line, level_needs_user);
  if (sw.no_beep) ctx.set_beeps_off(true);
  ctx.program_dir = with_slash(svc::current_directory());
  if (ticket.empty()) ticket = ctx.dos.ENVIRONMENT(kTicketVariable);
  return sw;
}

SharingNotice::SharingNotice(ProgramContext& ctx)
    : win_(ctx.con, 12, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr) {
  win_.center(2, "Sharing Files... Please Wait");
  ctx.con.refresh();
}

void take_child_help(ProgramContext& ctx) {
  ctx.help_file = ctx.program_dir + "VRLPRINT.HLP";
  ctx.con.set_help_file(ctx.help_file);
}

bool admit_child(ProgramContext& ctx, EmpFile& emp, const ChildSwitches& sw, std::string& ticket) {
  if (check_child_user(ctx, emp, sw.user_id, sw.level, ticket)) return true;
  clear_screen(ctx);
  ctx.con.screen().put(13, 20, "You Must Run This Program From VRL!",
                       svc::make_attr(svc::color::kWhite, svc::color::kBlack));
  // Left on the screen until a key, so that the text is read before the
  // terminal is given back.
  ctx.con.get_key();
  end_child(ctx);
  return false;
}

void end_child(ProgramContext& ctx) {
  ctx.user.clear();
  clear_screen(ctx);
}

}  // namespace common
