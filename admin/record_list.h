#pragma once
// The record tables of the administrator: a page of records with Ins to add
// one, Enter (or the accept key) to change and Del to delete the highlighted
// one, each through the record's form. The form works on the file's buffer
// and on ctx.action (1 add, 2 change, 3 delete) and leaves the action 0 when
// it wrote; the page then follows the record written, or the place of the
// one deleted.

#include <functional>
#include <string>
#include <string_view>

#include "admin/context.h"
#include "common/context.h"
#include "common/notices.h"
#include "common/xims.h"
#include "services/recfile/recfile.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {

// The foot of a full-screen record list: the legend on row 19 ("Use" the
// arrows "to Scan", ESC Return, Press ENTER `verb`, INS Add, DEL Delete),
// the message line, the help lines and the keys the list takes.
inline void list_foot(svc::Form& f, std::string_view verb) {
  namespace key = svc::key;
  f.scan_legend(19, 3);
  f.legend(19, 19, "ESC", "Return");
  f.text(19, 31, "Press");
  f.legend(19, 37, "ENTER", verb);
  f.legend(19, 52, "INS", "Add");
  f.legend(19, 61, "DEL", "Delete");
  f.message_field(21, 2, 78);
  f.help_lines(22, 5);
  f.returns({key::kIns, key::kDel, key::kEnter, key::kAccept, key::kReject, key::kF(9)});
}

// The record in the file's buffer as a row of its table.
template <class Rec>
svc::RecordRow<Rec> written(svc::RecFile<Rec>& file) {
  return svc::RecordRow<Rec>{file.rec, file.position()};
}

// Runs `form` with ctx.action set to `action`; true when it wrote.
template <class Form>
bool run_form(common::ProgramContext& ctx, int action, Form&& form) {
  ctx.action = action;
  form();
  return ctx.action == common::kDone;
}

// Enter, the accept key or Del on `row` (a copy: the page it comes from is
// refilled): the record is read again (deleted at another station, the page
// is refilled around its place); then `own` may take the key, else `form`
// changes it (Del: deletes it) and the page follows.
template <class Rec, class Form>
void edit_row(common::ProgramContext& ctx, svc::Table<svc::RecordRow<Rec>>& table, svc::RecFile<Rec>& file, int k,
              const svc::RecordRow<Rec> row, Form&& form,
              const std::function<bool(int, const svc::RecordRow<Rec>&)>& own = {}) {
  if (file.get_pos(row.pos) != svc::kOk) {
    table.refill_at(row);
    return;
  }
  if (own && own(k, row)) return;
  if (k == svc::key::kDel) {
    if (run_form(ctx, common::kDelete, form)) table.refill_at(row);
  } else if (run_form(ctx, common::kChange, form)) {
    table.refill_at(written(file));
  }
}

// What a record list does beside the common keys.
template <class Rec>
struct ListScreen {
  int question = 0;  // the DO_RECS question of an empty list
  int window = 0;    // the information window of the help lines
  std::function<std::string()> message = {};  // the message line, before each key
  std::function<void()> form = {};   // the record's form on the file's buffer and ctx.action
  std::function<void()> ready = {};  // an add: the cleared buffer made ready for the form
  // A key of the screen's own (before Ins and the row keys); true when taken.
  std::function<bool(int)> own_key = {};
  // Enter, the accept key or Del with the row read again, before the form;
  // true when taken.
  std::function<bool(int, const svc::RecordRow<Rec>&)> own_row = {};
};

// The loop of a record list: an empty list offers a first record (DO_RECS;
// "N" leaves); Esc, F9 and the reject key leave. An add that wrote shows its
// record, one that did not shows the first page again.
template <class Rec>
void run_record_list(Context& ctx, svc::Form& f, svc::Table<svc::RecordRow<Rec>>& table, svc::RecFile<Rec>& file,
                     const ListScreen<Rec>& screen) {
  namespace key = svc::key;
  auto add = [&] {
    file.clear();
    ctx.action = common::kAdd;
    if (screen.ready) screen.ready();
    screen.form();
    if (ctx.action == common::kDone) table.refill_at(written(file));
    else table.first_page();
  };
  table.first_page();
  for (;;) {
    if (table.empty()) {
      if (common::DO_RECS(ctx, screen.question) == 'N') return;
      add();
      continue;
    }
    auto [l1, l2] = common::XIMS(ctx.MES, screen.window);
    f.set_help_lines(l1, l2);
    f.message(screen.message());
    auto [k, current] = table.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if (screen.own_key && screen.own_key(k)) continue;
    if (k == key::kIns) {
      add();
      continue;
    }
    if (current == nullptr) continue;
    const svc::RecordRow<Rec> row = *current;
    if (k != key::kEnter && k != key::kAccept && k != key::kDel) continue;
    edit_row(ctx, table, file, k, row, screen.form, screen.own_row);
  }
}

}  // namespace admin
