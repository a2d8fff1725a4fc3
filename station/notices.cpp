/*
 * Passes the first-record question to the shared version with a fixed last argument, and draws the
 * no-schedules notice itself, holding it until a key.
 */
#include "station/notices.h"

#include "common/notices.h"
#include "services/tui/window.h"
#include "station/screens.h"

namespace station {

char DO_RECS(Context& ctx, int kind) { return common::DO_RECS(ctx, kind, false); }

void NO_RECS(Context& ctx, int /*kind*/) {
  svc::Window w(ctx.con, 9, 24, 5, 44, svc::Frame::Double, kNoticeAttr);
  w.center(2, "   You have no schedules on file     ");
  w.center(4, "Press any key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

}  // namespace station
