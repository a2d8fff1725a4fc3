// Bar codes printed by each printer language, read back into dots and
// decoded by zxing-cpp.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "services/barcode/command.h"
#include "services/barcode/graphics.h"
#include "services/barcode/library.h"
#include "services/barcode/symbol.h"
#include "tests/barcode/readers.h"

namespace {

struct Printed {
  bctest::Page page;
  std::string bytes;
};

Printed print_line(int printer, int type, const std::string& line, int density = 2, int ratio = 3) {
  bc::Library lib;
  bc::Settings s;
  s.printer = static_cast<std::int16_t>(printer);
  s.bc_type = static_cast<std::int16_t>(type);
  s.density = static_cast<std::int16_t>(density);
  s.ratio = static_cast<std::int16_t>(ratio);
  s.height = 3;
  lib.setup(s);
  Printed p;
  EXPECT_TRUE(lib.write("JOHN JONES\r\n", p.bytes));
  lib.trap();
  EXPECT_TRUE(lib.write(line, p.bytes)) << lib.error();
  EXPECT_TRUE(lib.write("\f", p.bytes));
  lib.finish(p.bytes);
  std::string err;
  if (printer == bc::kPostScript)
    EXPECT_TRUE(bctest::render_postscript(p.bytes, 300, p.page, err)) << err;
  else
    EXPECT_TRUE(bctest::read_output(printer, p.bytes, p.page, err)) << "printer " << printer << ": " << err;
  return p;
}

const int kPrinters[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

TEST(BarcodeRoundTrip, TheUserIdWithItsPeriodsDecodesOnEveryPrinter) {
  // Code 39, Code 128, Extended 39 and Code 93 all carry "..JONES".
  for (int printer : kPrinters) {
    for (int type : {5, 8, 6, 12}) {
      const auto p = print_line(printer, type, "  " + bc::make_command("..JONES", " ") + "\r\n");
      const auto found = bctest::decode_all(p.page);
      ASSERT_EQ(found.size(), 1u) << "printer " << printer << " type " << type;
      EXPECT_EQ(found[0], "..JONES") << "printer " << printer << " type " << type;
    }
  }
}

TEST(BarcodeRoundTrip, DensityOneStillDecodesTwelveCharacterIds) {
  for (int printer : {1, 7, 3, 13}) {
    const auto p = print_line(printer, 5, bc::make_command("..ABCDEFGHIJKL", " ") + "\r\n", 1);
    const auto found = bctest::decode_all(p.page);
    ASSERT_EQ(found.size(), 1u) << "printer " << printer;
    EXPECT_EQ(found[0], "..ABCDEFGHIJKL");
  }
}

TEST(BarcodeRoundTrip, ThreeCommandsInALinePrintSideBySide) {
  for (int printer : {5, 4, 11}) {
    const std::string line = bc::make_command("..ADAMS", " ") + "   " + bc::make_command("..BAKER", " ") + "   " +
                             bc::make_command("..CLARK", " ") + "\r\n";
    const auto p = print_line(printer, 8, line, 1);
    const auto found = bctest::decode_all(p.page);
    EXPECT_EQ(found, (std::vector<std::string>{"..ADAMS", "..BAKER", "..CLARK"})) << "printer " << printer;
  }
}

// The element widths zint's modules give, in dots, for narrow elements of
// `narrow` dots: a two-width symbology's wide elements take the ratio.
std::vector<int> zint_runs(int type, const std::string& data, int row, int narrow, double ratio) {
  zint_symbol* z = ZBarcode_Create();
  z->symbology = bc::zint_symbology(type);
  if (type == 11) z->option_2 = 1;
  if (type == 14) z->input_mode = GS1_MODE;
  EXPECT_LT(ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())),
            ZINT_ERROR)
      << z->errtxt;
  const bool two = type == 5 || type == 6 || type == 7 || type == 9 || type == 11;
  std::vector<int> out;
  int x = 0;
  auto dark = [&](int at) { return ((z->encoded_data[row][at >> 3] >> (at & 7)) & 1) != 0; };
  while (x < z->width && !dark(x)) ++x;
  int last = z->width - 1;
  while (last > 0 && !dark(last)) --last;
  while (x <= last) {
    int len = 1;
    while (x + len <= last && dark(x + len) == dark(x)) ++len;
    out.push_back(two && len > 1 ? static_cast<int>(std::lround(narrow * ratio)) : len * narrow);
    x += len;
  }
  ZBarcode_Delete(z);
  return out;
}

TEST(BarcodeRoundTrip, ModulePatternEqualsZintsForEveryType) {
  struct Case {
    int type;
    const char* data;
  };
  const Case cases[] = {
      {1, "01234567890"}, {2, "0123456"},  {3, "012345678901"}, {4, "0123456"},       {5, "..JONES"},
      {6, "..jones"},     {7, "123456"},   {8, "..JONES"},      {9, "A1234B"},        {10, "12345"},
      {11, "1234"},       {12, "..JONES"}, {13, "..jones"},     {14, "[01]12345678901231"},
  };
  // LaserJet 300 dpi in line, density 2: narrow elements of 5 dots; ratio 2: wide 2.5 x.
  for (const auto& c : cases) {
    const auto p = print_line(bc::kLaserJet300Inline, c.type, bc::make_command(c.data, " ") + "\r\n", 2, 2);
    // The bars hang below the name line; find their first and last rows.
    int top = -1, bottom = -1;
    for (int y = 0; y < p.page.h; ++y)
      for (int x = 0; x < p.page.w; ++x)
        if (p.page.at(x, y)) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
    ASSERT_GE(top, 0) << c.type;
    if (c.type == 10) {
      // POSTNET: tall bars only at the top, every bar at the bottom.
      EXPECT_EQ(bctest::runs(p.page, top + 2), zint_runs(c.type, c.data, 0, 5, 2.5)) << "type 10 top";
      EXPECT_EQ(bctest::runs(p.page, bottom - 2), zint_runs(c.type, c.data, 1, 5, 2.5)) << "type 10 bottom";
    } else {
      EXPECT_EQ(bctest::runs(p.page, (top + bottom) / 2), zint_runs(c.type, c.data, 0, 5, 2.5)) << "type " << c.type;
    }
  }
}

TEST(BarcodeRoundTrip, PassesAndPitchOnADotMatrixLine) {
  // Two passes print every band twice over; the text before the bars on
  // later bands is blanks, so the bars stay in line.
  const std::string line = "NAME" + bc::make_command("..JONES", " ") + "\r\n";
  bc::Library lib;
  bc::Settings s;
  s.printer = bc::kEpson9;
  s.passes = 2;
  s.height = 2;
  s.cpi = 12;
  lib.setup(s);
  std::string out;
  lib.trap();
  ASSERT_TRUE(lib.write(line, out));
  std::size_t images = 0;
  for (std::size_t at = out.find("\x1BL"); at != std::string::npos; at = out.find("\x1BL", at + 1)) ++images;
  EXPECT_EQ(images, 4u) << "2 bands x 2 passes";
  EXPECT_EQ(out.substr(0, 3), "\x12\x1BM") << "12 characters per inch";
  EXPECT_NE(out.find("NAME\x1BL"), std::string::npos);
  EXPECT_NE(out.find("    \x1BL"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\x1B" "2\r\n") << "6 lines per inch again after the bars";
}

TEST(BarcodeRoundTrip, PclMacroDefinedOnceAndCalledForEveryLabel) {
  bc::Library lib;
  bc::Settings s;
  s.printer = bc::kLaserJet300;
  lib.setup(s);
  std::string out;
  for (const char* id : {"..JONES", "..JONES", "..JONES", "..SMITH"}) {
    lib.trap();
    ASSERT_TRUE(lib.write(bc::make_command(id, " ") + "\r\n", out));
  }
  lib.finish(out);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\x1B&f0X"), 2u);
  EXPECT_EQ(count("\x1B&f3X"), 4u);
  bctest::Page page;
  std::string err;
  ASSERT_TRUE(bctest::read_output(bc::kLaserJet300, out, page, err)) << err;
  auto found = bctest::decode_all(page);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"..JONES", "..SMITH"}));
}

TEST(BarcodeRoundTrip, DeltaRowsReadBackAsTheRowsTheyReplace) {
  // Each row against the one before it: long unchanged stretches (offsets of
  // 31 and past 31 + 255 need extra offset bytes), changed runs longer than
  // eight bytes, changes back to blank, a change in the last byte, and rows
  // equal to their seed, which travel as no bytes at all.
  constexpr std::size_t kBytes = 800;
  using Row = std::vector<std::uint8_t>;
  auto row = [](std::initializer_list<std::pair<std::size_t, std::uint8_t>> set) {
    Row r(kBytes, 0);
    for (auto [at, v] : set) r[at] = v;
    return r;
  };
  std::vector<Row> rows = {row({})};
  rows.push_back(row({{0, 0x80}, {32, 0x01}}));  // offset 31
  rows.push_back(rows.back());
  Row wide(kBytes, 0);
  for (std::size_t i = 100; i < 121; ++i) wide[i] = static_cast<std::uint8_t>(i);
  wide[kBytes - 1] = 0xFF;
  rows.push_back(wide);
  rows.push_back(row({{0, 0x80}, {286, 0xF0}, {700, 0x0F}}));  // offsets 165 and 413
  rows.push_back(rows.back());
  rows.back()[573] = 0x3C;  // offset 573: two extra bytes of 255
  rows.push_back(rows.back());
  rows.back()[286] = 0x0F;  // offset 286: 31, 255 and 0
  rows.push_back(row({{kBytes - 1, 0x01}}));
  rows.push_back(rows.back());
  Row gaps = rows.back();  // eight changes with one unchanged byte among them, eight to the very end
  for (std::size_t i = 200; i < 216; ++i) gaps[i] = 0x55;
  gaps[206] = 0;
  for (std::size_t i = kBytes - 8; i < kBytes; ++i) gaps[i] = 0xAA;
  rows.push_back(gaps);

  std::string pcl = "\x1B*t300R\x1B*b3M\x1B*r1A";
  Row seed(kBytes, 0);
  for (const auto& r : rows) {
    std::string delta;
    bc::pcl_delta_row(seed.data(), r.data(), kBytes, delta);
    if (r == seed) {
      EXPECT_TRUE(delta.empty());
    }
    pcl += "\x1B*b" + std::to_string(delta.size()) + "W" + delta;
    seed = r;
  }
  pcl += "\x1B*rC";
  bctest::Page page;
  std::string err;
  ASSERT_TRUE(bctest::read_output(bc::kLaserJet300Inline, pcl, page, err)) << err;
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < kBytes * 8; ++x) {
      const bool ink = (rows[y][x / 8] & (0x80 >> (x % 8))) != 0;
      ASSERT_EQ(page.at(static_cast<int>(x), static_cast<int>(y)), ink) << "row " << y << " dot " << x;
    }
}

TEST(BarcodeRoundTrip, PclRastersSendEachDistinctDotRowOnce) {
  // A linear bar code is one dot row for its whole height, POSTNET two: every
  // other line is an empty delta row, which repeats the row above.
  auto count = [](const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  for (int printer : {3, 4, 9, 10, 11, 12, 14}) {
    for (auto [type, data, rows] : {std::tuple{5, "..JONES", 1}, std::tuple{10, "12345", 2}}) {
      const auto p = print_line(printer, type, bc::make_command(data, " ") + "\r\n");
      const int lines = bc::height_dots(bc::Settings{.height = 3}, bc::geometry(printer));
      EXPECT_EQ(count(p.bytes, "\x1B*b3M"), 1u) << printer;
      EXPECT_EQ(count(p.bytes, "\x1B*b0W"), static_cast<std::size_t>(lines - rows)) << printer << " type " << type;
      const auto found = bctest::decode_all(p.page);
      if (type == 5) {
        EXPECT_EQ(found, std::vector<std::string>{data}) << printer;
      }
    }
  }
}

}  // namespace
