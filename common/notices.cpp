/*
 * Draws boxed notices, beeps and waits at the keyboard. EXCLUSIVE and NO_RECS accept any key and
 * give nothing back, while DO_RECS loops until it has a yes or a no. Each window is a local object
 * that lasts until its function returns, so the text stays up during the wait.
 */
#include "common/notices.h"

#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {
namespace {
constexpr svc::Attr kNoticeAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);
}

// Only shows the warning: it locks nothing itself, and the caller cannot tell which key was
// pressed.
void EXCLUSIVE(ProgramContext& ctx) {
  svc::Window w(ctx.con, 8, 12, 10, 56, svc::Frame::Double, kNoticeAttr, " WARNING ");
  w.center(2, "Network Warning");
  w.center(4, "This procedure requires exclusive control over all");
  w.center(5, "data files.  Make sure there are no other users");
  w.center(6, "currently logged into VRL!");
  w.center(8, "Press any key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

void NO_RECS(ProgramContext& ctx) {
  svc::Window w(ctx.con, 9, 18, 7, 44, svc::Frame::Double, kNoticeAttr);
  w.center(2, "Employee Records Not Found!");
  w.center(3, "You must add employee information before");
  w.center(4, "using this procedure.");
  w.center(6, "Press any key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

char DO_RECS(ProgramContext& ctx, int kind, bool esc_answers_no) {
  // Stands for kind 0 and for numbers without a case below.
  const char* first = "No Data Records Could by Found!";
  switch (kind) {
    case 1: first = "No Employee Data Could be Found!"; break;
    case 2: first = "No Schedule Data Could be Found!"; break;
    case 3: first = "No TimeCard Data Could be Found!"; break;
    case 4: first = "There are no messages on file!"; break;
    case 5: first = "No To-Do Records Could be Found!"; break;
    case 6: first = "Employee Account Code Setup"; break;
    default: break;
  }
  svc::Window w(ctx.con, 8, 18, 9, 44, svc::Frame::Double, svc::kWindowAttr);
  w.center(2, first);
  w.center(4, "Would you like to enter a new record?");
  w.center(5, "Yes or No");
  w.center(7, "Press Y to Add or N to Cancel");
  ctx.beep();
  for (;;) {
    int k = ctx.con.get_key();
    if (k == 'Y' || k == 'y') return 'Y';
    // With esc_answers_no false, Esc falls through to the beep and the question stays open.
    if (k == 'N' || k == 'n' || (k == svc::key::kEsc && esc_answers_no)) return 'N';
    ctx.beep();
  }
}

}  // namespace common
