/*
 * Runs the employee menu as one loop: the arrow keys move a 1-based item number, Enter opens the
 * table for that item, and the loop ends only through Exit. The time-card table of a badge sign-on
 * and the reminder check come before the loop. The screens opened from here share ctx, so the
 * screen kind is set back to Work after them; write_clock chooses the places of the date and time
 * by it.
 */
#include "station/menu.h"

#include <array>

#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"
#include "station/messages.h"
#include "station/screens.h"
#include "station/timecard.h"
#include "station/todo.h"

namespace station {
namespace {

struct Item {
  const char* text;
  const char* description;
};
constexpr std::array<Item, 5> kItems{{
    {" 1. Time Cards", "Punch In & Out & View Time Card Activity"},
    {" 2. Schedules ", "View Your Schedules"},
    {" 3. To-Do List", "Create, Edit or Delete Reminder Notes"},
    {" 4. Messages  ", "Send System Messages or View Messages Sent to You"},
    {" 5. Exit      ", "Exit Vorlane! Program"},
}};
// Also the number of items that draw runs over, so it must match the size of kItems; the cases in
// MAIN_2 follow the same order.
constexpr int kExit = 5;
constexpr svc::Attr kMarkAttr = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);

}  // namespace

void MAIN_2(Context& ctx) {
  ctx.screen_kind = ScreenKind::Work;
  svc::HelpScope help(ctx.con, "MAIN_2");
  Background bg(ctx);
  HelpStrip strip(ctx, 1);
  svc::Window menu(ctx.con, 4, kWorkLeft + 14, 9, 33, svc::Frame::Double, kStationAttr, " Employee Menu ");
  svc::Window line(ctx.con, 15, kWorkLeft, 1, kWorkCols, svc::Frame::None, kBannerAttr);
  int item = 1;
  auto draw = [&] {
    for (int i = 1; i <= kExit; ++i) {
      const bool marked = i == item;
      menu.put(1 + i, 4, marked ? "\x10" : " ");
      menu.put(1 + i, 6, kItems[static_cast<std::size_t>(i - 1)].text, marked ? kMarkAttr : kStationAttr);
    }
    line.put(1, 1, svc::center(kItems[static_cast<std::size_t>(item - 1)].description, kWorkCols));
  };
  draw();
  if (ctx.badge_signon) {
    TC_TBL(ctx);
    ctx.screen_kind = ScreenKind::Work;
  }
  if (ctx.setup.TICKLER == "Y") {
    check_reminders(ctx, [&] {
      // Moves the bar to the to-do list, so that Enter in the loop below opens it.
      item = 3;
      draw();
    });
  }
  for (;;) {
    draw();
    ctx.screen_kind = ScreenKind::Work;
    int k = ctx.con.get_key();
    switch (k) {
      case svc::key::kUp: item = item == 1 ? kExit : item - 1; break;
      case svc::key::kDown: item = item == kExit ? 1 : item + 1; break;
      // Esc only moves the bar to Exit; Enter must still confirm it.
      case svc::key::kEsc: item = kExit; break;
      case svc::key::kEnter:
        draw();
        switch (item) {
          case 1: TC_TBL(ctx); break;
          case 2: SCH_TBL(ctx); break;
          case 3: TO_DO_TBL(ctx); break;
          case 4: MESG_TBL(ctx); break;
          default: return;
        }
        break;
      default: ctx.beep(); break;
    }
  }
}

}  // namespace station
