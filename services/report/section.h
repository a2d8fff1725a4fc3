#pragma once
// Report sections: a fixed text image of one or more lines with fields in
// it, declared as data the way it prints.
//
// An image line is the printed line itself, written in UTF-8 (box drawing
// characters as they look; they print as their code page 437 bytes). A field
// is a run of one mark character, as wide as the field; the legend says
// what each mark is. A mark must form exactly one run in the section (so a
// mark letter cannot also occur in the section's literal text — the
// constructor refuses such a section), and every legend mark must be there.
//
//   using namespace svc::rpt;
//   const Section kDetail{
//       {"      dddddddd   ttttt   aaaaaaaaa   HHHHH"},
//       {field('d', pic::date()), field('t', pic::time24()), text('a'),
//        field('H', pic::number(0, 2))}};
//   report.print(kDetail, {vti.DATE, vti.ATIME, action, hours});
//
// Field kinds:
//   text(m)          a text, clipped to the run's width and padded with blanks
//   field(m, pic)    a value formatted by the picture (services/core/picture.h)
//                    to the run's width: numbers right-aligned (a number that
//                    does not fit shows as "#"s rather than wrong digits),
//                    dates and times in their fixed forms
//   code(m, n)       printer code n of the report's code table (PrinterCodes)
//   code(m)          a printer code given with the values (PITCH_CODE, ...)
// Code fields are two columns wide: the code's two characters, a shorter
// code padded with a blank.
//
// The values of a print are given in legend order, one for each field that
// is not a code(m, n). Control bytes (0-31) inside a text or number value
// print as blanks, so a stray form feed or printer-code byte in the data can
// neither end a page nor send a control sequence; code values pass
// unchanged.
//
// A section's kind marks the page header and the page footer; printing the
// page footer ends the page (Report::print).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "services/core/picture.h"
#include "services/core/text.h"

namespace svc {

// The 35 printer codes a report writes. By default code n is the token of
// two bytes 7 and n, which the delivery replaces by the chosen printer's
// control sequence n; the report program puts in the codes of its
// print-control record.
class PrinterCodes {
 public:
  static constexpr int kCount = 35;
  PrinterCodes();
  // The two-byte token 7, n; n outside 1..35 is a fault (std::out_of_range).
  static std::string token(int n);
  // Code n as two characters (padded with a blank, clipped to two).
  void set(int n, std::string_view code);
  std::string_view get(int n) const;

 private:
  std::array<std::array<char, 2>, kCount> c_{};
};

namespace rpt {

struct FieldFormat {
  enum class Kind : std::uint8_t { Text, Value, Code, CodeValue };
  char mark = 0;
  Kind kind = Kind::Text;
  Picture picture{};
  int code = 0;
};

inline FieldFormat text(char mark) { return {mark, FieldFormat::Kind::Text, pic::text(0), 0}; }
inline FieldFormat field(char mark, Picture p) { return {mark, FieldFormat::Kind::Value, std::move(p), 0}; }
inline FieldFormat code(char mark, int n) { return {mark, FieldFormat::Kind::Code, pic::text(2), n}; }
inline FieldFormat code(char mark) { return {mark, FieldFormat::Kind::CodeValue, pic::text(2), 0}; }

// A value bound to a field: a text, a whole number, a scaled number
// (decimal(v, s) means v / 10^s) or a floating number rounded to the
// picture's decimals.
class Value {
 public:
  struct Scaled {
    std::int64_t v;
    int scale;
  };
  Value() : v_(std::string()) {}
  Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT: binding texts is the normal use
  Value(const char* s) : v_(std::string(s)) {}       // NOLINT
  Value(const std::string& s) : v_(s) {}             // NOLINT
  Value(char c) : v_(std::string(1, c)) {}           // NOLINT
  template <std::size_t N>
  Value(const Text<N>& t) : v_(std::string(t.view())) {}  // NOLINT
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
  Value(T n) : v_(Scaled{static_cast<std::int64_t>(n), 0}) {}  // NOLINT
  Value(double d) : v_(d) {}                                   // NOLINT
  Value(Scaled s) : v_(s) {}                                   // NOLINT

  const std::variant<std::string, Scaled, double>& get() const { return v_; }

 private:
  std::variant<std::string, Scaled, double> v_;
};

inline Value decimal(std::int64_t v, int scale) { return Value(Value::Scaled{v, scale}); }

}  // namespace rpt

enum class SectionKind : std::uint8_t { Body, PageHeader, PageFooter };

class Section {
 public:
  // Throws std::invalid_argument when the image and the legend disagree
  // (a mark missing, in two runs, declared twice, or a code field not two
  // columns wide), naming the mark.
  Section(std::initializer_list<std::string_view> lines, std::initializer_list<rpt::FieldFormat> legend = {},
          SectionKind kind = SectionKind::Body);
  Section(const std::vector<std::string>& lines, const std::vector<rpt::FieldFormat>& legend,
          SectionKind kind = SectionKind::Body);

  int lines() const { return static_cast<int>(lines_.size()); }
  SectionKind kind() const { return kind_; }
  // How many values a print takes.
  std::size_t value_count() const { return value_count_; }

  // Appends the section's lines, each followed by `line_end`, with the
  // values in place. Throws std::invalid_argument when the number of values
  // is not value_count().
  void render(std::string& out, std::span<const rpt::Value> values, const PrinterCodes& codes,
              std::string_view line_end) const;

 private:
  struct Slot {
    std::size_t line;
    std::size_t col;
    std::size_t width;
    rpt::FieldFormat format;
    int value_index;  // -1 for a fixed printer code
  };
  void build(const std::vector<std::string>& utf8_lines, const std::vector<rpt::FieldFormat>& legend);

  std::vector<std::string> lines_;  // code page 437, fields still marked
  std::vector<Slot> slots_;         // in line and column order
  std::size_t value_count_ = 0;
  SectionKind kind_;
};

}  // namespace svc
