/*
 * Signs a user on by reading keys one at a time: both fields are redrawn before each key, and a
 * finished field is checked at once. The id step leaves the employee record in ctx.EMP and the
 * password step compares against that same record, so nothing may read EMP in between. After a
 * match ctx.user is filled from the record and the level is checked. The rescue sign-on skips the
 * screen and depends on a scan of the employee file that finds no administrator.
 */
#include "admin/signon.h"

#include <string>

#include "common/config.h"
#include "common/signon.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/line_editor.h"
#include "services/tui/window.h"

namespace admin {
namespace {

// Wrong ids and wrong passwords are counted apart, each against this limit.
constexpr int kMaxFailures = 6;
constexpr std::size_t kFieldWidth = 10;

constexpr svc::Attr kPanel = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
constexpr svc::Attr kBanner = svc::make_attr(svc::color::kYellow, svc::color::kRed);
constexpr svc::Attr kField = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);
constexpr svc::Attr kActive = svc::make_attr(svc::color::kWhite, svc::color::kCyan);
constexpr svc::Attr kKey = svc::make_attr(svc::color::kYellow, svc::color::kBlue);

// The sign-on panel: two starred fields and the message line.
class SignOnScreen {
 public:
  static constexpr int kIdRow = 8;
  static constexpr int kPasswordRow = 10;
  static constexpr int kFieldCol = 34;

  SignOnScreen(Context& ctx, std::string_view company) : win_(ctx.con, 5, 14, 16, 54, svc::Frame::Double, kPanel) {
    win_.center(2, "  Vorlane!  ", kBanner);
    win_.center(4, svc::clip(company));
    win_.put(kIdRow, 6, "Please Enter your User Id:");
    win_.put(kPasswordRow, 6, "Please Enter your Password:");
    win_.put(15, 3, "Version Sv2.4E");
    win_.put(15, 42, "ESC", kKey);
    win_.put(15, 46, "to Exit");
  }

  void show(int row, const std::string& typed, bool active) {
    // Blanks fill the field to ten cells, so a star removed with Backspace is wiped: three
    // characters give three stars and seven blanks.
    std::string stars(typed.size(), '*');
    stars.resize(kFieldWidth, ' ');
    win_.put(row, kFieldCol, stars, active ? kActive : kField);
    // The cursor sits on the next free cell, column 37 after three characters, and is held to
    // column 43, the last cell of the field.
    if (active)
      win_.cursor(row, kFieldCol + static_cast<int>(std::min(typed.size(), kFieldWidth - 1)), true);
  }
  void message(std::string_view text) { win_.put(13, 2, svc::center(text, win_.inner_cols())); }

 private:
  svc::Window win_;
};

// "Sorry, this <what> is not on record."; waits for a key.
void not_on_record(Context& ctx, std::string_view what) {
  ctx.beep();
  svc::Window w(ctx.con, 11, 20, 6, 42, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  std::string line = "Sorry, this " + std::string(what) + " is not on record.";
  w.center(2, line);
  w.center(4, "Press a Key to continue.");
  ctx.con.get_key();
}

// One key typed into a field of up to 10 characters: true when it was a
// character or Backspace (the field changed or could have).
bool edit(std::string& field, int k, bool upper) {
  if (k >= 32 && k <= 254) {
    if (field.size() < kFieldWidth)
      field += static_cast<char>(upper ? svc::cp437_upper(static_cast<std::uint8_t>(k)) : static_cast<std::uint8_t>(k));
    return true;
  }
  if (k == svc::key::kBackspace) {
    if (!field.empty()) field.pop_back();
    return true;
  }
  return false;
}

}  // namespace

int SIGNON(Context& ctx) {
  svc::HelpScope help(ctx.con, "SIGNON");
  SignOnScreen screen(ctx, ctx.setup.COMPANY.view());
  std::string user_id;
  std::string password;
  int id_failures = 0;
  int password_failures = 0;
  ctx.EMP.clear();
  // In mode S Esc no longer ends the sign-on from the user id; Alt-E does.
  const bool stay = ctx.op_mode == "S";
  const int exit_key = stay ? svc::key::kAlt('E') : svc::key::kEsc;

  enum class At { UserId, Password } at = At::UserId;
  screen.message("Enter UserId");
  for (;;) {
    screen.show(SignOnScreen::kIdRow, user_id, at == At::UserId);
    screen.show(SignOnScreen::kPasswordRow, password, at == At::Password);
    int k = ctx.con.get_key();

    if (at == At::UserId) {
      if (k == exit_key) return 0;
      bool typed = edit(user_id, k, true);
      bool full = typed && k != svc::key::kBackspace && user_id.size() == kFieldWidth;
      // Enter or the tenth character finishes the field; other keys only edit it.
      if (k != svc::key::kEnter && !full) continue;
      // Ids are stored in capitals; one typed in lower case is the same id.
      user_id = svc::upper(user_id);
      // The buffer is emptied so that the lookup carries the typed id alone. An empty id is
      // refused without reading the file and counts as a failure.
      ctx.EMP.clear();
      ctx.EMP.rec.USERID = user_id;
      if (user_id.empty() || ctx.EMP.get(data::EmpRec::USERID_KEY) != svc::kOk) {
        screen.show(SignOnScreen::kIdRow, user_id, false);
        not_on_record(ctx, "User Id");
        // The count survives a return from the password step, so the sixth bad id in one call ends
        // the sign-on.
        if (++id_failures >= kMaxFailures) return 0;
        user_id.clear();
        screen.message("Enter UserId");
        continue;
      }
      ctx.user.USERID = user_id;
      screen.message("Enter Password");
      at = At::Password;
      continue;
    }

    // the password
    if (k == svc::key::kEsc) {
      // Esc steps back only from an empty password; with characters typed it changes nothing.
      if (password.empty()) {
        // Back to a fresh user id: what was typed there cannot be seen anyway.
        user_id.clear();
        screen.message("Enter User Id");
        at = At::UserId;
      }
      continue;
    }
    bool typed = edit(password, k, false);
    bool full = typed && k != svc::key::kBackspace && password.size() == kFieldWidth;
    if (k != svc::key::kEnter && !full) continue;
    if (!common::password_matches(ctx.EMP.rec, password)) {
      screen.show(SignOnScreen::kPasswordRow, password, false);
      password.clear();
      not_on_record(ctx, "Password");
      if (++password_failures >= kMaxFailures) return 0;
      continue;
    }
    password.clear();
    break;
  }

  // The identity comes from the stored record. CHKLOG runs after ctx.user and ctx.required_level
  // are set, and 1 from it means refusal.
  ctx.user.USERID = ctx.EMP.rec.USERID;
  ctx.user.LEVEL = ctx.EMP.rec.LEVEL;
  ctx.user.EMP = ctx.EMP.rec.EMP;
  ctx.user.EMPNAME = ctx.EMP.rec.EMPNAME;
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return 0;

  screen.show(SignOnScreen::kPasswordRow, std::string(), false);
  screen.message("F2 to change password or ENTER to continue");
  // Keys other than F2 go straight on. The user id is copied again afterwards because UPDPSWD is
  // handed the employee file itself.
  if (ctx.con.get_key() == svc::key::kF(2)) {
    ctx.action = common::kChange;
    common::UPDPSWD(ctx, ctx.EMP);
    ctx.user.USERID = ctx.EMP.rec.USERID;
  }
  return 1;
}

void LOGOFF(Context& ctx) {
  ctx.user.USERID.clear();
  ctx.user.LEVEL = 0;
}

bool site_has_administrator(common::EmpFile& emp) {
  // The scan reuses emp's record buffer and stops on the first match, so a caller loses the record
  // it held before.
  emp.set_order();
  while (emp.next() == svc::kOk)
    if (emp.rec.LEVEL == 1 && !emp.rec.USERID.blank() && !emp.rec.PASSWORD.blank()) return true;
  return false;
}

bool rescue_sign_on(Context& ctx) {
  std::string word = common::Config::load(ctx.program_dir).rescue_switch();
  // An empty word is turned away first; otherwise "/" alone would be searched for and a switch
  // such as /B=NO would match.
  if (word.empty() || ctx.command_line.find("/" + word) == std::string::npos) return false;
  if (site_has_administrator(ctx.EMP)) return false;
  ctx.user.clear();
  ctx.user.USERID = word;
  ctx.user.LEVEL = 1;
  return true;
}

}  // namespace admin
