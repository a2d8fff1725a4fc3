/*
 * Runs the administrator's punch journal screen, a form whose choice leads to a history, a
 * rounding summary, a chain check or a purge. AUDIT opens the journal that belongs to the active
 * time-card file, and the helpers then work through that one handle, ctx.JRN. The two listings go
 * through a temporary report file to the viewer, while the check answers in a window and the purge
 * on the form's message line. After each action the form comes back with its values kept, until
 * ESC or the reject key leaves.
 */
#include "admin/audit.h"

#include <fstream>
#include <string>

#include "common/audit.h"
#include "common/audit_report.h"
#include "common/report_file.h"
#include "common/show_file.h"
#include "common/signon.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/sys/program.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;


constexpr svc::Attr kAlarmAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);

// Blocks until a key is pressed; `alarm` switches both the red colours and the beep.
void answer(Context& ctx, std::string_view title, std::string_view line1, std::string_view line2, bool alarm) {
  svc::Window w(ctx.con, 9, 10, 8, 60, svc::Frame::Double, alarm ? kAlarmAttr : svc::kWindowAttr, title);
  w.center(2, line1);
  w.center(3, line2);
  w.center(6, "Press any key to Continue");
  if (alarm) ctx.beep();
  ctx.con.get_key();
}

// The history or the rounding summary in the viewer, from a report file of
// this run (removed however the viewer ends).
void show(Context& ctx, bool history, const common::AuditFilter& filter) {
  svc::Random random;
  std::string file = common::claim_report_file(ctx.program_dir, random);
  common::ReportFileGuard guard(file);
  if (file.empty()) {
    answer(ctx, " Audit ", "Could not make a report file in", ctx.program_dir, true);
    return;
  }
  bool ok;
  {
    // The inner block closes the stream before SHOW_FILE opens the same file.
    std::ofstream out(file, std::ios::trunc);
    if (history) {
      out << "Punch journal of " << ctx.names.VTIME << "\n\n";
      // A negative result means failure; zero still counts as success, so an empty history is
      // shown.
      ok = common::write_log(ctx.JRN, filter, out, false) >= 0;
    } else {
      std::vector<common::RoundingRow> rows;
      // The rows are gathered completely before any is written, so a failed read puts no partial
      // summary in the file.
      ok = common::rounding_rows(ctx.JRN, filter, rows);
      if (ok) common::write_rounding(rows, out, false);
    }
    // Flushing first makes a write that fails late, as on a full disk, show up in good().
    out.flush();
    ok = ok && out.good();
  }
  if (!ok) {
    answer(ctx, " Audit ", "The journal could not be read:", svc::sub(ctx.JRN.error(), 1, 56), true);
    return;
  }
  common::SHOW_FILE(ctx, file, 1);
}

void check(Context& ctx) {
  data::ChainCheck c = data::verify_chain(ctx.JRN);
  if (c.ok) {
    answer(ctx, " Journal Check ", std::to_string(c.entries) + " entries, the chain is intact", "", false);
    return;
  }
  answer(ctx, " Journal Check ", "THE CHAIN IS BROKEN AT ENTRY " + std::to_string(c.broken_at),
         svc::sub(c.why, 1, 56), true);
}

// Counts the entries before `before`, asks to confirm and purges them.
void purge(Context& ctx, svc::Form& f, svc::Date before) {
  // A date of 0 is a blank field; it is refused here because a purge needs a limit, though the
  // listings accept it.
  if (before == 0) {
    f.message("ENTER THE TO DATE: ENTRIES WRITTEN BEFORE IT ARE PURGED");
    ctx.beep();
    return;
  }
  std::int64_t n = 0;
  // The count ends at the first entry dated on or after `before`: with dates 3, 4, 5 and a limit
  // of 5, n is 2. The limit day itself stays.
  ctx.JRN.set_order(0);
  while (ctx.JRN.next() == svc::kOk && ctx.JRN.rec.DATE < before) ++n;
  ctx.JRN.stop();
  if (n == 0) {
    f.message("NO JOURNAL ENTRIES BEFORE " + svc::format_date(before));
    return;
  }
  f.message(std::to_string(n) + " JOURNAL ENTRIES WILL BE PURGED - ENTER CONFIRMS, ESC CANCELS");
  ctx.beep();
  int k = ctx.con.get_key();
  // Any key other than Enter cancels, not just ESC.
  if (k != key::kEnter) {
    f.message("JOURNAL PURGE CANCELLED");
    return;
  }
  std::int64_t done = 0;
  data::JrnRec who = common::journal_entry(ctx, data::journal_kind::kTrim);
  if (data::trim_journal(ctx.JRN, before, who, done) != svc::kOk)
    common::CHKERR(ctx, ctx.JRN, "VJOURNAL/PURGE Error: " + ctx.JRN.error());
  // Reports the count trim_journal gives back, not n, which was taken before the wait for
  // confirmation.
  f.message(std::to_string(done) + " JOURNAL ENTRIES PURGED - PRESS ANY KEY");
  ctx.con.get_key();
}

}  // namespace

void AUDIT(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  if (data::open_journal(ctx.JRN, ctx.VTI) != svc::kOk)
    common::CHKERR(ctx, ctx.JRN, "VJOURNAL Error: " + ctx.JRN.error());

  svc::Text<9> emp;
  svc::Date from = 0, to = 0;
  svc::Text<1> what = "H";  // the first letter of the choice
  svc::Form f(ctx.con, 5, 3, 14, 76, {.title = " Punch Journal "});
  f.text(2, 8, "Employee Number :");
  f.text(3, 8, "From Date       :");
  f.text(4, 8, "To Date         :");
  f.text(6, 8, "Show            :");
  f.text(8, 8, "Blank number and dates take every employee and day.");
  f.text(9, 8, "Purge Journal removes the entries written before");
  f.text(10, 8, "the To Date.");
  auto fEmp = f.entry(2, 26, emp, {.upper = true});
  f.entry(3, 26, from, svc::pic::date());
  auto fTo = f.entry(4, 26, to, svc::pic::date());
  auto fWhat = f.choice(6, 26, what, {"History", "Rounding", "Check Chain", "Purge Journal"});
  f.message_field(12, 2, 72);
  f.legend(14, 20, " Enter ", "Run");
  f.legend(14, 33, " F10 ", "Run");
  f.legend(14, 44, " ESC ", "Return");
  f.returns({key::kAccept, key::kReject});
  f.help("AUDIT");
  f.display();
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kEsc || k == key::kReject) return;
    // Leaving the Show field runs the choice, and the accept key runs it from any field; other
    // fields just move on.
    if (k != key::kAccept && field != fWhat) continue;
    f.update();
    f.message("");
    // Checked only when both dates are given, and equal dates pass as a one-day range. It applies
    // to every choice, even those that ignore the From Date.
    if (from != 0 && to != 0 && to < from) {
      f.message("ENDING DATE MUST BE GREATER THAN START DATE!");
      ctx.beep();
      f.select(fTo);
      continue;
    }
    // Only the two listings use this filter: the check reads the whole chain, and the purge takes
    // the To Date alone.
    common::AuditFilter filter{emp.str(), from, to};
    if (what == "H" || what == "R") show(ctx, what == "H", filter);
    else if (what == "C") check(ctx);
    else purge(ctx, f, to);
    f.display();
    f.select(fEmp);
  }
}

}  // namespace admin
