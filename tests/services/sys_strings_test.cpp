/*
 * Pins how the string helpers treat edge input: which blanks are dropped, how ranges outside the
 * text are cut, and what happens to text wider than its field. Positions count from 1, and a
 * search answers 0 when nothing matches. The tests keep nothing between them.
 */
#include <gtest/gtest.h>

#include "services/core/strings.h"

namespace {

TEST(Strings, ClipSubUpperLen) {
  EXPECT_EQ(svc::clip("AB  "), "AB");
  EXPECT_EQ(svc::clip("  AB"), "  AB");
  EXPECT_EQ(svc::clip("   "), "");

  // A range is cut to the part that overlaps the text, not shifted to fit. Start 0 with length 2
  // covers positions 0 and 1, so only "A" is left; start -3 with length 5 covers -3 to 1 and gives
  // the same.
  struct Case {
    const char* s;
    int start, length;
    const char* want;
  } cases[] = {
      {"ABCDEF", 2, 3, "BCD"}, {"ABCDEF", 5, 10, "EF"}, {"ABCDEF", 7, 1, ""},
      {"ABCDEF", 0, 2, "A"},   {"ABCDEF", 1, 0, ""},    {"ABCDEF", -3, 5, "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(svc::sub(c.s, c.start, c.length), c.want) << c.s << " " << c.start;

  EXPECT_EQ(svc::upper("path=x\x84"), "PATH=X\x84");  // only a-z change
  EXPECT_EQ(svc::len("AB "), 3);
}

TEST(Strings, CentreAndRightAlign) {
  // Three spare columns do not split evenly: the odd one goes to the right.
  EXPECT_EQ(svc::center("Sunday", 9), " Sunday  ");
  EXPECT_EQ(svc::center("  Title  ", 9), "  Title  ");
  EXPECT_EQ(svc::center("Wednesday", 9), "Wednesday");
  EXPECT_EQ(svc::center("LONGER TEXT", 6), "LONGER");
  EXPECT_EQ(svc::center("", 3), "   ");
  EXPECT_EQ(svc::right("AB  ", 5), "   AB");
  EXPECT_EQ(svc::right("ABCDEFG", 4), "ABCD");
  EXPECT_EQ(svc::repeat('-', 4), "----");
  EXPECT_EQ(svc::repeat('-', -1), "");
}

TEST(Strings, TrimAndPad) {
  EXPECT_EQ(svc::trim("  Mon  "), "Mon");
  EXPECT_EQ(svc::trim(" \tMon\r"), "\tMon\r");  // only blanks: a field's tab stays
  EXPECT_EQ(svc::trim("   "), "");
  EXPECT_EQ(svc::trim_space(" \t PATH = x \r\n"), "PATH = x");
  EXPECT_EQ(svc::trim_space("\n"), "");
  EXPECT_EQ(svc::pad("Mon", 5), "Mon  ");
  EXPECT_EQ(svc::pad("Wednesday", 3), "Wed");
  EXPECT_EQ(svc::pad("", 0), "");
}

// Step 0 would never move on, so it must answer 0 even though "A" stands at the start position.
TEST(Strings, InstringStepAndStart) {
  struct Case {
    const char* needle;
    const char* hay;
    int step, start, want;
  } cases[] = {
      {"B", "ABCABC", 1, 1, 2},
      {"B", "ABCABC", 1, 3, 5},   // from a start position
      {"BC", "ABCABC", 1, 6, 0},  // would run past the end
      // A list of 3-character codes: with step 3 a match must begin on an
      // entry's boundary, so "23" inside "123" is not found but "234" is.
      {"23", "123234", 1, 1, 2},
      {"23 ", "123234", 3, 1, 0},
      {"234", "123234", 3, 1, 4},
      {"X", "ABC", 1, 1, 0},
      {"", "ABC", 1, 1, 0},
      {"A", "ABC", 0, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(svc::instring(c.needle, c.hay, c.step, c.start), c.want) << c.needle << " in " << c.hay;
}

TEST(Strings, FormatByPictureDelegates) {
  // 12345 with two decimals is 123.45, six characters, so width 7 leaves one blank in front.
  EXPECT_EQ(svc::format_by(svc::pic::number(7, 2), 12345, 2), " 123.45");
  EXPECT_EQ(svc::format_by(svc::pic::date(), svc::date_of(12, 31, 1999)), "12/31/99");
  EXPECT_EQ(svc::format_by(svc::pic::text(4), "ABCDEF"), "ABCD");
}

}  // namespace
