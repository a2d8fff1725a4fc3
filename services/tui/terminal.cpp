#include "services/tui/terminal.h"

// Our headers first: curses.h must not see them, and its function-like
// macros (clear, refresh, move, timeout ...) are turned off.
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// The line and block characters of the code page in the terminal's
// alternate character set, for terminals without Unicode.
chtype acs_of(std::uint8_t c) {
  switch (c) {
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 180: case 181: case 182: case 185: return ACS_RTEE;
    case 195: case 198: case 199: case 204: return ACS_LTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 183: case 184: case 187: case 191: return ACS_URCORNER;
    case 188: case 189: case 190: case 217: return ACS_LRCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 201: case 213: case 214: case 218: return ACS_ULCORNER;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
    case 16: return '>';
    case 17: return '<';
    case 24: return ACS_UARROW;
    case 25: return ACS_DARROW;
    default: break;
  }
  if (c >= 32 && c < 127) return c;
  return c == 0 ? ' ' : '?';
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
    setup_colors();
    ::wclear(stdscr);

    build_reset();
    g_restore.active = 1;
    write_all(kKeyModesOn);
    install_handlers();
  }

  ~TerminalBackend() override {
    remove_handlers();
    write_all(kKeyModesOff);
    if (cnorm_) ::putp(cnorm_);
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
    write_all(kKeyModesOff);
    if (cnorm_) ::putp(cnorm_);
    ::fflush(stdout);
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
    int rows = std::min(LINES, Screen::kRows);
    int cols = std::min(COLS, Screen::kCols);
    constexpr std::size_t kRowBytes = sizeof(Cell) * Screen::kCols;
    for (int r = 1; r <= rows; ++r) {
      const Cell* now = s.row_cells(r);
      Cell* old = &shown_[static_cast<std::size_t>((r - 1) * Screen::kCols)];
      if (!all && std::memcmp(now, old, kRowBytes) == 0) continue;
      // Only the changed stretch of a changed row is handed to curses.
      int first = 0, last = cols - 1;
      if (!all) {
        while (first < cols && now[first] == old[first]) ++first;
        while (last >= first && now[last] == old[last]) --last;
      }
      for (int c = first; c <= last; ++c) put_cell(r - 1, c, now[c]);
      std::memcpy(old, now, kRowBytes);
    }
    const bool show = s.cursor_visible() && s.cursor_row() <= LINES && s.cursor_col() <= COLS;
    if (show) ::wmove(stdscr, s.cursor_row() - 1, s.cursor_col() - 1);
    // The cursor's look and the bell go into the same output as the frame,
    // so one frame is one write; the cursor is switched only when it changes.
    if (show != cursor_shown_ || all) {
      if (const char* cap = show ? cnorm_ : civis_) ::putp(cap);
      cursor_shown_ = show;
    }
    if (bell_pending_) ring();
    ::wrefresh(stdscr);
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
  void ring() {
    bell_pending_ = false;
    if (bel_) ::putp(bel_);
  }
  void sound_pending_bell() {
    if (!bell_pending_) return;
    ring();
    ::fflush(stdout);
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
    ::wattrset(stdscr, A_NORMAL);
    ::werase(stdscr);
    const int width = std::max(COLS, 1);
    const int lines = static_cast<int>((kText.size() + static_cast<std::size_t>(width) - 1) / width);
    for (int i = 0; i < lines; ++i) {
      const std::size_t from = static_cast<std::size_t>(i * width);
      const std::string_view part = kText.substr(from, static_cast<std::size_t>(width));
      const int x = std::max(0, (COLS - static_cast<int>(part.size())) / 2);
      ::mvwaddnstr(stdscr, std::max(0, (LINES - lines) / 2) + i, x, part.data(), static_cast<int>(part.size()));
    }
    if (civis_) ::putp(civis_);
    cursor_shown_ = false;
    ::wrefresh(stdscr);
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

  void setup_colors() {
    if (!has_colors()) return;
    start_color();
    colors16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    if (colors16_) {
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
          short f = static_cast<short>(kCursesColor[fg & 7] + (fg >= 8 ? 8 : 0));
          init_pair(static_cast<short>(1 + bg * 16 + fg), f, kCursesColor[bg]);
        }
    } else {
      pairs8_ = COLOR_PAIRS;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg) {
          int p = pair8(fg, bg);
          if (p > 0 && p < COLOR_PAIRS) init_pair(static_cast<short>(p), kCursesColor[fg], kCursesColor[bg]);
        }
    }
    colors_ = true;
  }

  // With few pairs, light grey on black (the plain text) uses pair 0, the
  // terminal's own default.
  int pair8(int fg, int bg) const {
    int idx = bg * 8 + fg;
    if (pairs8_ > 64) return idx + 1;
    if (idx == 7) return 0;
    return idx == 0 ? 7 : idx;
  }

  void look(Attr a, attr_t& attrs, short& pair) const {
    int fg = fg_of(a), bg = bg_of(a);
    attrs = blink_of(a) ? A_BLINK : A_NORMAL;
    pair = 0;
    if (!colors_) {
      if (bg != 0) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
      return;
    }
    if (colors16_) {
      pair = static_cast<short>(1 + bg * 16 + fg);
    } else {
      pair = static_cast<short>(pair8(fg & 7, bg));
      if (fg >= 8) attrs |= A_BOLD;
    }
  }

  void put_cell(int y, int x, Cell cell) {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    look(cell.attr, attrs, pair);
    if (utf8_) {
      char32_t u = cell.ch == 0 ? U' ' : cp437_to_unicode(cell.ch);
      wchar_t wc[2] = {static_cast<wchar_t>(u), L'\0'};
      cchar_t cc{};
      setcchar(&cc, wc, attrs, pair, nullptr);
      ::mvwadd_wch(stdscr, y, x, &cc);
    } else {
      ::mvwaddch(stdscr, y, x, acs_of(cell.ch) | attrs | COLOR_PAIR(pair));
    }
  }

  static const char* cap(const char* name) {
    const char* s = tigetstr(name);
    return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
  }

  void build_reset() {
    std::string r(kKeyModesOff);
    r += "\x1b[0m";
    if (const char* s = tigetstr("cnorm"); s && s != reinterpret_cast<char*>(-1)) r += s;
    if (const char* s = tigetstr("rmcup"); s && s != reinterpret_cast<char*>(-1)) r += s;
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
  int pairs8_ = 0;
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
  std::uint64_t version_ = 0;
  const Screen* last_ = nullptr;
  struct sigaction old_[std::size(kFatalSignals)]{};
  struct sigaction old_winch_{};
};

}  // namespace

std::unique_ptr<Backend> open_terminal() { return std::make_unique<TerminalBackend>(); }

}  // namespace svc
