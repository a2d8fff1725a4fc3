/*
 * Keeps the signed-on employee's to-do notes: a table to browse and edit them, one form for
 * adding, changing and deleting, and the check that offers notes for reading. The form, TO_DO_UPD,
 * is steered through ctx.action: the caller sets the wanted action and finds kDone there only if
 * the note was written or deleted. Callers therefore keep their own action and restore it
 * afterwards. VTODO is open only while the table or the check runs, so the form must be called
 * from within one of them.
 */
#include "station/todo.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "common/names.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "station/names.h"
#include "station/notices.h"
#include "station/screens.h"
#include "station/startup.h"

namespace station {
namespace {

using data::VtoRec;

// VTODO is open while its user runs, and closed on every way out.
class TodoGroup {
 public:
  // Opening in the constructor and closing in the destructor also covers exceptions. Copying is
  // forbidden because a second object would close the file while the first still needs it.
  explicit TodoGroup(Context& ctx) : ctx_(ctx) { G_OPENFILES(ctx, 2, false); }
  ~TodoGroup() { ctx_.VTO.close(); }
  TodoGroup(const TodoGroup&) = delete;
  TodoGroup& operator=(const TodoGroup&) = delete;

 private:
  Context& ctx_;
};

// A key value of 0 from the pause field counts as a yes, like Enter and the accept key.
bool confirm_key(int k) { return k == svc::key::kEnter || k == svc::key::kAccept || k == 0; }

}  // namespace

// Only Y or N, in either case, gets out of the loop; any other key, Esc included, beeps and asks
// again. n chooses the wording: 1 for the first note, anything else for a further one.
char REMINDER(Context& ctx, int n) {
  svc::HelpScope help(ctx.con, "REMINDER");
  svc::Window w(ctx.con, 8, kWorkLeft + 10, 6, 42, svc::Frame::Double, kNoticeAttr);
  w.center(2, n == 1 ? "   You have a To-Do Note to Read!   " : "You Have Another To-Do Note to Read!");
  w.center(4, "Read it now?  Y = Yes   N = No");
  ctx.beep();
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    int k = ctx.con.get_key();
    if (k == 'Y' || k == 'y') return 'Y';
    if (k == 'N' || k == 'n') return 'N';
    ctx.beep();
  }
}

void TO_DO_UPD(Context& ctx, int from_reminder) {
  const int action = ctx.action;
  auto& vto = ctx.VTO;
  // Position and contents are taken before any editing, so that save_checked can later tell
  // whether another station has changed the note. Edits go to rec, and the file buffer stays as
  // read until the save.
  const svc::RecPos pos = vto.position();
  VtoRec saved_copy = vto.rec;
  VtoRec rec = action == common::kAdd ? VtoRec{} : vto.rec;
  // A note always belongs to the one who signed on.
  rec.EMP = ctx.user.EMP;
  const svc::Date tomorrow = ctx.clock.today() + 1;
  // A note without a date gets tomorrow's. The same is done again just before saving, because the
  // date can be emptied in the form.
  if (rec.DATE == 0) rec.DATE = tomorrow;

  ctx.screen_kind = ScreenKind::Work;
  std::optional<HelpStrip> strip;
  if (from_reminder != 1) strip.emplace(ctx, 6);
  svc::Form f(ctx.con, 6, kWorkLeft + 2, 10, 57, {.title = " To Do Reminder "});
  f.text(3, 3, "Date :");
  f.text(4, 3, "To Do:");
  auto fFirst = f.hidden();
  auto fDate = f.entry(3, 10, rec.DATE, svc::pic::date());
  auto fNote = f.entry(4, 10, rec.NOTE);
  auto fDay = f.display(3, 20, 9);
  auto fConfirm = f.pause(6, 12, " Press ENTER to Save & Continue ");
  f.message_field(8, 2, 55);
  f.returns({svc::key::kAccept, svc::key::kReject, svc::key::kF(9)});
  f.help("TO_DO_UPD");
  switch (action) {
    case common::kAdd: f.message("To Do Reminder Record will be Added"); break;
    case common::kDelete: f.message("Press Enter to Delete or F9 to Save & Continue"); break;
    default: f.message("To Do Reminder Record will be Changed"); break;
  }
  f.display();
  f.set_text(fDay, DAYNAME(rec.DATE, 2));
  ctx.beep();
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [field, k] = f.accept();
    if (k == svc::key::kReject || k == svc::key::kF(9)) return;
    // The accept key takes over the entries but does not save; a save needs a confirming key on
    // fConfirm.
    if (k == svc::key::kAccept) {
      f.update();
      f.select_all();
      continue;
    }
    // The hidden first field is where Esc leaves the form without saving. For a delete it jumps
    // straight to the confirmation, past the date and note fields.
    if (field == fFirst) {
      if (k == svc::key::kEsc) return;
      if (action == common::kDelete) f.select(fConfirm);
      continue;
    }
    if (field == fDate) {
      f.set_text(fDay, DAYNAME(rec.DATE, 2));
      continue;
    }
    if (field == fNote) continue;
    if (field != fConfirm) continue;
    if (!confirm_key(k)) {
      ctx.beep();
      f.select(fConfirm);
      continue;
    }
    if (rec.DATE == 0) rec.DATE = tomorrow;
    vto.rec = rec;
    svc::WriteAction how = action == common::kAdd      ? svc::WriteAction::Add
                           : action == common::kDelete ? svc::WriteAction::Delete
                                                       : svc::WriteAction::Change;
    auto outcome = svc::save_checked(vto, how, pos, saved_copy);
    // Nothing was written. The form takes over the record now in the buffer in place of what was
    // typed, and it also becomes the new copy to compare with, so a second save is checked against
    // what the user now sees. A delete returns to the confirmation, other actions to the date.
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      saved_copy = vto.rec;
      rec = vto.rec;
      f.display();
      f.set_text(fDay, DAYNAME(rec.DATE, 2));
      f.select(action == common::kDelete ? fConfirm : fDate);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, vto, "VTODO Error: " + vto.error());
    // Set only here, so every other way out leaves ctx.action as the caller set it and counts as
    // not done.
    ctx.action = common::kDone;
    return;
  }
}

void TO_DO_TBL(Context& ctx) {
  using Row = svc::RecordRow<VtoRec>;
  TodoGroup group(ctx);
  const svc::Text<9> emp = ctx.user.EMP;
  ctx.screen_kind = ScreenKind::Work;
  HelpStrip strip(ctx, 5);
  svc::Form f(ctx.con, kWorkTop, kWorkLeft, kWorkRows, kWorkCols, {.title = " To Do List "});
  f.text(2, 3, "To Do List for: " + common::full_name(ctx.user.EMPNAME));
  f.text(3, 2, svc::format_text(svc::pic::text(9), "Date") + svc::center("Day", 9) + " To Do Reminder");
  f.text(16, 3, "Use \x18\x19 to Scan   ESC Return   Press ENTER to Edit");
  f.text(17, 3, "INS Add   DEL Delete");
  f.hidden();
  f.message_field(19, 2, 59);
  f.returns({svc::key::kEsc, svc::key::kReject, svc::key::kEnter, svc::key::kAccept, svc::key::kIns,
             svc::key::kDel});
  f.help("TO_DO_TBL");
  f.message("To Do Reminders for " + common::first_last(ctx.user.EMPNAME));
  svc::RecordSource<VtoRec> src(
      ctx.VTO, VtoRec::EMP_KEY, [&emp](VtoRec& r) { r.EMP = emp; }, [&emp](const VtoRec& r) { return r.EMP == emp; });
  svc::Table<Row> t(f, 4, 2, 12, 59, src, [](const Row& r) {
    return svc::format_date(r.rec.DATE) + " " + DAYNAME(r.rec.DATE, 2) + " " + r.rec.NOTE.str();
  });
  // Runs the form for one row, or for a new note when at is null. The row is read again from the
  // file first, so editing starts from its present contents; if that fails, the table is refilled
  // and no form opens.
  auto run = [&](int action, const Row* at) {
    if (at) {
      if (ctx.VTO.get_pos(at->pos) != svc::kOk) {
        t.refill_at(*at);
        return;
      }
    } else {
      ctx.VTO.clear();
    }
    ctx.action = action;
    TO_DO_UPD(ctx, 0);
    if (ctx.action != common::kDone) return;
    // After a delete the table is rebuilt around the old row. After an add or change it is rebuilt
    // around the record as saved, which may sort to another place if its date was changed.
    if (action == common::kDelete) t.refill_at(*at);
    else t.refill_at(Row{ctx.VTO.rec, ctx.VTO.position()});
  };
  // run leaves its own value in ctx.action, so the caller's is kept here and put back at both
  // returns.
  const int saved_action = ctx.action;
  t.first_page();
  for (;;) {
    // Reached at the start and again after the last note is deleted. Each round asks whether to
    // add a note; N leaves the table, and an add that was given up leads to the same question
    // again.
    while (t.empty()) {
      if (DO_RECS(ctx, 5) == 'N') {
        ctx.action = saved_action;
        return;
      }
      run(common::kAdd, nullptr);
      if (t.empty()) t.first_page();
    }
    ctx.screen_kind = ScreenKind::Work;
    auto [k, row] = t.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) break;
    if (k == svc::key::kIns) {
      run(common::kAdd, nullptr);
      continue;
    }
    if (!row) {
      ctx.beep();
      continue;
    }
    // Copied because run refills the table while it still needs the row.
    const Row at = *row;
    if (k == svc::key::kEnter || k == svc::key::kAccept) run(common::kChange, &at);
    else if (k == svc::key::kDel) run(common::kDelete, &at);
    else ctx.beep();
  }
  ctx.action = saved_action;
}

void check_reminders(Context& ctx, const std::function<void()>& on_show) {
  TodoGroup group(ctx);
  const svc::Date today = ctx.clock.today();
  std::optional<svc::Window> w;
  w.emplace(ctx.con, 8, kWorkLeft + 14, 3, 34, svc::Frame::Single, kStationAttr);
  w->put(2, 3, "Checking To-Do List");
  ctx.con.refresh();
  // The employee's notes lie together on the key; those due are listed
  // before any is shown, so a note deleted on the way cannot upset the read.
  std::vector<svc::RecPos> due;
  auto& vto = ctx.VTO;
  // With every other field at its lowest value, setting the employee number places the read before
  // that employee's first note.
  vto.clear(svc::Fill::Low);
  vto.rec.EMP = ctx.user.EMP;
  vto.set(VtoRec::EMP_KEY);
  for (;;) {
    int rc = vto.next();
    if (rc == svc::kErrNoMore) break;
    if (rc != svc::kOk) throw std::runtime_error("VTODO Error: " + vto.error());
    if (!(vto.rec.EMP == ctx.user.EMP)) break;
    if (vto.rec.DATE >= today) due.push_back(vto.position());
    // Shows progress by the number of notes listed so far: with 3 the dot goes to column 26, with
    // 10 it is back at column 23, so it stays inside the window.
    if (w) w->put(2, 23 + static_cast<int>(due.size() % 10), ".");
  }
  int count = 0;
  for (svc::RecPos pos : due) {
    // Closes the checking notice before the first reminder opens; in later rounds there is nothing
    // left to close.
    w.reset();
    // A note that can no longer be read is passed over without being counted, so the first one
    // actually offered still gets the wording for a first note.
    if (vto.get_pos(pos) != svc::kOk) continue;
    // N ends the whole check: the remaining notes are not offered.
    if (REMINDER(ctx, ++count) != 'Y') return;
    if (on_show) on_show();
    const int saved = ctx.action;
    // The note is opened for deletion, so reading it and pressing Enter removes it, while F9 or
    // Esc keeps it for another time. The action is put back after each note because TO_DO_UPD may
    // have set kDone.
    ctx.action = common::kDelete;
    TO_DO_UPD(ctx, 1);
    ctx.action = saved;
  }
}

}  // namespace station
