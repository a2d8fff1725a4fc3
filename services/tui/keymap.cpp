/*
 * Turns the bytes a terminal sends into key codes. feed() runs a state machine byte by byte:
 * ground() takes plain bytes and starts UTF-8 characters, while escape sequences gather their
 * numbers until finish_csi() or finish_ss3() looks up the key at the final byte. The state lasts
 * between calls, so a sequence may arrive in pieces. A lone Esc looks like the start of a
 * sequence, so the caller has to call timeout() when no more bytes come, to settle what is
 * pending.
 */
#include "services/tui/keymap.h"

#include <algorithm>

#include "services/core/cp437.h"
#include "services/tui/keys.h"

namespace svc {
namespace {

// Modifier parameter of xterm-style sequences: 1 + bits.
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;
constexpr int kModMeta = 8;

// 5 gives 4, Ctrl alone; 6 gives 5, Ctrl with Shift. Values below 1 count as no modifier.
int mod_bits(int mod) { return mod >= 1 ? mod - 1 : 0; }

// Ctrl (or Alt) with a movement key becomes the big-movement code.
int apply_mod(int k, int mod) {
  int bits = mod_bits(mod);
  // Shift alone does not count here, so Shift with an arrow stays the plain arrow.
  if (bits & (kModAlt | kModCtrl | kModMeta)) {
    switch (k) {
      case key::kLeft: return key::kFirstCol;
      case key::kRight: return key::kLastCol;
      case key::kHome:
      case key::kPgUp: return key::kFirstPage;
      case key::kEnd:
      case key::kPgDn: return key::kLastPage;
      default: break;
    }
  }
  if ((bits & kModShift) && k == key::kTab) return key::kShiftTab;
  return k;
}

// CSI n ~ (and the rxvt forms with ^ $ @).
int tilde_key(int code) {
  switch (code) {
    case 1:
    case 7: return key::kHome;
    case 2: return key::kIns;
    case 3: return key::kDel;
    case 4:
    case 8: return key::kEnd;
    case 5: return key::kPgUp;
    case 6: return key::kPgDn;
    // The numbering has gaps at 16, 22, 27 and 30, so the offset grows by one after each: 15 gives
    // F5, 17 gives F6, 23 gives F11.
    case 11: case 12: case 13: case 14: case 15: return key::kF(code - 10);
    case 17: case 18: case 19: case 20: case 21: return key::kF(code - 11);
    case 23: case 24: case 25: case 26: return key::kF(code - 12);
    case 28: case 29: return key::kF(code - 13);
    case 31: case 32: case 33: case 34: return key::kF(code - 14);
    default: return 0;
  }
}

// A Unicode character typed on the keyboard, as its code page 437 code; 0
// when the code page has no such character.
int key_of_unicode(char32_t u) {
  if (u < 0x80) return key_of_byte(static_cast<unsigned char>(u));
  std::uint8_t c = unicode_to_cp437(u);
  // A '?' that comes from another character marks one the code page lacks.
  if (c < 32 || (c == '?' && u != U'?')) return 0;
  return c;
}

// A key reported as code point and modifiers (CSI cp;mod u, or xterm's
// modifyOtherKeys CSI 27;mod;cp ~).
int key_of_report(int cp, int mod) {
  int bits = mod_bits(mod);
  bool shift = bits & kModShift;
  bool alt = bits & (kModAlt | kModMeta);
  bool ctrl = bits & kModCtrl;
  switch (cp) {
    case 13:
    case 57414:  // keypad Enter
      return ctrl ? key::kAccept : key::kEnter;
    case 27: return ctrl ? key::kReject : key::kEsc;
    case 9: return shift ? key::kShiftTab : key::kTab;
    case 8:
    case 127: return key::kBackspace;
    default: break;
  }
  bool lower = cp >= 'a' && cp <= 'z';
  bool letter = lower || (cp >= 'A' && cp <= 'Z');
  if (letter) {
    // Folds either case to the control byte: 's' is 0x73, masked to 0x13, the accept key. Ctrl is
    // tested before Alt, so it wins when both are held.
    if (ctrl) return key_of_byte(static_cast<unsigned char>(cp & 0x1F));
    if (alt) return key_of_alt(static_cast<char>(cp));
    return (shift && lower) ? cp - 'a' + 'A' : cp;
  }
  if (cp < 32) return key_of_byte(static_cast<unsigned char>(cp));
  if (cp >= 0xE000 && cp <= 0xF8FF) return 0;  // functional keys of extended protocols
  return key_of_unicode(static_cast<char32_t>(cp));
}

// An omitted parameter is stored as -1, so an empty one and one past the end both give the
// default.
int param(const std::vector<int>& p, std::size_t i, int def) {
  return i < p.size() && p[i] >= 0 ? p[i] : def;
}

// 0 means "no key" in the lookup functions and must not reach the program.
void emit(std::vector<int>& out, int k) {
  if (k != 0) out.push_back(k);
}

}  // namespace

int key_of_byte(unsigned char b) {
  switch (b) {
    case 0x0D: return key::kEnter;
    case 0x0A: return key::kAccept;  // Ctrl+J
    case 0x13: return key::kAccept;  // Ctrl+S
    case 0x11: return key::kReject;  // Ctrl+Q
    case 0x14: return key::kToday;   // Ctrl+T
    case 0x09: return key::kTab;
    case 0x08:
    case 0x7F: return key::kBackspace;
    case 0x1B: return key::kEsc;
    default: break;
  }
  if (b >= 0x20 && b < 0x7F) return b;
  return 0;
}

// Letters with a meaning of their own come first, other letters give their Alt code. The 0 for
// anything else tells feed() to treat Esc and the byte as two keys.
int key_of_alt(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 'T': return key::kToday;
    case 'F': return key::kFirstPage;
    case 'L': return key::kLastPage;
    case 'A': return key::kFirstCol;
    case 'Z': return key::kLastCol;
    case 'H': return key::kHelp;
    default: break;
  }
  if (c >= 'A' && c <= 'Z') return key::kAlt(c);
  return 0;
}

// cp_ is left alone, since ground() sets it at each lead byte.
void KeyDecoder::reset() {
  state_ = State::Ground;
  params_.clear();
  cur_ = 0;
  have_cur_ = false;
  private_ = false;
  sub_ = false;
  intermediate_ = 0;
  utf8_bytes_.clear();
  utf8_left_ = 0;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& out) {
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::Ground:
        ground(b, out);
        break;

      case State::Esc:
        if (b == '[') {
          // reset() also returns to Ground, so the new state has to be set after it.
          reset();
          state_ = State::Csi;
        } else if (b == 'O') {
          reset();
          state_ = State::Ss3;
        } else if (b == 0x1B) {
          // The state stays Esc, because the second one may open a sequence: Esc Esc [ A gives Esc
          // and Up.
          out.push_back(key::kEsc);  // Esc pressed twice
        } else {
          // Set before ground() is called, which may move the state on to Utf8.
          state_ = State::Ground;
          int alt = b < 0x80 ? key_of_alt(static_cast<char>(b)) : 0;
          if (alt != 0) {
            out.push_back(alt);
          } else {
            // No Alt meaning, so both count as typed: Esc and '5' give kEsc and '5'.
            out.push_back(key::kEsc);
            ground(b, out);
          }
        }
        break;

      case State::Csi:
      case State::Ss3:
        // The Linux console sends F1 to F5 as CSI [ A to CSI [ E. The second '[' would otherwise
        // pass for a final byte.
        if (state_ == State::Csi && b == '[' && params_.empty() && !have_cur_ && !private_) {
          state_ = State::LinuxFn;
        } else if (b >= '0' && b <= '9') {
          // Digits after a ':' are a subparameter and are skipped up to the next ';', so 97:65
          // counts as 97.
          if (!sub_) {
            // The cap keeps a long run of digits from overflowing the int.
            cur_ = std::min(cur_ * 10 + (b - '0'), 1'000'000);
            have_cur_ = true;
          }
        } else if (b == ';') {
          params_.push_back(have_cur_ ? cur_ : -1);
          cur_ = 0;
          have_cur_ = false;
          sub_ = false;
        } else if (b == ':') {
          sub_ = true;
        } else if (b >= 0x3C && b <= 0x3F) {
          private_ = true;
        } else if (b == '$' && state_ == State::Csi) {
          // '$' also lies in the range of intermediate bytes tested next, so it has to be caught
          // first.
          finish_csi(b, out);  // rxvt Shift+key ends with '$'
          state_ = State::Ground;
        } else if (b >= 0x20 && b <= 0x2F) {
          intermediate_ = b;
        } else if (b >= 0x40 && b <= 0x7E) {
          if (state_ == State::Csi)
            finish_csi(b, out);
          else
            finish_ss3(b, out);
          state_ = State::Ground;
        } else if (b == 0x1B) {
          // An Esc inside a sequence drops the unfinished one and starts afresh.
          reset();
          state_ = State::Esc;
        } else {
          reset();  // a broken sequence: drop it, keep the byte
          ground(b, out);
        }
        break;

      case State::LinuxFn:
        state_ = State::Ground;
        if (b >= 'A' && b <= 'E') out.push_back(key::kF(b - 'A' + 1));
        break;

      case State::Utf8:
        if ((b & 0xC0) == 0x80) {
          cp_ = (cp_ << 6) | (b & 0x3F);
          utf8_bytes_.push_back(b);
          if (--utf8_left_ == 0) {
            state_ = State::Ground;
            // Three bytes must reach 0x800 and four 0x10000: E0 81 81 would decode to 0x41, an
            // 'A', and is dropped. Two-byte overlong forms never get here, as ground() takes lead
            // bytes from 0xC2 up.
            bool overlong = (utf8_bytes_.size() == 3 && cp_ < 0x800) || (utf8_bytes_.size() == 4 && cp_ < 0x10000);
            if (!overlong) emit(out, key_of_unicode(cp_));
            utf8_bytes_.clear();
          }
        } else {
          utf8_fallback(out);
          // The fallback has returned to Ground, so this byte is read afresh and may itself start
          // a character or a sequence.
          ground(b, out);
        }
        break;
    }
  }
}

void KeyDecoder::ground(unsigned char b, std::vector<int>& out) {
  if (b == 0x1B) {
    state_ = State::Esc;
    return;
  }
  if (b < 0x80) {
    emit(out, key_of_byte(b));
    return;
  }
  int left = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
  if (left == 0) {
    // Not a UTF-8 lead byte: a terminal speaking Latin-1.
    emit(out, key_of_unicode(b));
    return;
  }
  state_ = State::Utf8;
  utf8_left_ = left;
  // The mask keeps the payload bits of the lead byte: C3 A9 starts with 3, and 3 * 64 + 0x29 gives
  // 0xE9.
  cp_ = b & (left == 1 ? 0x1F : left == 2 ? 0x0F : 0x07);
  // The raw bytes are kept in case the character is never completed and utf8_fallback() has to
  // read them singly.
  utf8_bytes_.assign(1, b);
}

// Reads the collected bytes as Latin-1, whose codes equal Unicode's. E9 followed by 'a' is no
// UTF-8 character, so it gives the key for U+00E9 and then 'a'.
void KeyDecoder::utf8_fallback(std::vector<int>& out) {
  state_ = State::Ground;
  for (unsigned char x : utf8_bytes_) emit(out, key_of_unicode(x));
  utf8_bytes_.clear();
  utf8_left_ = 0;
}

std::vector<int> KeyDecoder::take_params() {
  std::vector<int> p = std::move(params_);
  // "1;5" gives {1, 5}, "1;" gives {1, -1}, and no numbers at all give an empty list. cur_ stays
  // set, so the callers reset() afterwards.
  if (have_cur_ || !p.empty()) p.push_back(have_cur_ ? cur_ : -1);
  return p;
}

void KeyDecoder::finish_csi(unsigned char final, std::vector<int>& out) {
  std::vector<int> p = take_params();
  // Saved first, because reset() clears both.
  bool priv = private_;
  unsigned char inter = intermediate_;
  reset();
  if (priv || inter != 0) return;  // replies and reports, never keys
  // The modifier is the second number: CSI 1;5C is Ctrl+Right and gives kLastCol.
  int mod = param(p, 1, 1);
  switch (final) {
    case 'A': emit(out, apply_mod(key::kUp, mod)); break;
    case 'B': emit(out, apply_mod(key::kDown, mod)); break;
    case 'C': emit(out, apply_mod(key::kRight, mod)); break;
    case 'D': emit(out, apply_mod(key::kLeft, mod)); break;
    case 'H': emit(out, apply_mod(key::kHome, mod)); break;
    case 'F': emit(out, apply_mod(key::kEnd, mod)); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': emit(out, key::kF(final - 'P' + 1)); break;
    case 'Z': emit(out, key::kShiftTab); break;
    case 'a': emit(out, key::kUp); break;  // rxvt Shift+arrows
    case 'b': emit(out, key::kDown); break;
    case 'c': emit(out, key::kRight); break;
    case 'd': emit(out, key::kLeft); break;
    case 'u': emit(out, key_of_report(param(p, 0, 0), mod)); break;
    case '~':
    case '^':
    case '$':
    case '@': {
      int code = param(p, 0, 0);
      // CSI 27;5;13~ carries the modifier second and the code point third: Ctrl+Enter, the accept
      // key.
      if (final == '~' && code == 27) {
        emit(out, key_of_report(param(p, 2, 0), mod));
        break;
      }
      // rxvt tells the modifier by the final byte, so it is rebuilt in the xterm form: "5^"
      // becomes PgUp with modifier 5, which gives kFirstPage.
      int m = final == '^' ? 1 + kModCtrl : final == '$' ? 1 + kModShift : final == '@' ? 1 + kModCtrl + kModShift : mod;
      emit(out, apply_mod(tilde_key(code), m));
      break;
    }
    default: break;  // focus reports and the like
  }
}

void KeyDecoder::finish_ss3(unsigned char final, std::vector<int>& out) {
  std::vector<int> p = take_params();
  reset();
  // The last number is the modifier, so "5" and "1;5" mean the same here; an empty one counts as
  // none.
  int mod = p.empty() ? 1 : std::max(p.back(), 1);
  switch (final) {
    case 'A': emit(out, apply_mod(key::kUp, mod)); break;
    case 'B': emit(out, apply_mod(key::kDown, mod)); break;
    case 'C': emit(out, apply_mod(key::kRight, mod)); break;
    case 'D': emit(out, apply_mod(key::kLeft, mod)); break;
    case 'H': emit(out, apply_mod(key::kHome, mod)); break;
    case 'F': emit(out, apply_mod(key::kEnd, mod)); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': emit(out, key::kF(final - 'P' + 1)); break;
    case 'M': emit(out, key::kEnter); break;  // keypad Enter
    case 'I': emit(out, key::kTab); break;
    case 'a': emit(out, key::kUp); break;  // rxvt Ctrl+arrows
    case 'b': emit(out, key::kDown); break;
    case 'c': emit(out, key::kLastCol); break;
    case 'd': emit(out, key::kFirstCol); break;
    case 'X': emit(out, '='); break;
    default:
      // The letters follow the order of the string: 'j' gives '*', 'p' gives '0' and 'y' gives
      // '9'.
      if (final >= 'j' && final <= 'y') emit(out, "*+,-./0123456789"[final - 'j']);  // keypad
      break;
  }
}

void KeyDecoder::timeout(std::vector<int>& out) {
  switch (state_) {
    case State::Ground: break;
    case State::Esc: out.push_back(key::kEsc); break;
    case State::Csi:
      // Nothing followed the "Esc [", so it was typed by hand and gives both keys. A sequence cut
      // off after its numbers is dropped.
      if (params_.empty() && !have_cur_ && !private_ && intermediate_ == 0) {
        out.push_back(key::kEsc);
        out.push_back('[');
      }
      break;
    case State::Ss3:
      // Esc and 'O' alone are also what Alt+O sends; only the silence after them tells it from a
      // sequence.
      if (params_.empty() && !have_cur_) out.push_back(key::kAlt('O'));
      break;
    case State::LinuxFn: break;
    case State::Utf8: utf8_fallback(out); break;
  }
  reset();
}

}  // namespace svc
