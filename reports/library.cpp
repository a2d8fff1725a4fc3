/*
 * Runs the report chosen at the start, or lets the user pick from a menu until he leaves. Both
 * paths read the library entry, refuse bar-code entries and check the access level, then put id,
 * title and page length in the run state, because CALL_RPT gets nothing but the context. The entry
 * is copied out of DEF first, as the next read of that file replaces the record.
 */
#include "reports/library.h"

#include "common/report_dialogs.h"
#include "common/signon.h"
#include "reports/dispatch.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace reports {
namespace {

namespace key = svc::key;
using Row = svc::RecordRow<data::DefRec>;

// The number is right-aligned in three places and the id padded or cut to 13, so titles line up:
// entry 7 gives a blank, two more blanks and the 7, three blanks, the id, and the title at offset
// 20.
std::string row_text(const Row& r) {
  std::string num = std::to_string(r.rec.NUMBER);
  if (num.size() < 3) num = std::string(3 - num.size(), ' ') + num;
  std::string id(r.rec.REPORT.clipped());
  id.resize(13, ' ');
  return " " + num + "   " + id + std::string(r.rec.TITLE.clipped());
}

bool is_label_entry(const data::DefRec& d) { return d.REPORT == "BC_CONT" || d.REPORT == "BC_SHEET"; }

// "Would you like to print another report?": true for Yes.
bool another_report(Context& ctx) {
  svc::HelpScope scope(ctx.con, "CALL_IT");
  svc::Window w(ctx.con, 9, 13, 8, 56, svc::Frame::Double, svc::kWindowAttr, " Reports Library ");
  w.center(2, "Would you like to print another report?");
  w.put(4, 22, "Y", svc::kKeyAttr);
  w.put(4, 24, "Yes  or");
  w.put(4, 32, "N", svc::kKeyAttr);
  w.put(4, 34, "No");
  w.center(6, "Select Yes to Print Report or No to Return to Menu");
  ctx.beep();
  // Only Y and N end the loop; other keys, Esc included, beep and wait again.
  for (;;) {
    int k = ctx.con.get_key();
    if (k == 'y' || k == 'Y') return true;
    if (k == 'n' || k == 'N') return false;
    ctx.beep();
  }
}

}  // namespace

// A lower level number means more rights: an entry with ACCESS 5 runs for level 5 and is refused
// at level 6.
bool may_run(const data::DefRec& entry, int user_level) { return entry.ACCESS == 0 || entry.ACCESS >= user_level; }

void CALL_IT(Context& ctx) {
  if (ctx.REPORT_NO >= 1) {
    // REPORT_NO is a record position in DEF, not a search for the entry's NUMBER. When the read
    // fails the menu takes over, and leaving it ends the run without the question about another
    // report.
    if (ctx.DEF.get_pos(ctx.REPORT_NO) != svc::kOk) {
      REPORT_LST(ctx);
      return;
    }
    const data::DefRec entry = ctx.DEF.rec;
    // Whoever started the program, the library's own rules hold.
    if (is_label_entry(entry)) {
      REPORT_LST(ctx);
      return;
    }
    if (!may_run(entry, ctx.user.LEVEL)) {
      common::DENIEDLEVEL(ctx);
    } else {
      ctx.rs.REPORT_ID = entry.REPORT;
      ctx.rs.TITLE = entry.TITLE;
      ctx.rs.LIB_PAGE_LEN = entry.PAGE_LEN;
      CALL_RPT(ctx);
    }
    while (another_report(ctx)) REPORT_LST(ctx);
    return;
  }
  for (;;) {
    REPORT_LST(ctx);
    if (common::ASK_OK(ctx, "Quit VPrint & Return")) return;
  }
}

void REPORT_LST(Context& ctx) {
  // Zero means that no report has run yet, so the menu stays on its first page; later this is the
  // position of the entry last run.
  svc::RecPos at = 0;
  for (;;) {
    {
    svc::Form f(ctx.con, 2, 6, 22, 70, {.title = " Report Library Menu "});
    f.text(3, 3, " No.  Report       Title");
    f.message_field(18, 2, 66);
    f.text(20, 4, "Use");
    f.text(20, 8, std::string("\x18\x19"), svc::kKeyAttr);
    f.text(20, 11, "to Scan,");
    f.text(20, 21, "Press");
    f.legend(20, 27, "ENTER", "to Select,");
    f.legend(20, 45, "ESC", "Return");
    f.help("REPORT_LST");
    f.returns({key::kEnter, key::kAccept, key::kReject, key::kEsc});
    svc::RecordSource<data::DefRec> source(ctx.DEF, data::DefRec::REPORT_KEY);
    svc::Table<Row> table(f, 5, 3, 12, 64, source, row_text);
    std::size_t shown = table.first_page();
    if (shown == 0) {
      f.message("COULD NOT FIND LIBRARY - PRESS ANY KEY");
      ctx.beep();
      ctx.con.get_key();
      return;
    }
    if (at != 0 && ctx.DEF.get_pos(at) == svc::kOk) table.refill_at(Row{ctx.DEF.rec, at});
    f.message("Highlight Desired Report & Press the ENTER Key");
    bool run = false;
    while (!run) {
      auto [k, current] = table.accept();
      if (k == key::kEsc || k == key::kReject) return;
      if (current == nullptr || (k != key::kEnter && k != key::kAccept)) continue;
      const Row row = *current;
      // The row on the screen may be older than the file, so the record is read again by position.
      // If that fails, the table is refilled around the row and the user chooses again.
      if (ctx.DEF.get_pos(row.pos) != svc::kOk) {
        table.refill_at(row);
        continue;
      }
      const data::DefRec entry = ctx.DEF.rec;
      if (is_label_entry(entry)) {
        f.message("Bar Codes Must Be Run From The VRL! Reports Library Menu");
        ctx.beep();
        ctx.con.get_key();
        f.message("Highlight Desired Report & Press the ENTER Key");
        continue;
      }
      ctx.rs.REPORT_ID = entry.REPORT;
      if (!may_run(entry, ctx.user.LEVEL)) {
        common::DENIEDLEVEL(ctx);
        continue;
      }
      ctx.rs.TITLE = entry.TITLE;
      ctx.rs.LIB_PAGE_LEN = entry.PAGE_LEN;
      at = row.pos;
      run = true;
    }
    }
    // The menu closes while the report runs and opens again on the same entry.
    CALL_RPT(ctx);
  }
}

}  // namespace reports
