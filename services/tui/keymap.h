#pragma once
// The physical key map: terminal input bytes to key codes (keys.h).
//
// This file and keymap.cpp are the one place that decides which physical key
// gives which code; the README's Keys section is the same map for people. Terminals
// differ (xterm and VTE, tmux and screen, rxvt, the Linux console, plain
// vt100), so every code the programs need has a key that works everywhere:
//
//   accept 280  Ctrl+Enter where the terminal reports it; Ctrl+S, Ctrl+J
//   reject 279  Ctrl+Esc where the terminal reports it; Ctrl+Q
//   283 today   Ctrl+T, Alt+T
//   284 first   Ctrl+PgUp, Ctrl+Home, Alt+F
//   288 last    Ctrl+PgDn, Ctrl+End, Alt+L
//   285 first column  Ctrl+Left, Alt+A
//   286 last column   Ctrl+Right, Alt+Z
//   F1 help     F1, Alt+H (some terminals keep F1 for their own help)
//
// Alt (or Ctrl) with PgUp/PgDn/Home/End/Left/Right counts like Ctrl. The
// letters E, J, N, P and S stay plain Alt+letter codes for the programs.
//
// KeyDecoder is a pure state machine: feed it bytes as they are read, in
// pieces of any size, and it appends the keys completed so far. A lone Esc
// cannot be told from the start of a sequence until nothing more arrives, so
// the reader calls timeout() when no byte came for kEscDelayMs while
// pending() is true.

#include <string_view>
#include <vector>

namespace svc {

// How long a lone Esc waits for the rest of a sequence.
inline constexpr int kEscDelayMs = 50;

// Written to the terminal at start: asks xterm-like terminals (and tmux with
// extended keys) to report Ctrl+Enter and Ctrl+Esc (modifyOtherKeys level 1).
inline constexpr std::string_view kKeyModesOn = "\x1b[>4;1m";
// Written at exit: puts the terminal's key reporting back to its default.
inline constexpr std::string_view kKeyModesOff = "\x1b[>4m";

class KeyDecoder {
 public:
  // Decodes `bytes` and appends the completed keys to `out`.
  void feed(std::string_view bytes, std::vector<int>& out);
  // Nothing arrived for the Esc delay: what is pending becomes keys (a lone
  // Esc, Esc + '[' / 'O' as typed, an unfinished UTF-8 character as the
  // code page characters of its bytes); an unfinished control sequence is
  // dropped rather than typed into a field.
  void timeout(std::vector<int>& out);
  // True while bytes wait for the rest of a sequence.
  bool pending() const { return state_ != State::Ground; }
  // Forgets a half-read sequence (type-ahead being emptied).
  void reset();

 private:
  enum class State { Ground, Esc, Csi, Ss3, LinuxFn, Utf8 };

  void ground(unsigned char b, std::vector<int>& out);
  void finish_csi(unsigned char final, std::vector<int>& out);
  void finish_ss3(unsigned char final, std::vector<int>& out);
  void utf8_fallback(std::vector<int>& out);

  State state_ = State::Ground;
  std::vector<int> take_params();

  std::vector<int> params_;  // finished numeric parameters (-1: left out)
  int cur_ = 0;              // the parameter being read
  bool have_cur_ = false;
  bool private_ = false;  // a parameter byte <=>? was seen: not a key report
  bool sub_ = false;      // inside a ':' sub-parameter (ignored)
  unsigned char intermediate_ = 0;
  char32_t cp_ = 0;
  int utf8_left_ = 0;
  std::vector<unsigned char> utf8_bytes_;
};

// One byte or code point of input as a key, used by the decoder and shared
// with the tests: a control byte (Ctrl+letter), printable ASCII, or 0 when
// the byte means nothing to the programs.
int key_of_byte(unsigned char b);
// Alt+letter, with the aliases above applied.
int key_of_alt(char c);

}  // namespace svc
