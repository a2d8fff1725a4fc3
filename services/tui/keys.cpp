/*
 * Turns a key code into text: fixed codes come from a switch, the rest from arithmetic on the
 * printable, Alt and function ranges.
 */
#include "services/tui/keys.h"

namespace svc::key {

std::string name(int k) {
  switch (k) {
    case kNone: return "none";
    case kEsc: return "Esc";
    case kEnter: return "Enter";
    case kTab: return "Tab";
    case kShiftTab: return "Shift+Tab";
    case kHome: return "Home";
    case kUp: return "Up";
    case kPgUp: return "PgUp";
    case kBackspace: return "Backspace";
    case kLeft: return "Left";
    case kRight: return "Right";
    case kEnd: return "End";
    case kDown: return "Down";
    case kPgDn: return "PgDn";
    case kIns: return "Ins";
    case kDel: return "Del";
    case kReject: return "^ESC";
    case kAccept: return "^ENTER";
    case kToday: return "Today";
    case kFirstPage: return "FirstPage";
    case kFirstCol: return "FirstCol";
    case kLastCol: return "LastCol";
    case kLastPage: return "LastPage";
    default: break;
  }
  // Codes above 127 come out as the raw code page 437 byte, not as UTF-8.
  if (is_printable(k)) return std::string("'") + static_cast<char>(k) + "'";
  // 581 less 512 is 69, giving "Alt+E".
  if (is_alt(k)) return std::string("Alt+") + static_cast<char>(k - kAltBase);
  if (is_function(k)) return "F" + std::to_string(k - kFnBase);
  // Negative and unassigned codes end here, so every input yields some text.
  return "#" + std::to_string(k);
}

}  // namespace svc::key
