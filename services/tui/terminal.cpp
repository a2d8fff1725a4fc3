#include "services/tui/terminal.h"

// Our headers first: curses.h must not see them, and its function-like
// macros (clear, refresh, move, timeout ...) are turned off.
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/core/cp437.h"
#include "services/tui/keymap.h"
#include "services/tui/screen.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace svc {
namespace {

// What the signal and exit handlers need to give the terminal back. A
// process has one controlling terminal, so this one record is the only
// state outside an object; the handlers read it with no other help.
struct Restore {
  termios saved{};
  char reset[256]{};
  std::size_t reset_len = 0;
  volatile std::sig_atomic_t active = 0;
  bool at_exit = false;  // the exit handler is registered
};
Restore g_restore;
volatile std::sig_atomic_t g_resized = 0;

const int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void restore_terminal_raw() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  ssize_t ignored = ::write(STDOUT_FILENO, g_restore.reset, g_restore.reset_len);
  (void)ignored;
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.saved);
}

extern "C" void on_fatal_signal(int sig) {
  restore_terminal_raw();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

extern "C" void on_resize(int) { g_resized = 1; }

extern "C" void on_exit_restore() { restore_terminal_raw(); }

// A terminal capability as it goes out: without its padding ("$<5>"),
// which only ever slowed real serial terminals.
void append_capability(std::string& out, const char* cap) {
  if (!cap) return;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/') ++q;
      if (*q == '>') {
        p = q;
        continue;
      }
    }
    out += *p;
  }
}

void write_all(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Text-mode colour order (blue is 1, red 4) to curses order (red is 1, blue 4).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A line or block character of the code page for a terminal without
// Unicode: its name in the alternate character set (the letters of the
// terminal's "acsc" list) and the plain character to show where the
// terminal has no such line. Other characters have no name.
struct LineChar {
  char name = 0;
  char plain = '?';
};

LineChar line_char_of(std::uint8_t c) {
  switch (c) {
    case 179: case 186: return {'x', '|'};
    case 196: case 205: return {'q', '-'};
    case 180: case 181: case 182: case 185: return {'u', '+'};
    case 195: case 198: case 199: case 204: return {'t', '+'};
    case 193: case 202: case 207: case 208: return {'v', '+'};
    case 194: case 203: case 209: case 210: return {'w', '+'};
    case 197: case 206: case 215: case 216: return {'n', '+'};
    case 183: case 184: case 187: case 191: return {'k', '+'};
    case 188: case 189: case 190: case 217: return {'j', '+'};
    case 192: case 200: case 211: case 212: return {'m', '+'};
    case 201: case 213: case 214: case 218: return {'l', '+'};
    case 176: case 177: case 178: return {'a', ':'};
    case 219: case 220: case 221: case 222: case 223: return {'0', '#'};
    case 16: return {0, '>'};
    case 17: return {0, '<'};
    case 24: return {'-', '^'};
    case 25: return {'.', 'v'};
    default: break;
  }
  if (c >= 32 && c < 127) return {0, static_cast<char>(c)};
  return {0, c == 0 ? ' ' : '?'};
}

class TerminalBackend final : public Backend {
 public:
  TerminalBackend() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) throw std::runtime_error("not a terminal");
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    ::tcgetattr(STDIN_FILENO, &g_restore.saved);

    scr_ = newterm(nullptr, stdout, stdin);
    if (!scr_) throw std::runtime_error("this terminal type is not known");
    set_term(scr_);
    // The screens need a cursor that can be placed and a screen of 80x25:
    // one line says so before anything is drawn.
    if (!cap("cup")) {
      refuse("this terminal (TERM=" + std::string(termname()) +
             ") cannot place the cursor; run the program in a terminal such as xterm or linux");
    }
    if (too_small()) {
      refuse("the terminal is " + std::to_string(COLS) + "x" + std::to_string(LINES) +
             "; the program needs at least 80 columns and 25 rows");
    }
    raw();  // Ctrl+S, Ctrl+Q and Ctrl+C arrive as keys
    noecho();
    nonl();  // Enter stays CR
    keypad(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    set_escdelay(kEscDelayMs);
    curs_set(0);
    cnorm_ = cap("cnorm");
    civis_ = cap("civis");
    bel_ = cap("bel");
    cup_ = cap("cup");
    clear_ = cap("clear");
    sgr0_ = cap("sgr0");
    bold_ = cap("bold");
    blink_ = cap("blink");
    rev_ = cap("rev");
    smacs_ = cap("smacs");
    rmacs_ = cap("rmacs");
    // The lines this terminal draws: "acsc" pairs a line's name with the
    // character that draws it in the alternate set.
    if (const char* acsc = cap("acsc"); acsc && smacs_) {
      for (const char* p = acsc; p[0] && p[1]; p += 2) acs_chars_[static_cast<unsigned char>(p[0])] = p[1];
    }
    ich1_ = cap("ich1");
    ich_ = cap("ich");
    // Writing the bottom-right cell of a terminal that wraps at once would
    // scroll the whole screen up.
    wraps_at_last_cell_ = ::tigetflag("am") > 0 && ::tigetflag("xenl") <= 0;
    setup_colors();
    ::wclear(stdscr);

    build_reset();
    g_restore.active = 1;
    write_all(kKeyModesOn);
    install_handlers();
  }

  ~TerminalBackend() override {
    remove_handlers();
    leave_frame();
    write_all(kKeyModesOff);
    curs_set(1);
    endwin();
    delscreen(scr_);
    g_restore.active = 0;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.saved);
  }

  void suspend() override {
    if (suspended_) return;
    sound_pending_bell();
    remove_handlers();
    leave_frame();
    write_all(kKeyModesOff);
    endwin();
    g_restore.active = 0;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.saved);
    suspended_ = true;
  }

  void resume() override {
    if (!suspended_) return;
    suspended_ = false;
    // The first refresh after endwin() puts curses' own terminal modes back.
    ::clearok(curscr, TRUE);
    ::wclear(stdscr);
    ::wrefresh(stdscr);
    write_all(kKeyModesOn);
    g_restore.active = 1;
    install_handlers();
    g_resized = 1;  // the other program may have seen the window change size
    take_resize();
    drawn_ = false;
    cursor_shown_ = true;  // unknown: set again with the next frame
    flush_typeahead();
  }

  void present(const Screen& s) override {
    last_ = &s;
    bool resized = take_resize();
    if (too_small()) {
      // Shrunk below the screen: a word instead of a cut-off screen; the
      // keys wait (fill) until it is large enough again.
      if (resized || !small_shown_) show_enlarge();
      return;
    }
    if (small_shown_) {
      small_shown_ = false;
      resized = true;
    }
    if (!resized && drawn_ && s.version() == version_ && !bell_pending_) return;
    const bool all = resized || !drawn_;
    out_.clear();
    if (all) {
      // Whatever the terminal showed (a wider window's margin too) goes.
      pen_ = -1;
      set_pen(kPlainAttr);
      emit(clear_);
    }
    const int rows = std::min(LINES, Screen::kRows);
    const int cols = std::min(COLS, Screen::kCols);
    constexpr std::size_t kRowBytes = sizeof(Cell) * Screen::kCols;
    for (int r = 1; r <= rows; ++r) {
      const Cell* now = s.row_cells(r);
      Cell* old = &shown_[static_cast<std::size_t>((r - 1) * Screen::kCols)];
      if (!all && std::memcmp(now, old, kRowBytes) == 0) continue;
      // Only the changed stretch of a changed row is sent.
      int first = 0, last = cols - 1;
      if (!all) {
        while (first < cols && now[first] == old[first]) ++first;
        while (last >= first && now[last] == old[last]) --last;
      }
      if (first <= last) draw_run(r - 1, first, last, now);
      std::memcpy(old, now, kRowBytes);
    }
    const bool show = s.cursor_visible() && s.cursor_row() <= LINES && s.cursor_col() <= COLS;
    // The cursor goes back to its place after drawing, or when it moved.
    const int at = s.cursor_row() * 256 + s.cursor_col();
    if (show && (!out_.empty() || at != cursor_at_ || !cursor_shown_)) move_to(s.cursor_row() - 1, s.cursor_col() - 1);
    cursor_at_ = at;
    // The cursor's look and the bell belong to the frame: one frame is one
    // write. The cursor is switched only when it changes.
    if (show != cursor_shown_ || all) {
      emit(show ? cnorm_ : civis_);
      cursor_shown_ = show;
    }
    if (bell_pending_) {
      bell_pending_ = false;
      emit(bel_);
    }
    write_all(out_);
    drawn_ = true;
    version_ = s.version();
  }

  std::optional<int> wait_key(int timeout_ms) override {
    if (!fill(timeout_ms)) return std::nullopt;
    return pop();
  }

  bool key_ready() override {
    if (!keys_.empty()) return !too_small();
    if (poll_input(0) > 0) read_input();
    return !keys_.empty() && !too_small();
  }

  bool wait_input(int timeout_ms, bool) override {
    sound_pending_bell();
    return fill(timeout_ms);
  }

  bool key_waiting(bool) override {
    if (!keys_.empty()) return !too_small();
    if (poll_input(0) > 0) read_input();
    if (keys_.empty() && decoder_.pending() && poll_input(kEscDelayMs) == 0) decoder_.timeout(keys_);
    if (keys_.empty() && poll_input(0) > 0) read_input();
    return !keys_.empty() && !too_small();
  }

  void flush_typeahead() override {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    char buf[256];
    while (poll_input(0) > 0 && ::read(STDIN_FILENO, buf, sizeof buf) > 0) {
    }
    decoder_.reset();
    keys_.clear();
  }

  void beep(int frequency, int duration_ms) override {
    if (frequency > 0) {
      bell_pending_ = true;
      return;
    }
    sound_pending_bell();
    pause_ms(std::min(duration_ms, 500));
  }

 private:
  static void pause_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  // Reads input until a key is decoded or timeout_ms pass (negative: no
  // limit); true when a key is waiting.
  bool fill(int timeout_ms) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      // Keys typed while the window is too small are kept, not acted on
      // blind: they count once it is large enough again.
      if (!keys_.empty() && !too_small()) return true;
      int wait = -1;
      if (timeout_ms >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        wait = static_cast<int>(std::max<long long>(left, 0));
      }
      if (decoder_.pending()) wait = wait < 0 ? kEscDelayMs : std::min(wait, kEscDelayMs);
      // A bell asked for while keys were waiting sounds before the wait.
      sound_pending_bell();
      int rc = poll_input(wait);
      if (rc < 0) continue;  // interrupted (a resize): look again
      if (rc == 0) {
        if (decoder_.pending()) {
          decoder_.timeout(keys_);
          continue;
        }
        if (timeout_ms >= 0 && clock::now() >= deadline) return false;
        continue;
      }
      read_input();
    }
  }

  // The bell: asked for, it sounds with the next frame or before the next
  // wait, whichever comes first, so a run of refused type-ahead rings once
  // and never holds up the keys behind it.
  void sound_pending_bell() {
    if (!bell_pending_) return;
    bell_pending_ = false;
    std::string bell;
    append_capability(bell, bel_);
    write_all(bell);
  }

  int pop() {
    int k = keys_.front();
    keys_.erase(keys_.begin());
    return k;
  }

  // poll() on standard input; redraws after a resize. -1 when interrupted.
  int poll_input(int wait_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int rc = ::poll(&p, 1, wait_ms);
    if (rc < 0 && errno != EINTR) throw std::runtime_error(std::string("terminal input: ") + std::strerror(errno));
    if (g_resized && last_) present(*last_);
    if (rc > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
      throw std::runtime_error("the terminal was closed");
    return rc;
  }

  void read_input() {
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) throw std::runtime_error("the terminal was closed");
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) return;
      throw std::runtime_error(std::string("terminal input: ") + std::strerror(errno));
    }
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), keys_);
  }

  static bool too_small() { return LINES < Screen::kRows || COLS < Screen::kCols; }

  [[noreturn]] void refuse(const std::string& why) {
    endwin();
    delscreen(scr_);
    scr_ = nullptr;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_restore.saved);
    throw std::runtime_error(why);
  }

  void show_enlarge() {
    static constexpr std::string_view kText = "Please enlarge the window to 80x25";
    out_.clear();
    pen_ = -1;
    set_pen(kPlainAttr);
    emit(clear_);
    const int width = std::max(COLS, 1);
    const int lines = static_cast<int>((kText.size() + static_cast<std::size_t>(width) - 1) / width);
    for (int i = 0; i < lines; ++i) {
      const std::size_t from = static_cast<std::size_t>(i * width);
      const std::string_view part = kText.substr(from, static_cast<std::size_t>(width));
      const int x = std::max(0, (COLS - static_cast<int>(part.size())) / 2);
      move_to(std::max(0, (LINES - lines) / 2) + i, x);
      out_ += part;
    }
    emit(civis_);
    cursor_shown_ = false;
    write_all(out_);
    small_shown_ = true;
    drawn_ = false;
  }

  bool take_resize() {
    if (!g_resized) return false;
    g_resized = 0;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    ::wclear(stdscr);
    return true;
  }

  // Colours straight from the terminal's own capabilities: the ANSI-style
  // ones in curses order, or the older ones in text-mode order.
  void setup_colors() {
    setaf_ = cap("setaf");
    setab_ = cap("setab");
    if (!setaf_ || !setab_) {
      setaf_ = setab_ = nullptr;
      setf_ = cap("setf");
      setb_ = cap("setb");
      if (!setf_ || !setb_) setf_ = setb_ = nullptr;
    }
    const int n = ::tigetnum("colors");
    colors_ = (setaf_ || setf_) && n >= 8;
    colors16_ = colors_ && setaf_ && n >= 16;
  }

  void emit(const char* capability) { append_capability(out_, capability); }
  // A cursor move or a pen is the same text every time: each is composed
  // from terminfo once and kept, as the frames of a busy station ask for
  // the same few again and again.
  void move_to(int y, int x) {
    if (!cup_) return;
    if (y < 0 || x < 0 || y >= kMoveRows || x >= kMoveCols) {
      emit(::tiparm(cup_, y, x));
      return;
    }
    std::string& m = moves_[static_cast<std::size_t>(y * kMoveCols + x)];
    if (m.empty()) append_capability(m, ::tiparm(cup_, y, x));
    out_ += m;
  }

  // The terminal's attributes for a cell colour, sent only when they change.
  // Bright foregrounds are bold on an 8-colour terminal; without colours a
  // coloured background shows reversed.
  void set_pen(Attr a) {
    if (pen_ == a) return;
    acs_ = -1;  // sgr0 may or may not leave the alternate set
    std::string& pen = pens_[static_cast<std::size_t>(a) & 0xff];
    if (pen.empty()) pen = compose_pen(a);
    out_ += pen;
    pen_ = a;
  }
  std::string compose_pen(Attr a) {
    std::string keep;
    std::swap(keep, out_);
    const int fg = fg_of(a), bg = bg_of(a);
    emit(sgr0_);
    if (blink_of(a)) emit(blink_);
    if (fg >= 8 && !colors16_) emit(bold_);
    if (!colors_) {
      if (bg != 0) emit(rev_);
    } else if (setaf_) {
      emit(::tiparm(setaf_, kCursesColor[fg & 7] + (colors16_ && fg >= 8 ? 8 : 0)));
      emit(::tiparm(setab_, kCursesColor[bg]));
    } else {
      emit(::tiparm(setf_, fg & 7));
      emit(::tiparm(setb_, bg));
    }
    std::swap(keep, out_);
    return keep;
  }

  void put_cell(Cell cell) {
    set_pen(cell.attr);
    if (utf8_) {
      append_utf8(out_, cell.ch == 0 ? U' ' : cp437_to_unicode(cell.ch));
      return;
    }
    const LineChar lc = line_char_of(cell.ch);
    const char line = lc.name ? acs_chars_[static_cast<unsigned char>(lc.name)] : 0;
    const int alt = line ? 1 : 0;
    if (alt != acs_) {
      emit(alt ? smacs_ : rmacs_);
      acs_ = alt;
    }
    out_ += line ? line : lc.plain;
  }

  // Cells first..last of row y (0-based). The bottom-right cell of a
  // terminal that wraps at once is put in by inserting it, else it is left.
  void draw_run(int y, int first, int last, const Cell* cells) {
    const bool corner = wraps_at_last_cell_ && y == LINES - 1 && last == COLS - 1;
    const int end = corner ? last - 1 : last;
    if (first <= end) {
      move_to(y, first);
      for (int c = first; c <= end; ++c) put_cell(cells[c]);
    }
    if (!corner || last < 1 || !(ich1_ || ich_)) return;
    move_to(y, last - 1);
    put_cell(cells[last]);
    move_to(y, last - 1);
    if (ich1_) emit(ich1_);
    else emit(::tiparm(ich_, 1));
    put_cell(cells[last - 1]);
  }

  // Plain colours and the normal cursor, before the terminal is given back.
  void leave_frame() {
    out_.clear();
    if (acs_ != 0) emit(rmacs_);
    emit(sgr0_);
    emit(cnorm_);
    pen_ = acs_ = -1;
    write_all(out_);
  }

  static const char* cap(const char* name) {
    const char* s = tigetstr(name);
    return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
  }

  void build_reset() {
    std::string r(kKeyModesOff);
    r += "\x1b[0m";
    append_capability(r, cap("cnorm"));
    append_capability(r, cap("rmcup"));
    g_restore.reset_len = std::min(r.size(), sizeof g_restore.reset);
    std::memcpy(g_restore.reset, r.data(), g_restore.reset_len);
  }

  void install_handlers() {
    struct sigaction sa{};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &sa, &old_[i]);
    struct sigaction rs{};
    rs.sa_handler = on_resize;
    sigemptyset(&rs.sa_mask);
    ::sigaction(SIGWINCH, &rs, &old_winch_);
    if (!g_restore.at_exit) {
      std::atexit(on_exit_restore);
      g_restore.at_exit = true;
    }
  }

  void remove_handlers() {
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &old_[i], nullptr);
    ::sigaction(SIGWINCH, &old_winch_, nullptr);
  }

  SCREEN* scr_ = nullptr;
  bool utf8_ = false;
  bool colors_ = false;
  bool colors16_ = false;
  KeyDecoder decoder_;
  std::vector<int> keys_;
  std::vector<Cell> shown_ = std::vector<Cell>(static_cast<std::size_t>(Screen::kRows * Screen::kCols));
  bool drawn_ = false;
  bool cursor_shown_ = false;
  bool bell_pending_ = false;
  bool small_shown_ = false;
  bool suspended_ = false;
  const char* cnorm_ = nullptr;
  const char* civis_ = nullptr;
  const char* bel_ = nullptr;
  const char* cup_ = nullptr;
  static constexpr int kMoveRows = Screen::kRows, kMoveCols = Screen::kCols;
  std::vector<std::string> moves_ = std::vector<std::string>(kMoveRows * kMoveCols);
  std::array<std::string, 256> pens_;
  const char* clear_ = nullptr;
  const char* sgr0_ = nullptr;
  const char* bold_ = nullptr;
  const char* blink_ = nullptr;
  const char* rev_ = nullptr;
  const char* smacs_ = nullptr;
  const char* rmacs_ = nullptr;
  const char* ich1_ = nullptr;
  const char* ich_ = nullptr;
  const char* setaf_ = nullptr;
  const char* setab_ = nullptr;
  const char* setf_ = nullptr;
  const char* setb_ = nullptr;
  bool wraps_at_last_cell_ = false;
  char acs_chars_[256]{};  // by line name: the character to send, 0 when none
  // The frame being put together; it goes out in one write.
  std::string out_;
  int pen_ = -1;  // the attribute the terminal has now (-1: not known)
  int cursor_at_ = 0;  // where the last frame left the cursor (row * 256 + column)
  int acs_ = -1;  // the alternate character set: 1 on, 0 off, -1 not known
  std::uint64_t version_ = 0;
  const Screen* last_ = nullptr;
  struct sigaction old_[std::size(kFatalSignals)]{};
  struct sigaction old_winch_{};
};

}  // namespace

std::unique_ptr<Backend> open_terminal() { return std::make_unique<TerminalBackend>(); }

}  // namespace svc
