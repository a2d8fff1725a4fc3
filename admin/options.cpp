/*
 * Edits the setup record in two forms, one for run-time options and one for the company data,
 * captions and data location. Both bind their fields directly to ctx.setup and save through one
 * routine, which compares the stored record with ctx.setup_stored before writing. Several fields
 * are also copied to working values in ctx as soon as the operator leaves them, ahead of the save.
 * When another station has changed the record, its version replaces the one on the screen and the
 * form stays open.
 */
#include "admin/options.h"

#include <unistd.h>

#include <string>

#include "admin/form_rules.h"
#include "admin/picks.h"
#include "common/lookup.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"

namespace admin {
namespace {

constexpr const char* kRunMessage = "Edit Run-Time Setup - Press ^ENTER to Save - ^ESC Abort";
constexpr const char* kSetMessage = "Edit Main Setup - Press F9 to Save - ^ESC Abort";
// A tick is a hundredth of a second: 60 seconds times 100.
constexpr int kTicksPerMinute = 6000;

// A form saves only on these values; with any other key it beeps and stays on its Save field.
bool save_key(int k) { return k == svc::key::kEnter || k == svc::key::kAccept || k == 0; }

// The save of both forms, guarded against another station's change since
// the record was last read. True when written; false when the stored record
// is now in ctx.setup for the operator to edit again.
bool save_setup(Context& ctx) {
  ctx.VTS.rec = ctx.setup;
  // setup_stored is the record as last read or written. It must stay untouched while a form edits
  // ctx.setup, or a change made elsewhere could not be told from the operator's own.
  auto outcome = svc::save_checked(ctx.VTS, svc::WriteAction::Change, ctx.setup_pos, ctx.setup_stored);
  if (outcome == svc::SaveOutcome::Changed) {
    ctx.message = "CHANGED BY ANOTHER STATION";
    ctx.beep_always();
    // Both copies take the stored record, so the operator's edits give way to it and the next save
    // compares with what is on file now. The message waits in ctx.message for the form's next
    // pass.
    ctx.setup = ctx.VTS.rec;
    ctx.setup_stored = ctx.VTS.rec;
    return false;
  }
  if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.VTS, ctx.VTS.error());
  // The record was written anew at another place, and later saves must look for it there.
  if (outcome == svc::SaveOutcome::ReAdded) ctx.setup_pos = ctx.VTS.position();
  // Record and comparison copy are equal again, ready for the next save from either form.
  ctx.setup_stored = ctx.setup;
  ctx.action = common::kDone;
  return true;
}

}  // namespace

void RUN_OPTS(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  ctx.action = common::kChange;
  // A reference, not a copy: what is typed into the fields is already in ctx.setup when save_setup
  // writes it.
  data::VtsRec& s = ctx.setup;
  // Tolerances are entered in minutes.
  data::Byte tol_hour = 0;
  data::Byte tol_half = 0;
  auto load_tolerances = [&] {
    // Whole minutes, held to the two digits of the field: 30000 ticks show as 5, and 720000, which
    // is 120 minutes, as 99.
    tol_hour = static_cast<data::Byte>(std::min(s.TOL_HOUR / kTicksPerMinute, 99));
    tol_half = static_cast<data::Byte>(std::min(s.TOL_HALF / kTicksPerMinute, 99));
  };
  load_tolerances();

  svc::Form f(ctx.con, 2, 3, 22, 76, {.title = " VRL! Run-Time Setup "});
  f.text(3, 4, "Employee Filter:");
  f.text(4, 4, "Enable Tickler :");
  f.text(5, 4, "Enable Beeps   :");
  f.text(6, 4, "Operation Mode :");
  f.text(7, 4, "Account Method :");
  f.text(9, 4, "Default Breaks :");
  f.text(9, 28, "(Enter Real-Time)");
  f.text(10, 4, "Default W Code :");
  f.text(10, 28, "(F5 for Codes)");
  f.text(12, 4, "Account Codes  :");
  f.text(13, 4, "Global Code");
  f.text(13, 32, "(F5 for Account Codes)");
  f.text(15, 4, "Bar Code Delay :");
  f.text(15, 25, "(Seconds)");
  f.text(16, 4, "Tolerance Hour :");
  f.text(16, 27, "Half :");
  auto fFirst = f.hidden();
  auto fFilter = f.choice(3, 21, s.EMP_FILTER, {"Regular", "Term", "All"});
  f.choice(4, 21, s.TICKLER, {"Yes", "No"});
  auto fBeeps = f.choice(5, 21, s.BEEPS, {"Yes", "No"});
  auto fMode = f.choice(6, 21, s.OP_MODE, {"Stay", "Return"});
  auto fMethod = f.choice(7, 21, s.ACCT_METHOD, {"Start", "Date", "End"});
  auto fBreaks = f.entry(9, 21, s.DEF_BREAKS, svc::pic::time24());
  auto fWcode = f.entry(10, 21, s.DEF_WCODE, {.upper = true});
  auto fCodes = f.choice(12, 21, s.ACCT_CODES, {"User", "Global", "Employee"});
  auto fGlobal = f.entry(13, 21, s.GLOBAL_CODE, {.upper = true});
  auto fDelay = f.entry(15, 21, s.BC_DELAY, svc::pic::number(2));
  auto fTolHour = f.entry(16, 21, tol_hour, svc::pic::number(2));
  auto fTolHalf = f.entry(16, 34, tol_half, svc::pic::number(2));
  auto fSave = f.pause(18, 22, "  Press ENTER to Save & Continue ");
  f.message_field(19, 2, 72);
  f.help_lines(20, 2, 72);
  f.returns({svc::key::kAccept, svc::key::kReject, svc::key::kF(9), svc::key::kF(5), svc::key::kF(6),
             svc::key::kF(7), svc::key::kF(8)});
  f.help("RUN_OPTS");
  f.display();

  // The look-up of a code field: a chosen code replaces the field.
  auto pick_work_code = [&] {
    // When no code is chosen, the field keeps its old value.
    if (!pick_code(ctx, common::kAbsCode)) return false;
    s.DEF_WCODE = ctx.COD.rec.ABS;
    f.display(fWcode);
    return true;
  };
  auto pick_account = [&] {
    if (!pick_code(ctx, common::kAccountCode)) return false;
    s.GLOBAL_CODE = ctx.CM2.rec.ACCOUNT;
    f.display(fGlobal);
    return true;
  };

  ctx.message = kRunMessage;
  for (;;) {
    auto [l1, l2] = common::XIMS(ctx.MES, 31);
    f.set_help_lines(l1, l2);
    f.message(ctx.message);
    auto [field, k] = f.accept();
    if (k == svc::key::kReject) return;
    // Reset before the field is examined, so that an error text set below lasts for one wait only.
    ctx.message = kRunMessage;
    if (f.accepts_all(k, {svc::key::kAccept, svc::key::kF(9)})) continue;
    if (k == svc::key::kF(6) || k == svc::key::kF(7) || k == svc::key::kF(8)) continue;
    // The look-up key has a list only for the two code fields; elsewhere it does nothing.
    if (k == svc::key::kF(5) && field != fWcode && field != fGlobal) continue;

    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, 0)) return;
    } else if (field == fFilter) {
      // The choice holds for the running program from here on, without waiting for the save.
      ctx.emp_filter = s.EMP_FILTER;
    } else if (field == fBeeps) {
      // The setup stores whether beeps are on, ctx whether they are off, hence the negation: "Y"
      // gives false, and anything else silences them.
      ctx.set_beeps_off(!(s.BEEPS == "Y"));
    } else if (field == fMode) {
      ctx.op_mode = s.OP_MODE;
    } else if (field == fMethod) {
      ctx.acct_method = s.ACCT_METHOD;
    } else if (field == fBreaks) {
      ctx.def_breaks = s.DEF_BREAKS;
    } else if (field == fWcode) {
      if (k == svc::key::kF(5)) {
        // F5 interrupts the entry, so what is on the screen is taken over first; the list then
        // opens near the code typed so far.
        f.update();
        ctx.COD.clear();
        ctx.COD.rec.ABS = s.DEF_WCODE;
        // Only positions the pick list: not on file starts it at the nearest code.
        (void)ctx.COD.get(data::CodRec::ABS_KEY);
        pick_work_code();
        f.select(fWcode);
        continue;
      }
      // Blank is allowed and means no default work code.
      if (s.DEF_WCODE.blank()) continue;
      ctx.COD.clear();
      ctx.COD.rec.ABS = s.DEF_WCODE;
      // An unknown code keeps the operator in the field with a message; the list opens only on F5,
      // unlike for the global account code below.
      if (ctx.COD.get(data::CodRec::ABS_KEY) != svc::kOk) {
        ctx.message = "THIS WORK CODE IS NOT ON FILE!  PRESS F5 FOR LIST";
        f.select(fWcode);
      }
    } else if (field == fCodes) {
      f.update();
      // The global code matters only when "Global" is chosen; with "User" or "Employee" the cursor
      // passes over it to the delay.
      f.select(s.ACCT_CODES == "G" ? fGlobal : fDelay);
    } else if (field == fGlobal) {
      f.update();
      // A blank code is accepted as it stands, unless F5 asks for the list.
      if (k != svc::key::kF(5) && s.GLOBAL_CODE.blank()) continue;
      ctx.CM2.clear();
      ctx.CM2.rec.ACCOUNT = s.GLOBAL_CODE;
      // Read for F5 as well, because the attempt also positions the file for the list.
      bool on_file = ctx.CM2.get(data::Cm2Rec::ACCT_KEY) == svc::kOk;
      if (k == svc::key::kF(5)) {
        pick_account();
        f.select(fGlobal);
      } else if (!on_file && !pick_account()) {
        f.select(fGlobal);
      }
    } else if (field == fTolHour) {
      // Back from minutes to ticks: 5 becomes 30000.
      s.TOL_HOUR = tol_hour * kTicksPerMinute;
    } else if (field == fTolHalf) {
      s.TOL_HALF = tol_half * kTicksPerMinute;
    } else if (field == fSave) {
      if (!save_key(k)) {
        ctx.beep_always();
        f.select(fSave);
        continue;
      }
      if (save_setup(ctx)) return;
      // The tolerances on the screen are separate variables. Without this they would still show
      // the old minutes beside the newly read record.
      load_tolerances();
      f.display();
      f.select(fFilter);
    }
  }
}

void SET_OPTS(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  ctx.action = common::kChange;
  // The same record as in RUN_OPTS, so a save here writes the run-time options along with these
  // fields.
  data::VtsRec& s = ctx.setup;

  svc::Form f(ctx.con, 4, 3, 18, 76, {.title = " VRL! Main Setup "});
  f.text(3, 7, "Company Name   :");
  f.text(4, 7, "Address Line 1 :");
  f.text(5, 7, "Address Line 2 :");
  f.text(6, 7, "City/State/Zip :");
  f.text(8, 7, "User Defined 1 :");
  f.text(9, 7, "User Defined 2 :");
  f.text(11, 7, "Data Location  :");
  auto fFirst = f.hidden();
  auto fCompany = f.entry(3, 24, s.COMPANY, svc::EntryOptions{.width = 30});
  f.entry(4, 24, s.ADDRESS1, svc::EntryOptions{.width = 30});
  f.entry(5, 24, s.ADDRESS2, svc::EntryOptions{.width = 30});
  f.entry(6, 24, s.CITY_ST_ZIP, svc::EntryOptions{.width = 30});
  auto fUser1 = f.entry(8, 24, s.USER1_LABEL);
  auto fUser2 = f.entry(9, 24, s.USER2_LABEL);
  auto fData = f.entry(11, 24, s.DATA_PATH, svc::EntryOptions{.width = 30});
  auto fSave = f.pause(13, 21, "  Press ENTER to Save & Continue ");
  f.message_field(14, 2, 74);
  f.help_lines(15, 3);
  f.returns({svc::key::kAccept, svc::key::kReject, svc::key::kF(9)});
  f.help("SET_OPTS");
  f.display();

  ctx.message = kSetMessage;
  for (;;) {
    auto [l1, l2] = common::XIMS(ctx.MES, 30);
    f.set_help_lines(l1, l2);
    f.message(ctx.message);
    auto [field, k] = f.accept();
    if (k == svc::key::kReject) return;
    ctx.message = kSetMessage;
    if (f.accepts_all(k, {svc::key::kAccept, svc::key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, 0)) return;
    } else if (field == fUser1) {
      // The caption gets a substitute so that it is never empty, while the label in the record
      // stays blank.
      ctx.user1_caption = s.USER1_LABEL.blank() ? "User 1" : s.USER1_LABEL.str();
    } else if (field == fUser2) {
      ctx.user2_caption = s.USER2_LABEL.blank() ? "User 2" : s.USER2_LABEL.str();
    } else if (field == fData) {
      // A blank location means the current directory at start-up.
      if (s.DATA_PATH.blank()) continue;
      std::string dir = s.DATA_PATH.str();
      // The path is tested by changing into it, which moves the whole process there until the
      // program directory is restored below.
      bool found = ::chdir(dir.c_str()) == 0;
      if (!found) {
        // Shown directly, not through ctx.message, because the wait for a key comes before the
        // loop's next pass.
        f.message("COULD NOT FIND DATA FILES! - PRESS ANY KEY & RETRY");
        ctx.beep();
        ctx.con.get_key();
        // The rejected path is emptied, and the operator may type another or leave it blank.
        s.DATA_PATH.clear();
        f.display(fData);
        f.select(fData);
      }
      // Runs whether or not the path was found, so the program directory is the current one after
      // the test.
      if (::chdir(ctx.program_dir.c_str()) != 0) {
        // The program directory itself is gone: nothing sensible is left to do.
        common::CHKERR(ctx, svc::kErrFileNotFound, "Program directory not found", "SET_OPTS Error: " + ctx.program_dir);
      }
    } else if (field == fSave) {
      if (!save_key(k)) {
        ctx.beep_always();
        f.select(fSave);
        continue;
      }
      if (save_setup(ctx)) return;
      // The save was refused and ctx.setup now holds the stored record; it is shown and editing
      // starts again at the first visible field.
      f.display();
      f.select(fCompany);
    }
  }
}

}  // namespace admin
