/*
 * Checks how raw terminal bytes become the programs' key codes. A table pairs byte strings with
 * the keys expected, and a decoder gets each string whole, cut in two and byte by byte, always
 * with the same result. Input that could still grow is held back as pending until more bytes or a
 * timeout settle it, so the ambiguous beginnings have a test of their own. The last test fixes the
 * numeric codes themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/tui/keymap.h"
#include "services/tui/keys.h"

namespace {

using namespace svc;
namespace k = svc::key;

// Lists are compared as text so that a failure prints key names instead of numbers. An empty list
// gives an empty string, which is how a case that yields no key is matched.
std::string names(const std::vector<int>& keys) {
  std::string s;
  for (int x : keys) s += (s.empty() ? "" : " ") + k::name(x);
  return s;
}

// One row of the table. A new row must be a finished sequence, because the test also requires that
// nothing is pending after it; unfinished input belongs in the timeout test.
struct Case {
  const char* terminal;
  // A hex escape takes in every hex digit that follows, so a literal is broken in two where the
  // next letter is one: "\x1b" "e" is Esc and e, while "\x1bj" needs no break.
  std::string bytes;
  // Empty means the bytes are swallowed without producing a key, as for Ctrl+C or a terminal's
  // reply.
  std::vector<int> keys;
};

// What each terminal sends for the keys the programs use. Every case is
// complete: the decoder must not be left waiting after it.
const std::vector<Case> kCases = {
    // xterm and VTE (gnome-terminal, xfce4-terminal ...)
    {"xterm", "\x1b[A", {k::kUp}},
    {"xterm", "\x1b[B", {k::kDown}},
    {"xterm", "\x1b[C", {k::kRight}},
    {"xterm", "\x1b[D", {k::kLeft}},
    {"xterm", "\x1b[H", {k::kHome}},
    {"xterm", "\x1b[F", {k::kEnd}},
    {"xterm app cursor", "\x1bOA", {k::kUp}},
    {"xterm app cursor", "\x1bOH", {k::kHome}},
    {"xterm app cursor", "\x1bOF", {k::kEnd}},
    {"xterm", "\x1b[2~", {k::kIns}},
    {"xterm", "\x1b[3~", {k::kDel}},
    {"xterm", "\x1b[5~", {k::kPgUp}},
    {"xterm", "\x1b[6~", {k::kPgDn}},
    {"xterm", "\x1bOP", {k::kF(1)}},
    {"xterm", "\x1bOQ", {k::kF(2)}},
    {"xterm", "\x1bOS", {k::kF(4)}},
    {"xterm", "\x1b[15~", {k::kF(5)}},
    {"xterm", "\x1b[17~", {k::kF(6)}},
    {"xterm", "\x1b[20~", {k::kF(9)}},
    {"xterm", "\x1b[21~", {k::kF(10)}},
    {"xterm", "\x1b[24~", {k::kF(12)}},
    {"xterm Shift+F1", "\x1b[1;2P", {k::kF(1)}},
    {"xterm Ctrl+F5", "\x1b[15;5~", {k::kF(5)}},
    {"xterm Ctrl+Home", "\x1b[1;5H", {k::kFirstPage}},
    {"xterm Ctrl+End", "\x1b[1;5F", {k::kLastPage}},
    {"xterm Ctrl+PgUp", "\x1b[5;5~", {k::kFirstPage}},
    {"xterm Ctrl+PgDn", "\x1b[6;5~", {k::kLastPage}},
    {"xterm Ctrl+Left", "\x1b[1;5D", {k::kFirstCol}},
    {"xterm Ctrl+Right", "\x1b[1;5C", {k::kLastCol}},
    {"xterm Alt+Left", "\x1b[1;3D", {k::kFirstCol}},
    {"xterm Ctrl+Up", "\x1b[1;5A", {k::kUp}},
    {"xterm Shift+Tab", "\x1b[Z", {k::kShiftTab}},
    {"xterm modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", {k::kAccept}},
    {"xterm modifyOtherKeys Ctrl+Esc", "\x1b[27;5;27~", {k::kReject}},
    {"xterm modifyOtherKeys Shift+Enter", "\x1b[27;2;13~", {k::kEnter}},
    {"xterm modifyOtherKeys Alt+s", "\x1b[27;3;115~", {k::kAlt('S')}},
    // CSI-u reports (foot, kitty, tmux extended keys in csi-u form)
    {"csi-u Ctrl+Enter", "\x1b[13;5u", {k::kAccept}},
    {"csi-u Ctrl+Esc", "\x1b[27;5u", {k::kReject}},
    {"csi-u Esc", "\x1b[27u", {k::kEsc}},
    {"csi-u Alt+e", "\x1b[101;3u", {k::kAlt('E')}},
    {"csi-u Ctrl+s", "\x1b[115;5u", {k::kAccept}},
    {"csi-u Ctrl+q", "\x1b[113;5u", {k::kReject}},
    {"csi-u Shift+a", "\x1b[97;2u", {'A'}},
    {"csi-u Shift+Tab", "\x1b[9;2u", {k::kShiftTab}},
    {"csi-u Backspace", "\x1b[127u", {k::kBackspace}},
    // rxvt
    {"rxvt", "\x1b[7~", {k::kHome}},
    {"rxvt", "\x1b[8~", {k::kEnd}},
    {"rxvt", "\x1b[11~", {k::kF(1)}},
    {"rxvt", "\x1b[14~", {k::kF(4)}},
    {"rxvt Ctrl+PgUp", "\x1b[5^", {k::kFirstPage}},
    {"rxvt Ctrl+PgDn", "\x1b[6^", {k::kLastPage}},
    {"rxvt Ctrl+Home", "\x1b[7^", {k::kFirstPage}},
    {"rxvt Ctrl+End", "\x1b[8^", {k::kLastPage}},
    {"rxvt Ctrl+Left", "\x1bOd", {k::kFirstCol}},
    {"rxvt Ctrl+Right", "\x1bOc", {k::kLastCol}},
    {"rxvt Shift+Up", "\x1b[a", {k::kUp}},
    {"rxvt Shift+Ins", "\x1b[2$", {k::kIns}},
    // Linux console
    {"linux", "\x1b[[A", {k::kF(1)}},
    {"linux", "\x1b[[B", {k::kF(2)}},
    {"linux", "\x1b[[E", {k::kF(5)}},
    {"linux", "\x1b[1~", {k::kHome}},
    {"linux", "\x1b[4~", {k::kEnd}},
    {"linux", "\x1b[20~", {k::kF(9)}},
    // tmux and screen
    {"tmux", "\x1b[1~", {k::kHome}},
    {"tmux", "\x1b[4~", {k::kEnd}},
    {"tmux", "\x1bOA", {k::kUp}},
    {"tmux extended keys", "\x1b[27;5;13~", {k::kAccept}},
    // vt100 keypad
    {"vt100", "\x1bOP", {k::kF(1)}},
    {"vt100", "\x1bOM", {k::kEnter}},
    {"vt100 keypad 0", "\x1bOp", {'0'}},
    {"vt100 keypad -", "\x1bOm", {'-'}},
    // plain bytes, on every terminal
    {"any Enter", "\r", {k::kEnter}},
    {"any Backspace", "\x7f", {k::kBackspace}},
    {"any Ctrl+H", "\x08", {k::kBackspace}},
    {"any Tab", "\t", {k::kTab}},
    {"any Ctrl+S", "\x13", {k::kAccept}},
    {"any Ctrl+J", "\n", {k::kAccept}},
    {"any Ctrl+Q", "\x11", {k::kReject}},
    {"any Ctrl+T", "\x14", {k::kToday}},
    {"any Ctrl+C", "\x03", {}},
    {"any Alt+e", "\x1b" "e", {k::kAlt('E')}},
    {"any Alt+E", "\x1b" "E", {k::kAlt('E')}},
    {"any Alt+j", "\x1bj", {k::kAlt('J')}},
    {"any Alt+n", "\x1bn", {k::kAlt('N')}},
    {"any Alt+p", "\x1bp", {k::kAlt('P')}},
    {"any Alt+s", "\x1bs", {k::kAlt('S')}},
    {"any Alt+t", "\x1bt", {k::kToday}},
    {"any Alt+f", "\x1b" "f", {k::kFirstPage}},
    {"any Alt+l", "\x1bl", {k::kLastPage}},
    {"any Alt+a", "\x1b" "a", {k::kFirstCol}},
    {"any Alt+z", "\x1bz", {k::kLastCol}},
    {"any Alt+h", "\x1bh", {k::kHelp}},
    {"UTF-8 e acute", "\xc3\xa9", {130}},
    {"UTF-8 N tilde", "\xc3\x91", {165}},
    {"UTF-8 one half", "\xc2\xbd", {171}},
    {"UTF-8 without a code page character", "\xe2\x82\xac", {}},
    {"Latin-1 e acute", "\xe9x", {130, 'x'}},
    {"keys run together", "ab\x1b[Acd\x1b[6;5~\r", {'a', 'b', k::kUp, 'c', 'd', k::kLastPage, k::kEnter}},
    {"a terminal reply is no key", "\x1b[?1;2c", {}},
    {"bracketed paste marks are no keys", "\x1b[200~x\x1b[201~", {'x'}},
};

// A read may end in the middle of a sequence, so the cut must not show in the result. With Esc [ A
// cut after the first byte, the decoder has to hold the Esc back; passing it on at once would give
// an Esc key and two typed characters instead of Up.
TEST(KeyDecoder, DecodesEachTerminalsSequencesInOneReadAndSplitAnywhere) {
  for (const Case& c : kCases) {
    // Every split point, including one byte at a time.
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      KeyDecoder d;
      std::vector<int> out;
      // Split 0 makes this first piece empty and the last split makes the second one empty, so
      // feeding nothing must change nothing. Both calls add to the same list.
      d.feed(std::string_view(c.bytes).substr(0, split), out);
      d.feed(std::string_view(c.bytes).substr(split), out);
      EXPECT_EQ(names(out), names(c.keys)) << c.terminal << " split at " << split;
      EXPECT_FALSE(d.pending()) << c.terminal;
    }
    // A fresh decoder, now with a cut after every byte: a long sequence has to stay held over many
    // feeds, not just two.
    KeyDecoder d;
    std::vector<int> out;
    // The length is given because a single char has no terminating zero.
    for (char b : c.bytes) d.feed(std::string_view(&b, 1), out);
    EXPECT_EQ(names(out), names(c.keys)) << c.terminal << " byte by byte";
  }
}

TEST(KeyDecoder, WhatWaitsForMoreBecomesKeysOnlyAtTheTimeout) {
  struct TimeoutCase {
    const char* what;
    std::string bytes;
    std::vector<int> before;  // keys out before the timeout
    std::vector<int> after;   // keys the timeout adds
  };
  // The second Esc proves that the first stood alone, so one comes out at once and the other
  // waits. At the timeout a held Esc [ turns back into two typed keys, but a sequence that already
  // has parameters is dropped, so its digits do not end up as typed text. The lone byte C4 could
  // begin a two-byte UTF-8 character; with no second byte it is read as Latin-1 and becomes 142.
  const std::vector<TimeoutCase> cases = {
      {"lone Esc", "\x1b", {}, {k::kEsc}},
      {"Esc pressed twice", "\x1b\x1b", {k::kEsc}, {k::kEsc}},
      {"Esc then [ typed", "\x1b[", {}, {k::kEsc, '['}},
      {"Alt+O", "\x1bO", {}, {k::kAlt('O')}},
      {"an unfinished sequence is dropped", "\x1b[1;5", {}, {}},
      {"an unfinished UTF-8 character", "a\xc4", {'a'}, {142}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    std::vector<int> out;
    d.feed(c.bytes, out);
    EXPECT_EQ(names(out), names(c.before)) << c.what;
    // Pending is how a caller can tell that a timeout is still due, even when keys have already
    // come out.
    EXPECT_TRUE(d.pending()) << c.what;
    // Emptied so that the next comparison sees only what the timeout adds.
    out.clear();
    d.timeout(out);
    EXPECT_EQ(names(out), names(c.after)) << c.what;
    EXPECT_FALSE(d.pending()) << c.what;
  }
}

// One decoder takes both feeds, so the first broken sequence must also leave no state behind that
// would spoil the second. The parameters read before the break are lost; the key that broke in is
// kept.
TEST(KeyDecoder, AKeyAfterABrokenSequenceStillArrives) {
  KeyDecoder d;
  std::vector<int> out;
  d.feed("\x1b[1;\x1b[B", out);  // a sequence cut short by the next one
  d.feed("\x1b[5\rz", out);      // a control byte inside a sequence ends it
  EXPECT_EQ(names(out), names({k::kDown, k::kEnter, 'z'}));
}

// The codes are built from a base and an offset: Alt is 512 plus the capital letter, so 'e' counts
// as 'E' and gives 512 + 69 = 581, and a function key is 2048 plus its number. Help is therefore
// the same code as F1, 2049.
TEST(KeyCodes, AreTheSystemsNumbers) {
  EXPECT_EQ(k::kAlt('e'), 581);
  EXPECT_EQ(k::kAlt('S'), 595);
  EXPECT_EQ(k::kF(9), 2057);
  EXPECT_EQ(k::kHelp, 2049);
  // The editing keys of the forms collide with no code the programs use.
  for (int editing : {k::kTab, k::kShiftTab, k::kBackspace})
    for (int used : {k::kEsc, k::kEnter, k::kHome, k::kUp, k::kPgUp, k::kLeft, k::kRight, k::kEnd, k::kDown,
                     k::kPgDn, k::kIns, k::kDel, k::kReject, k::kAccept, k::kToday, k::kFirstPage, k::kFirstCol,
                     k::kLastCol, k::kLastPage})
      EXPECT_NE(editing, used);
}

}  // namespace
