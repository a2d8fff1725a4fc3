// The label program's "Bar Code Setup": the settings of one run.

#include "common/bc_setup.h"
#include "common/notices.h"
#include "common/signon.h"
#include "labels/vbcprint.h"
#include "services/tui/window.h"

namespace labels {
namespace {

// The label entry of a stock; the last one when the library holds more.
bool read_entry(Context& ctx, char stock, data::DefRec& d) {
  const std::string_view want = stock == 'S' ? common::kSheets : common::kContinuous;
  // The library is a few dozen entries: read it all and keep the last match.
  ctx.DEF.set_order();
  bool found = false;
  while (ctx.DEF.next() == svc::kOk) {
    if (ctx.DEF.rec.REPORT == want) {
      d = ctx.DEF.rec;
      found = true;
    }
  }
  ctx.DEF.stop();
  return found;
}

}  // namespace

int BC_SETUP(Context& ctx, int stock) {
  common::BcFormKind kind;
  kind.labels = true;
  kind.max_type = 12;
  kind.stock = stock == 1 ? 'C' : 'S';
  if (stock == 0) kind.stock = ctx.REPORT_ID == common::kSheets ? 'S' : 'C';
  kind.stock_open = stock == 0;
  data::DefRec d;
  if (!read_entry(ctx, kind.stock, d)) {
    svc::Window w(ctx.con, 11, 16, 3, 48, svc::Frame::Double, svc::kWindowAttr);
    w.center(2, "COULD NOT ACCESS VRLLIB - Press any key");
    ctx.beep();
    ctx.con.get_key();
    return 1;
  }
  kind.load = [&ctx](char s, data::DefRec& rec) { return read_entry(ctx, s, rec); };
  kind.save = [](svc::Form&, data::DefRec&) { return true; };
  if (!common::bc_setup_form(ctx, d, kind)) return 1;
  // A badge signs its employee on without a password: only users whom the
  // entry admits may print them, however the program was started.
  if (!(d.ACCESS == 0 || d.ACCESS >= ctx.user.LEVEL)) {
    common::DENIEDLEVEL(ctx);
    return 1;
  }

  ctx.entry = d;
  ctx.REPORT_ID = kind.stock == 'S' ? common::kSheets : common::kContinuous;
  ctx.LIB_NO = d.NUMBER;
  ctx.DEVICE = d.PORT.str();
  ctx.PAGE_LEN = d.PAGE_LEN;
  bc::Settings& s = ctx.settings;
  s.bc_type = d.BC_TYPE;
  s.printer = static_cast<std::int16_t>(bc::printer_code(d.PRINTER.view()).value_or(-1));
  s.height = d.BC_HEIGHT;
  s.extra = d.BC_EXTRA;
  s.passes = d.PASSES;
  s.density = d.DENSITY;
  s.lpi = d.LPI;
  s.cpi = d.CPI;
  s.ratio = d.RATIO;
  ctx.lib.setup(s);
  return 0;
}

}  // namespace labels
