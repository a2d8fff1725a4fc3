#include "admin/launch.h"

#include <optional>

#include "admin/startup.h"
#include "common/ticket.h"
#include "services/core/strings.h"
#include "services/sys/program.h"
#include "services/tui/window.h"

namespace admin {
namespace {

constexpr svc::Attr kBottom = svc::make_attr(svc::color::kBlack, svc::color::kCyan);
constexpr svc::Attr kError = svc::make_attr(svc::color::kWhite, svc::color::kRed);

// The framed window of CALLPGM's failures; waits for a key.
void error_window(Context& ctx, std::string_view message, bool beep_always) {
  std::string text(message);
  const int cols = std::min(78, std::max(44, static_cast<int>(text.size()) + 6));
  svc::Window w(ctx.con, 9, 1 + (80 - cols) / 2, 8, cols, svc::Frame::Double, kError, " *** ACCESS DENIED *** ");
  w.center(2, "ERROR!");
  w.center(4, svc::sub(text, 1, static_cast<std::size_t>(w.inner_cols())));
  w.center(6, "Press Any Key To Continue");
  if (beep_always) ctx.beep_always();
  else ctx.beep();
  ctx.con.get_key();
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool has_switch(const std::vector<std::string>& words, std::string_view sw) {
  for (const std::string& w : words)
    if (svc::upper(w) == sw) return true;
  return false;
}

}  // namespace

std::vector<std::string> child_arguments(const Context& ctx, std::string_view program, int number) {
  // Whole words of vrl's own command line: "/U=ANNA/SECRET" must not pass
  // for "/S".
  const std::vector<std::string> words = svc::split_tail(ctx.command_line);
  std::vector<std::string> args;
  if (has_switch(words, "/B=NO") || ctx.beeps_off()) args.emplace_back("/B=NO");
  for (const char* sw : {"/S", "/C", "/L", "/V", "/F"})
    if (has_switch(words, sw)) args.emplace_back(sw);
  const std::string name = svc::upper(program);
  if (name == "VRLPRINT" || name == "VBCPRINT") args.push_back("/P=" + std::to_string(number));
  std::string id(ctx.user.USERID.clipped());
  id.resize(10, ' ');
  args.push_back("/U=" + id);
  args.push_back("/A=" + std::to_string(ctx.user.LEVEL % 10));
  return args;
}

std::string child_program_file(const Context& ctx, std::string_view program) {
  std::string dir = ctx.child_dir.empty() ? svc::executable_directory() : ctx.child_dir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + lower(program);
}

void CALLPGM(Context& ctx, std::string_view program, int /*mode*/) {
  ctx.message.clear();
  const std::string name = svc::upper(program);
  std::optional<svc::Window> bottom;
  bottom.emplace(ctx.con, 25, 1, 1, 80, svc::Frame::None, kBottom);
  bottom->put(1, 2, "Loading System...");
  bottom->put(1, 68, "Please Wait");
  ctx.con.refresh();

  const std::string file = child_program_file(ctx, program);
  std::optional<std::string> found = svc::find_program(file);
  if (!found) {
    bottom.reset();
    error_window(ctx, "Could Not Find or Open " + file, false);
    return;
  }
  if (ctx.dos.GET_FREE(ctx.program_dir) < kChildFreeBytes) {
    bottom.reset();
    error_window(ctx, "Not Enough Disk Space - You Need 1MB Minimum", true);
    return;
  }

  // The child takes "/U=" and "/A=" only with a ticket that redeems for
  // exactly them; without one it asks for the password.
  const std::string token = common::issue_ticket(ctx.program_dir, ctx.user.USERID.clipped(), ctx.user.LEVEL);
  svc::RunOptions opt;
  opt.env.emplace_back(common::kTicketVariable, token);

  ctx.con.suspend();
  svc::RunResult run = svc::run_program(*found, child_arguments(ctx, name, ctx.DEF.rec.NUMBER), opt);
  ctx.con.resume();
  // A ticket the child never redeemed (it did not get that far) is used up
  // here, so that it cannot serve anybody later.
  if (!token.empty()) common::redeem_ticket(ctx.program_dir, token, "", 0);

  if (!run.ok()) {
    bottom.reset();
    if (run.status == svc::RunResult::Status::NotStarted)
      error_window(ctx, "Undetermined Error, Cannot Run (" + name + ")", false);
    else
      error_window(ctx, "Undetermined DOS Error Running (" + name + ")", false);
    G_OPENFILES(ctx, 1, false);
    return;
  }
  bottom.reset();
  // The child may have changed the setup record (the printer it used).
  G_OPENFILES(ctx, 1, true);
}

}  // namespace admin
