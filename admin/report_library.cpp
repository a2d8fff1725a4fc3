/*
 * Shows the report library as a table, either to start the print program for an entry or to edit
 * its print defaults. The entry travels in the ctx.DEF buffer: both tables read the highlighted
 * row again by position, and the access check and the edit forms work from that fresh record.
 * RPT_TBL sets ctx.action before it opens a form, and the form leaves 0 there when it is done,
 * which is the sign to refresh the row. RPT_UPD edits local copies and touches the buffer only at
 * the save.
 */
#include "admin/report_library.h"

#include <string>

#include "admin/form_rules.h"
#include "admin/launch.h"
#include "admin/menus.h"
#include "admin/printer_setup.h"
#include "common/signon.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {
namespace {

namespace key = svc::key;
using Row = svc::RecordRow<data::DefRec>;

// Pads the columns to line up under the heading: number 7 becomes two blanks and 7, and the report
// name is filled or cut to 13 characters before the title.
std::string row_text(const Row& r) {
  std::string num = std::to_string(r.rec.NUMBER);
  if (num.size() < 3) num = std::string(3 - num.size(), ' ') + num;
  std::string id(r.rec.REPORT.clipped());
  id.resize(13, ' ');
  return " " + num + "   " + id + std::string(r.rec.TITLE.clipped());
}

// The frame, columns, legend and help lines both library tables share.
void library_frame(Context& ctx, svc::Form& f, std::string_view verb, int window) {
  f.text(3, 3, " No.  Report       Title");
  f.message_field(17, 2, 66);
  f.help_lines(18, 2, 66);
  f.scan_legend(21, 4);
  f.text(21, 21, "Press");
  f.legend(21, 27, "ENTER", std::string(verb));
  f.legend(21, 45, "ESC", "Return");
  f.returns({key::kEnter, key::kAccept, key::kReject, key::kEsc, key::kF(9)});
  auto [l1, l2] = common::XIMS(ctx.MES, window);
  f.set_help_lines(l1, l2);
}

constexpr const char* kListMessage = "Highlight Desired Report & Press ENTER";
constexpr const char* kTableMessage = "Highlight Report to Setup & Press ENTER - ESC to Return";

}  // namespace

bool is_label_entry(const data::DefRec& d) { return d.REPORT == "BC_CONT" || d.REPORT == "BC_SHEET"; }

// A lower level number means more rights. With ACCESS 2, users of level 1 and 2 may run the report
// and level 3 is refused; ACCESS 0 lets everyone in.
bool may_run(const data::DefRec& d, int level) { return d.ACCESS == 0 || d.ACCESS >= level; }

void LABEL_SETUP(Context& ctx) { BC_SETUP(ctx); }

void REPORT_LST(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  // Set inside the block below but used after it, so that the form and table are destroyed before
  // the child starts. While it is null the selection loop goes on.
  const char* program = nullptr;
  {
    svc::Form f(ctx.con, 2, 6, 22, 70, {.title = " Report Library Menu "});
    library_frame(ctx, f, "to Select", 39);
    f.help("REPORT_LST");
    svc::RecordSource<data::DefRec> source(ctx.DEF, data::DefRec::REPORT_KEY);
    svc::Table<Row> table(f, 5, 3, 11, 64, source, row_text);
    if (table.first_page() == 0) {
      f.message("COULD NOT FIND LIBRARY - PRESS ANY KEY");
      ctx.beep();
      ctx.con.get_key();
      return;
    }
    f.message(kListMessage);
    while (program == nullptr) {
      auto [k, current] = table.accept();
      if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
      if (current == nullptr || (k != key::kEnter && k != key::kAccept)) continue;
      // Copied because current points into the table's page, which refill_at replaces.
      const Row row = *current;
      if (ctx.DEF.get_pos(row.pos) != svc::kOk) {  // gone meanwhile
        table.refill_at(row);
        continue;
      }
      // The check uses the record just read, not the row on screen, so an access level changed at
      // another station already counts. After a refusal the list stays open for another choice.
      if (!may_run(ctx.DEF.rec, ctx.user.LEVEL)) {
        common::DENIEDLEVEL(ctx);
        continue;
      }
      program = is_label_entry(ctx.DEF.rec) ? "VBCPRINT" : "VRLPRINT";
    }
  }
  // The table is closed while the child has the terminal.
  CALLPGM(ctx, program, 0);
}

void RPT_TBL(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  svc::Form f(ctx.con, 2, 6, 22, 70, {.title = " Report Library Table "});
  library_frame(ctx, f, "to Edit", 41);
  f.help("RPT_TBL");
  svc::RecordSource<data::DefRec> source(ctx.DEF, data::DefRec::REPORT_KEY);
  svc::Table<Row> table(f, 5, 3, 11, 64, source, row_text);
  // An empty library goes straight to adding a first entry. If the table is still empty
  // afterwards, nothing was added and there is nothing to edit, so the screen closes.
  if (table.first_page() == 0) {
    ctx.DEF.clear();
    ctx.action = common::kAdd;
    RPT_UPD(ctx);
    if (table.first_page() == 0) return;
  }
  for (;;) {
    f.message(kTableMessage);
    auto [k, current] = table.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if (current == nullptr || (k != key::kEnter && k != key::kAccept)) continue;
    const Row row = *current;
    if (ctx.DEF.get_pos(row.pos) != svc::kOk) {
      table.refill_at(row);
      continue;
    }
    // Set again on each pass, because a form that saved has left 0 here; without it the next form
    // would start with the wrong action and a cancelled edit would look like a save.
    ctx.action = common::kChange;
    if (is_label_entry(ctx.DEF.rec)) LABEL_SETUP(ctx);
    else RPT_UPD(ctx);
    // The entry is read once more so that the row shows what is now on file. After a cancel the
    // action is still 2 and the page stays as it is.
    if (ctx.action == common::kDone && ctx.DEF.get_pos(row.pos) == svc::kOk) table.refill_at(Row{ctx.DEF.rec, row.pos});
  }
}

void RPT_UPD(Context& ctx) {
  const int action = ctx.action;
  const bool adding = action == common::kAdd;
  // Taken before the form opens, as the save must go to the record that was selected. An add has
  // no position yet and uses 0.
  const svc::RecPos pos = adding ? 0 : ctx.DEF.position();
  // The record as first read, passed to save_checked as the basis for noticing a change by another
  // station; the edits go into rec.
  data::DefRec saved = ctx.DEF.rec;
  data::DefRec rec = saved;

  // The choices' values; the stored texts are set from them at the save.
  // Access 0 (every user may run the report) is kept as a choice of its
  // own, so that editing a title does not lock such a report away.
  svc::Text<1> quality(rec.QUALITY.view().substr(0, 1) == "D" || rec.QUALITY.view().substr(0, 1) == "d" ? "D" : "L");
  std::string size_text(rec.SIZE.clipped());
  // The second character tells the sizes apart: 12 CPI gives 2, 17 CPI gives 7, and anything else,
  // including a text shorter than two characters, falls back to 0 for 10 CPI. This also reads the
  // bare 12 that the bar-code form stores.
  svc::Text<1> size(size_text.size() >= 2 && (size_text[1] == '2' || size_text[1] == '7') ? size_text.substr(1, 1) : "0");
  // The choice holds one digit from 0 to 3, so a stored access above 3 is shown as 3 and is
  // written back as 3 at the save.
  svc::Text<1> access(std::to_string(rec.ACCESS <= 3 ? rec.ACCESS : 3));
  svc::Text<1> bold(rec.BOLD == "Y" ? "Y" : "N");
  svc::Text<1> italic(rec.ITALIC == "Y" ? "Y" : "N");

  svc::Form f(ctx.con, 4, 12, 19, 58, {.title = " Report Setup Update "});
  f.text(3, 4, "Report      :");
  f.text(4, 4, "Title       :");
  f.text(5, 4, "Access      :");
  f.text(6, 4, "Quality     :");
  f.text(7, 4, "Size        :");
  f.text(8, 4, "Bold        :");
  f.text(9, 4, "Italic      :");
  f.text(10, 4, "Page Length :");
  auto fFirst = f.hidden();
  f.display(3, 18, rec.REPORT, svc::pic::text(12));
  f.entry(4, 18, rec.TITLE, svc::pic::text(40), svc::EntryOptions{.width = 35});
  // The last argument gives the stored character for each label, so All is kept as 0 and the
  // levels as their own digits.
  f.choice(5, 18, access, {"All", "1", "2", "3"}, "0123");
  f.choice(6, 18, quality, {"Letter", "Draft"});
  f.choice(7, 18, size, {"10 CPI", "12 CPI", "17 CPI"}, "027");
  f.choice(8, 18, bold, {"Yes", "No"});
  f.choice(9, 18, italic, {"Yes", "No"});
  f.entry(10, 18, rec.PAGE_LEN, svc::pic::number(2));
  auto fSave = f.pause(12, 12, "  Press ENTER to Save & Continue ");
  f.legend(13, 24, "^ESC", "Return");
  f.message_field(14, 2, 54);
  f.help_lines(15, 2, 54);
  f.returns({key::kAccept, key::kReject, key::kF(9)});
  f.help("RPT_UPD");
  auto [l1, l2] = common::XIMS(ctx.MES, 41);
  f.set_help_lines(l1, l2);
  const char* message = adding ? "Record will be Added" : "Report Default Record will be Changed";
  f.message(message);
  f.display();

  for (;;) {
    auto [field, k] = f.accept();
    // Leaves with the action still 1 or 2, which tells the caller that nothing was written.
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, 0)) return;
      continue;
    }
    // The other fields need no check of their own; only the save field leads on to the write.
    if (field != fSave) continue;
    if (!confirmed(ctx, f, fSave, k)) continue;
    f.update();
    // Turns the digit character back into a number: the character 2 minus the character 0 is 2.
    // The text always has a first character, since it starts as a digit.
    rec.ACCESS = static_cast<data::Byte>(access.view()[0] - '0');
    rec.QUALITY = quality == "D" ? "DRAFT" : "LETTER";
    rec.SIZE = size == "2" ? "12 CPI" : size == "7" ? "17 CPI" : "10 CPI";
    rec.BOLD = bold;
    rec.ITALIC = italic;
    ctx.DEF.rec = rec;
    auto outcome = svc::save_checked(ctx.DEF, adding ? svc::WriteAction::Add : svc::WriteAction::Change, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      saved = ctx.DEF.rec;
      rec = saved;
      f.display();
      f.select(fFirst);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) {
      // A duplicate key can be put right by the user, so the form stays open with the file's own
      // message; other failures go to CHKERR.
      if (ctx.DEF.errcode() == svc::kErrDuplicate) {
        f.message(ctx.DEF.error());
        ctx.beep();
        continue;
      }
      common::CHKERR(ctx, ctx.DEF, "DEFPRINT/RPT_UPD Error: ");
    }
    // The position of a new record is known only after the add, so its number needs this second
    // write. An entry that is only changed keeps the number it has.
    if (adding && ctx.DEF.rec.NUMBER != ctx.DEF.position()) {
      // The number handed to the report program is the record position.
      ctx.DEF.rec.NUMBER = static_cast<data::Byte>(ctx.DEF.position());
      if (ctx.DEF.put() != svc::kOk) common::CHKERR(ctx, ctx.DEF, "DEFPRINT/RPT_UPD Error: ");
    }
    ctx.action = common::kDone;
    return;
  }
}

}  // namespace admin
