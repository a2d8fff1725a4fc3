/*
 * Prints records through a fixed text image whose marked runs are replaced by values. Construction
 * does the checking once: the image is converted to code page 437, each legend mark is looked up,
 * and its run becomes a slot with line, column and width. The slots are then sorted into printing
 * order. Rendering walks image and slots together, copying the literal text between slots and
 * filling each slot to exactly its width, so columns stay aligned whatever the values are. Printer
 * codes come from a separate table passed to each render.
 */
#include "services/report/section.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "services/core/cp437.h"

namespace svc {

// ---- printer codes ----

PrinterCodes::PrinterCodes() {
  for (int n = 1; n <= kCount; ++n) set(n, token(n));
}

std::string PrinterCodes::token(int n) {
  if (n < 1 || n > kCount) throw std::out_of_range("printer code " + std::to_string(n) + " outside 1..35");
  return std::string{'\x07', static_cast<char>(n)};
}

void PrinterCodes::set(int n, std::string_view code) {
  if (n < 1 || n > kCount) throw std::out_of_range("printer code " + std::to_string(n) + " outside 1..35");
  auto& c = c_[static_cast<std::size_t>(n - 1)];
  c[0] = code.size() > 0 ? code[0] : ' ';
  c[1] = code.size() > 1 ? code[1] : ' ';
}

std::string_view PrinterCodes::get(int n) const {
  if (n < 1 || n > kCount) throw std::out_of_range("printer code " + std::to_string(n) + " outside 1..35");
  const auto& c = c_[static_cast<std::size_t>(n - 1)];
  // The view points into this table, so it must not outlive the object, and a later set of the
  // same code shows through it.
  return {c.data(), 2};
}

// ---- sections ----

namespace {

std::string mark_name(char m) {
  return "'" + std::string(1, m) + "'";
}

// Cuts or pads on the right to exactly w bytes: with w = 5, "abc" gains two blanks and "abcdef"
// becomes "abcde".
std::string fit(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

void blank_controls(std::string& s) {
  // The cast matters where char is signed: code page 437 bytes from 128 up would be negative
  // there, compare below 32 and be blanked.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
}

// Zero or a negative n gives 1. The result fits 64 bits up to n = 18.
std::int64_t pow10(int n) {
  std::int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// A number as plain text, for a text field given a number.
std::string plain_number(const rpt::Value::Scaled& n) {
  if (n.scale <= 0) return std::to_string(n.v);
  return format_number(pic::number(0, n.scale), n.v, n.scale);
}

// The general path for one field. render comes here for what its two direct paths do not take:
// numbers in text fields, codes given as values, texts and floating numbers under a picture, and
// numbers that put_fixed_form declines.
std::string render_value(const rpt::FieldFormat& f, const rpt::Value& v, std::size_t w) {
  using K = rpt::FieldFormat::Kind;
  const auto& var = v.get();
  // Codes return before blank_controls below, which would turn the leading byte 7 of a token into
  // a blank.
  if (f.kind == K::CodeValue) {
    if (const auto* s = std::get_if<std::string>(&var)) return fit(*s, w);
    throw std::invalid_argument("a printer code field takes a text");
  }
  std::string out;
  if (f.kind == K::Text) {
    if (const auto* s = std::get_if<std::string>(&var)) out = *s;
    else if (const auto* n = std::get_if<rpt::Value::Scaled>(&var)) out = plain_number(*n);
    else out = std::to_string(std::get<double>(var));
  } else {
    Picture p = f.picture;
    bool fixed_form = p.kind == Picture::Kind::DateMdy || p.kind == Picture::Kind::Time12 ||
                      p.kind == Picture::Kind::Time24;
    // The picture is a copy, so the slot's width can be put in without touching the legend. Dates
    // and times keep their own width and are only cut or padded by the final fit.
    if (!fixed_form) p.width = static_cast<int>(w);
    if (const auto* s = std::get_if<std::string>(&var)) {
      out = format_text(p, *s);
    } else if (const auto* n = std::get_if<rpt::Value::Scaled>(&var)) {
      out = format_value(p, n->v, n->scale);
    } else {
      double d = std::get<double>(var);
      if (fixed_form) {
        out = format_value(p, std::llround(d), 0);
      } else {
        // Scales to a whole number first: 0.125 with two decimals becomes 12.5, which llround
        // takes away from zero to 13, printed as 13 with scale 2, that is 0.13.
        out = format_value(p, std::llround(d * static_cast<double>(pow10(p.decimals))), p.decimals);
      }
    }
  }
  blank_controls(out);
  return fit(std::move(out), w);
}

// The fixed forms of a date or time of day written straight into `out`
// (mm/dd/yy, hh:mm), exactly as format_date and format_time24 give them, so
// a detail line costs no formatted print. False for a value outside the
// plain case (no date, a negative or long time); the caller then formats it.
void put2(std::string& out, int v) {
  // Needs v from 0 to 99, since a larger tens part would run past the character '9'. The checks in
  // put_fixed_form keep to that range.
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}
// Both refusals come before the first character is written, so after false `out` is unchanged and
// the caller can format the value from the start.
bool put_fixed_form(std::string& out, Picture::Kind kind, std::int64_t v) {
  if (kind == Picture::Kind::DateMdy) {
    // The upper bound is tested before the cast, because narrowing a too large number could yield
    // some other, plausible date.
    if (v <= 0 || v > std::numeric_limits<Date>::max()) return false;
    Ymd x = ymd_of(static_cast<Date>(v));
    if (x.year <= 0 || x.month < 1 || x.month > 12 || x.day < 1 || x.day > 31) return false;
    put2(out, x.month);
    out += '/';
    put2(out, x.day);
    out += '/';
    put2(out, x.year % 100);
    return true;
  }
  // Times count from 1, so v = 1 prints as 00:00. The upper bound is inclusive for the same
  // reason: v = 100 * kHour becomes one less and gives hour 99, still two digits.
  if (kind != Picture::Kind::Time24 || v <= 0 || v > 100LL * kHour) return false;
  std::int64_t cs = v - 1;
  put2(out, static_cast<int>(cs / kHour));
  out += ':';
  put2(out, static_cast<int>((cs / kMinute) % 60));
  return true;
}

}  // namespace

Section::Section(std::initializer_list<std::string_view> lines, std::initializer_list<rpt::FieldFormat> legend,
                 SectionKind kind)
    : kind_(kind) {
  std::vector<std::string> l;
  for (auto s : lines) l.emplace_back(s);
  build(l, std::vector<rpt::FieldFormat>(legend));
}

Section::Section(const std::vector<std::string>& lines, const std::vector<rpt::FieldFormat>& legend, SectionKind kind)
    : kind_(kind) {
  build(lines, legend);
}

void Section::build(const std::vector<std::string>& utf8_lines, const std::vector<rpt::FieldFormat>& legend) {
  // Conversion comes before the search for marks because slots count bytes. A box drawing
  // character takes three bytes in UTF-8 but one in code page 437, so only here does a byte offset
  // equal a printed column.
  for (const auto& l : utf8_lines) lines_.push_back(utf8_to_cp437(l));
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const auto& f = legend[i];
    // A blank would match the spacing of the image, and '\0' is what a FieldFormat holds when no
    // mark was set.
    if (f.mark == ' ' || f.mark == '\0') throw std::invalid_argument("a field mark cannot be a blank");
    for (std::size_t j = 0; j < i; ++j)
      if (legend[j].mark == f.mark) throw std::invalid_argument("field mark " + mark_name(f.mark) + " declared twice");
    // Checked at construction so that the table lookup in render cannot throw for a fixed code.
    if (f.kind == rpt::FieldFormat::Kind::Code && (f.code < 1 || f.code > PrinterCodes::kCount))
      throw std::invalid_argument("field " + mark_name(f.mark) + ": printer code outside 1..35");
  }
  // Find the one run of each mark.
  std::vector<int> value_index(legend.size(), -1);
  int next_value = 0;
  // Values are numbered in legend order before the slots are sorted by place. A legend of text,
  // fixed code, number gives 0, -1, 1 and a value count of 2.
  for (std::size_t i = 0; i < legend.size(); ++i)
    if (legend[i].kind != rpt::FieldFormat::Kind::Code) value_index[i] = next_value++;
  value_count_ = static_cast<std::size_t>(next_value);

  for (std::size_t i = 0; i < legend.size(); ++i) {
    const auto& f = legend[i];
    // The scan continues after the first run so that a second one is found and refused. `slot`
    // holds the last run seen, which is the only one once the checks below have passed.
    int runs = 0;
    Slot slot{};
    for (std::size_t ln = 0; ln < lines_.size(); ++ln) {
      const std::string& s = lines_[ln];
      for (std::size_t c = 0; c < s.size();) {
        if (s[c] != f.mark) {
          ++c;
          continue;
        }
        std::size_t e = c;
        while (e < s.size() && s[e] == f.mark) ++e;
        ++runs;
        // For mark d in "  ddd " this stores column 2 and width 3. Continuing at the end of the
        // run counts it once.
        slot = Slot{ln, c, e - c, f, value_index[i]};
        c = e;
      }
    }
    if (runs == 0) throw std::invalid_argument("field mark " + mark_name(f.mark) + " is not in the image");
    if (runs > 1)
      throw std::invalid_argument("field mark " + mark_name(f.mark) + " occurs " + std::to_string(runs) +
                                  " times in the image; pick a mark that is not in its text");
    bool is_code = f.kind == rpt::FieldFormat::Kind::Code || f.kind == rpt::FieldFormat::Kind::CodeValue;
    if (is_code && slot.width != 2)
      throw std::invalid_argument("printer code field " + mark_name(f.mark) + " must be two columns wide");
    slots_.push_back(slot);
  }
  // render moves through the slots with one index that never steps back, so they must be in
  // printing order. Two slots cannot tie, since different marks cannot share a column.
  std::sort(slots_.begin(), slots_.end(),
            [](const Slot& a, const Slot& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; });
}

void Section::render(std::string& out, std::span<const rpt::Value> values, const PrinterCodes& codes,
                     std::string_view line_end) const {
  // Tested before anything is appended, so a wrong count leaves `out` as it was.
  if (values.size() != value_count_)
    throw std::invalid_argument("section takes " + std::to_string(value_count_) + " values, given " +
                                std::to_string(values.size()));
  // Written straight into `out`: a report prints a section for every record,
  // so a text field (the common case) costs no string of its own.
  std::size_t k = 0;
  for (std::size_t ln = 0; ln < lines_.size(); ++ln) {
    const std::string& img = lines_[ln];
    std::size_t col = 0;
    // k carries over from line to line, and a line without fields skips this loop and is copied
    // whole below.
    for (; k < slots_.size() && slots_[k].line == ln; ++k) {
      const Slot& s = slots_[k];
      // Copies the literal text since the previous field. With fields at column 6, width 8, and
      // column 17, the first step copies 6 bytes and moves col to 14, the second copies the 3
      // bytes between them.
      out.append(img, col, s.col - col);
      col = s.col + s.width;
      if (s.value_index < 0) {
        out.append(fit(std::string(codes.get(s.format.code)), s.width));
        continue;
      }
      const rpt::Value& v = values[static_cast<std::size_t>(s.value_index)];
      const auto* text = std::get_if<std::string>(&v.get());
      if (text != nullptr && s.format.kind == rpt::FieldFormat::Kind::Text) {
        std::size_t n = std::min(text->size(), s.width);
        std::size_t at = out.size();
        out.append(*text, 0, n);
        // Only the bytes just appended are blanked. Earlier parts of `out` may hold printer codes,
        // which must stay intact.
        for (std::size_t i = at; i < out.size(); ++i)
          if (static_cast<unsigned char>(out[i]) < 32) out[i] = ' ';
        out.append(s.width - n, ' ');
        continue;
      }
      const auto* num = std::get_if<rpt::Value::Scaled>(&v.get());
      if (num != nullptr && s.format.kind == rpt::FieldFormat::Kind::Value) {
        std::size_t at = out.size();
        if (put_fixed_form(out, s.format.picture.kind, num->v)) {
          std::size_t n = out.size() - at;
          // A fixed form wider than its run loses its right end: mm/dd/yy in five columns prints
          // as mm/dd.
          if (n > s.width) out.resize(at + s.width);
          else out.append(s.width - n, ' ');
          continue;
        }
      }
      out.append(render_value(s.format, v, s.width));
    }
    // When the last field ends the line, col equals the image's length and this appends nothing.
    out.append(img, col, std::string::npos);
    out += line_end;
  }
}

}  // namespace svc
