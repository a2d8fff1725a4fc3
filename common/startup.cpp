/*
 * Opens, locks and unlocks shared data files at start-up, and ends the program with an explanation
 * when it cannot go on. SHAREIT_core first applies the site's database setting, then opens the
 * file with retries suited to the kind of error, and returns 1 for success or 0 for failure.
 * open_or_halt_core turns such a failure into a halt through CHKERR, which shows the error and
 * leaves through end_program. The remaining functions ask for the data directory, warn about open
 * files and handle small pieces of text.
 */
#include "common/startup.h"

#include <chrono>
#include <thread>
#include <vector>

#include "common/config.h"
#include "services/core/strings.h"
#include "services/sys/permissions.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {
namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The one-line notice while another station holds the file.
class InUseNotice {
 public:
  explicit InUseNotice(svc::Console& con)
      : win_(con, 12, 16, 3, 50, svc::Frame::Double, svc::make_attr(svc::color::kYellow, svc::color::kRed)) {
    win_.center(2, kInUseNotice);
    // The refresh brings the notice to the screen before the caller starts waiting, since no key
    // is read during the wait.
    con.refresh();
  }

 private:
  svc::Window win_;
};

int open_once(svc::RecFileCore& f, const std::string& path) {
  // Each attempt starts from a closed file, whatever state the one before left.
  f.close();
  return f.open(path, svc::OpenMode::Shared);
}

}  // namespace

// Runs of blanks count as one, and a word longer than the width is cut into pieces: "ab cdefghij"
// at width 5 gives "ab", "cdefg" and "hij". Blank text gives no lines. The width must be at least
// 1, because with 0 nothing would be taken from the word and the loop would not end.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
  std::vector<std::string> out;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    std::string_view word = text.substr(i, j - i);
    i = j;
    while (!word.empty()) {
      // The 1 is for the blank before the word. The min keeps the unsigned subtraction from
      // wrapping round when the line is already full.
      std::size_t room = line.empty() ? width : width - std::min(width, line.size() + 1);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        word = {};
      } else if (line.empty()) {
        out.emplace_back(word.substr(0, width));
        word.remove_prefix(width);
      } else {
        out.push_back(std::move(line));
        line.clear();
      }
    }
  }
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

// Takes up to `n` characters after the first place the tag occurs, whatever they are: "/U=ANN/A=2"
// with the tag "/A=" and 1 gives "2". It does not stop at a blank or at the next switch, and a
// missing tag gives an empty string.
std::string switch_value(std::string_view line, std::string_view tag, std::size_t n) {
  std::size_t at = line.find(tag);
  if (at == std::string_view::npos) return {};
  return std::string(line.substr(at + tag.size(), n));
}

std::string with_slash(std::string_view dir) {
  std::string d(svc::clip_view(dir));
  // A blank directory comes out as "/", so GET_PATH and settle_data_dir test for blank before they
  // call this.
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

void clear_screen(ProgramContext& ctx) {
  ctx.con.screen().clear(svc::make_attr(svc::color::kWhite, svc::color::kBlack));
  ctx.con.refresh();
}

[[noreturn]] void end_program(ProgramContext& ctx, int code) {
  clear_screen(ctx);
  ctx.dos.GODOS(code);
}

int apply_site_database(const std::string& program_dir, std::string* why) {
  // The outcome is remembered for the last directory, so repeated opens do not read the
  // configuration again, and a refused setting gives the same code and reason on each call.
  static std::string applied_for = "\n";  // no directory has this name
  static int result = 0;
  static std::string reason;
  if (program_dir != applied_for) {
    applied_for = program_dir;
    result = 0;
    reason.clear();
    const std::string conninfo = Config::load(program_dir).database();
    // A site without the setting keeps whatever was chosen before (the
    // files, unless a tool chose a server itself).
    if (!conninfo.empty()) {
      // An empty reason means the setting is acceptable; the server and the home directory are set
      // only then.
      reason = svc::server_setting_problem(conninfo);
      if (reason.empty()) {
        svc::set_site_server(conninfo);
        svc::set_site_home(program_dir);
      }
      else result = svc::kErrAccessDenied;
    }
  }
  if (why) *why = reason;
  return result;
}

int SHAREIT_core(ProgramContext& ctx, svc::RecFileCore& f, const std::string& path, std::string_view name,
                 int action, const ShareTiming& timing) {
  if (action == kShareOpen || action == kShareOpenLock) {
    std::string why;
    // This comes before any open, because the setting decides whether the files are reached
    // through a server.
    if (int rc = apply_site_database(ctx.program_dir, &why); rc != 0)
      CHKERR(ctx, rc, "DATABASE in VRL.CFG: " + why, "VRL.CFG");
  }
  // The first try does not wait, so a free file is locked without the notice flashing up. Waiting
  // makes sense only when the file is in use; another error returns 0 at once. After that there
  // are up to lock_tries attempts of lock_wait_seconds each.
  auto lock = [&]() -> int {
    if (f.lock(0) == svc::kOk) return 1;
    if (f.errcode() != svc::kErrInUse) return 0;
    InUseNotice notice(ctx.con);
    for (int i = 0; i < timing.lock_tries; ++i)
      if (f.lock(timing.lock_wait_seconds) == svc::kOk) return 1;
    return 0;
  };

  switch (action) {
    case kShareLock:
      return lock();
    case kShareUnlock:
      // The unlock commits what was written under the lock: a failed
      // commit is a failure, with the file's error left for the caller.
      return f.unlock() == svc::kOk ? 1 : 0;
    case kShareOpen:
    case kShareOpenLock:
      break;
    default:
      return 0;
  }

  // A file already open under the same path is kept as it is and not opened again.
  int rc = f.is_open() && f.path() == path ? svc::kOk : open_once(f, path);
  if (rc == svc::kErrInUse) {
    {
      InUseNotice notice(ctx.con);
      // The retries pause between attempts, and two last ones follow without a pause. With
      // open_retries at 3 that makes up to 6 attempts, counting the first. Any error still left
      // then returns 0, without reaching the cases below.
      for (int i = 0; i < timing.open_retries && rc == svc::kErrInUse; ++i) {
        pause_ms(timing.open_retry_ms);
        rc = open_once(f, path);
      }
    }
    if (rc == svc::kErrInUse) rc = open_once(f, path);
    if (rc == svc::kErrInUse) rc = open_once(f, path);
    if (rc != svc::kOk) return 0;
  }
  if (rc == svc::kErrBuildKeys) {
    // The keys are rebuilt with the file closed, and it is then opened again. If the rebuild
    // fails, rc keeps its error and the general case further down halts the program.
    f.close();
    if (f.build_keys() == svc::kOk) rc = open_once(f, path);
  }
  // A missing file is not a halt here: the caller learns it from the 0 and may choose its own
  // message.
  if (rc == svc::kErrFileNotFound) return 0;
  if (rc == svc::kErrEngine) {
    // The engine may refuse an open for a moment (the file being copied or
    // checkpointed): try twice more before giving up.
    for (int i = 0; i < 2 && rc == svc::kErrEngine; ++i) {
      pause_ms(50);
      rc = open_once(f, path);
    }
    if (rc != svc::kOk) return 0;
  }
  if (rc != svc::kOk) {
    CHKERR(ctx, rc, f.error(), "SHAREFILE: " + std::string(name) + " - " + f.error());
    return 0;
  }
  // When the lock fails the result is 0, but the file stays open.
  if (action == kShareOpenLock) return lock();
  return 1;
}

void open_or_halt_core(ProgramContext& ctx, svc::RecFileCore& f, const std::string& path, std::string_view name,
                       std::string_view shown, const ShareTiming& timing) {
  if (SHAREIT_core(ctx, f, path, name, kShareOpen, timing) == 1) return;
  // CHKERR does nothing for code 0, so a failure that left no code in the file is reported as file
  // not found; without this the program would carry on without its file.
  int err = f.errcode() != 0 ? f.errcode() : svc::kErrFileNotFound;
  std::string text = f.errcode() != 0 ? f.error() : std::string(svc::rec_error_text(err));
  CHKERR(ctx, err, text, std::string(shown) + " FILE NOT FOUND");
}

void CHKERR(ProgramContext& ctx, int errcode, std::string_view errtext, std::string_view message) {
  // With code 0 the call returns and the program goes on; with any other code it does not return,
  // because end_program ends the program.
  if (errcode == 0) return;
  {
    // The error text and the message wrapped into the box: an engine's text
    // often names a path and runs far past one line.
    constexpr int kBoxLines = 8;
    constexpr std::size_t kBoxWidth = 56;
    std::vector<std::string> lines = wrap_words(errtext, kBoxWidth);
    for (auto& l : wrap_words(message, kBoxWidth)) lines.push_back(std::move(l));
    if (lines.size() > kBoxLines) {
      lines.resize(kBoxLines);
      std::string& last = lines.back();
      // The last line is cut to 53 characters to leave room for the three dots within the box's
      // 56.
      if (last.size() > kBoxWidth - 3) last.resize(kBoxWidth - 3);
      last += "...";
    }
    svc::Window w(ctx.con, 3, 9, 21, 64, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed),
                  " Program Halt! ");
    w.center(3, "An unexpected error has occurred.  Write down the information");
    w.center(4, "contained in the box below, then refer to the User Guide for");
    w.center(5, "more information.");
    w.center(6, "If you are unable to correct the problem, call your support");
    w.center(7, "person as soon as possible.");
    svc::Window box(ctx.con, 11, 12, kBoxLines + 2, 58, svc::Frame::Single,
                    svc::make_attr(svc::color::kYellow, svc::color::kRed));
    for (std::size_t i = 0; i < lines.size(); ++i) box.put(static_cast<int>(i) + 2, 2, lines[i]);
    w.center(20, "Press any key to exit to DOS...");
    for (int i = 0; i < 3; ++i) ctx.beep(600, 120);
    ctx.con.get_key();
  }
  end_program(ctx, 1);
}

std::string GET_PATH(ProgramContext& ctx, std::string_view path) {
  svc::Text<60> entry(path);
  svc::Form f(ctx.con, 8, 6, 9, 70, {.title = " Database Location "});
  f.text(2, 4, "VRL! Could not find your database files.  Please enter the");
  f.text(3, 4, "directory that holds them (the one with EMPWIN.DAT).");
  f.text(5, 4, "Database Location :");
  auto fFirst = f.hidden();
  auto fPath = f.entry(5, 24, entry, svc::pic::text(60), {.width = 44});
  f.message_field(8, 2, 66);
  f.help("GET_PATH");
  f.message("  Enter the Directory Path of the files");
  f.display();
  for (;;) {
    auto [field, k] = f.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) return {};
    if (field == fFirst) continue;
    if (field == fPath) {
      // A blank entry is asked for again. An accepted path has at least its slash, so callers can
      // take an empty result to mean that the user gave up.
      if (entry.blank()) {
        f.select(fPath);
        continue;
      }
      return with_slash(entry.clipped());
    }
  }
}

}  // namespace common

namespace common {

bool warn_open_files(ProgramContext& ctx) {
  if (ctx.data_dir.empty() || svc::open_to_others(ctx.data_dir).empty()) return false;
  std::vector<std::string> lines = {"Every user of this machine can read or change the files in"};
  for (auto& l : wrap_words(ctx.data_dir, 60)) lines.push_back(std::move(l));
  lines.emplace_back("");
  lines.emplace_back("To keep them for the site's users alone, run");
  for (auto& l : wrap_words("vrlinit --fix-permissions " + ctx.data_dir, 60)) lines.push_back(std::move(l));
  // The 5 extra rows hold the frame, the prompt and the blank rows around it. Five lines of text
  // give 10 rows starting at screen row 8, with the text on window rows 2 to 6 and the prompt on
  // row 8.
  const int rows = static_cast<int>(lines.size()) + 5;
  svc::Window w(ctx.con, (25 - rows) / 2 + 1, 7, rows, 66, svc::Frame::Double,
                svc::make_attr(svc::color::kYellow, svc::color::kRed), " DATA FILES ARE OPEN TO ALL USERS ");
  for (std::size_t i = 0; i < lines.size(); ++i) w.center(static_cast<int>(i) + 2, lines[i]);
  w.center(rows - 2, "Press any key to Continue");
  ctx.beep();
  // A station started unattended goes on after a minute.
  if (ctx.con.wait_input(60000)) ctx.con.get_key();
  return true;
}

}  // namespace common
