/*
 * Signs an employee on by command line, by badge, or by a typed user id and password. Every path
 * looks the employee up with find_user, which leaves the record in the shared EMP buffer; the
 * badge, level and password checks and take_signon then read it from there, so the buffer must
 * stay untouched between the lookup and the end of the sign-on, even while the password is being
 * typed. find_user answers from copies held in the context, from EMPWIN, or from the station's
 * offline store. A successful sign-on ends in take_signon, which puts the employee's values into
 * the context for the work that follows.
 */
#include "station/signon.h"

#include "common/badge.h"
#include "common/config.h"
#include "common/signon.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"
#include "station/offline.h"
#include "station/screens.h"

namespace station {
namespace {

constexpr int kTextRow = 4;
constexpr int kTextCol = 17;
constexpr int kUserRow = 14;
constexpr int kPasswordRow = 16;
constexpr int kFieldCol = 46;
constexpr int kFieldWidth = 12;
constexpr int kPromptRow = 19;
constexpr int kMaxFailures = 4;
constexpr std::size_t kMaxEntry = 10;
// A badge carries one or two dots before the user id, and a revocable badge
// a dot and its badge code after it.
constexpr std::size_t kMaxBadgeEntry = kMaxEntry + 2 + 1 + common::kBadgeCodeLength;

constexpr svc::Attr kScreenAttr = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
constexpr svc::Attr kTextAttr = svc::make_attr(svc::color::kLightCyan, svc::color::kBlue);
constexpr svc::Attr kFieldAttr = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);

void draw_frame(svc::Screen& s) {
  s.fill(1, 1, svc::Screen::kRows, svc::Screen::kCols, ' ', kScreenAttr);
  const int w = svc::Screen::kCols;
  s.put(1, 1, "\xC9" + svc::repeat('\xCD', w - 2) + "\xBB", kScreenAttr);
  s.put(svc::Screen::kRows, 1, "\xC8" + svc::repeat('\xCD', w - 2) + "\xBC", kScreenAttr);
  for (int r = 2; r < svc::Screen::kRows; ++r) {
    s.put(r, 1, "\xBA", kScreenAttr);
    s.put(r, w, "\xBA", kScreenAttr);
  }
  s.put(1, 35, "  Vorlane!  ", kBannerAttr);
}

void draw_text(Context& ctx) {
  svc::Screen& s = ctx.con.screen();
  for (int i = 0; i < 7; ++i) s.put(kTextRow + i, kTextCol, ctx.signon_text[static_cast<std::size_t>(i)].view(), kTextAttr);
}

// Gets only the number of characters typed, so user id and password alike show as stars. Three
// characters give three stars and nine blanks, with the cursor at column 46 + 3 = 49. A badge
// entry of 15 is cut to 12 stars and the cursor stays on the last cell, column 57.
void draw_entry(Context& ctx, int row, std::size_t typed, bool active) {
  svc::Screen& s = ctx.con.screen();
  std::string stars(typed, '*');
  stars.resize(kFieldWidth, ' ');
  s.put(row, kFieldCol, stars, kFieldAttr);
  if (active) {
    s.set_cursor(row, kFieldCol + static_cast<int>(std::min<std::size_t>(typed, kFieldWidth - 1)));
    s.show_cursor(true);
  }
}

// "Sorry, this  User Id  is not on record." and its kind.
void not_on_record(Context& ctx, std::string_view what) {
  ctx.con.screen().show_cursor(false);
  svc::Window w(ctx.con, 9, 20, 6, 42, svc::Frame::Double, kNoticeAttr);
  w.center(2, "Sorry, this  " + std::string(what) + "  is not on record.");
  w.center(4, "Press a Key to Continue");
  ctx.beep(500, 20);
  ctx.con.get_key();
}

// Tests nothing itself, so it must be given a record that has already passed the checks of its
// sign-on path. Passing the record to offline::remember is what lets find_user accept this
// employee later, when the station is away from the server.
void take_signon(Context& ctx, const data::EmpRec& e) {
  ctx.user.USERID = e.USERID;
  ctx.user.LEVEL = e.LEVEL;
  ctx.user.EMP = e.EMP;
  ctx.user.EMPNAME = e.EMPNAME;
  ctx.DEPT = e.DEPT;
  ctx.ACCOUNT = e.ACCOUNT;
  offline::remember(ctx, e);
}

// Reads the employee of a user id into the EMPWIN buffer. An employee of
// level 0 is not a user.
bool find_user(Context& ctx, std::string_view user_id) {
  // A blank id or one longer than 10 characters is refused before the EMP buffer is cleared, so
  // the buffer then still holds the previous employee.
  if (svc::clip_view(user_id).empty() || user_id.size() > kMaxEntry) return false;
  ctx.EMP.clear();
  ctx.EMP.rec.USERID = svc::upper(user_id);  // ids are stored in capitals
  // Away from the server: the employees this station has signed on before.
  if (ctx.offline) return offline::find_seen(ctx, user_id, ctx.EMP.rec);
  // The employee as read before while EMPWIN is unchanged since; read
  // again after any change to it, here or at another station.
  svc::RecFileCore::ChangeStamp stamp;
  // Without a stamp there is no telling whether the copies are still current, so they are then
  // neither used nor added to and the file is read every time.
  const bool stamped = ctx.EMP.core().change_stamp(stamp) == svc::kOk;
  if (stamped && stamp != ctx.users_stamp) {
    ctx.users.clear();
    ctx.users_stamp = stamp;
  }
  const std::string key = ctx.EMP.rec.USERID.str();
  // A copy fills the buffer and sets the file's current position as well, so callers can go on as
  // after a real read. The level is tested here again because records of level 0 are kept among
  // the copies too.
  if (auto it = ctx.users.find(key); stamped && it != ctx.users.end()) {
    ctx.EMP.rec = it->second.rec;
    ctx.EMP.core().set_current(it->second.pos);
    return ctx.EMP.rec.LEVEL != 0;
  }
  int rc = ctx.EMP.get(data::EmpRec::USERID_KEY);
  // Only employees are kept: ids typed in error would make it grow.
  if (stamped && rc == svc::kOk) ctx.users[key] = Context::UserCopy{ctx.EMP.rec, ctx.EMP.position()};
  if (rc == svc::kOk) return ctx.EMP.rec.LEVEL != 0;
  // The server was lost during this read. The station goes offline and answers the same lookup
  // from its own store, so the sign-on in progress carries on. Any other error except a missing
  // record is thrown.
  if (rc == svc::kErrNoServer && ctx.on_server) {
    offline::go_offline(ctx);
    offline::draw_status(ctx);
    return offline::find_seen(ctx, user_id, ctx.EMP.rec);
  }
  if (rc != svc::kErrNoRecord) throw std::runtime_error("EMPWIN Error: " + ctx.EMP.error());
  return false;
}

}  // namespace

// For example, "..1234" loses one dot, still contains another and loses that as well, giving
// "1234"; ".1234" loses its only dot and also gives "1234". An entry without a dot comes back
// unchanged with badge false.
UserIdEntry read_user_id(std::string_view typed) {
  UserIdEntry e;
  e.user_id = std::string(typed);
  if (e.user_id.find('.') == std::string::npos) return e;
  e.badge = true;
  e.user_id.erase(0, 1);
  if (e.user_id.find('.') != std::string::npos) e.user_id.erase(0, 1);
  return e;
}

// Reads VCOMM in file order and cuts the message into seven lines of 48 characters: line i = 2
// starts at character 2 * 48 + 1 = 97. If no message of type "S" is found, the lines in the
// context stay as they were.
void GET_INTRO(Context& ctx) {
  auto& vrl = ctx.VRL;
  vrl.set_order();
  for (;;) {
    int rc = vrl.next();
    if (rc != svc::kOk) return;
    if (vrl.rec.TYPE == "S") {
      for (int i = 0; i < 7; ++i)
        ctx.signon_text[static_cast<std::size_t>(i)] = svc::sub(vrl.rec.MESSAGE.view(), i * 48 + 1, 48);
      return;
    }
  }
}

// The frame must come first because it fills the whole screen; everything else is written over it.
// Both entry fields are drawn empty and without a cursor, which SIGNON adds once it knows which
// field is active.
void draw_signon_screen(Context& ctx) {
  svc::Screen& s = ctx.con.screen();
  draw_frame(s);
  s.put(2, 2, svc::center(ctx.setup.COMPANY.clipped(), svc::Screen::kCols - 2), kBannerAttr);
  draw_text(ctx);
  s.put(kSignOnDate.row, kSignOnDate.label_col, kDateLabel, kScreenAttr);
  s.put(kSignOnTime.row, kSignOnTime.label_col, kTimeLabel, kScreenAttr);
  s.put(kUserRow, kTextCol, "Please Enter your User Id  :", kScreenAttr);
  s.put(kPasswordRow, kTextCol, "Please Enter your Password :", kScreenAttr);
  draw_entry(ctx, kUserRow, 0, false);
  draw_entry(ctx, kPasswordRow, 0, false);
  const bool stay = ctx.op_mode == "S";
  s.put(23, 3, svc::center(stay ? "Alt+E to Exit" : "ESC to Exit", svc::Screen::kCols - 4), kScreenAttr);
  offline::draw_status(ctx);
}

// The text is padded to the full width inside the frame, so a new prompt replaces a longer one
// completely and an empty prompt clears the line.
void signon_prompt(Context& ctx, std::string_view prompt) {
  ctx.con.screen().put(kPromptRow, 2, svc::center(prompt, svc::Screen::kCols - 2), kBannerAttr);
}

// Looks the employee up again by user id, so that the shared form works on the record and file
// position now in EMP; if the id is no longer found, nothing happens.
void UPDPSWD(Context& ctx) {
  if (!find_user(ctx, ctx.user.USERID.clipped())) return;
  ctx.action = common::kChange;
  common::UPDPSWD(ctx, ctx.EMP);
}

// With a command-line user id there is one attempt and no screen. Otherwise one loop serves both
// fields, with on_password telling which of them the keys go to, until a sign-on succeeds, an exit
// key is pressed or the failures run out.
int SIGNON(Context& ctx) {
  ctx.badge_signon = false;
  if (!ctx.cmd_user.empty()) {
    if (!find_user(ctx, ctx.cmd_user)) return 0;
    // The level is compared as text, so an employee of level 3 needs an access value of exactly
    // "3".
    if (ctx.cmd_access != std::to_string(ctx.EMP.rec.LEVEL)) return 0;
    if (!common::password_matches(ctx.EMP.rec, ctx.cmd_password)) return 0;
    take_signon(ctx, ctx.EMP.rec);
    ctx.op_mode = "R";  // the station ends after this employee
    return 1;
  }

  svc::HelpScope help(ctx.con, "SIGNON");
  svc::Screen& s = ctx.con.screen();
  const bool stay = ctx.op_mode == "S";
  std::string user;
  std::string password;
  bool on_password = false;
  // The two counts run for the whole call and going back to the user id does not reset them: three
  // wrong passwords, Esc and one more wrong password under another id make four and end the call.
  int user_failures = 0;
  int password_failures = 0;
  ctx.screen_kind = ScreenKind::SignOn;
  draw_signon_screen(ctx);
  signon_prompt(ctx, "Enter UserId");
  auto back_to_user = [&] {
    on_password = false;
    user.clear();
    password.clear();
    signon_prompt(ctx, "Enter UserId");
  };
  for (;;) {
    draw_entry(ctx, kUserRow, user.size(), !on_password);
    draw_entry(ctx, kPasswordRow, password.size(), on_password);
    ctx.screen_kind = ScreenKind::SignOn;
    // Kept punches are replayed while this screen waits (offline::on_tick).
    ctx.waiting_signon = true;
    const int k = ctx.con.get_key();
    ctx.waiting_signon = false;
    std::string& entry = on_password ? password : user;
    if (k == svc::key::kAlt('E') && stay) return 0;
    if (k == svc::key::kF(2)) {
      GET_INTRO(ctx);
      draw_text(ctx);
      continue;
    }
    // Esc steps back rather than out: on an empty password field it returns to the user id, and
    // only on the user-id field outside Stay mode does it leave. With password characters typed it
    // just beeps, so they must be deleted first.
    if (k == svc::key::kEsc) {
      if (!on_password && !stay) return 0;
      if (on_password && password.empty()) {
        back_to_user();
        continue;
      }
      ctx.beep();
      continue;
    }
    if (k == svc::key::kBackspace) {
      if (entry.empty()) ctx.beep();
      else entry.pop_back();
      continue;
    }
    if (k >= 32 && k <= 254) {
      // Only an entry that begins with a dot may grow to badge length; a typed user id or a
      // password stops at 10 characters.
      std::size_t max = !on_password && !user.empty() && user.front() == '.' ? kMaxBadgeEntry : kMaxEntry;
      if (!on_password && user.empty() && k == '.') max = kMaxBadgeEntry;
      if (entry.size() >= max) ctx.beep();
      else entry += static_cast<char>(k);
      continue;
    }
    if (k != svc::key::kEnter) {
      ctx.beep();
      continue;
    }
    s.show_cursor(false);
    if (!on_password) {
      if (user.empty()) {
        ctx.beep();
        continue;
      }
      UserIdEntry id = read_user_id(user);
      // With revocable badges a badge is good only with its employee's
      // current badge code; a refused badge counts as an unknown user id.
      const bool revocable = id.badge && common::revocable_badges(ctx.config.get(ctx.program_dir));
      std::string code;
      if (revocable) {
        common::BadgeParts parts = common::split_badge_code(id.user_id);
        id.user_id = parts.user_id;
        code = parts.code;
      }
      // The order matters: the badge code is compared with the record that find_user has just put
      // into EMP, so it may be looked at only after the lookup succeeded.
      if (!find_user(ctx, id.user_id) || !common::badge_code_accepted(ctx.EMP.rec, code, revocable)) {
        not_on_record(ctx, "User Id");
        if (++user_failures >= kMaxFailures) return 0;
        user.clear();
        signon_prompt(ctx, "Enter UserId");
        continue;
      }
      // A badge takes the place of the password, so the sign-on is complete here. badge_signon
      // tells serve_employee to go on with a punch.
      if (id.badge) {
        ctx.badge_signon = true;
        take_signon(ctx, ctx.EMP.rec);
        draw_entry(ctx, kUserRow, 0, false);
        signon_prompt(ctx, "");
        return 1;
      }
      on_password = true;
      signon_prompt(ctx, "Enter Password");
      continue;
    }
    // Tested against the record left in EMP when the user id was accepted. A wrong password clears
    // only the password, so the same employee can try again.
    if (!common::password_matches(ctx.EMP.rec, password)) {
      not_on_record(ctx, "Password");
      if (++password_failures >= kMaxFailures) return 0;
      password.clear();
      continue;
    }
    take_signon(ctx, ctx.EMP.rec);
    user.clear();
    password.clear();
    draw_entry(ctx, kUserRow, 0, false);
    draw_entry(ctx, kPasswordRow, 0, false);
    signon_prompt(ctx, "Hello " + ctx.user.EMPNAME.FIRST.str() + ", Press ENTER to continue");
    ctx.screen_kind = ScreenKind::SignOn;
    // A password is changed on the server only.
    if (ctx.con.get_key() == svc::key::kF(2) && !ctx.offline) UPDPSWD(ctx);
    return 1;
  }
}

}  // namespace station
