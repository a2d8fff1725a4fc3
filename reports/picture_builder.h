#pragma once
// Building a section image from pieces: literal text and fields of given
// widths, one line after another. The marks of the fields are picked when
// the section is built, among the characters the literal text does not
// use, so a label such as "Start" or "End/Hours" can stand next to as many
// fields as the line needs. The values of a print follow the order in which
// the fields were added (codes of fixed number take none).
//
//   PictureBuilder b;
//   b.lit("│  - Start").to(36).text(7).lit("        │");
//   b.line();
//   svc::Section s = b.build();

#include <string>
#include <string_view>
#include <vector>

#include "services/core/picture.h"
#include "services/report/section.h"

namespace reports {

class PictureBuilder {
 public:
  // Literal text (UTF-8, as it prints).
  PictureBuilder& lit(std::string_view s) {
    cur_.push_back({Piece::Lit, std::string(s), 0, {}});
    col_ += columns(s);
    return *this;
  }
  // Blanks up to (not including) 1-based column `c`.
  PictureBuilder& to(int c) {
    if (c - 1 > col_) lit(std::string(static_cast<std::size_t>(c - 1 - col_), ' '));
    return *this;
  }
  PictureBuilder& sp(int n = 1) { return lit(std::string(static_cast<std::size_t>(n), ' ')); }
  PictureBuilder& text(int width) { return add(width, svc::rpt::text(0)); }
  PictureBuilder& value(int width, svc::Picture p) { return add(width, svc::rpt::field(0, std::move(p))); }
  PictureBuilder& code(int n) { return add(2, svc::rpt::code(0, n)); }
  PictureBuilder& code() { return add(2, svc::rpt::code(0)); }
  // Ends the current line.
  PictureBuilder& line() {
    lines_.push_back(std::move(cur_));
    cur_.clear();
    col_ = 0;
    return *this;
  }
  // An empty line.
  PictureBuilder& blank() {
    if (!cur_.empty()) line();
    return line();
  }
  int column() const { return col_ + 1; }

  svc::Section build(svc::SectionKind kind = svc::SectionKind::Body) {
    if (!cur_.empty()) line();
    std::string used;
    for (const auto& l : lines_)
      for (const auto& p : l)
        if (p.kind == Piece::Lit) used += p.s;
    std::string marks;
    for (int c = 33; c < 127 && marks.size() < count_; ++c)
      if (used.find(static_cast<char>(c)) == std::string::npos) marks += static_cast<char>(c);
    std::vector<std::string> out;
    std::vector<svc::rpt::FieldFormat> legend;
    std::size_t k = 0;
    for (const auto& l : lines_) {
      std::string s;
      for (const auto& p : l) {
        if (p.kind == Piece::Lit) {
          s += p.s;
          continue;
        }
        char m = marks.at(k++);
        s += std::string(static_cast<std::size_t>(p.width), m);
        svc::rpt::FieldFormat f = p.format;
        f.mark = m;
        legend.push_back(f);
      }
      out.push_back(std::move(s));
    }
    return svc::Section(out, legend, kind);
  }

 private:
  struct Piece {
    enum Kind { Lit, Field } kind;
    std::string s;
    int width;
    svc::rpt::FieldFormat format;
  };
  static int columns(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
      if ((c & 0xC0) != 0x80) ++n;  // UTF-8 lead bytes
    return n;
  }
  PictureBuilder& add(int width, svc::rpt::FieldFormat f) {
    cur_.push_back({Piece::Field, {}, width, std::move(f)});
    col_ += width;
    ++count_;
    return *this;
  }

  std::vector<std::vector<Piece>> lines_;
  std::vector<Piece> cur_;
  int col_ = 0;
  std::size_t count_ = 0;
};

// A run of one UTF-8 character.
inline std::string run(std::string_view ch, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += ch;
  return r;
}

}  // namespace reports
