#pragma once
// String services used by every layer: the small text operations the
// procedures are written with. Texts are code page 437 bytes; positions are
// 1-based like the procedures count them; a position or length outside the
// text takes only what lies inside, never fails.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/core/picture.h"
#include "services/core/text.h"

namespace svc {

// The text without its trailing blanks.
inline std::string clip(std::string_view s) { return std::string(clip_view(s)); }

// `length` characters from position `start` (1 is the first); the part that
// lies outside the text is left out.
inline std::string sub(std::string_view s, int start, int length) {
  if (length <= 0) return {};
  long long from = start - 1LL;
  long long to = from + length;
  from = std::max(from, 0LL);
  to = std::min<long long>(to, static_cast<long long>(s.size()));
  if (from >= to) return {};
  return std::string(s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

// Letters a-z made A-Z; every other byte unchanged.
inline std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// The text without leading and trailing blanks.
inline std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text without leading and trailing white space (blanks, tabs, line
// ends): for lines read from settings files and program output.
inline std::string_view trim_space(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The text made exactly `width` characters: blanks added, or the rest cut.
inline std::string pad(std::string_view s, std::size_t width) {
  std::string r(s.substr(0, std::min(s.size(), width)));
  r.resize(width, ' ');
  return r;
}

inline int len(std::string_view s) { return static_cast<int>(s.size()); }

// The text without leading and trailing blanks, centred in `width` columns;
// an odd blank goes to the right. A longer text keeps its first `width`
// characters.
inline std::string center(std::string_view s, int width) {
  if (width <= 0) return {};
  auto w = static_cast<std::size_t>(width);
  s = clip_view(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.size() >= w) return std::string(s.substr(0, w));
  std::size_t left = (w - s.size()) / 2;
  std::string r(left, ' ');
  r += s;
  r.resize(w, ' ');
  return r;
}

// The text without trailing blanks, right-aligned in `width` columns. A
// longer text keeps its first `width` characters.
inline std::string right(std::string_view s, int width) {
  if (width <= 0) return {};
  auto w = static_cast<std::size_t>(width);
  s = clip_view(s);
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

// The character repeated n times (none for n <= 0).
inline std::string repeat(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string(); }

// The position (1-based) at which `needle` occurs in `hay`, or 0. The search
// looks at positions start, start + step, start + 2*step ...: step 1 finds the
// text anywhere, a step equal to the needle's length finds it only on the
// boundaries of fixed-width entries (a list of 5-character codes, say).
// An empty needle, a step below 1 or a start below 1 finds nothing.
inline int instring(std::string_view needle, std::string_view hay, int step = 1, int start = 1) {
  if (needle.empty() || step < 1 || start < 1) return 0;
  for (std::size_t p = static_cast<std::size_t>(start - 1); p + needle.size() <= hay.size();
       p += static_cast<std::size_t>(step))
    if (hay.compare(p, needle.size(), needle) == 0) return static_cast<int>(p + 1);
  return 0;
}

// A value shown by its picture (see services/core/picture.h, the one place
// where pictures are formatted).
inline std::string format_by(const Picture& p, std::int64_t v, int scale = 0) { return format_value(p, v, scale); }
inline std::string format_by(const Picture& p, std::string_view s) { return format_text(p, s); }

}  // namespace svc
