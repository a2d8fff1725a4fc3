#pragma once
// Key codes: every key the operator presses arrives as one number.
//
//   0            no key: the field was completed by the program or the form
//   32..255      printable characters, as their code page 437 codes
//   256..511     named keys (below)
//   512 + c      Alt with the letter whose upper-case code is c (581 Alt+E)
//   2048 + n     function key Fn (F1 2049 is the help key)
//
// The codes that the procedures test are fixed; the editing keys that only
// the form services use (Tab, Shift+Tab, Backspace) take free codes in the
// named range. Which physical keys produce which code is decided in one
// place, the key decoder (keymap.h), and documented in the README (Keys).

#include <string>

namespace svc::key {

inline constexpr int kNone = 0;
inline constexpr int kEsc = 256;
inline constexpr int kEnter = 257;
inline constexpr int kTab = 258;       // editing key of the forms
inline constexpr int kShiftTab = 259;  // editing key of the forms
inline constexpr int kHome = 261;
inline constexpr int kUp = 262;
inline constexpr int kPgUp = 263;
inline constexpr int kBackspace = 264;  // editing key of the forms
inline constexpr int kLeft = 265;
inline constexpr int kRight = 266;
inline constexpr int kEnd = 268;
inline constexpr int kDown = 269;
inline constexpr int kPgDn = 270;
inline constexpr int kIns = 271;
inline constexpr int kDel = 272;
inline constexpr int kReject = 279;     // Ctrl+Esc, shown "^ESC"
inline constexpr int kAccept = 280;     // Ctrl+Enter, shown "^ENTER"
inline constexpr int kToday = 283;      // the calendar's "back to today"
inline constexpr int kFirstPage = 284;  // first page of a table or the viewer
inline constexpr int kFirstCol = 285;   // first column of the viewer
inline constexpr int kLastCol = 286;    // last column of the viewer
inline constexpr int kLastPage = 288;   // last page of a table or the viewer

inline constexpr int kAltBase = 512;
inline constexpr int kFnBase = 2048;

// Alt with a letter; lower-case letters give the same code as upper-case.
constexpr int kAlt(char c) {
  return kAltBase + ((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}
// Function key Fn.
constexpr int kF(int n) { return kFnBase + n; }

inline constexpr int kHelp = kF(1);

constexpr bool is_printable(int k) { return k >= 32 && k <= 255; }
// The keys that pass a form's confirmation field ("Press ENTER to Save"):
// Enter, the accept key, or the form's own completion pass (no key).
constexpr bool confirms(int k) { return k == kEnter || k == kAccept || k == kNone; }
constexpr bool is_alt(int k) { return k > kAltBase && k < kAltBase + 256; }
constexpr bool is_function(int k) { return k > kFnBase && k <= kFnBase + 63; }

// A readable name for messages and test output: "Enter", "^ENTER", "Alt+E",
// "F9", "'a'", "#300" for a code without a name.
std::string name(int k);

}  // namespace svc::key
