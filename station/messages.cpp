/*
 * Lets an employee read, write and delete messages, and shows a single one with a greeting.
 * MESG_TBL lists the VRL file through a FilteredSource that applies listed_for, loads the chosen
 * record into ctx.VRL.rec, sets ctx.action and calls MESG_UPD; when ctx.action comes back as kDone
 * it refills the list. MESG_UPD edits a copy of the record and writes it back only in its confirm
 * step. Both share the record buffer and ctx.action, so these must be set just before the call.
 */
#include "station/messages.h"

#include <array>

#include "common/names.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "station/filtered_source.h"
#include "station/names.h"
#include "station/notices.h"
#include "station/screens.h"

namespace station {
namespace {

using data::VrlRec;
// Together these must give the 336 bytes of a message's text: 7 lines of 48.
constexpr int kLines = 7;
constexpr int kLineWidth = 48;
using Body = std::array<svc::Text<kLineWidth>, kLines>;

// Cuts at fixed widths, not at words: sub counts from 1, so line index 0 starts at byte 1, index 1
// at 49 and index 6 at 289, which ends at 336.
Body split(const svc::Memo<336>& m) {
  Body b;
  for (int i = 0; i < kLines; ++i) b[static_cast<std::size_t>(i)] = svc::sub(m.view(), i * kLineWidth + 1, kLineWidth);
  return b;
}

// A key of 0 counts as a confirmation too; for other keys MESG_UPD beeps and stays on its confirm
// field.
bool confirm_key(int k) { return k == svc::key::kEnter || k == svc::key::kAccept || k == 0; }

// Leaves the frame's cells alone: in a 59-column window the line covers columns 2 to 58.
void rule(svc::Window& w, int row) { w.put(row, 2, svc::repeat('\xC4', w.cols() - 2)); }

}  // namespace

// Types S and E are hidden even from their sender; P needs a match on either employee id, and
// other types are open to everyone.
bool listed_for(const Context& ctx, const VrlRec& m) {
  if (m.TYPE == "S" || m.TYPE == "E") return false;
  if (m.TYPE == "P") return m.FROM_EMP == ctx.user.EMP || m.TO_EMP == ctx.user.EMP;
  return true;
}

std::string greeting(svc::Time now, const data::NameGroup& name) {
  // Time counts hundredths of a second: 12 x 3600 x 100 is 4320000 and 18 x 3600 x 100 is 6480000.
  const char* part = now < 4320000 ? "Morning" : now < 6480000 ? "Afternoon" : "Evening";
  return std::string("Good ") + part + " " + name.FIRST.str();
}

// ---- one message on its own ----

void SYSMESS(Context& ctx) {
  const VrlRec& m = ctx.VRL.rec;
  ctx.screen_kind = ScreenKind::Work;
  svc::HelpScope help(ctx.con, "SYSMESS");
  svc::Window w(ctx.con, 3, kWorkLeft + 1, 17, 59, svc::Frame::Double, kStationAttr);
  w.center(2, greeting(ctx.clock.now(), ctx.user.EMPNAME), kBannerAttr);
  w.put(4, 3, "Subject: " + m.SUBJECT.str());
  rule(w, 6);
  w.put(6, 4, " Message ");
  Body body = split(m.MESSAGE);
  for (int i = 0; i < kLines; ++i) w.put(7 + i, 6, body[static_cast<std::size_t>(i)].view());
  rule(w, 14);
  w.center(15, "Press Any Key to Continue");
  w.center(16, "E-Mail Message - Please Read then Press Any Key to Exit");
  ctx.beep();
  ctx.con.get_key();
}

// ---- the message form ----

void MESG_UPD(Context& ctx) {
  // Kept locally because ctx.action changes on the way: kSelect during the F5 list and kDone as
  // the result. On an abort it still has the caller's value, which is how MESG_TBL tells that
  // nothing was written.
  const int action = ctx.action;
  const bool view_only = action == common::kViewOnly;
  auto& vrl = ctx.VRL;
  const svc::RecPos pos = vrl.position();
  // saved stays as the caller read the record and goes to save_checked with pos; rec is the copy
  // the fields edit, so typing does not alter the file's buffer.
  VrlRec saved = vrl.rec;
  VrlRec rec = vrl.rec;
  if (action == common::kAdd) {
    rec = VrlRec{};
    rec.FROM_EMP = ctx.user.EMP;
    rec.DATE = ctx.clock.today();
    rec.TIME = ctx.clock.now();
    rec.TYPE = "P";
    rec.FROM = common::last_first(ctx.user.EMPNAME);
  }
  // Opened by its addressee to change it: read, once the form is saved.
  if (action == common::kChange && rec.TO_EMP == ctx.user.EMP) rec.STATUS = "V";
  Body body = split(rec.MESSAGE);

  ctx.screen_kind = ScreenKind::Work;
  std::optional<HelpStrip> strip;
  if (view_only) strip.emplace(ctx, " This message is for viewing only.  Press ESC when finished", "");
  else strip.emplace(ctx, 8);

  svc::Form f(ctx.con, kWorkTop, kWorkLeft, kWorkRows, kWorkCols, {.title = " Message Update "});
  f.text(2, 3, "From:");
  f.text(3, 3, "To:");
  f.text(4, 3, "Type:");
  f.text(5, 3, "Subject:");
  rule(f.window(), 6);
  f.text(6, 6, " Message ");
  rule(f.window(), 14);
  f.text(15, 3, "^ESC Abort   ^ENTER Save");
  auto fFirst = f.hidden();
  f.display(2, 12, rec.FROM, svc::pic::text(38));
  // Ids not assigned in view-only mode stay 0. They are not compared there, because the view-only
  // branch of the loop continues or returns before the code that uses them.
  svc::Form::FieldId fTo = 0, fType = 0, fSubject = 0, fConfirm = 0, fView = 0;
  if (view_only) {
    f.display(3, 12, rec.TO, svc::pic::text(38));
    f.display(4, 12, rec.TYPE, svc::pic::text(1));
    f.display(5, 12, rec.SUBJECT, svc::pic::text(30));
    for (int i = 0; i < kLines; ++i) f.display(7 + i, 6, body[static_cast<std::size_t>(i)], svc::pic::text(kLineWidth));
    fView = f.pause(16, 18, " Press ESC when finished ");
  } else {
    fTo = f.entry(3, 12, rec.TO);
    fType = f.choice(4, 11, rec.TYPE, {"P", "R"});
    fSubject = f.entry(5, 12, rec.SUBJECT);
    f.memo(7, 6, kLines, kLineWidth, rec.MESSAGE);
    fConfirm = f.pause(16, 20, " Press ENTER to Save ");
  }
  f.message_field(18, 2, 59);
  f.returns({svc::key::kAccept, svc::key::kReject, svc::key::kF(5)});
  f.help("MESG_UPD");
  switch (action) {
    case common::kAdd: f.message("Message will be Added - Press F5 for User List"); break;
    case common::kChange: f.message("System Message Record will be Changed"); break;
    case common::kDelete: f.message("Press Enter to Delete Message"); break;
    default: f.message(" Read Message... When finished, press the ESC key"); break;
  }
  f.display();
  ctx.beep();

  // Whether chosen or typed: a blank addressee is everybody.
  auto settle_to = [&] {
    if (rec.TO.blank()) {
      rec.TO = "*** ALL ***";
      rec.TO_EMP.clear();
      // A private message with no addressee id would be listed for its sender alone, so it becomes
      // a regular one.
      if (rec.TYPE == "P") rec.TYPE = "R";
      f.display();
    }
  };

  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [field, k] = f.accept();
    if (k == svc::key::kReject) return;
    if (view_only) {
      if (field == fFirst && k != svc::key::kEsc) {
        f.select(fView);
        continue;
      }
      if (field == fFirst) return;
      ctx.action = common::kDone;  // read: nothing is written
      return;
    }
    // Accept does not write by itself: the loop goes on, and the save is reached only through
    // fConfirm.
    if (k == svc::key::kAccept) {
      f.update();
      f.select_all();
      continue;
    }
    if (k == svc::key::kF(5)) {
      if (field != fTo) {
        ctx.beep();
        continue;
      }
      f.update(fTo);
      const int keep = ctx.action;
      ctx.action = common::kSelect;
      // Positioned at the last name typed ("Baker, Tom" looks for Baker).
      std::string_view typed = rec.TO.clipped();
      ctx.EMP.clear();
      ctx.EMP.rec.EMPNAME.LAST = typed.substr(0, typed.find(','));
      NAME_LST1(ctx);
      const bool chosen = ctx.action == common::kDone;
      // Put back at once, since a kDone left over from the list would make a later abort look like
      // a completed save.
      ctx.action = keep;
      if (!chosen) {
        f.select(fTo);
        continue;
      }
      rec.TO = common::full_name(ctx.EMP.rec.EMPNAME);
      rec.TO_EMP = ctx.EMP.rec.EMP;
      f.display(fTo);
      f.select(fType);
      continue;
    }
    if (field == fFirst) {
      if (k == svc::key::kEsc) return;
      if (action == common::kDelete) f.select(fConfirm);
      continue;
    }
    if (field == fTo) {
      settle_to();
      continue;
    }
    if (field == fType) {
      // In this form only an F5 choice fills TO_EMP, so on a new message a name that was merely
      // typed leaves it blank; P then turns into R, and everyone can list the message.
      if (rec.TO_EMP.blank() && rec.TYPE == "P") {
        rec.TYPE = "R";
        f.display(fType);
      }
      continue;
    }
    if (field == fSubject) {
      if (rec.SUBJECT.blank()) {
        rec.SUBJECT = rec.TYPE == "R" ? "Regular Message" : "Private Message";
        f.display(fSubject);
      }
      continue;
    }
    if (field != fConfirm) continue;
    if (!confirm_key(k)) {
      ctx.beep();
      f.select(fConfirm);
      continue;
    }
    // The save.
    vrl.rec = rec;
    svc::WriteAction how = action == common::kAdd      ? svc::WriteAction::Add
                           : action == common::kDelete ? svc::WriteAction::Delete
                                                       : svc::WriteAction::Change;
    auto outcome = svc::save_checked(vrl, how, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      // The buffer's record now serves both as the new baseline and as the text to edit, so what
      // was typed is dropped and the user has to confirm again.
      saved = vrl.rec;
      rec = vrl.rec;
      body = split(rec.MESSAGE);
      f.display();
      f.select(action == common::kDelete ? fConfirm : fTo);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, vrl, "Error: " + vrl.error());
    ctx.action = common::kDone;
    return;
  }
}

// ---- the message center ----

void MESG_TBL(Context& ctx) {
  using Row = svc::RecordRow<VrlRec>;
  const int saved_action = ctx.action;
  // Puts the caller's ctx.action back on each way out, since adding, viewing and deleting all
  // overwrite it.
  struct Restore {
    Context& c;
    int a;
    ~Restore() { c.action = a; }
  } restore{ctx, saved_action};

  ctx.screen_kind = ScreenKind::Work;
  HelpStrip strip(ctx, 7);
  svc::Form f(ctx.con, kWorkTop, kWorkLeft, kWorkRows, kWorkCols, {.title = " Vorlane! Message Center "});
  f.text(2, 3, svc::format_text(svc::pic::text(10), "Date") + svc::center("Time", 7) + "  " +
                   svc::format_text(svc::pic::text(33), "Sent From") + "Status");
  f.text(16, 3, "Use \x18\x19 to Scan   ESC Return   Press ENTER to View");
  f.text(17, 3, "INS Add   DEL Delete");
  f.hidden();
  f.message_field(19, 2, 59);
  f.returns({svc::key::kEsc, svc::key::kReject, svc::key::kEnter, svc::key::kAccept, svc::key::kIns,
             svc::key::kDel});
  f.help("MESG_TBL");
  f.message("Highlight Message & Press ENTER to View");
  // Paging reads through ctx.VRL and overwrites its rec, so rows hold their own copy and position,
  // and a row is read again before the form opens on it.
  FilteredSource<VrlRec> src(ctx.VRL, VrlRec::DATE_KEY, [&ctx](const VrlRec& m) { return listed_for(ctx, m); });
  svc::Table<Row> t(f, 3, 3, 12, 57, src, [](const Row& r) {
    std::string status = r.rec.STATUS.blank() ? "N" : r.rec.STATUS.str();
    return svc::format_date(r.rec.DATE) + "  " + svc::format_time12(r.rec.TIME) + "  " +
           svc::format_text(svc::pic::text(31), r.rec.FROM.clipped()) + "    " + status;
  });

  auto add = [&]() -> bool {
    ctx.VRL.clear();
    ctx.action = common::kAdd;
    MESG_UPD(ctx);
    if (ctx.action != common::kDone) return false;
    t.refill_at(Row{ctx.VRL.rec, ctx.VRL.position()});
    return true;
  };
  // Reads the row's message again; false when it is gone or no longer his to see.
  auto reread = [&](const Row& r) {
    return ctx.VRL.get_pos(r.pos) == svc::kOk && listed_for(ctx, ctx.VRL.rec);
  };

  // Rows run in date order, so the last page holds the newest messages.
  t.last_page();
  while (t.empty()) {
    if (DO_RECS(ctx, 4) == 'N') return;
    // After an aborted add the page is read again, so a message filed meanwhile by another station
    // ends the loop; otherwise the question comes back until the answer is N.
    if (!add()) t.last_page();
  }
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [k, row] = t.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) return;
    if (k == svc::key::kIns) {
      add();
      continue;
    }
    if (!row) {
      ctx.beep();
      continue;
    }
    const Row at = *row;
    if (k == svc::key::kEnter || k == svc::key::kAccept) {
      if (!reread(at)) {
        t.refill_at(at);
        continue;
      }
      // Even the addressee only views; changing needs the sender's own id.
      ctx.action = ctx.VRL.rec.FROM_EMP == ctx.user.EMP ? common::kChange : common::kViewOnly;
      MESG_UPD(ctx);
      if (ctx.action == common::kDone) t.refill_at(Row{ctx.VRL.rec, at.pos});
      continue;
    }
    if (k == svc::key::kDel) {
      auto mine = [&](const VrlRec& m) { return m.FROM_EMP == ctx.user.EMP || m.TO_EMP == ctx.user.EMP; };
      if (!mine(at.rec)) {
        f.message("YOU MAY ONLY DELETE YOUR MESSAGES! - PRESS ANY KEY");
        ctx.beep();
        ctx.con.get_key();
        f.message("Highlight Message & Press ENTER to View");
        continue;
      }
      // The row on screen may be old, so ownership is tested again on the record just read before
      // the delete form opens.
      if (!reread(at) || !mine(ctx.VRL.rec)) {
        t.refill_at(at);
        continue;
      }
      ctx.action = common::kDelete;
      MESG_UPD(ctx);
      if (ctx.action == common::kDone) {
        t.refill_at(at);
        // The deleted message may have been the only one listed; then adding is offered as at the
        // start.
        while (t.empty()) {
          if (DO_RECS(ctx, 4) == 'N') return;
          if (!add()) t.last_page();
        }
      }
      continue;
    }
    ctx.beep();
  }
}

}  // namespace station
