/*
 * Finds a named section in a help file and shows it in a scrolling window. Console::show_help()
 * calls load_help(), which reads the whole file and hands its text to help_section(); that walks
 * the text line by line until the section ends. Nothing is cached, so a changed help file shows at
 * the next call.
 */
#include "services/tui/help.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "services/core/cp437.h"
#include "services/core/strings.h"
#include "services/tui/console.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace svc {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  a = trim_space(a);
  b = trim_space(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded; other bytes have to match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// "[NAME]" at the start of a line: the name; nullopt for any other line.
std::optional<std::string_view> header(std::string_view line) {
  std::string_view t = trim_space(line);
  // The '[' is tested on the untrimmed line, so an indented "[NAME]" is ordinary text, while
  // blanks after the ']' are accepted.
  if (line.empty() || line.front() != '[' || t.size() < 2 || t.back() != ']') return std::nullopt;
  return t.substr(1, t.size() - 2);
}

std::string expand_tabs(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '\t') {
      // At least one blank goes in, even at a tab stop: a tab after 3 columns fills to 8, one
      // after 8 fills to 16.
      do r += ' ';
      while (r.size() % 8 != 0);
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace

std::optional<std::vector<std::string>> help_section(std::string_view text, std::string_view name) {
  std::optional<std::vector<std::string>> found;
  bool in = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == ';') continue;
    if (auto h = header(line)) {
      // Any header ends the section, so the first section of a name wins over a later one.
      if (in) break;
      in = same_name(*h, name);
      // Makes the result non-null at once, so an empty section differs from an absent one.
      if (in) found.emplace();
      continue;
    }
    // Converted before the tabs are expanded, so that one byte is one column when the tab stops
    // are counted.
    if (in) found->push_back(expand_tabs(utf8_to_cp437(line)));
  }
  if (found) {
    while (!found->empty() && trim_space(found->back()).empty()) found->pop_back();
  }
  return found;
}

std::optional<std::vector<std::string>> load_help(const std::string& path, std::string_view name) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return help_section(ss.str(), name);
}

void Console::show_help(std::string_view name) {
  // Puts the old flag back on every way out, also when get_key() throws.
  struct Guard {
    bool& flag;
    bool old;
    ~Guard() { flag = old; }
  } guard{in_help_, in_help_};
  in_help_ = true;
  const Attr a = make_attr(color::kBlack, color::kCyan);

  auto lines = load_help(help_file_, name);
  if (!lines || lines->empty()) {
    int w = static_cast<int>(kNoHelpText.size()) + 6;
    Window win(*this, 10, (Screen::kCols - w) / 2 + 1, 5, w, Frame::Double, a, " Help ");
    win.center(3, kNoHelpText);
    get_key();
    return;
  }

  // Wide enough for the help files' 76-column lines, with a blank either side.
  Window win(*this, 4, 1, 18, 80, Frame::Double, a, " Help ");
  const int height = win.inner_last_row() - win.inner_first() + 1;
  const int count = static_cast<int>(lines->size());
  // 0 when the text fits, so the scrolling keys then change nothing. With 40 lines and a height of
  // 16 it is 24, which puts the last line on the bottom row.
  const int last_top = std::max(count - height, 0);
  int top = 0;
  for (;;) {
    win.clear();
    for (int i = 0; i < height && top + i < count; ++i)
      win.put(win.inner_first() + i, win.inner_first() + 1,
              (*lines)[static_cast<std::size_t>(top + i)].substr(0, static_cast<std::size_t>(win.inner_cols() - 2)));
    std::string legend = last_top > 0 ? " \x18\x19 PgUp PgDn Scroll  ESC Close " : " ESC Close ";
    // Redraws the bottom frame line with the double line character before the legend goes over it.
    win.fill(win.rows(), 2, 1, win.cols() - 2, 205, a);
    win.put(win.rows(), win.cols() - static_cast<int>(legend.size()) - 2, legend);
    int k = get_key();
    switch (k) {
      case key::kEsc:
      case key::kEnter:
      case key::kReject:
      case key::kAccept: return;
      case key::kUp: top = std::max(top - 1, 0); break;
      case key::kDown: top = std::min(top + 1, last_top); break;
      case key::kPgUp: top = std::max(top - height, 0); break;
      case key::kPgDn: top = std::min(top + height, last_top); break;
      case key::kHome:
      case key::kFirstPage: top = 0; break;
      case key::kEnd:
      case key::kLastPage: top = last_top; break;
      default: break;
    }
  }
}

}  // namespace svc
