#pragma once
// The punch: the signed-on employee records one In or Out event in VTIME.
// The direction is the opposite of the employee's latest punch; the time
// is the current minute, possibly rounded to the hour or half hour; the
// account code follows the site's policy.
//
//   TC_UPD      the punch form (keyboard sign-on, the time-card table), and
//               the messages waiting for the employee afterwards
//   BC_UPD      the instant punch after a badge sign-on
//   CHK_TOL     the rounding to the hour or half hour
//   ACCTUS_TBL  the account-code picker of TC_UPD

#include <cstdint>
#include <optional>
#include <string>

#include "common/punches.h"
#include "data/records.h"
#include "station/context.h"

namespace station {

// What the next punch is.
struct PunchPlan {
  svc::Text<1> last_status;
  svc::Text<1> new_status;  // "I" or "O"
  std::string word;         // "In" or "Out"
  svc::Text<9> last_account;
  svc::RecPos opened_with = 0;  // position of the latest punch it was made from (0: none)
  // A punch-in left open longer than the site's limit: this punch is an In
  // that starts a new shift, and the open one is reported.
  std::optional<data::VtiRec> forgotten;
  // On a server site the punch's id (data/punch_id.h), filed with it.
  std::string punch_id;
};

// The signed-on employee and the settings a new punch record is built from.
struct PunchInputs {
  svc::Text<9> EMP;
  data::NameGroup EMPNAME;
  svc::Text<6> DEPT;
  svc::Text<5> def_wcode;        // VTS:DEF_WCODE
  svc::Text<9> default_account;  // the station's copy of VTS:GLOBAL_CODE
  int max_shift_hours = 0;        // VRL.CFG's MAX_SHIFT_HOURS; 0 off
  svc::Date today = 0;            // the clock, for the limit
  svc::Time now = 0;
};

// The new record from the latest punch (common::latest_punch; nullopt for
// none): every field but the date and time.
PunchPlan build_punch(const std::optional<data::VtiRec>& last, const PunchInputs& in, data::VtiRec& out);

// The signed-on employee's inputs of a punch made at (today, now).
PunchInputs punch_inputs(const Context& ctx, svc::Date today, svc::Time now);

// The signed-on employee's next punch in ctx.VTI.rec, from his latest one.
PunchPlan prepare_punch(Context& ctx);

// The punch time rounded to the full hour or the half hour when it lies
// within the tolerance (durations in hundredths of a second; 0 turns that
// rounding off); 0 when no rounding applies.
svc::Time CHK_TOL(svc::Time t, std::int32_t tol_hour, std::int32_t tol_half);
svc::Time CHK_TOL(const Context& ctx, svc::Time t);

// The clock as a punch read it, to the hundredth, before the cut to the
// minute and the rounding.
struct ClockReading {
  svc::Date date = 0;
  svc::Time time = 0;
};

// Today's date and the current minute, rounded by CHK_TOL when a tolerance
// is set; returns the clock as read.
ClockReading stamp_punch(const Context& ctx, data::VtiRec& r);
// The clock as a punch reads it (date and time read again when midnight
// passed between the two), and that reading put on `r` as stamp_punch does.
ClockReading read_clock(const Context& ctx);
void stamp_punch(const Context& ctx, const ClockReading& read, data::VtiRec& r);

// The punch transaction: takes the file's write lock, reads the employee's
// latest punch again, adds `punch` unless another punch of its direction
// came first since `plan` was made (then `on_file` holds that one), and
// commits. Every write that belongs with the punch joins it here. Failed:
// ctx.VTI's errcode() and error() say why, nothing was written.
// The journal entry of the punch (the clock as read and the time recorded)
// and, for a forgotten punch-out, the entry naming the open punch-in are
// written in the same transaction, and so is plan.punch_id when there is one
// (the key refuses an id on file: Failed with 40, nothing written).
common::PunchAdd record_punch(Context& ctx, const data::VtiRec& punch, const PunchPlan& plan,
                              std::optional<data::VtiRec>& on_file, const ClockReading& read = {});

// The badge punch's transaction: the latest punch is read inside it and
// the punch made from it there (`plan` and `punch` filled as prepare_punch
// and the badge's account and `read` would make them; `decided` tells that
// this happened), with the same writes joining it as record_punch. One
// transaction and no read before it, so no other punch can come between.
common::PunchAdd record_badge_punch(Context& ctx, PunchPlan& plan, data::VtiRec& punch, const ClockReading& read,
                                    bool& decided);
// "You did not punch out on mm/dd/yy - please see your supervisor".
std::string forgotten_text(const data::VtiRec& open_in);

// The to-do notes of a forgotten punch-out: one for every level-1 user,
// each written only when it is not there yet, so that the notes of a punch
// whose station stopped before writing them are made at its next start
// (finish_open_in_notes) and never twice.
void leave_open_in_notes(Context& ctx, const data::JrnRec& open_in);
// After a keyboard punch that began a new shift over `open_in`: its notes,
// and the employee told until he presses a key (a badge punch says it in its
// confirmation window).
void report_forgotten(Context& ctx, const data::VtiRec& open_in);
// At start-up: the notes of the open punch-ins journaled in the last two days.
void finish_open_in_notes(Context& ctx);

// The punch form. `background` 1 draws it over its own background screen
// (the station's main loop); otherwise it shows the lines of MESYS window 3
// (the time-card table). ctx.action must be 1; it is 0 afterwards when a
// punch was recorded. The employee's waiting messages follow, also when he
// left without punching.
void TC_UPD(Context& ctx, int background = 0);

// The account of a badge punch by the site's policy, as a keyboard punch
// would take it: G the global code, E the employee's own account, U the
// account of his latest punch or else the global code.
svc::Text<9> badge_account(const Context& ctx, const PunchPlan& plan);

// The instant punch after a badge sign-on: adds the record, shows the
// confirmation line and returns after VTS:BC_DELAY seconds.
void BC_UPD(Context& ctx);

// The account-code picker, starting at the code in ctx.CM2.rec.ACCOUNT.
// Called with ctx.action 4; on a choice the CODES2 buffer holds the chosen
// record and ctx.action is 0.
void ACCTUS_TBL(Context& ctx);

// The messages after a keyboard punch: the employee's unviewed regular and
// private ones (private ones are then marked viewed), and, after an Out,
// the exit messages when the station found one at start-up.
void deliver_messages(Context& ctx, const svc::Text<1>& new_status);

}  // namespace station
