/*
 * Edits the default printers in the setup record and the bar-code settings of a label entry, and
 * offers the printer models as a pick list. PRT_SETUP works directly on ctx.setup and keeps
 * ctx.setup_stored both to restore on cancel and to hand to the checked save. PRT_LST gives a
 * chosen model back through the ctx.PRI buffer and ctx.action. Both saves go through save_checked;
 * when another station changed the record first, its values replace the user's edits and nothing
 * counts as done yet.
 */
#include "admin/printer_setup.h"

#include "admin/form_rules.h"
#include "admin/picks.h"
#include "admin/startup.h"
#include "common/bc_setup.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {
namespace key = svc::key;
using FieldId = svc::Form::FieldId;

constexpr const char* kPrtMessage = "Select Printer & Port Defaults - Press F9 to Save";
constexpr int kBcHoldWait = 120;  // seconds, when another station holds the entry

// A blank port passes, since a printer slot may be left unused. The comparison is case-sensitive,
// which works because the port fields are entered with upper set, so lpt2 is checked as LPT2.
bool default_port(std::string_view p) {
  const std::string_view c = svc::clip_view(p);
  return c.empty() || c == "LPT1" || c == "LPT2" || c == "LPT3" || c == "LPT4";
}

// Whether PRINTERS has a model of that name (the buffer then holds it).
bool model_on_file(Context& ctx, std::string_view name) {
  ctx.PRI.clear();
  ctx.PRI.rec.NAME = name;
  return ctx.PRI.get(data::PriRec::NAME_KEY) == svc::kOk;
}

}  // namespace

void PRT_LST(Context& ctx) {
  using Row = svc::RecordRow<data::PriRec>;
  svc::HelpScope help(ctx.con, "PRT_LST");
  const bool picking = ctx.action == common::kSelect;
  // Copied before the table is filled, because the row source reads through the same PRI file
  // whose buffer holds the caller's starting name.
  const data::PriRec typed = ctx.PRI.rec;
  svc::Form f(ctx.con, 4, 24, 18, 34, {.title = " Printer Table "});
  f.text(2, 3, "Printer Name");
  f.text(3, 2, svc::repeat('\xC4', 32));
  f.text(15, 2, svc::repeat('\xC4', 32));
  f.text(16, 7, "Press");
  f.legend(16, 13, "ENTER", "to Select");
  f.message_field(17, 2, 32);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(9)});
  svc::RecordSource<data::PriRec> src(ctx.PRI, data::PriRec::NAME_KEY);
  svc::Table<Row> t(f, 4, 3, 11, 30, src, [](const Row& r) { return " " + r.rec.NAME.str(); });
  // The inner block limits the life of the waiting window, so it is gone before the table or the
  // error message waits for a key.
  std::size_t shown = 0;
  {
    svc::Window wait(ctx.con, 11, 32, 4, 18, svc::Frame::Single, svc::kWindowAttr);
    wait.center(2, "Searching,");
    wait.center(3, "Please Wait...");
    ctx.con.refresh();
    shown = t.first_page();
  }
  if (shown == 0) {
    ctx.beep();
    f.message("COULD NOT FIND PRINTERS FILE! - PRESS ANY KEY");
    ctx.con.get_key();
    return;
  }
  if (picking) {
    // At the typed name, or the first model after it.
    Row at;
    at.rec = typed;
    at.pos = 0;
    t.refill_at(at);
    f.message("Highlight Printer & Press ENTER to Select");
  } else {
    f.message("Press ENTER to Edit, ESC to Cancel");
  }
  for (;;) {
    auto [k, row] = t.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if ((k == key::kEnter || k == key::kAccept) && row) {
      // A copy is needed because refill_at replaces the page that row points into.
      const Row at = *row;
      if (picking && k == key::kEnter) {
        // Reading by position puts the whole picked model in the PRI buffer, where PRT_SETUP takes
        // its name. The action becomes 0 only after this read succeeds, so a model deleted
        // meanwhile is never reported as picked.
        if (ctx.PRI.get_pos(at.pos) == svc::kOk) {
          ctx.action = common::kDone;
          return;
        }
        ctx.beep();  // deleted at another station meanwhile
      }
      t.refill_at(at);
    }
  }
}

void PRT_SETUP(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  // Remembers whether the caller already had PRINTERS open. The closer below then closes file
  // group 5 on each way out only if this call opened it; otherwise the caller would lose files it
  // still uses.
  const bool had_printers = ctx.PRI.is_open();
  if (!had_printers) G_OPENFILES(ctx, 5, true);
  struct Close {
    Context& c;
    bool keep;
    ~Close() {
      if (!keep) close_files(c, 5);
    }
  } closer{ctx, had_printers};

  const int saved_action = ctx.action;
  ctx.action = common::kChange;
  svc::HelpScope help(ctx.con, "PRT_SET");
  // A reference, not a copy: the entries write straight into ctx.setup. Every way out without
  // saving must therefore put setup_stored back, as the reject key and Esc on the first field do.
  data::VtsRec& s = ctx.setup;
  ctx.setup_stored = s;
  svc::Form f(ctx.con, 3, 12, 20, 58, {.title = " Default Printer Setup "});
  auto fFirst = f.hidden();
  svc::Text<20>* names[4] = {&s.PRINTER1, &s.PRINTER2, &s.PRINTER3, &s.PRINTER4};
  svc::Text<4>* ports[4] = {&s.PORT1, &s.PORT2, &s.PORT3, &s.PORT4};
  FieldId fName[4];
  FieldId fPort[4];
  for (int i = 0; i < 4; ++i) {
    const int row = 2 + i * 2;
    f.text(row, 3, "Printer #" + std::to_string(i + 1));
    fName[i] = f.entry(row, 15, *names[i], svc::EntryOptions{});
    f.text(row, 38, "Port #" + std::to_string(i + 1));
    fPort[i] = f.entry(row, 46, *ports[i], svc::EntryOptions{.upper = true});
  }
  // Anything stored other than N, a blank included, is shown as Yes and becomes Y at the save. The
  // choice edits this separate text, so it must be copied into s.FORM_FEED.
  svc::Text<1> ff(s.FORM_FEED == "N" ? "N" : "Y");
  f.text(10, 3, "Page Length :");
  auto fPage = f.entry(10, 17, s.PAGE_LEN, svc::pic::number(3));
  f.text(11, 3, "Form Feed   :");
  auto fFeed = f.choice(11, 17, ff, {"Yes", "No"});
  f.text(12, 3, "Timeouts");
  auto fTime = f.entry(12, 17, s.TIMEOUTS, svc::pic::number(3));
  auto fSave = f.pause(14, 13, "  Press ENTER to Save & Continue ");
  f.help_lines(16, 2, 56);
  f.message_field(18, 2, 56);
  f.returns({key::kAccept, key::kReject, key::kF(9), key::kF(5)});
  auto [l1, l2] = common::XIMS(ctx.MES, 42);
  f.set_help_lines(l1, l2);
  f.display();
  f.message(kPrtMessage);
  ctx.beep();

  auto refuse = [&](FieldId id, std::string_view text) {
    ctx.beep();
    f.message(text);
    f.select(id);
  };
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) {
      s = ctx.setup_stored;
      ctx.action = saved_action;
      return;
    }
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (k == key::kF(5)) {
      for (int i = 0; i < 4; ++i) {
        if (field != fName[i]) continue;
        // Brings what was typed in this field into its variable before the name is used as the
        // start of the list.
        f.update(field);
        // Called for its effect on the PRI buffer, where PRT_LST looks for its starting name; the
        // result does not matter here, as a partly typed name may match no model.
        model_on_file(ctx, names[i]->view());
        // pick sets the action to 4 for the list and restores it afterwards, so the form's own
        // action survives whether or not a model was chosen.
        if (pick(ctx, [&] { PRT_LST(ctx); })) *names[i] = ctx.PRI.rec.NAME;
        f.display(field);
      }
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (k == key::kEsc) {
        s = ctx.setup_stored;
        ctx.action = saved_action;
        return;
      }
      continue;
    }
    f.message(kPrtMessage);
    if (field == fName[0]) {
      // A blank first printer is accepted; only a name that was typed has to be found in PRINTERS.
      if (!s.PRINTER1.blank() && !model_on_file(ctx, s.PRINTER1.view()))
        refuse(fName[0], svc::center("PRINTER IS NOT ON FILE! - PRESS F5 FOR LIST", 56));
      continue;
    }
    bool port_field = false;
    for (int i = 0; i < 4; ++i)
      if (field == fPort[i]) {
        port_field = true;
        if (!default_port(ports[i]->view())) refuse(field, "Port Must Be LPT1, LPT2, LPT3 or LPT4");
      }
    if (port_field) continue;
    if (field == fFeed) {
      s.FORM_FEED = ff;
      continue;
    }
    if (field == fPage || field == fTime) continue;
    if (field == fSave) {
      if (!confirmed(ctx, f, fSave, k)) continue;
      f.update();
      s.FORM_FEED = ff;
      // save_checked writes from the file's buffer, so the edited setup is copied there first.
      ctx.VTS.rec = s;
      auto outcome = svc::save_checked(ctx.VTS, svc::WriteAction::Change, ctx.setup_pos, ctx.setup_stored);
      if (outcome == svc::SaveOutcome::Changed) {
        f.message("CHANGED BY ANOTHER STATION");
        ctx.beep_always();
        // The buffer now holds the other station's record. It becomes both the edited values and
        // the new basis for comparison, so a second save is checked against what is really on
        // file. The separate form-feed text has to be set again as well.
        s = ctx.VTS.rec;
        ctx.setup_stored = s;
        ff = s.FORM_FEED == "N" ? "N" : "Y";
        f.display();
        f.select(fName[0]);
        continue;
      }
      if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.VTS, "PRTSET/222");
      // A record that had to be added again has a new position; keeping the old one would aim the
      // next save at the wrong place.
      if (outcome == svc::SaveOutcome::ReAdded) ctx.setup_pos = ctx.VTS.position();
      ctx.setup_stored = s;
      ctx.action = common::kDone;
      return;
    }
  }
}

void BC_SETUP(Context& ctx) {
  // Position and contents are taken before the form opens, so the save refers to the entry the
  // caller selected even if the DEF buffer is used in between.
  const svc::RecPos pos = ctx.DEF.position();
  data::DefRec d = ctx.DEF.rec;
  data::DefRec saved = d;
  common::BcFormKind kind;
  kind.labels = false;
  kind.max_type = 14;
  kind.save = [&](svc::Form& f, data::DefRec& rec) {
    // An unchanged entry is not written but still ends with action 0, which the report table
    // treats like a save. The test comes before QUALITY and SIZE are set, so a difference in those
    // two alone does not cause a write.
    if (rec == saved) {
      ctx.action = common::kDone;
      return true;
    }
    rec.QUALITY = "Letter";
    // SIZE is derived from the chosen pitch: a CPI of 12 is stored as the text 12, without the CPI
    // suffix that RPT_UPD writes.
    rec.SIZE = std::to_string(rec.CPI);
    ctx.DEF.rec = rec;
    const svc::WriteAction act = write_action(ctx.action);
    auto outcome = svc::save_checked(ctx.DEF, act, pos, saved, kBcHoldWait);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep_always();
      rec = ctx.DEF.rec;
      // Both captured copies move to the other station's record, so the next save compares with
      // that one; false tells the form that nothing was saved.
      saved = rec;
      return false;
    }
    if (outcome == svc::SaveOutcome::Failed) {
      const char* what = act == svc::WriteAction::Add      ? "Adding to DEFPRINT"
                         : act == svc::WriteAction::Delete ? "Deleting from DEFPRINT"
                                                           : "Changing DEFPRINT";
      common::CHKERR(ctx, ctx.DEF.errcode(), ctx.DEF.error(), "Error: " + ctx.DEF.error() + " " + what);
    }
    ctx.action = common::kDone;
    return true;
  };
  common::bc_setup_form(ctx, d, kind);
}

}  // namespace admin
