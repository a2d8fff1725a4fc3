#pragma once
// Small readers of the printer languages the bar-code library speaks, for the
// tests: each turns a byte stream back into the page of dots the printer
// would print. They know only the commands the library is meant to send and
// fail on anything else, so a stray byte shows up as a failed read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bctest {

struct Page {
  int dpi_x = 0;
  int dpi_y = 0;
  int w = 0;
  int h = 0;
  std::vector<std::vector<std::uint8_t>> rows;  // 1 = ink
  void set(int x, int y);
  bool at(int x, int y) const;
  // 8-bit grey image (0 ink, 255 paper) with a margin of paper around it.
  std::vector<std::uint8_t> grey(int margin, int& gw, int& gh) const;
};

// Reads the output of library printer `printer` (1..14 except 13). Returns
// false with the reason in `error` when a byte is not understood.
bool read_output(int printer, std::string_view bytes, Page& page, std::string& error);

// Renders PostScript with Ghostscript at `dpi` into a page.
bool render_postscript(std::string_view ps, int dpi, Page& page, std::string& error);

// Decodes every bar code zxing finds in the page ("" entries not included).
std::vector<std::string> decode_all(const Page& page);

// The runs of ink along row y, from the first ink to the last: alternating
// dark and light widths in dots, starting dark.
std::vector<int> runs(const Page& page, int y);

}  // namespace bctest
