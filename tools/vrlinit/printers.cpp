// The printer models delivered with the system and the print-control token
// record.
//
// A report writes a printer code as the byte 7 followed by the code number
// n; the delivery replaces it by sequence n of the chosen printer. The
// sequences are stored in record order, and codes 19 to 23 do not sit in
// their own slots (see record_slot). What each code does, and which slot of
// the PRINTERS record holds it:
//
//   code  slot  used by the reports for
//    1     1    the start of every page: reset the printer to its defaults
//    2     2    the end of every page, after the page number: attributes off
//    3     3    10 characters per inch   (print size "10 CPI")
//    4     4    12 characters per inch   (print size "12 CPI")
//    5     5    17 characters per inch   (print size "17 CPI", condensed)
//   13    13    heading emphasis on (double strike), around page headings
//   14    14    heading emphasis off
//   15    15    bold on  (the "Bold" print option)
//   16    16    bold off (at the end of lines that start with bold on)
//   17    17    italic on (the "Italic" print option)
//   18    18    italic off
//   19    21    the end of the printer set-up line: 6 lines per inch
//   20    22    letter quality (print quality "LETTER")
//   21    23    draft quality  (print quality "DRAFT")
//   22    19    underline on, around titles and column heads
//   23    20    underline off
//   28    28    the page format of the time-card reports: 66-line portrait
//                page (first captioned set, "PAGE")
//
// The other codes (6 to 12, 24 to 27, 29 to 35) are not used by the reports
// and stay empty, so a site can fill them for its own printers. The byte
// before each sequence holds its length. The 9-pin ProPrinter has neither
// italics nor a letter-quality mode, and the Toshiba and Okidata models are
// driven in their Epson-compatible mode; DeskJet and LaserJet both speak
// PCL.

#include <string>
#include <utility>
#include <vector>

#include "tools/vrlinit/delivered.h"
#include "tools/vrlinit/files.h"
#include "tools/vrlinit/printers.h"

namespace vrlinit {
namespace {

std::string esc(std::string_view rest) { return "\x1B" + std::string(rest); }

using Codes = std::vector<std::pair<int, std::string>>;

// Epson ESC/P, 9 and 24 pins alike.
Codes epson() {
  return {{1, esc("@")},
          {2, esc("F") + esc("5") + esc("-0") + esc("H")},
          {3, "\x12" + esc("P")},  // DC2 first: leave condensed mode
          {4, "\x12" + esc("M")},
          {5, esc("P") + "\x0F"},
          {13, esc("G")},
          {14, esc("H")},
          {15, esc("E")},
          {16, esc("F")},
          {17, esc("4")},
          {18, esc("5")},
          {19, esc("2")},
          {20, esc("x1")},
          {21, esc("x0")},
          {22, esc("-1")},
          {23, esc("-0")},
          {28, esc("C") + "\x42"}};  // form length 66 lines
}

// IBM ProPrinter: DC2 / ESC : / SI select the pitch.
Codes proprinter(bool letter_quality) {
  Codes c = {{1, "\x12" + esc("F") + esc("H") + esc("-0")},
             {2, esc("F") + esc("H") + esc("-0")},
             {3, "\x12"},
             {4, esc(":")},
             {5, "\x0F"},
             {13, esc("G")},
             {14, esc("H")},
             {15, esc("E")},
             {16, esc("F")},
             {19, esc("2")},
             {22, esc("-1")},
             {23, esc("-0")},
             {28, esc("C") + "\x42"}};
  if (letter_quality) {
    c.emplace_back(20, esc("I") + std::string(1, '\x02'));
    c.emplace_back(21, esc("I") + std::string(1, '\x00'));
  }
  return c;
}

// HP PCL, for the LaserJet and DeskJet families. Code 2 must not reset the
// printer: a reset ejects the page, and the form feed after it would then
// eject an empty one.
Codes pcl() {
  return {{1, esc("E")},
          {2, esc("(s0B") + esc("(s0S") + esc("&d@")},
          {3, esc("(s10H")},
          {4, esc("(s12H")},
          {5, esc("(s16.67H")},
          {13, esc("(s3B")},
          {14, esc("(s0B")},
          {15, esc("(s3B")},
          {16, esc("(s0B")},
          {17, esc("(s1S")},
          {18, esc("(s0S")},
          {19, esc("&l6D")},
          {20, esc("(s2Q")},
          {21, esc("(s1Q")},
          {22, esc("&d0D")},
          {23, esc("&d@")},
          {28, esc("&l0O")}};
}

data::PriRec model(std::string_view name, const Codes& codes) {
  data::PriRec p;
  p.NAME = name;
  for (const auto& [code, bytes] : codes) p.set_sequence(record_slot(code), bytes);
  p.SET[0].CAPTION = codes.empty() ? "" : "PAGE";
  return p;
}

}  // namespace

std::vector<data::PriRec> printer_models() {
  return {
      model("Plain Text", {}),
      model("Epson 9 Pin", epson()),
      model("Epson 24 Pin", epson()),
      model("ProPrinter 9 Pin", proprinter(false)),
      model("ProPrinter 24 Pin", proprinter(true)),
      model("Toshiba", epson()),
      model("Okidata MicroLine", epson()),
      model("LaserJet", pcl()),
      model("DeskJet", pcl()),
  };
}

void add_printers(svc::RecFile<data::PriRec>& pri) {
  for (const auto& p : printer_models()) add(pri, p);
}

void add_tokens(svc::RecFile<data::TokRec>& tok) {
  data::TokRec t;
  for (int n = 1; n <= 35; ++n) {
    const char token[2] = {'\x07', static_cast<char>(n)};
    t.code(n) = std::string_view(token, 2);
  }
  add(tok, t);
}

}  // namespace vrlinit
