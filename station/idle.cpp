#include "station/idle.h"

#include <algorithm>

#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/tui/window.h"
#include "station/offline.h"
#include "station/screens.h"

namespace station {
namespace {

// The tick: the time in whole seconds, rounded up; each change counts one.
long tick_of(svc::Time t) { return (static_cast<long>(t) + 99) / 100; }

// How long to sleep until the clock's second changes (the next tick), in
// milliseconds: the station wakes once a second while idle, not every poll.
int ms_to_next_tick(const Context& ctx) {
  const long t = static_cast<long>(ctx.clock.now());
  const long next = tick_of(ctx.clock.now()) * 100 + 1;
  return static_cast<int>(std::clamp((next - t) * 10, 10L, 1000L));
}

void put_if_labelled(Context& ctx, const ClockPlace& at, const char* label, const std::string& value) {
  svc::Screen& s = ctx.con.screen();
  std::string_view lbl(label);
  std::string row = s.text(at.row);
  if (row.compare(static_cast<std::size_t>(at.label_col - 1), lbl.size(), lbl) != 0) return;
  if (row.compare(static_cast<std::size_t>(at.value_col - 1), value.size(), value) == 0) return;
  svc::Attr a = s.cell(at.row, at.label_col).attr;
  s.put(at.row, at.value_col, value, a);
}

// Waits until the poll counter passes `limit`; true when a key came. One
// sleep stands for up to half a second of polls, so a blanked station
// wakes twice a second at most.
bool wait_polls(Context& ctx, long& polls, long limit) {
  const int unit = ctx.idle_poll_pause_ms;
  const long chunk = unit > 0 ? std::max(1L, 500L / unit) : 1L;
  while (polls <= limit) {
    const long step = std::min(limit - polls + 1, chunk);
    if (ctx.con.wait_input(static_cast<int>(step) * unit)) return true;
    polls += step;
    offline::on_tick(ctx, kBlankAfterTicks);  // blanked: nobody is typing
  }
  return false;
}

void blank_until_key(Context& ctx) {
  svc::Screen& screen = ctx.con.screen();
  screen.blank();
  const std::string& msg = ctx.blanker_message;
  const int width = static_cast<int>(msg.size()) + 2;
  svc::Attr colour = svc::make_attr(svc::color::kWhite, svc::color::kBlack);
  int cycle = 0;
  long polls = 0;
  for (;;) {
    int row = static_cast<int>(ctx.random.between(2, 18));
    int col = static_cast<int>(ctx.random.between(2, 50));
    if (++cycle > 8) {
      cycle = 0;
      continue;
    }
    // Kept inside the screen, so the whole message shows.
    col = std::min(col, svc::Screen::kCols - width + 1);
    bool woke = false;
    {
      svc::Window w(ctx.con, row, col, 1, width, svc::Frame::None, colour);
      w.center(1, msg);
      woke = wait_polls(ctx, polls, kBlankerShowPolls);
    }
    if (woke) break;
    polls = 0;
    colour = svc::make_attr(static_cast<int>(ctx.random.between(8, 15)), svc::color::kBlack);
    if (wait_polls(ctx, polls, kBlankerGapPolls)) break;
  }
  // The key that woke the screen is not input.
  ctx.con.flush_typeahead();
  screen.unblank();
  // A replay while blanked may have brought the station back online.
  if (ctx.waiting_signon) offline::draw_status(ctx);
}

}  // namespace

std::string framed_blanker_message(std::string_view text, bool from_switch) {
  if (from_switch) return std::string("\xC4\xCD ") + std::string(text) + " \xCD\xC4";
  return std::string("\xC4\xCD\xCD ") + std::string(text) + " \xCD\xCD\xC4";
}

void arm_idle(Context& ctx) {
  ctx.con.set_idle([&ctx] { BLANKER_IDLE(ctx); });
}

void write_clock(Context& ctx) {
  std::string date = svc::format_date(ctx.clock.today());
  std::string time = svc::format_time12(ctx.clock.now());
  bool signon = ctx.screen_kind == ScreenKind::SignOn;
  put_if_labelled(ctx, signon ? kSignOnDate : kWorkDate, kDateLabel, date);
  put_if_labelled(ctx, signon ? kSignOnTime : kWorkTime, kTimeLabel, time);
}

void BLANKER_IDLE(Context& ctx) {
  ctx.con.clear_idle();
  long last = tick_of(ctx.clock.now());
  int ticks = 0;
  while (!ctx.blanker_enabled || ticks < kBlankAfterTicks) {
    write_clock(ctx);
    // Asleep until the next second or a key.
    if (ctx.con.wait_input(ms_to_next_tick(ctx))) {
      arm_idle(ctx);
      return;
    }
    long t = tick_of(ctx.clock.now());
    if (t != last) {
      ++ticks;
      last = t;
      offline::on_tick(ctx, ticks);
    }
  }
  blank_until_key(ctx);
  arm_idle(ctx);
}

}  // namespace station
