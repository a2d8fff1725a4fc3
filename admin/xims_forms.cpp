/*
 * Lists the message windows by number and edits the description and two lines of one of them.
 * SMW_TBL shows the list and opens SMW_UPD on the highlighted row through edit_row. With an empty
 * file there is no row to open, so it first adds a numbered record, runs the form on that and
 * deletes it again unless the form reports a save. ctx.MES carries the record and its position
 * between the functions; ctx.action carries the kind of edit in and the outcome back.
 */
#include "admin/xims_forms.h"

#include <optional>
#include <string>

#include "admin/form_rules.h"
#include "admin/record_list.h"
#include "common/signon.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {
namespace {

using Row = svc::RecordRow<data::MesRec>;
namespace key = svc::key;

constexpr int kPageRows = 9;
// How often the first window's add is tried again with a new number when
// another station took the number first.
constexpr int kAddTries = 20;

std::string row_text(const Row& r) {
  return " " + svc::right(std::to_string(r.rec.WINDOW), 3) + "   " + r.rec.DESC.str();
}

// Adds a window holding only the next free number (1 on an empty file) and
// returns its position.
svc::RecPos add_first_window(Context& ctx) {
  for (int attempt = 0;; ++attempt) {
    // Starting from a buffer of high values, the step back lands on the highest number in use. If
    // that is 7 the new window gets 8; if there is no record it gets 1. The two codes for no
    // record are therefore normal answers, and other failures are reported.
    ctx.MES.clear(svc::Fill::High);
    ctx.MES.set(data::MesRec::WINDOW_KEY);
    int rc = ctx.MES.previous();
    if (rc != svc::kOk && rc != svc::kErrNoMore && rc != svc::kErrNoRecord)
      common::CHKERR(ctx, ctx.MES, "MESYS Error: " + ctx.MES.error());
    int number = rc == svc::kOk ? ctx.MES.rec.WINDOW + 1 : 1;
    ctx.MES.clear();
    ctx.MES.rec.WINDOW = static_cast<data::Byte>(number);
    // The range is tested on the int, before the add, because the one-byte field cannot hold 256
    // and the cast would have turned it into 0.
    if (number <= 255 && ctx.MES.add() == svc::kOk) return ctx.MES.position();
    // A failed add goes round again and looks up the highest number afresh. The twentieth failure,
    // with attempt at 19, is reported instead.
    if (attempt + 1 >= kAddTries) common::CHKERR(ctx, ctx.MES, "MESYS Error: " + ctx.MES.error());
  }
}

// Takes the window added for the form out again.
void remove_window(Context& ctx, svc::RecPos pos) {
  svc::Hold hold(ctx.MES, svc::kHoldSeconds);
  if (!hold) common::CHKERR(ctx, ctx.MES, "MESYS Error: " + ctx.MES.error());
  // The delete is tried only after the record has been read at pos. A missing record from either
  // call counts as success, since the aim is that the record is gone.
  int rc = ctx.MES.get_pos(pos);
  if (rc == svc::kOk) rc = ctx.MES.del_at(pos);
  if (rc == svc::kErrNoRecord) rc = svc::kOk;  // gone already
  // The delete counts only once its commit has succeeded.
  if (rc == svc::kOk) rc = hold.commit();
  if (rc != svc::kOk) {
    hold.abandon();  // let the other stations go before the halt window waits
    common::CHKERR(ctx, ctx.MES, "MESYS Error: " + ctx.MES.error());
  }
}

std::string action_message(int action) {
  switch (action) {
    case common::kChange: return "Information Message Record will be Changed";
    case common::kDelete: return "Press Enter to Delete";
    // kJustAdded ends up here, so the first window is announced as an add although its record is
    // already in the file.
    default: return "Information Message Record will be Added";
  }
}

}  // namespace

void SMW_TBL(Context& ctx) {
  // Set ahead of the level check, so a refused user also leaves with the action done.
  ctx.action = common::kDone;
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 1, 1, 25, 80, {.frame = svc::Frame::Double, .title = " XIMS Information Windows "});
  f.text(2, 2, svc::center("Select a message window to edit and press the ENTER key.", 78));
  f.text(4, 2, "   #   Description - XIMS Table");
  auto fLine1 = f.display(16, 4, 72);
  auto fLine2 = f.display(17, 4, 72);
  f.scan_legend(19, 3);
  f.legend(19, 19, "ESC", "Return");
  f.text(19, 31, "Highlight & Press");
  f.legend(19, 49, "ENTER", "to Edit");
  f.message_field(21, 2, 78);
  f.help("SMW_TBL");
  f.returns({key::kEnter, key::kAccept, key::kReject, key::kF(9)});

  svc::RecordSource<data::MesRec> source(ctx.MES, data::MesRec::WINDOW_KEY);
  svc::Table<Row> table(f, 5, 2, kPageRows, 78, source, row_text);
  // A null row blanks both lines, so the text of an earlier window does not stay below the list.
  table.on_highlight([&](const Row* r) {
    f.set_text(fLine1, r ? r->rec.LINES.LINE1.view() : std::string_view{});
    f.set_text(fLine2, r ? r->rec.LINES.LINE2.view() : std::string_view{});
  });

  if (table.first_page() == 0) {
    // The position is kept so that exactly this record can be removed after the form has used
    // ctx.MES.
    const svc::RecPos pos = add_first_window(ctx);
    ctx.action = common::kJustAdded;
    SMW_UPD(ctx);
    // A form left without saving keeps kJustAdded in ctx.action, so any value but kDone means the
    // blank window must go.
    if (ctx.action != common::kDone) remove_window(ctx, pos);
    ctx.action = common::kDone;
    // No rows at this point means the new window was taken out again, and there is nothing to
    // list.
    if (table.first_page() == 0) return;
  }
  for (;;) {
    f.message("There are " + std::to_string(ctx.MES.records()) + " Information Windows to View");
    auto [k, current] = table.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if (current == nullptr) continue;
    if (k != key::kEnter && k != key::kAccept) continue;
    edit_row(ctx, table, ctx.MES, k, *current, [&] { SMW_UPD(ctx); });
  }
}

void SMW_UPD(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  const int action = ctx.action;
  // A window the caller has just added has a record already and keeps its position, as a change
  // does; only a plain add passes 0.
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.MES.position();
  data::MesRec rec = ctx.MES.rec;
  data::MesRec saved = rec;

  svc::Form f(ctx.con, 4, 2, 18, 78, {.frame = svc::Frame::Double, .title = " XIMessage Window Update "});
  f.text(3, 4, "Window Number");
  f.text(5, 4, "Window Description :");
  f.text(7, 4, "The window message area is located below.  Enter a description,");
  f.text(8, 4, "press ENTER to edit the lines that contain the message, and press");
  f.text(9, 4, "F9 to save.");
  f.legend(11, 4, "^ESC", "to Cancel");
  auto fFirst = f.hidden();
  f.display(3, 25, rec.WINDOW, svc::pic::number(3));
  auto fDesc = f.entry(5, 25, rec.DESC);
  f.text(14, 3, std::string(74, '\xC4'));
  auto fLine1 = f.entry(15, 4, rec.LINES.LINE1);
  auto fLine2 = f.entry(16, 4, rec.LINES.LINE2);
  // Filled only for a delete. Below, an empty value means that leaving the second line saves, and
  // a filled one that the confirmation must be passed first.
  std::optional<svc::Form::FieldId> fDelete;
  if (action == common::kDelete) fDelete = f.pause(11, 40, " Press ENTER to Delete ");
  f.message_field(13, 2, 76);
  f.help("SMW_UPD");
  f.returns({key::kAccept, key::kReject, key::kF(9)});
  f.display();

  std::string note;
  for (;;) {
    f.message(note.empty() ? action_message(action) : note);
    note.clear();
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, fDelete ? *fDelete : 0)) return;
      continue;
    }
    if (field == fDesc || field == fLine1) continue;
    if (field == fLine2) {
      // Back up to the first line, or (for a delete) on to the confirmation.
      if (k == key::kUp || k == key::kShiftTab || fDelete) continue;
    } else if (fDelete && field == *fDelete) {
      if (!confirmed(ctx, f, *fDelete, k)) continue;
    } else {
      continue;
    }

    // Reached in two ways: by leaving the second line other than backwards when nothing is being
    // deleted, or by confirming the delete. When save_form returns false, the form is drawn again
    // and editing restarts at the description.
    if (save_form(ctx, ctx.MES, rec, saved, pos, action, "")) return;
    f.display();
    note = "CHANGED BY ANOTHER STATION";
    ctx.beep();
    f.select(fDesc);
  }
}

}  // namespace admin
