/*
 * Shows the signed-on employee's punches and schedules as scrolling tables over the shared VTI and
 * TRX files. Each table takes a copy of the employee's number and name and reads through a record
 * source that begins at that key and stops at the first record of someone else. TC_TBL also
 * punches: it prepares the VTI buffer, sets ctx.action and calls TC_UPD, then reads ctx.action to
 * learn whether a punch was stored. SCH_TBL only displays.
 */
#include "station/timecard.h"

#include "common/names.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "station/names.h"
#include "station/notices.h"
#include "station/punch.h"
#include "station/screens.h"
#include "station/startup.h"

namespace station {
namespace {

// Keeps the caller's global action across a table.
struct KeepAction {
  Context& ctx;
  int action = ctx.action;
  ~KeepAction() { ctx.action = action; }
};

// The refresh puts the notice on the screen at once, before the caller starts its read.
void please_wait(Context& ctx, bool reading) {
  svc::Window w(ctx.con, 9, kWorkLeft + 18, 4, 24, svc::Frame::Single, kStationAttr);
  if (reading) w.center(2, "Reading Database,");
  w.center(3, "Please Wait...");
  ctx.con.refresh();
}

}  // namespace

void TC_TBL(Context& ctx) {
  using data::VtiRec;
  using Row = svc::RecordRow<VtiRec>;
  KeepAction keep{ctx};
  const svc::Text<9> emp = ctx.user.EMP;
  const data::NameGroup name = ctx.user.EMPNAME;

  ctx.screen_kind = ScreenKind::Work;
  HelpStrip strip(ctx, 2);
  svc::Form f(ctx.con, kWorkTop, kWorkLeft, kWorkRows, kWorkCols, {.title = " Time Card "});
  f.text(2, 3, "Time Card for: " + common::full_name(name));
  f.text(4, 6, svc::format_text(svc::pic::text(10), "Date") + svc::center("Day", 9) + "  " + svc::center("Time", 7) +
                   "  Activity");
  f.text(17, 3, "Use \x18\x19 to Scan   Press ENTER to Punch   ESC Return");
  f.hidden();
  f.message_field(19, 2, 59);
  f.returns({svc::key::kEsc, svc::key::kReject, svc::key::kEnter, svc::key::kAccept});
  f.help("TC_TBL");
  f.message("Time Card Activity for " + common::first_last(name));

  // Prepares a new record for this employee from the copies and lets TC_UPD complete it.
  // Afterwards ctx.action is kDone if the punch was stored, and VTI holds the stored record.
  auto punch = [&] {
    ctx.VTI.clear();
    ctx.VTI.rec.EMP = emp;
    ctx.VTI.rec.EMPNAME = name;
    ctx.action = common::kAdd;
    TC_UPD(ctx);
  };
  if (ctx.badge_punch_pending) {
    // Cleared before the punch, so that opening the table again, or an error during the punch,
    // cannot lead to a second one.
    ctx.badge_punch_pending = false;
    punch();
  }

  // The first function fills the key from which reading starts, the second says which records
  // still belong to the employee. Both compare or set number and name, so records with the same
  // number under another name are left out.
  svc::RecordSource<VtiRec> src(
      ctx.VTI, VtiRec::EMP_KEY,
      [&](VtiRec& r) {
        r.EMPNAME = name;
        r.EMP = emp;
      },
      [&](const VtiRec& r) { return r.EMP == emp && r.EMPNAME == name; });
  svc::Table<Row> t(f, 5, 6, 11, 50, src, [](const Row& r) {
    const char* act = r.rec.PUNCH == "O" ? "Punch Out" : r.rec.PUNCH == "I" ? "Punch In" : "";
    return svc::format_date(r.rec.DATE) + "  " + DAYNAME(r.rec.DATE, 2) + "  " + svc::format_time12(r.rec.ATIME) +
           "  " + act;
  });
  auto fill = [&] {
    please_wait(ctx, true);
    return t.last_page();
  };
  // An employee without any punches is taken straight to the punch. If there is still nothing to
  // list afterwards, the punch was given up and the table closes.
  if (fill() == 0) {
    punch();
    if (fill() == 0) return;
  }
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [k, row] = t.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) return;
    if (k == svc::key::kEnter || k == svc::key::kAccept) {
      punch();
      // The table is filled again around the new punch, using the record and position TC_UPD left
      // in VTI. After an abandoned punch the rows are still right and stay as they are.
      if (ctx.action == common::kDone) t.refill_at(Row{ctx.VTI.rec, ctx.VTI.position()});
      continue;
    }
    ctx.beep();
  }
}

void SCH_TBL(Context& ctx) {
  using data::TrxRec;
  using Row = svc::RecordRow<TrxRec>;
  KeepAction keep{ctx};
  // TIMETRX is not among the files opened at start-up, so it has to be opened before the record
  // source below reads from it.
  G_OPENFILES(ctx, 4, false);
  const svc::Text<9> emp = ctx.user.EMP;
  const data::NameGroup name = ctx.user.EMPNAME;

  ctx.screen_kind = ScreenKind::Work;
  HelpStrip strip(ctx, 4);
  svc::Form f(ctx.con, kWorkTop, kWorkLeft, kWorkRows, kWorkCols, {.title = " Schedules "});
  f.text(2, 3, "Schedules for: " + common::full_name(name));
  f.text(4, 2, svc::format_text(svc::pic::text(10), "Date") + svc::center("Day", 9) + "  " + svc::center("Start", 7) +
                   "  " + svc::center("End", 7) + "  ABS    Account");
  f.text(17, 3, "Use \x18\x19 to Scan   ESC Return");
  f.hidden();
  f.message_field(19, 2, 59);
  f.returns({svc::key::kEsc, svc::key::kReject});
  f.help("SCH_TBL");
  f.message("Current Schedules on File for " + common::first_last(name));
  svc::RecordSource<TrxRec> src(
      ctx.TRX, TrxRec::EMP_KEY,
      [&](TrxRec& r) {
        r.EMPNAME = name;
        r.EMP = emp;
      },
      [&](const TrxRec& r) { return r.EMP == emp && r.EMPNAME == name; });
  // Work code and account are shown as stored in the schedule record; dates and times are
  // formatted for reading.
  svc::Table<Row> t(f, 5, 2, 11, 58, src, [](const Row& r) {
    return svc::format_date(r.rec.DATE) + "  " + DAYNAME(r.rec.DATE, 2) + "  " + svc::format_time12(r.rec.START) +
           "  " + svc::format_time12(r.rec.END) + "  " + svc::format_text(svc::pic::text(5), r.rec.WORK_CODE.view()) +
           "  " + r.rec.ACCOUNT.str();
  });
  please_wait(ctx, false);
  if (t.last_page() == 0) {
    NO_RECS(ctx, 1);
    ctx.TRX.close();
    return;
  }
  // Only Esc and the reject key leave; every other key that ends accept just beeps, since nothing
  // can be changed here.
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [k, row] = t.accept();
    (void)row;
    if (k == svc::key::kEsc || k == svc::key::kReject) return;
    ctx.beep();
  }
}

}  // namespace station
