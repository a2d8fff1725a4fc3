#include "common/startup.h"

#include <chrono>
#include <thread>

#include "services/core/strings.h"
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
    con.refresh();
  }

 private:
  svc::Window win_;
};

int open_once(svc::RecFileCore& f, const std::string& path) {
  f.close();
  return f.open(path, svc::OpenMode::Shared);
}

}  // namespace

std::string with_slash(std::string_view dir) {
  std::string d(svc::clip_view(dir));
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

[[noreturn]] void end_program(ProgramContext& ctx, int code) {
  ctx.con.screen().clear(svc::make_attr(svc::color::kWhite, svc::color::kBlack));
  ctx.con.refresh();
  ctx.dos.GODOS(code);
}

int SHAREIT_core(ProgramContext& ctx, svc::RecFileCore& f, const std::string& path, std::string_view name,
                 int action, const ShareTiming& timing) {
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
      f.unlock();
      return 1;
    case kShareOpen:
    case kShareOpenLock:
      break;
    default:
      return 0;
  }

  int rc = f.is_open() && f.path() == path ? svc::kOk : open_once(f, path);
  if (rc == svc::kErrInUse) {
    {
      InUseNotice notice(ctx.con);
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
    f.close();
    if (f.build_keys() == svc::kOk) rc = open_once(f, path);
  }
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
  if (action == kShareOpenLock) return lock();
  return 1;
}

void CHKERR(ProgramContext& ctx, int errcode, std::string_view errtext, std::string_view message) {
  if (errcode == 0) return;
  {
    svc::Window w(ctx.con, 5, 9, 15, 64, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed),
                  " Program Halt! ");
    w.center(3, "An unexpected error has occurred.  Write down the information");
    w.center(4, "contained in the box below, then refer to the User Guide for");
    w.center(5, "more information.");
    w.center(6, "If you are unable to correct the problem, call your support");
    w.center(7, "person as soon as possible.");
    svc::Window box(ctx.con, 13, 12, 4, 58, svc::Frame::Single, svc::make_attr(svc::color::kYellow, svc::color::kRed));
    box.put(2, 2, svc::sub(std::string(errtext), 1, 56));
    box.put(3, 2, svc::sub(std::string(message), 1, 56));
    w.center(14, "Press any key to exit to DOS...");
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
      if (entry.blank()) {
        f.select(fPath);
        continue;
      }
      return with_slash(entry.clipped());
    }
  }
}

}  // namespace common
