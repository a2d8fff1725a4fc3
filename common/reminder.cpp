/*
 * Asks in a small window whether a due to-do note should be read now, and holds the program in a
 * key loop until Y or N is pressed; Enter and Esc do not answer it.
 */
#include "common/reminder.h"

#include "services/tui/window.h"

namespace common {

char REMINDER(ProgramContext& ctx, int count) {
  svc::Window w(ctx.con, 8, 20, 10, 42, svc::Frame::Double, svc::kWindowAttr);
  w.center(2, count == 1 ? "   You have a To-Do Note to Read!   " : "You Have Another To-Do Note to Read!");
  w.center(4, "Would you like to read it now?");
  const svc::Attr button = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);
  w.put(6, 13, " Yes ", button);
  w.put(6, 24, " No ", button);
  w.center(8, "Select Yes to View or No to Continue");
  ctx.beep();
  for (;;) {
    int k = ctx.con.get_key();
    if (k == 'Y' || k == 'y') return 'Y';
    if (k == 'N' || k == 'n') return 'N';
    ctx.beep();
  }
}

}  // namespace common
