#include "admin/todo.h"

#include <string>

#include "admin/form_rules.h"
#include "admin/picks.h"
#include "admin/record_list.h"
#include "admin/startup.h"
#include "common/calendar.h"
#include "common/names.h"
#include "common/notices.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {
namespace {

using Row = svc::RecordRow<data::VtoRec>;
namespace key = svc::key;

std::string row_text(const Row& r) {
  return " " + svc::format_date(r.rec.DATE) + "  " + common::DAYNAME(r.rec.DATE, 2) + "  " + r.rec.NOTE.str();
}

// The closing of VTODO on every way out of the list.
struct OpenNotes {
  Context& ctx;
  explicit OpenNotes(Context& c) : ctx(c) { G_OPENFILES(ctx, 4, true); }
  ~OpenNotes() { close_files(ctx, 4); }
  // A copy would close the same files a second time when it went out of scope.
  OpenNotes(const OpenNotes&) = delete;
  OpenNotes& operator=(const OpenNotes&) = delete;
};

std::string action_message(int action, int reminder) {
  switch (action) {
    case common::kAdd: return "To Do Reminder Record will be Added";
    case common::kDelete:
      return reminder == 1 ? "Press Enter to Delete or F9 to Save & Continue"
                           : "WARNING! - Press Enter to Delete or ESC to Cancel";
    default: return "To Do Reminder Record will be Changed";
  }
}

}  // namespace

void TODO_TBL(Context& ctx) {
  ctx.required_level = 2;
  if (common::CHKLOG(ctx) == 1) return;
  // Made after the level check, so a refused user leaves with nothing opened here, and declared
  // before the form and table, so the files close after those are gone.
  OpenNotes open(ctx);
  const svc::Text<9> owner = ctx.user.EMP;
  const data::NameGroup& n = ctx.user.EMPNAME;

  svc::Form f(ctx.con, 1, 1, 25, 80, {.frame = svc::Frame::Double, .title = " To Do List "});
  f.text(2, 3, "To Do List for: " + common::full_name(n));
  f.text(4, 2, " Date      " + svc::center("Day", 9) + "  To Do Reminder");
  list_foot(f, "to Edit");
  f.help("TODO_TBL");

  // Both functions refer to owner by reference, so it must outlive the source. The first puts the
  // owner into a record, the second accepts a record only while its owner matches.
  svc::RecordSource<data::VtoRec> source(
      ctx.VTO, data::VtoRec::EMP_KEY, [&](data::VtoRec& r) { r.EMP = owner; },
      [&](const data::VtoRec& r) { return r.EMP == owner; });
  svc::Table<Row> table(f, 5, 2, 13, 78, source, row_text);
  run_record_list(ctx, f, table, ctx.VTO,
                  {.question = 5,
                   .window = 27,
                   .message = [&] { return "To Do Reminders for " + common::first_last(n); },
                   .form = [&] { TODO_UPD(ctx, 0); },
                   .ready = [&] { ctx.VTO.rec.EMP = owner; }});
}

void TODO_UPD(Context& ctx, int reminder) {
  ctx.required_level = 2;
  if (common::CHKLOG(ctx) == 1) return;
  const int action = ctx.action;
  // Position and buffer are taken before the form runs, so the save works from the record as it
  // was on entry. An add has no record yet and passes 0.
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.VTO.position();
  data::VtoRec rec = ctx.VTO.rec;
  data::VtoRec saved = rec;
  // Sets the signed-on user as owner whatever the buffer held. It runs after saved is copied, so
  // saved stays the record as read, and again when save_form returns false.
  auto own = [&] {
    rec.EMP = ctx.user.EMP;
    if (rec.DATE == 0) rec.DATE = ctx.clock.today() + 1;
  };
  own();

  svc::Form f(ctx.con, 8, 3, 12, 76, {.frame = svc::Frame::Double, .title = " To-Do Update "});
  f.text(3, 4, "Reminder Date:");
  f.text(5, 4, "To Do");
  auto fFirst = f.hidden();
  auto fDate = f.entry(3, 19, rec.DATE, svc::pic::date());
  auto fNote = f.entry(5, 11, rec.NOTE);
  auto fSave = f.pause(7, 21, "  Press ENTER to Save & Continue ");
  f.message_field(9, 2, 74);
  f.help_lines(10, 3);
  f.help("TODO_UPD");
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(9)});
  if (reminder == 0) {
    auto [l1, l2] = common::XIMS(ctx.MES, 28);
    f.set_help_lines(l1, l2);
  }
  f.display();

  std::string note;
  for (;;) {
    // A text left by the previous turn replaces the action text for one turn only.
    f.message(note.empty() ? action_message(action, reminder) : note);
    note.clear();
    auto [field, k] = f.accept();
    // F9 leaves without saving here, while in UPDUSER it is one of the accepting keys.
    if (k == key::kReject || k == key::kF(9)) return;
    if (f.accepts_all(k, {key::kAccept})) continue;
    if (k == key::kF(4)) {
      // The calendar picks the date; leaving it keeps the field as it was.
      if (svc::Date d = pick_date(ctx); d != 0 && field == fDate) {
        rec.DATE = d;
        f.display(fDate);
      }
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, action == common::kDelete ? fSave : 0)) return;
      continue;
    }
    if (field == fDate) {
      // An emptied date is filled in rather than refused: with today at 80000 it becomes 80001.
      if (rec.DATE == 0) {
        rec.DATE = ctx.clock.today() + 1;
        f.display(fDate);
      }
      continue;
    }
    if (field == fNote) continue;
    if (field != fSave) continue;
    if (!confirmed(ctx, f, fSave, k)) continue;

    if (save_form(ctx, ctx.VTO, rec, saved, pos, action, "VTODO Error: ")) return;
    own();
    f.display();
    note = "CHANGED BY ANOTHER STATION";
    ctx.beep();
    f.select(fDate);
  }
}

}  // namespace admin
