/*
 * Turns stored integers into display text and typed text back into integers, as directed by a
 * Picture. format_value and parse_value choose the routine by the picture's kind; numbers are
 * integers with `scale` implied decimals, dates are day numbers and times are hundredths plus one.
 * Blank input parses to 0, or to blanks for a pattern, and text that cannot be taken gives
 * nullopt. refusal words the reason for such a text, running the number tests again where it needs
 * them.
 */
#include "services/core/picture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "services/core/text.h"
#include "services/core/strings.h"

namespace svc {
namespace {

std::int64_t pow10(int n) {
  std::int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// Pads on the left; a text that does not fit becomes all '#', so that a cut number is not mistaken
// for a smaller one. A width of 0 or less means no limit.
std::string fit_right(std::string s, int width) {
  if (width <= 0) return s;
  auto w = static_cast<std::size_t>(width);
  if (s.size() > w) return std::string(w, '#');
  return std::string(w - s.size(), ' ') + s;
}

// Reads an unsigned run of digits; false when there is none.
bool read_digits(std::string_view& s, int& out, int max_digits = 9) {
  // Takes digits off the front of `s` and stops after max_digits, leaving further digits for the
  // caller to meet. The default of 9 keeps the value within an int.
  int n = 0;
  int v = 0;
  while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front())) && n < max_digits) {
    v = v * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++n;
  }
  out = v;
  return n > 0;
}

}  // namespace

namespace pic {
Picture text(int width) { return Picture{Picture::Kind::Text, width, 0, false, false, {}}; }
Picture number(int width, int decimals, bool blank_zero, bool commas) {
  return Picture{Picture::Kind::Number, width, decimals, blank_zero, commas, {}};
}
Picture date() { return Picture{Picture::Kind::DateMdy, 8, 0, false, false, {}}; }
Picture time12() { return Picture{Picture::Kind::Time12, 7, 0, false, false, {}}; }
Picture time24() { return Picture{Picture::Kind::Time24, 5, 0, false, false, {}}; }
Picture pattern(std::string_view mask) {
  return Picture{Picture::Kind::Pattern, static_cast<int>(mask.size()), 0, false, false, std::string(mask)};
}
}  // namespace pic

std::string format_number(const Picture& p, std::int64_t v, int scale) {
  if (v == 0 && p.blank_zero) return std::string(static_cast<std::size_t>(std::max(p.width, 0)), ' ');
  bool neg = v < 0;
  // Round to the picture's decimals (half away from zero).
  std::int64_t mag = neg ? -v : v;
  if (scale > p.decimals) {
    std::int64_t div = pow10(scale - p.decimals);
    // Half the divisor is added first: -1235 at scale 3 with 2 decimals is (1235 + 5) / 10 = 124,
    // shown as -1.24.
    mag = (mag + div / 2) / div;
  } else if (scale < p.decimals) {
    mag *= pow10(p.decimals - scale);
  }
  std::int64_t unit = pow10(p.decimals);
  std::string whole = std::to_string(mag / unit);
  if (p.commas) {
    std::string c;
    int k = 0;
    for (auto it = whole.rbegin(); it != whole.rend(); ++it) {
      if (k > 0 && k % 3 == 0) c.insert(c.begin(), ',');
      c.insert(c.begin(), *it);
      ++k;
    }
    whole = c;
  }
  // A value that rounds to nothing loses its sign: -4 at scale 3 with 2 decimals shows 0.00, not
  // -0.00.
  std::string s = (neg && mag != 0 ? "-" : "") + whole;
  if (p.decimals > 0) {
    std::string frac = std::to_string(mag % unit);
    // The remainder has lost its leading zeros, so they are put back: 105 with 2 decimals is 1 and
    // 5, shown as 1.05.
    s += '.' + std::string(static_cast<std::size_t>(p.decimals) - frac.size(), '0') + frac;
  }
  return fit_right(s, p.width);
}

std::string format_date(Date d) {
  if (d == 0) return std::string(8, ' ');
  Ymd x = ymd_of(d);
  if (x.year == 0) return std::string(8, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", x.month, x.day, x.year % 100);
  return buf;
}

std::string format_time12(Time t) {
  if (t <= 0) return std::string(7, ' ');
  int cs = (t - 1) % kDay;  // the end-of-day midnight shows as 12:00AM
  int h = cs / kHour;
  int m = (cs / kMinute) % 60;
  int h12 = h % 12 == 0 ? 12 : h % 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d:%02d%s", h12, m, h < 12 ? "AM" : "PM");
  return buf;
}

std::string format_time24(Time t) {
  if (t == 0) return std::string(5, ' ');
  // Not reduced to one day, so 8,640,001 shows as 24:00. A negative count is shown by size with a
  // minus in front: -539,999 is -540,000 hundredths, or -01:30.
  std::int64_t cs = static_cast<std::int64_t>(t) - 1;
  bool neg = cs < 0;
  if (neg) cs = -cs;
  std::int64_t h = cs / kHour;
  std::int64_t m = (cs / kMinute) % 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02lld:%02lld", neg ? "-" : "", static_cast<long long>(h),
                static_cast<long long>(m));
  return buf;
}

std::string format_value(const Picture& p, std::int64_t v, int scale) {
  switch (p.kind) {
    case Picture::Kind::DateMdy:
      return format_date(static_cast<Date>(v));
    case Picture::Kind::Time12:
      return format_time12(static_cast<Time>(v));
    case Picture::Kind::Time24:
      return format_time24(static_cast<Time>(v));
    case Picture::Kind::Number:
      return format_number(p, v, scale);
    case Picture::Kind::Text:
    case Picture::Kind::Pattern:
      break;
  }
  return format_text(p, std::to_string(v));
}

// Cuts on the right or pads with blanks to exactly the width; a width of 0 or less returns the
// text whole.
std::string format_text(const Picture& p, std::string_view s) {
  if (p.width <= 0) return std::string(s);
  auto w = static_cast<std::size_t>(p.width);
  std::string out(s.substr(0, w));
  out.resize(w, ' ');
  return out;
}

namespace {

// The parts of a typed number: sign, the digits before and after the point.
// False when it is not a number at all: a character other than a digit, one
// point and commas, or a comma that does not separate thousands.
struct NumberText {
  bool neg = false;
  std::string whole;
  std::string frac;
};
bool split_number(std::string_view s, NumberText& n, bool& bad_commas) {
  bad_commas = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    n.neg = s.front() == '-';
    s.remove_prefix(1);
  }
  auto point = s.find('.');
  std::string_view w = s.substr(0, point);
  std::string_view f = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  for (char c : f)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  std::size_t group = 0;
  bool commas = w.find(',') != std::string_view::npos;
  std::size_t groups = 0;
  // Runs one step past the end so that the last group is checked like the others: in "1,23" it has
  // two digits and sets bad_commas.
  for (std::size_t i = 0; i <= w.size(); ++i) {
    if (i == w.size() || w[i] == ',') {
      // "1,234,567": the first group has one to three digits, every later one three.
      if (commas && (group == 0 || group > 3 || (groups > 0 && group != 3))) bad_commas = true;
      ++groups;
      group = 0;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
    n.whole += w[i];
    ++group;
  }
  n.frac = std::string(f);
  // Either side of the point may be empty, as in ".5" or "5.", but not both.
  if (n.whole.empty() && n.frac.empty()) return false;
  return !bad_commas;
}

// Digits after the point a number picture takes: the ones it shows.
int decimals_taken(const Picture& p, int scale) {
  return p.kind == Picture::Kind::Number ? std::min(p.decimals, scale) : 0;
}

// The digits past the ones taken are all zeros (1.230 is 1.23; 1.239 is not).
bool only_zeros_past(const std::string& frac, int taken) {
  for (std::size_t i = static_cast<std::size_t>(std::max(taken, 0)); i < frac.size(); ++i)
    if (frac[i] != '0') return false;
  return true;
}

}  // namespace

std::optional<std::int64_t> parse_number(const Picture& p, std::string_view s, int scale) {
  s = trim_space(s);
  if (s.empty()) return 0;
  NumberText n;
  bool bad_commas = false;
  if (!split_number(s, n, bad_commas)) return std::nullopt;
  // A value is never changed silently: no digit past the ones shown.
  const int taken = decimals_taken(p, scale);
  if (!only_zeros_past(n.frac, taken)) return std::nullopt;
  // Leading zeros don't count towards the limit of 11 digits. With the whole part below 10^11, the
  // multiplication by pow10 further down fits in 64 bits up to scale 7.
  std::size_t lead = n.whole.find_first_not_of('0');
  if (lead != std::string::npos && n.whole.size() - lead > 11) return std::nullopt;
  std::int64_t whole = 0;
  for (char c : n.whole) whole = whole * 10 + (c - '0');
  std::int64_t frac = 0;
  // Fills the fraction up to the scale with zeros: 1.5 at scale 2 gives 50, and the value is 150.
  for (int i = 0; i < scale; ++i)
    frac = frac * 10 + (static_cast<std::size_t>(i) < n.frac.size() && i < taken ? n.frac[static_cast<std::size_t>(i)] - '0' : 0);
  std::int64_t v = whole * pow10(scale) + frac;
  return n.neg ? -v : v;
}

// Meant for text that parse_value has turned down. Date, time and pattern kinds get their message
// without a look at the text; a number goes through the tests again in parse_number's order, and
// one that passes them gets the last message.
std::string refusal(const Picture& p, std::string_view s) {
  switch (p.kind) {
    case Picture::Kind::DateMdy: return "INVALID DATE - USE MM/DD/YY";
    case Picture::Kind::Time12: return "INVALID TIME - USE HH:MMAM";
    case Picture::Kind::Time24: return "INVALID TIME - USE HH:MM";
    case Picture::Kind::Pattern: return "INVALID NUMBER - USE " + p.mask;
    case Picture::Kind::Text:
    case Picture::Kind::Number: break;
  }
  NumberText n;
  bool bad_commas = false;
  if (!split_number(trim_space(s), n, bad_commas))
    return bad_commas ? "COMMAS ONLY BETWEEN THOUSANDS" : "INVALID NUMBER";
  const int shown = p.kind == Picture::Kind::Number ? p.decimals : 0;
  if (!only_zeros_past(n.frac, shown)) {
    if (shown == 0) return "WHOLE NUMBERS ONLY";
    return "ONLY " + std::to_string(shown) + (shown == 1 ? " DECIMAL" : " DECIMALS") + " ALLOWED";
  }
  return "NUMBER TOO LARGE";
}

std::optional<Date> parse_date(std::string_view s, int reference_year) {
  s = trim_space(s);
  if (s.empty()) return 0;
  int m = 0;
  int d = 0;
  int y = 0;
  int ydigits = 0;
  bool all_digits = true;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) all_digits = false;
  if (all_digits) {
    // mmddyy or mmddyyyy
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    m = (s[0] - '0') * 10 + (s[1] - '0');
    d = (s[2] - '0') * 10 + (s[3] - '0');
    std::string_view rest = s.substr(4);
    read_digits(rest, y, 4);
    ydigits = static_cast<int>(s.size()) - 4;
  } else {
    std::string_view r = s;
    if (!read_digits(r, m, 2)) return std::nullopt;
    if (r.empty() || (r.front() != '/' && r.front() != '-' && r.front() != '.')) return std::nullopt;
    r.remove_prefix(1);
    if (!read_digits(r, d, 2)) return std::nullopt;
    if (r.empty() || (r.front() != '/' && r.front() != '-' && r.front() != '.')) return std::nullopt;
    r.remove_prefix(1);
    // Kept to count the year's digits, since the value alone cannot tell 24 from 0024; only a year
    // of one or two digits is expanded.
    std::string_view before = r;
    if (!read_digits(r, y, 4)) return std::nullopt;
    ydigits = static_cast<int>(before.size() - r.size());
    if (!trim_space(r).empty()) return std::nullopt;
  }
  if (ydigits <= 2) y = expand_year(y, reference_year);
  // date_of would roll February 30 into March, so the day is tested first, and after the year is
  // expanded because the length of February depends on it.
  if (m < 1 || m > 12 || d < 1 || d > days_in_month(m, y)) return std::nullopt;
  Date r = date_of(m, d, y);
  // Returning 0 would read as an empty field, while here a date was typed that is out of range,
  // such as 01/01/1800.
  if (r == 0) return std::nullopt;
  return r;
}

std::optional<Time> parse_time(std::string_view s) {
  s = trim_space(s);
  if (s.empty()) return 0;
  int h = 0;
  int m = 0;
  int sec = 0;
  std::string_view r = s;
  // Takes at most two digits, so minutes need the colon: 0830 leaves 30 behind and is refused
  // below.
  if (!read_digits(r, h, 2)) return std::nullopt;
  if (!r.empty() && r.front() == ':') {
    r.remove_prefix(1);
    if (!read_digits(r, m, 2)) return std::nullopt;
    if (!r.empty() && r.front() == ':') {
      r.remove_prefix(1);
      if (!read_digits(r, sec, 2)) return std::nullopt;
    }
  }
  r = trim_space(r);
  int ampm = 0;  // 0 none, 1 AM, 2 PM
  if (!r.empty()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(r.front())));
    if (c == 'A')
      ampm = 1;
    else if (c == 'P')
      ampm = 2;
    else
      return std::nullopt;
    r.remove_prefix(1);
    if (!r.empty() && std::toupper(static_cast<unsigned char>(r.front())) == 'M') r.remove_prefix(1);
    if (!trim_space(r).empty()) return std::nullopt;
  }
  if (m > 59 || sec > 59) return std::nullopt;
  if (ampm != 0) {
    if (h < 1 || h > 12) return std::nullopt;
    // 12AM is hour 0 and 12PM stays 12; the other PM hours gain 12, so 1PM is 13.
    if (ampm == 1 && h == 12) h = 0;
    if (ampm == 2 && h != 12) h += 12;
  } else if (h > 24 || (h == 24 && (m != 0 || sec != 0))) {
    return std::nullopt;
  }
  // The one that time_of adds keeps midnight (1) apart from no time (0); 24:00 gives 8,640,001,
  // the end of the day.
  return time_of(h, m, sec);
}

// Only the digits of the typed text count; its punctuation is dropped and the mask's own is put
// in, so 12345 with ##-### gives 12-345. Blank text gives blanks of the mask's length, and other
// text without a digit is refused.
std::optional<std::string> parse_pattern(const Picture& p, std::string_view s) {
  std::string digits;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  std::size_t need = 0;
  for (char c : p.mask)
    if (c == '#') ++need;
  if (digits.empty()) {
    if (!trim_space(s).empty()) return std::nullopt;
    return std::string(p.mask.size(), ' ');
  }
  if (digits.size() != need) return std::nullopt;
  std::string out = p.mask;
  std::size_t k = 0;
  for (char& c : out)
    if (c == '#') c = digits[k++];
  return out;
}

std::optional<std::int64_t> parse_value(const Picture& p, std::string_view s, int scale,
                                        int reference_year) {
  switch (p.kind) {
    case Picture::Kind::DateMdy:
      return parse_date(s, reference_year);
    case Picture::Kind::Time12:
    case Picture::Kind::Time24:
      return parse_time(s);
    case Picture::Kind::Number:
    case Picture::Kind::Text:
    case Picture::Kind::Pattern:
      break;
  }
  // Text and Pattern kinds are read as whole numbers here, as decimals_taken gives them 0; the
  // filled-in mask comes from parse_pattern.
  return parse_number(p, s, scale);
}

}  // namespace svc
