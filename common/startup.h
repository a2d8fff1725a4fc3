#pragma once
// The start-up and guard procedures every program shares: opening a shared
// file with its retries (SHAREIT), the fatal error stop (CHKERR) and the
// question for the data directory (GET_PATH).

#include <string>
#include <string_view>
#include <vector>

#include "common/context.h"
#include "services/recfile/recfile.h"

namespace common {

// SHAREIT's actions.
enum ShareAction : int {
  kShareOpen = 1,    // open for shared use, waiting while another station holds it
  kShareOpenLock = 2,
  kShareLock = 3,    // lock the whole file for maintenance (12 tries of 10 seconds)
  kShareUnlock = 4,
};

// How SHAREIT waits; tests shorten it.
struct ShareTiming {
  int open_retries = 120;
  int open_retry_ms = 500;
  int lock_tries = 12;
  int lock_wait_seconds = 10;
};

// The notice shown while another station holds a file.
inline constexpr std::string_view kInUseNotice = "FILE IS CURRENTLY IN USE... PLEASE STAND BY..";

// Opens, locks or unlocks `file` (at `path`; `name` is its base name for
// messages). Returns 1 on success, 0 on failure. A failure that is neither
// "in use", "not found" nor "keys damaged" ends the program through CHKERR
// with "SHAREFILE: ", the name, " - " and the error text. Damaged keys are
// rebuilt at open without a message.
int SHAREIT_core(ProgramContext& ctx, svc::RecFileCore& file, const std::string& path, std::string_view name,
                 int action, const ShareTiming& timing = {});

template <class T>
int SHAREIT(ProgramContext& ctx, svc::RecFile<T>& file, const std::string& path, std::string_view name,
            int action, const ShareTiming& timing = {}) {
  return SHAREIT_core(ctx, file.core(), path, name, action, timing);
}

// Opens `file` for shared use; one that cannot be opened ends the program
// through CHKERR with "<shown> FILE NOT FOUND" and the record error.
void open_or_halt_core(ProgramContext& ctx, svc::RecFileCore& file, const std::string& path, std::string_view name,
                       std::string_view shown, const ShareTiming& timing);

template <class T>
void open_or_halt(ProgramContext& ctx, svc::RecFile<T>& file, const std::string& path, std::string_view name,
                  std::string_view shown, const ShareTiming& timing) {
  open_or_halt_core(ctx, file.core(), path, name, shown, timing);
}

// The fatal error stop: when `errcode` is 0 it returns at once; otherwise it
// shows the "Program Halt!" window with the error text and `message`, beeps
// three times (unless beeps are off), waits for a key, clears the screen and
// ends the program with exit code 1.
void CHKERR(ProgramContext& ctx, int errcode, std::string_view errtext, std::string_view message);

template <class T>
void CHKERR(ProgramContext& ctx, const svc::RecFile<T>& file, std::string_view message) {
  CHKERR(ctx, file.errcode(), file.error(), message);
}

// Asks for the directory of the data files, starting from `path`. Returns
// it ending in "/", or "" when the operator pressed Esc.
std::string GET_PATH(ProgramContext& ctx, std::string_view path);

// Words into lines of at most `width` columns; a word longer than a line
// (a path) is broken where the line ends.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

// Once at start, after the data directory is settled: when users outside
// the site's owner and group can reach the data files, a window "DATA FILES
// ARE OPEN TO ALL USERS" gives the command that closes them. True when it
// was shown.
bool warn_open_files(ProgramContext& ctx);

// The site's DATABASE setting (VRL.CFG in `program_dir`) handed to the
// record layer, once per program directory and before the first open
// (SHAREIT does it on its first call). 0, or kErrAccessDenied with the
// reason in `why` when the setting is refused (a password in it) and the
// files must not be opened.
int apply_site_database(const std::string& program_dir, std::string* why = nullptr);

// Up to `n` characters after the first `tag` of a command line ("" without it).
std::string switch_value(std::string_view line, std::string_view tag, std::size_t n);

// `dir` with a "/" appended unless it ends in one (a root stays "/").
std::string with_slash(std::string_view dir);

// A clear screen, white on black.
void clear_screen(ProgramContext& ctx);

// Ends the program the way a program ends: white on black, a clear screen,
// the exit code.
[[noreturn]] void end_program(ProgramContext& ctx, int code);

}  // namespace common
