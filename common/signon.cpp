/*
 * Signs users on, checks their access level and changes passwords, working through the employee
 * file's record buffer. A sign-on looks the employee up by user id, then tests the level and the
 * password or ticket, and only after success copies the identity into ctx.user. CHILD_SIGNON tries
 * the ticket first and falls back to PASSWORD_SIGNON; CHKLOG later compares the level kept in
 * ctx.user with what a procedure requires.
 */
#include "common/signon.h"

#include "common/startup.h"
#include "common/ticket.h"
#include "services/core/strings.h"
#include "data/password.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {

bool password_matches(const data::EmpRec& emp, std::string_view entry) {
  return data::check_password(emp.PASSWORD, entry);
}

int VALID_USER(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view password,
               std::string_view level) {
  if (svc::clip_view(user_id).empty()) return 0;
  emp.clear();
  emp.rec.USERID = svc::upper(user_id);  // ids are stored in capitals
  if (emp.get(data::EmpRec::USERID_KEY) != svc::kOk) return 0;
  std::string stored = std::to_string(emp.rec.LEVEL);
  // The levels are compared as text, so "02" does not match a stored level 2.
  if (emp.rec.LEVEL == 0 || svc::clip_view(level) != stored) return 0;
  if (!password_matches(emp.rec, password)) return 0;
  ctx.user.EMP = emp.rec.EMP;
  ctx.user.EMPNAME = emp.rec.EMPNAME;
  return 1;
}

int CHKLOG(ProgramContext& ctx) {
  // A lower number means more authority: with a required level of 2, users of level 1 and 2 pass
  // and a user of level 3 is refused.
  if (ctx.required_level > 0 && (ctx.user.LEVEL == 0 || ctx.user.LEVEL > ctx.required_level)) {
    DENIEDLEVEL(ctx);
    return 1;
  }
  return 0;
}

void DENIEDLEVEL(ProgramContext& ctx) {
  ctx.beep();
  svc::Window w(ctx.con, 9, 18, 7, 44, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "Sorry, access to this procedure requires");
  w.center(3, "a higher level of authorization!");
  w.center(5, "Please press <ENTER> to Continue");
  ctx.con.get_key();
}

void UPDPSWD(ProgramContext& ctx, EmpFile& emp) {
  const int action = ctx.action;
  // The position and a copy of the record are taken before the form opens. save_checked gets both,
  // so that a change made by another station while the form was up can be noticed.
  const svc::RecPos pos = emp.position();
  data::EmpRec saved = emp.rec;
  svc::Text<10> entry;

  svc::Form f(ctx.con, 9, 20, 8, 40, {.title = " Password "});
  f.text(3, 4, "Enter your New Password:");
  auto fFirst = f.hidden();
  auto fPass = f.entry(3, 29, entry, svc::pic::text(10), {.upper = false, .password = true});
  auto fSave = f.pause(5, 8, " Press <ENTER> to accept ");
  f.message_field(7, 2, 36);
  f.returns({svc::key::kAccept, svc::key::kReject});
  f.help("UPDPSWD");
  const char* msg = action == kAdd      ? "Password will be Added"
                    : action == kDelete ? "Press Enter to Delete"
                                        : "Password will be Changed";
  f.message(msg);
  f.display();
  for (;;) {
    auto [field, k] = f.accept();
    if (k == svc::key::kReject) return;
    if (k == svc::key::kAccept) {
      f.update();
      f.select_all();
      continue;
    }
    if (field == fFirst) {
      if (k == svc::key::kEsc) return;
      // A delete needs no new password, so it goes straight to the confirmation.
      if (action == kDelete) f.select(fSave);
      continue;
    }
    if (field == fPass) continue;
    if (field != fSave) continue;
    if (!svc::key::confirms(k)) {
      ctx.beep();
      f.select(fSave);
      continue;
    }
    // The save: the new verifier replaces the old one; a blank entry keeps it.
    if (action == kDelete) emp.rec.PASSWORD.clear();
    else if (!entry.blank()) emp.rec.PASSWORD = data::make_verifier(entry.clipped());
    entry.fill(' ');
    auto outcome = svc::save_checked(emp, svc::WriteAction::Change, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      // The record now in the buffer becomes the new basis for comparison; with the old copy the
      // next save would report the same change again. The typed password was blanked before the
      // save, so the user is sent back to enter it once more.
      saved = emp.rec;
      f.select(fPass);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) CHKERR(ctx, emp, "EMPWIN Error: " + emp.error());
    ctx.action = kDone;
    return;
  }
}

namespace {

void take_identity(ProgramContext& ctx, const data::EmpRec& e) {
  ctx.user.USERID = e.USERID;
  ctx.user.LEVEL = e.LEVEL;
  ctx.user.EMP = e.EMP;
  ctx.user.EMPNAME = e.EMPNAME;
}

}  // namespace

int CHILD_SIGNON(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view level,
                 std::string_view token) {
  std::string_view id = svc::clip_view(user_id);
  std::string_view lv = svc::clip_view(level);
  // The order of these tests matters: the ticket is redeemed only after the id, the token and a
  // level of one digit from 1 to 3 have been found well formed. The digit is turned into a number
  // by subtracting '0', so '2' gives 2.
  if (!id.empty() && lv.size() == 1 && lv[0] >= '1' && lv[0] <= '3' && !token.empty() &&
      redeem_ticket(ctx.program_dir, token, id, lv[0] - '0')) {
    emp.clear();
    emp.rec.USERID = id;
    // A ticket that redeems is not enough: the level on file must still be the one it was redeemed
    // for. If not, control falls through to the password question with the id filled in.
    if (emp.get(data::EmpRec::USERID_KEY) == svc::kOk && emp.rec.LEVEL == lv[0] - '0') {
      take_identity(ctx, emp.rec);
      return 1;
    }
  }
  return PASSWORD_SIGNON(ctx, emp, id);
}

int PASSWORD_SIGNON(ProgramContext& ctx, EmpFile& emp, std::string_view user_id) {
  constexpr int kTries = 3;
  svc::Text<10> id(svc::upper(svc::clip_view(user_id)));
  svc::Text<10> password;
  svc::Form f(ctx.con, 8, 18, 9, 46, {.title = " Sign On "});
  f.text(3, 4, "Please Enter your User Id:");
  f.text(5, 4, "Please Enter your Password:");
  f.hidden();
  auto fId = f.entry(3, 32, id, {.upper = true});
  auto fPass = f.entry(5, 32, password, {.password = true});
  f.message_field(7, 2, 42);
  f.returns({svc::key::kReject});
  f.help("SIGNON");
  f.message("Enter User Id and Password");
  f.display();
  // With an id supplied by the caller, the user starts at the password.
  if (!id.blank()) f.select(fPass);
  int failures = 0;
  for (;;) {
    auto [field, k] = f.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) return 0;
    if (field == fId) continue;
    if (field != fPass) continue;
    emp.clear();
    emp.rec.USERID = id;
    // A blank id is refused before the file is read. An unknown id, a level of 0 and a wrong
    // password all end in the same false, and so in the same message.
    bool ok = !id.blank() && emp.get(data::EmpRec::USERID_KEY) == svc::kOk && emp.rec.LEVEL != 0 &&
              password_matches(emp.rec, password.clipped());
    // The typed password is cleared and its field redrawn before the result is acted on, so it
    // stays on the form after neither success nor failure.
    password.clear();
    f.display(fPass);
    if (ok) {
      take_identity(ctx, emp.rec);
      return 1;
    }
    ctx.beep();
    // The third failure returns before the message is set; the first two show it and ask again.
    if (++failures >= kTries) return 0;
    f.message("Sorry, this User Id or Password is not on record.");
    f.select(fPass);
  }
}

}  // namespace common
