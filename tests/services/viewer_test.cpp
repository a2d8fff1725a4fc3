/*
 * Runs the text file viewer on small files written to a temporary directory and checks both what
 * it draws and what it reports. One ViewRequest goes into run() again and again: the test sets a
 * command, and the viewer leaves the resulting top line, column, line count and widest line in the
 * same request. Steps within a test therefore build on the position the previous command left. The
 * first run() on a request opens the file, and the later ones move, search or close.
 */
#include "services/tui/viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "services/tui/screen.h"
#include "tests/harness/tempdir.h"

namespace {

using svc::ViewRequest;
using testing_support::TempDir;
using testing_support::write_file;

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A viewer over rows 1-24 of a screen, on a file of the given bytes.
struct View {
  // Members are built in this order and destroyed in reverse, so the screen and the directory
  // exist before the viewer and outlast it.
  TempDir dir;
  svc::Screen screen;
  svc::TextViewer viewer;
  ViewRequest req;

  explicit View(const std::string& bytes, svc::ViewerLimits limits = {}) : viewer(screen, limits) {
    write_file(dir.file("R.TXT"), bytes);
    req.FILE_NAME = dir.file("R.TXT");
    req.ROWS = 24;
    req.COLS = 80;
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(viewer.run(req), 0) << viewer.error();
  }
  int cmd(int c) {
    req.COMMAND = c;
    return viewer.run(req);
  }
  std::string row(int r) const { return rtrim(screen.text(r)); }
};

// Lines end in CR LF and are numbered from 1, so the number in the text is also the line number
// the viewer reports.
std::string lines(int n, const std::string& prefix = "line ") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

// Builds the expected closing line: the banner centred in a rule, with an odd spare cell going to
// the right. The banner must fit the width; a negative offset would turn into a huge index and
// make replace() throw.
std::string rule_with(const std::string& banner, char rule, int width = 80) {
  std::string line(static_cast<std::size_t>(width), rule);
  line.replace(static_cast<std::size_t>((width - static_cast<int>(banner.size())) / 2), banner.size(), banner);
  return line;
}

TEST(Viewer, EmptyFileShowsOnlyTheEndBanner) {
  View v("");
  EXPECT_EQ(v.row(1), rule_with(svc::kEndBanner, '\xC4'));
  EXPECT_EQ(v.row(2), "");
  // The closing line is not counted as a line of the file, yet the top line still starts at 1.
  EXPECT_EQ(v.req.LAST_LINE, 0);
  EXPECT_EQ(v.req.TOP_LINE, 1);
}

TEST(Viewer, TabsPrinterTokensAndLineEnds) {
  // The literal is split after \x05 because a hex escape would otherwise swallow the C and D as
  // further digits. The three lines end in CR LF, in LF alone and in nothing.
  View v("abcd\tX\r\nAB\a\x05" "CD\tY\nlast line without end");
  EXPECT_EQ(v.row(1), "abcd    X");  // a tab at column 5 continues at column 9
  EXPECT_EQ(v.row(2), "ABCD    Y");  // the token takes no column
  EXPECT_EQ(v.row(3), "last line without end");
  EXPECT_EQ(v.row(4), rule_with(svc::kEndBanner, '\xC4'));
  EXPECT_EQ(v.req.LAST_LINE, 3);
  EXPECT_EQ(v.req.WIDEST, 21);
}

TEST(Viewer, ScrollingStopsAtTheEnds) {
  View v(lines(100));
  struct Step {
    int command;
    long top;
    int column;
  } steps[] = {
      {svc::kViewLineUp, 1, 1},       // nothing at the first line
      {svc::kViewLeft, 1, 1},         // nothing at column 1
      {svc::kViewLineDown, 2, 1},     {svc::kViewPageDown, 26, 1},
      {svc::kViewLastPage, 78, 1},    // the closing line at the bottom of the area
      {svc::kViewPageDown, 100, 1},   {svc::kViewLineDown, 100, 1},  // nothing at the last line
      {svc::kViewPageUp, 76, 1},      {svc::kViewFirstPage, 1, 1},
  };
  for (const auto& s : steps) {
    // Stops at the first failure, since each expected position follows from the one before.
    ASSERT_EQ(v.cmd(s.command), 0);
    EXPECT_EQ(v.req.TOP_LINE, s.top) << "command " << s.command;
    EXPECT_EQ(v.req.COLUMN, s.column) << "command " << s.command;
  }
  v.cmd(svc::kViewLastPage);
  EXPECT_EQ(v.row(23), "line 100");
  EXPECT_EQ(v.row(24), rule_with(svc::kEndBanner, '\xC4'));
}

TEST(Viewer, JumpIsClippedToTheFile) {
  View v(lines(50));
  for (auto [asked, top] : {std::pair{0L, 1L}, {-5L, 1L}, {20L, 20L}, {999L, 50L}}) {
    // TOP_LINE is the line asked for going in and the line really shown coming out.
    v.req.TOP_LINE = asked;
    v.cmd(svc::kViewJump);
    EXPECT_EQ(v.req.TOP_LINE, top) << asked;
  }
  EXPECT_EQ(v.row(1), "line 50");
}

TEST(Viewer, SidewaysByTenUpToTheWidestLineLessTen) {
  View v(std::string(35, 'a') + "0123456789\n" + "short\n");
  EXPECT_EQ(v.req.WIDEST, 45);
  v.cmd(svc::kViewRight);
  EXPECT_EQ(v.req.COLUMN, 11);
  v.cmd(svc::kViewRight);
  v.cmd(svc::kViewRight);
  v.cmd(svc::kViewRight);
  // The steps go 1, 11, 21, 31, and the next would be 41; the widest line of 45 limits it to 35.
  EXPECT_EQ(v.req.COLUMN, 35);  // not beyond widest - 10
  EXPECT_EQ(v.row(1), "a0123456789");
  v.cmd(svc::kViewFirstColumn);
  EXPECT_EQ(v.req.COLUMN, 1);
  v.cmd(svc::kViewLastColumn);
  EXPECT_EQ(v.req.COLUMN, 35);
  v.cmd(svc::kViewLeft);
  EXPECT_EQ(v.req.COLUMN, 25);
}

TEST(Viewer, SearchCaseFlagMarkAndDirections) {
  View v("heading\nGRAND TOTAL 12\nsub total 3\n" + lines(40) + "a\tTO\a\x01TAL in a line with codes\n");
  v.req.SEARCH = "total";
  v.req.CASE_FLAG = 0;
  v.cmd(svc::kViewSearch);
  EXPECT_EQ(v.req.TOP_LINE, 2);
  EXPECT_EQ(v.viewer.mark_line(), 2);
  // The mark column counts from 1: "GRAND " takes six columns, so TOTAL starts at 7.
  EXPECT_EQ(v.viewer.mark_col(), 7);
  EXPECT_EQ(v.screen.cell(1, 7).attr, svc::make_attr(7, 1));  // the found text in the mark colours
  EXPECT_EQ(v.screen.cell(1, 6).attr, svc::make_attr(v.req.NORM_FG, v.req.NORM_BG));
  v.cmd(svc::kViewSearchNext);
  EXPECT_EQ(v.req.TOP_LINE, 3);
  v.cmd(svc::kViewSearchNext);  // across tabs and printer codes, as shown
  EXPECT_EQ(v.req.TOP_LINE, 44);
  // The tab after "a" leads to column 9, and the printer code inside TOTAL takes no column, so the
  // word is matched as it appears on the screen.
  EXPECT_EQ(v.viewer.mark_col(), 9);
  v.cmd(svc::kViewSearchPrev);
  EXPECT_EQ(v.req.TOP_LINE, 3);
  v.cmd(svc::kViewSearchPrev);
  EXPECT_EQ(v.req.TOP_LINE, 2);
  v.cmd(svc::kViewSearchPrev);  // nothing before: to the start
  EXPECT_EQ(v.req.TOP_LINE, 1);
  // A mark line of 0 means that nothing is marked; a failed search also takes away the earlier
  // mark.
  EXPECT_EQ(v.viewer.mark_line(), 0);

  v.req.CASE_FLAG = 1;  // case-sensitive: "total" only in line 3
  v.cmd(svc::kViewSearch);
  EXPECT_EQ(v.req.TOP_LINE, 3);
  v.req.SEARCH = "Total";
  v.cmd(svc::kViewSearch);  // not found forward: to the end
  EXPECT_EQ(v.req.TOP_LINE, 44 + 2 - 24);
  EXPECT_EQ(v.viewer.mark_line(), 0);
}

TEST(Viewer, TruncationBannerWhenTheIndexPassesItsLimit) {
  View v(lines(100), svc::ViewerLimits{.index_bytes = 8 * 11});  // room for 10 lines
  EXPECT_EQ(v.req.LAST_LINE, 10);
  v.cmd(svc::kViewLastPage);
  EXPECT_EQ(v.row(10), "line 10");
  EXPECT_EQ(v.row(11), rule_with(svc::kTruncBanner, '\xCD'));
}

TEST(Viewer, ClosingLineAsWideAsTheWidestLine) {
  View v(std::string(200, 'x') + "\n");
  v.cmd(svc::kViewRight);  // column 11 of a closing line of 200
  // The banner is centred in 200 columns, not in the 80 shown, so the window sees columns 11-90 of
  // that longer rule.
  EXPECT_EQ(v.row(2), rule_with(svc::kEndBanner, '\xC4', 200).substr(10, 80));
}

TEST(Viewer, OpenChecks) {
  TempDir dir;
  write_file(dir.file("F"), "x\n");
  struct Case {
    const char* what;
    void (*set)(ViewRequest&);
    const char* error;
  } cases[] = {
      {"top row 0", [](ViewRequest& r) { r.TOP_ROW = 0; }, "bad window parms"},
      {"two rows", [](ViewRequest& r) { r.ROWS = 2; }, "bad window parms"},
      {"below row 25", [](ViewRequest& r) { r.TOP_ROW = 2; }, "bad window parms"},
      {"past column 80", [](ViewRequest& r) { r.LEFT_COL = 2; }, "bad window parms"},
      {"foreground 16", [](ViewRequest& r) { r.NORM_FG = 16; }, "bad normal colors"},
      {"background 8", [](ViewRequest& r) { r.NORM_BG = 8; }, "bad normal colors"},
      {"mark background 8", [](ViewRequest& r) { r.MARK_BG = 8; }, "bad mark colors"},
      {"blank name", [](ViewRequest& r) { r.FILE_NAME = " x"; }, "missing filename"},
  };
  for (const auto& c : cases) {
    svc::Screen s;
    // Text already on the screen, to show that a refused open draws nothing over it.
    s.put(5, 5, "under", svc::kPlainAttr);
    svc::TextViewer v(s);
    ViewRequest r;
    r.FILE_NAME = dir.file("F");
    // Applied after the valid name is set, so each case spoils one field of a request that would
    // otherwise open, and the blank-name case can replace the name.
    c.set(r);
    EXPECT_NE(v.run(r), 0) << c.what;
    EXPECT_EQ(v.error(), c.error) << c.what;
    EXPECT_FALSE(v.is_open());
    EXPECT_EQ(rtrim(s.text(5)), "    under") << c.what;
  }
  svc::Screen s;
  svc::TextViewer v(s);
  ViewRequest r;
  r.FILE_NAME = dir.file("MISSING.TXT");
  EXPECT_NE(v.run(r), 0);
  EXPECT_NE(v.error().find("MISSING.TXT"), std::string::npos);
}

TEST(Viewer, CloseRestoresTheScreen) {
  TempDir dir;
  write_file(dir.file("F"), "shown\n");
  svc::Screen s;
  s.put(3, 1, "beneath", svc::kPlainAttr);
  svc::TextViewer v(s);
  ViewRequest r;
  // The name ends at the first blank, so the trailing words are ignored; the same rule makes " x"
  // a missing name in the open checks.
  r.FILE_NAME = dir.file("F") + " trailing words";
  ASSERT_EQ(v.run(r), 0) << v.error();
  EXPECT_EQ(rtrim(s.text(1)), "shown");
  r.COMMAND = svc::kViewClose;
  v.run(r);
  // Row 3 was covered while the file was shown; closing brings its text back and clears the file's
  // line from row 1.
  EXPECT_EQ(rtrim(s.text(3)), "beneath");
  EXPECT_EQ(rtrim(s.text(1)), "");
}

}  // namespace
