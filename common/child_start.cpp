#include "common/child_start.h"

#include "common/config.h"
#include "common/ticket.h"

namespace common {
namespace {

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
  emp.stop();
  return found;
}

bool check_child_user(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view level,
                      std::string& ticket) {
  std::string word = Config::load(ctx.program_dir).rescue_switch();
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
    ticket.clear();
  }
  return CHILD_SIGNON(ctx, emp, user_id, level, ticket) == 1;
}

}  // namespace common
