/*
 * Tests the bar code service from its in-band command up to complete print output. A command built
 * by make_command travels inside a print line; split_line takes the line apart, and Library
 * replaces each command with printer graphics according to its Settings. A line is expanded only
 * if trap() was called before that write. The later tests compare two ways to the same output,
 * such as a reused encoder with a fresh one, or symbols drawn ahead with symbols drawn during the
 * print.
 */
#include <gtest/gtest.h>

#include "services/barcode/command.h"
#include "services/barcode/library.h"
#include "services/barcode/settings.h"
#include "services/barcode/symbol.h"

namespace {

// Builds a string from byte values, zeros included; a string literal converted to std::string
// would end at its first zero.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

TEST(BarcodeCommand, BuildsTheInBandCommandByteForByte) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  // A command is two FF bytes, the data, a zero, the text, a zero and three option bytes, each
  // with bit 7 set. Only trailing blanks are clipped: "  Jo  " becomes "  Jo". An option keeps its
  // low seven bits, so 200 goes out as 72 with bit 7 set, which is C8 in hex.
  const Case cases[] = {
      {"blank text", bc::make_command("..JONES", " "),
       "\xFF\xFF..JONES" + bytes({0, 0x20, 0, 0x80, 0x80, 0x80})},
      {"text left out repeats the clipped data", bc::make_command("..JONES   "),
       "\xFF\xFF..JONES   " + bytes({0}) + "..JONES" + bytes({0, 0x80, 0x80, 0x80})},
      {"empty text is blank", bc::make_command("A1", ""), "\xFF\xFF" "A1" + bytes({0, ' ', 0, 0x80, 0x80, 0x80})},
      {"text clipped", bc::make_command("A1", "  Jo  "), "\xFF\xFF" "A1" + bytes({0}) + "  Jo" + bytes({0, 0x80, 0x80, 0x80})},
      {"options carry bit 7 and 7 bits", bc::make_command("A1", " ", 1, 127, 200),
       "\xFF\xFF" "A1" + bytes({0, ' ', 0, 0x81, 0xFF, 0x80 | (200 & 0x7F)})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(BarcodeCommand, SplitsALineAtItsCommandsSideBySide) {
  // Text, command, blanks, command, line end: each piece holds the text before a command together
  // with that command, and what follows the last command is a piece without one. That makes three
  // pieces.
  const std::string line = "ab" + bc::make_command("..A", " ") + "   " + bc::make_command("..B", "x", 5) + "\r\n";
  std::string err;
  const auto pieces = bc::split_line(line, err);
  // Checked with ASSERT because the lines below index the pieces and read through their commands.
  ASSERT_EQ(err, "");
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].text, "ab");
  EXPECT_EQ(pieces[0].command->data, "..A");
  EXPECT_EQ(pieces[1].text, "   ");
  EXPECT_EQ(pieces[1].command->text, "x");
  EXPECT_EQ(pieces[1].command->options[0], 5);
  EXPECT_FALSE(pieces[2].command);
  EXPECT_EQ(pieces[2].text, "\r\n");
}

TEST(BarcodeCommand, RefusesMalformedCommands) {
  // A valid command that the cases below cut or alter. Its last byte is the third option, so
  // dropping one byte leaves the options short, and putting 01 in its place restores the length
  // but not bit 7.
  const std::string ok = bc::make_command("..JONES", " ");
  struct Case {
    const char* what;
    std::string line;
  };
  const Case cases[] = {
      {"no end of data", "\xFF\xFF..JONES"},
      {"no end of text", std::string("\xFF\xFF..JONES") + '\0' + " "},
      {"options cut short", ok.substr(0, ok.size() - 1)},
      {"option without bit 7", ok.substr(0, ok.size() - 1) + "\x01"},
      {"empty data", "\xFF\xFF" + bytes({0, ' ', 0, 0x80, 0x80, 0x80})},
      {"31 characters of data", bc::make_command(std::string(31, 'A'), " ")},
      {"31 characters of text", bc::make_command("A", std::string(31, 'B'))},
  };
  for (const auto& c : cases) {
    std::string err;
    // The pieces are ignored here; a refusal is reported through the error text alone.
    bc::split_line(c.line, err);
    EXPECT_NE(err, "") << c.what;
  }
  std::string err;
  // The limit is 30 characters for the data and for the text, tried here on both at once.
  bc::split_line(bc::make_command(std::string(30, 'A'), std::string(30, 'B')), err);
  EXPECT_EQ(err, "") << "30 characters are still accepted";
}

TEST(BarcodeSettings, BlockLayoutAndDefaults) {
  const bc::Settings d;
  const bc::Block b = d.to_block();
  // Two-byte numbers with the low byte first take the front of the block. Tables of 14 and 13
  // single bytes follow at offsets 26 and 40, and 40 + 13 gives the 53.
  ASSERT_EQ(b.size(), 53u);
  EXPECT_EQ(b[0], 5);  // Code 39
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0xFF);  // -1: no printer chosen
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(b[8], 2);    // height
  EXPECT_EQ(b[12], 2);   // passes
  EXPECT_EQ(b[14], 2);   // density
  EXPECT_EQ(b[18], 6);   // lpi
  EXPECT_EQ(b[20], 10);  // cpi
  EXPECT_EQ(b[22], 3);   // ratio
  EXPECT_EQ(b[24], 1);   // reserved, passed as 1
  for (int i = 0; i < 14; ++i) EXPECT_EQ(b[26 + static_cast<std::size_t>(i)], i + 1);
  const std::uint8_t printers[13] = {0, 1, 5, 2, 8, 6, 7, 3, 4, 9, 10, 11, 12};
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(b[40 + i], printers[i]);

  bc::Settings s;
  s.printer = 12;
  // -300 is negative and does not fit in one byte, and the next value has four different bytes, so
  // a lost sign or a dropped or swapped byte would show in the round trip.
  s.extra = -300;
  s.reserved1 = 0x01020304;
  EXPECT_EQ(bc::Settings::from_block(s.to_block()), s);
}

TEST(BarcodeSettings, RangesOfTheLibrary) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since none of the lambdas captures anything.
    void (*change)(bc::Settings&);
    bool ok;
  };
  const Case cases[] = {
      {"defaults with a printer", [](bc::Settings&) {}, true},
      {"type 14", [](bc::Settings& s) { s.bc_type = 14; }, true},
      {"type 15", [](bc::Settings& s) { s.bc_type = 15; }, false},
      {"type 0", [](bc::Settings& s) { s.bc_type = 0; }, false},
      {"no printer", [](bc::Settings& s) { s.printer = -1; }, false},
      {"printer 15", [](bc::Settings& s) { s.printer = 15; }, false},
      {"height 20", [](bc::Settings& s) { s.height = 20; }, true},
      {"height 21", [](bc::Settings& s) { s.height = 21; }, false},
      {"passes 5", [](bc::Settings& s) { s.passes = 5; }, true},
      {"passes 6", [](bc::Settings& s) { s.passes = 6; }, false},
      {"density 7", [](bc::Settings& s) { s.density = 7; }, false},
      {"lpi 7", [](bc::Settings& s) { s.lpi = 7; }, false},
      {"cpi 17", [](bc::Settings& s) { s.cpi = 17; }, true},
      {"cpi 15", [](bc::Settings& s) { s.cpi = 15; }, false},
      {"ratio 4", [](bc::Settings& s) { s.ratio = 4; }, false},
  };
  for (const auto& c : cases) {
    bc::Settings s;
    // The default printer is -1, which is itself refused. Choosing a valid one first leaves the
    // changed field as the only possible cause of a refusal.
    s.printer = bc::kEpson9;
    c.change(s);
    // check_settings answers with an empty text when the settings are acceptable.
    EXPECT_EQ(bc::check_settings(s).empty(), c.ok) << c.what;
  }
}

TEST(BarcodeSettings, PrinterLines) {
  // The code follows from the name after the letter, not from the letter: the DeskJet 150 line
  // gives 11 under both K and L, while L with 300 DPI gives 12. Trailing blanks do not matter, but
  // a line without a letter gives no code.
  EXPECT_EQ(bc::printer_code("A. Epson 9 Pin"), 1);
  EXPECT_EQ(bc::printer_code("D. ProPrinter 24 Pin      "), 8);
  EXPECT_EQ(bc::printer_code("K. DeskJet 150 DPI"), 11);
  EXPECT_EQ(bc::printer_code("L. DeskJet 150 DPI"), 11);
  EXPECT_EQ(bc::printer_code("L. DeskJet 300 DPI"), 12);
  EXPECT_EQ(bc::printer_code("M. PostScript"), 13);
  EXPECT_FALSE(bc::printer_code("Epson 9 Pin"));
  EXPECT_EQ(bc::type_name(10), "Zip+4 POSTNET");
}

class LibraryTest : public ::testing::Test {
 protected:
  // A printer has to be chosen before any command can be expanded, because the default settings
  // name none.
  void SetUp() override {
    bc::Settings s;
    s.printer = bc::kEpson24;
    lib.setup(s);
  }
  bc::Library lib;
};

TEST_F(LibraryTest, LinesWithoutACommandPassUnchanged) {
  std::string out;
  lib.trap();
  ASSERT_TRUE(lib.write("JOHN JONES\r\n", out));
  EXPECT_EQ(out, "JOHN JONES\r\n");
  EXPECT_FALSE(lib.armed()) << "the catch is for one write only";
  // Not armed: even a command goes out as it is.
  const std::string raw = bc::make_command("..JONES", " ") + "\r\n";
  // write() appends to the string it is given, so it is emptied before the second check.
  out.clear();
  ASSERT_TRUE(lib.write(raw, out));
  EXPECT_EQ(out, raw);
}

TEST_F(LibraryTest, ACaughtLineIsExpanded) {
  std::string out;
  lib.trap();
  ASSERT_TRUE(lib.write("  " + bc::make_command("..JONES", " ") + "\r\n", out));
  // The text of the command is blank, so the data must not appear in readable form anywhere in the
  // output.
  EXPECT_EQ(out.find("..JONES"), std::string::npos);
  EXPECT_NE(out.find("\x1B*\x27"), std::string::npos) << "24-pin bit image";
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST_F(LibraryTest, RefusalsFailTheLineWithTheReason) {
  struct Case {
    const char* what;
    int type;
    std::string data;
    void (*change)(bc::Settings&);
    // Given as "nvalid" so that a capital or small first letter both match. An empty reason
    // matches any text, which leaves only the check that there is an error at all.
    const char* reason;  // part of the error text
  };
  const Case cases[] = {
      {"zint refuses letters in UPC-A", 1, "..JONES", nullptr, "nvalid"},
      {"zint refuses a character Code 39 lacks", 5, "..JO#ES", nullptr, "nvalid"},
      {"Codabar without its start and stop", 9, "1234", nullptr, ""},
      {"height out of range", 5, "..JONES", [](bc::Settings& s) { s.height = 0; }, "height"},
      {"no printer chosen", 5, "..JONES", [](bc::Settings& s) { s.printer = -1; }, "printer"},
  };
  for (const auto& c : cases) {
    bc::Settings s;
    s.printer = bc::kEpson24;
    s.bc_type = static_cast<std::int16_t>(c.type);
    if (c.change) c.change(s);
    // Settings out of range are taken here without complaint; the refusal comes at the write of a
    // line with a command.
    lib.setup(s);
    // The string starts with some content to prove that a refused line adds nothing and removes
    // nothing.
    std::string out = "kept";
    lib.trap();
    EXPECT_FALSE(lib.write(bc::make_command(c.data, " ") + "\r\n", out)) << c.what;
    EXPECT_NE(lib.error(), "") << c.what;
    EXPECT_NE(lib.error().find(c.reason), std::string::npos) << c.what << ": " << lib.error();
    EXPECT_TRUE(out == "kept") << c.what;
  }
}

TEST_F(LibraryTest, DensityChangedBetweenPrintsTakesEffect) {
  std::string wide, narrow;
  lib.trap();
  ASSERT_TRUE(lib.write(bc::make_command("..JONES", " "), wide));
  // The settings are changed in place, without a new setup(). The same data is printed again, so
  // nothing kept from the first print may fix the density; at 1 instead of 2 the output is
  // shorter.
  lib.settings().density = 1;
  lib.trap();
  ASSERT_TRUE(lib.write(bc::make_command("..JONES", " "), narrow));
  EXPECT_LT(narrow.size(), wide.size());
}

TEST(BarcodeEncoder, OneEncoderGivesEverySymbolAsAFreshOneWould) {
  // One zint symbol serves every encode: nothing of one symbol (its type,
  // check character, GS1 mode, height, a refusal) may reach the next.
  struct Case {
    int type;
    const char* data;
    bool check;
  };
  // Types, check flags and refused data are mixed on purpose, so that a refusal or a special mode
  // comes right before an ordinary symbol.
  const Case cases[] = {
      {5, "..JONES", true},  {7, "123456", true},  {14, "[01]12345678901231", false},
      {5, "..JONES", false}, {10, "12345", false}, {1, "NOT DIGITS", false},
      {3, "012345678901", false}, {11, "1234", false}, {8, "..JONES", false},
      {9, "A1234B", false},  {6, "..jones", true}, {13, "..jones", false},
  };
  bc::Encoder enc;
  bc::Symbol reused;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      // The second pass runs backwards, so a case gets a different predecessor: the second case
      // follows the first in pass 0 and the third in pass 1.
      const Case& c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
      bc::Symbol fresh;
      std::string fresh_err, reused_err;
      // The free function with a new symbol sets the standard, for success or failure as well as
      // for the result.
      const bool ok = bc::encode(c.type, c.data, c.check, fresh, fresh_err);
      EXPECT_EQ(enc.encode(c.type, c.data, c.check, reused, reused_err), ok) << c.type << " " << c.data;
      if (ok) {
        EXPECT_TRUE(reused == fresh) << c.type << " " << c.data;
      } else {
        // After a refusal only the error texts are compared; the content of the symbols does not
        // count then.
        EXPECT_EQ(reused_err, fresh_err) << c.type << " " << c.data;
      }
    }
  }
}

TEST_F(LibraryTest, SymbolsEncodedAheadPrintAsThoseEncodedOnTheSpot) {
  // Every printer: one code a line, three side by side, and a line printed at
  // another density than the codes were drawn ahead for.
  const std::vector<std::string> data = {"..ADAMS", "..BAKER", "..JO#ES", "..CLARK", "..BAKER"};
  const std::string three =
      "  " + bc::make_command("..ADAMS", " ") + " " + bc::make_command("..CLARK", " ") + " " + bc::make_command("..BAKER", " ");
  for (int printer = bc::kEpson9; printer <= bc::kLaserJet600Inline; ++printer) {
    // Prints the same job with or without drawing ahead and returns everything that was output.
    // The two results must agree byte for byte, so every step outside the "ahead" branches has to
    // be the same for both.
    auto print = [&](bool ahead) {
      bc::Library l;
      bc::Settings s;
      s.printer = static_cast<std::int16_t>(printer);
      l.setup(s);
      if (ahead) {
        for (const auto& d : data) l.ahead(s.library_type(), d);
        l.ahead_flush();
      }
      std::string out;
      for (const auto& d : data) {
        l.trap();
        // A refusal is written into the output along with its reason, so both runs must refuse the
        // same line with the same words, also when the bad code was met ahead of the print.
        if (!l.write("  " + bc::make_command(d, " ") + "\r\n", out)) out += "refused: " + l.error() + "\n";
      }
      l.trap();
      EXPECT_TRUE(l.write(three + "\r\n", out)) << l.error();
      // The symbols were prepared under the old density, yet this line has to come out at the new
      // one.
      l.settings().density = 1;
      l.trap();
      EXPECT_TRUE(l.write(three + "\r\n", out)) << l.error();
      l.settings().density = s.density;
      // A second round ahead beside the first one's symbols, then a print
      // after the library was let go and set up again.
      const std::vector<std::string> more = {"..DAVIS", "..ADAMS", "..EVANS"};
      if (ahead) {
        for (const auto& d : more) l.ahead(s.library_type(), d);
        l.ahead_flush();
      }
      // "..ADAMS" appears in both rounds, so the second round meets a symbol it already has next
      // to two new ones.
      for (const auto& d : more) {
        l.trap();
        EXPECT_TRUE(l.write("  " + bc::make_command(d, " ") + "\r\n", out)) << l.error();
      }
      l.finish(out);
      l.release();
      l.setup(s);
      // No flush follows this time: the print comes straight after the request and must still give
      // the same output.
      if (ahead) l.ahead(s.library_type(), "..CLARK");
      l.trap();
      EXPECT_TRUE(l.write(three + "\r\n", out)) << l.error();
      l.finish(out);
      return out;
    };
    const std::string spot = print(false);
    // Makes sure that the bad code really was refused, since two runs that both let it pass would
    // also agree.
    EXPECT_NE(spot.find("refused: "), std::string::npos) << "zint refuses the '#' of Code 39";
    EXPECT_EQ(print(true), spot) << "printer " << printer;
  }

  // Encoding ahead and then not printing leaves nothing behind.
  lib.ahead(5, "..ADAMS");
  // Gives up the symbol asked for just before. The library must then print the same code exactly
  // as one that never drew ahead.
  lib.ahead_stop();
  std::string a, b;
  lib.trap();
  ASSERT_TRUE(lib.write(bc::make_command("..ADAMS", " "), a));
  bc::Library other;
  other.setup(lib.settings());
  other.trap();
  ASSERT_TRUE(other.write(bc::make_command("..ADAMS", " "), b));
  EXPECT_EQ(a, b);
}

TEST_F(LibraryTest, AFullCacheIsLetGoOnlyBetweenLines) {
  // The cache reaches its limit at the second of a line's three bar codes:
  // the first must still be drawn from a live symbol.
  for (std::size_t i = 0; i + 1 < bc::Library::kCacheLimit; ++i)
    ASSERT_GT(lib.width_inches("..F" + std::to_string(i)), 0) << lib.error();
  // The loop above stores one symbol less than the limit. "..ONE" takes the last place and "..TWO"
  // finds the cache full in the middle of the line; clearing it there would take away the symbol
  // of "..ONE" before it is drawn.
  const std::string line =
      "  " + bc::make_command("..ONE", " ") + " " + bc::make_command("..TWO", " ") + " " + bc::make_command("..SIX", " ");
  std::string full, fresh;
  lib.trap();
  ASSERT_TRUE(lib.write(line, full)) << lib.error();
  // A library with an empty cache never reaches the limit on this line, so its output serves as
  // the standard.
  bc::Library other;
  other.setup(lib.settings());
  other.trap();
  ASSERT_TRUE(other.write(line, fresh));
  EXPECT_EQ(full, fresh);
}

TEST_F(LibraryTest, AReleasedLibraryRefusesCommands) {
  lib.release();
  std::string out;
  lib.trap();
  EXPECT_FALSE(lib.write(bc::make_command("..JONES", " "), out));
  // Lines without a command need no setup and still pass. The output holds this line alone, so the
  // refused write before it added nothing.
  EXPECT_TRUE(lib.write("plain\r\n", out));
  EXPECT_EQ(out, "plain\r\n");
}

}  // namespace
