/*
 * Exercises the text-mode screen, the windows drawn on it and a one-based list, by drawing and
 * then reading text, attributes and cursor state back. The screen tests use a bare Screen, while
 * the window tests go through the console that a ScreenDriver holds. Rows and columns count from 1
 * but the strings from text() count from 0, so column c is at index c - 1. A window lives as long
 * as its scope, so some checks wait until a block has ended to see what its destruction put back.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/core/cp437.h"
#include "services/core/text.h"
#include "services/tui/memlist.h"
#include "services/tui/screen.h"
#include "services/tui/window.h"
#include "tests/harness/screen_driver.h"

namespace {

using namespace svc;
using testing_support::ScreenDriver;

std::string row(const Screen& s, int r) { return std::string(clip_view(s.text(r))); }

TEST(Screen, DrawingIsClippedAtTheEdges) {
  Screen s;
  // Columns 78, 79 and 80 take A, B and C; D and E fall off the right edge.
  s.put(1, 78, "ABCDE", 0x1F);
  s.put(0, 1, "never", 0x1F);
  s.put(26, 1, "never", 0x1F);
  // x, y and z land on columns -2, -1 and 0 and are lost, so H is the first letter to show, in
  // column 1.
  s.put(2, -2, "xyzHELLO", 0x1F);
  // Of the 5 by 5 block only rows 24-25 and columns 79-80 lie on the screen.
  s.fill(24, 79, 5, 5, '#', 0x4E);
  EXPECT_EQ(s.text(1).substr(77), "ABC");
  EXPECT_EQ(row(s, 2), "HELLO");
  EXPECT_EQ(s.text(24).substr(78), "##");
  EXPECT_EQ(s.text(25).substr(78), "##");
  EXPECT_EQ(s.cell(25, 80).attr, 0x4E);
  EXPECT_EQ(s.cell(0, 0), Cell{});  // outside reads as a blank
  EXPECT_EQ(fg_of(s.cell(1, 78).attr), color::kWhite);
  EXPECT_EQ(bg_of(s.cell(1, 78).attr), color::kBlue);
  EXPECT_TRUE(blink_of(make_attr(color::kRed, color::kBlack, true)));
}

TEST(Screen, SaveRestoreAndTheBlankerPutBackCellsAndCursor) {
  Screen s;
  s.put(5, 10, "keep me", 0x2F);
  s.set_cursor(5, 12);
  s.show_cursor(true);
  ScreenArea a = s.save(4, 8, 3, 20);
  s.fill(1, 1, 25, 80, '*', 0x70);
  // Hidden after the save, so a visible cursor further down can only come from restore().
  s.show_cursor(false);
  s.restore(a);
  // Columns 8-27 of rows 4-6 come back, nothing else.
  EXPECT_EQ(s.text(5).substr(7, 22), "  keep me" + std::string(11, ' ') + "**");
  EXPECT_EQ(s.text(3).substr(7, 20), std::string(20, '*'));
  EXPECT_EQ(s.cell(5, 10).attr, 0x2F);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_col(), 12);

  s.blank();
  EXPECT_TRUE(s.blanked());
  EXPECT_EQ(row(s, 5), "");
  EXPECT_FALSE(s.cursor_visible());
  s.put(10, 30, "Back at 1pm", 0x0E);  // the blanker's own message
  s.blank();                           // blanking twice keeps the first saved screen
  s.unblank();
  EXPECT_FALSE(s.blanked());
  EXPECT_EQ(s.text(5).substr(9, 7), "keep me");
  // The message was drawn while blanked, so unblank() drops it and the 11 asterisks from the
  // earlier fill return.
  EXPECT_EQ(s.text(10).substr(29, 11), std::string(11, '*'));
  EXPECT_TRUE(s.cursor_visible());
}

TEST(Window, NestedWindowsRestoreTheScreenWhenDestroyed) {
  ScreenDriver d;
  Screen& s = d.con().screen();
  // A different letter for each row, so that a row put back in the wrong place shows up.
  for (int r = 1; r <= 25; ++r) s.put(r, 1, std::string(80, static_cast<char>('a' + r % 26)), kPlainAttr);
  const Screen before = s;
  {
    Window outer(d.con(), 3, 5, 10, 40, Frame::Double, kWindowAttr, " Outer ");
    outer.put(2, 2, "outer text");
    EXPECT_EQ(d.con().window_top(), 3);
    const Screen with_outer = s;
    {
      Window inner(d.con(), 8, 30, 10, 30, Frame::Single);
      inner.put(2, 2, "inner text");
      EXPECT_EQ(d.con().window_top(), 8);
      EXPECT_EQ(d.con().window_left(), 30);
      EXPECT_EQ(d.con().window_rows(), 10);
      EXPECT_EQ(d.con().window_cols(), 30);
      // Window position (2, 2) is screen row 8 + 2 - 1 = 9 and column 30 + 2 - 1 = 31.
      EXPECT_EQ(s.cell(9, 31).ch, 'i');
    }
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.text(r), with_outer.text(r)) << "row " << r;
    EXPECT_EQ(d.con().window_top(), 3);
  }
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.text(r), before.text(r)) << "row " << r;
  // The rows above were compared as text only; this cell, where "outer text" began, checks that
  // the colours came back too.
  EXPECT_EQ(s.cell(4, 6).attr, before.cell(4, 6).attr);
  EXPECT_EQ(d.con().window_top(), 1);
  EXPECT_EQ(d.con().window_rows(), 25);
}

TEST(Window, AnEarlyReturnClosesTheWindow) {
  ScreenDriver d;
  d.con().screen().put(10, 10, "under", kPlainAttr);
  auto procedure = [&](bool leave_early) {
    Window w(d.con(), 8, 5, 6, 30);
    if (leave_early) return;
    w.put(3, 6, "never reached");
  };
  procedure(true);
  // Column 10 of row 10 lay under the window, which covered rows 8-13 and columns 5-34.
  EXPECT_EQ(d.current_row(10), "         under");
  EXPECT_EQ(d.con().window_top(), 1);
}

TEST(Window, AddressesTextFromItsCornerAndClipsAtItsEdges) {
  ScreenDriver d;
  Window w(d.con(), 5, 10, 5, 20, Frame::Single, kWindowAttr, "Title");
  w.put(2, 2, "inside the frame and far beyond it");
  w.put(9, 2, "below the window");
  w.center(4, "mid");
  const Screen& sc = d.con().screen();
  const std::string h6(6, '\xC4'), h7(7, '\xC4');
  // The title leaves 13 of the 18 cells between the corners; the odd one goes to the right, giving
  // 6 and 7.
  EXPECT_EQ(sc.text(5).substr(9, 20), "\xDA" + h6 + "Title" + h7 + "\xBF");
  // (2, 2) is the first cell inside the frame; text runs over the right
  // frame to the window's edge and no further.
  EXPECT_EQ(sc.text(6).substr(9, 21), "\xB3inside the frame an ");
  EXPECT_EQ(sc.text(8).substr(9, 20), "\xB3       mid        \xB3");
  EXPECT_EQ(d.current_row(5).substr(0, 9), "         ");
  EXPECT_EQ(d.current_row(14), "");
}

TEST(MemList, KeepsEntriesInOrderWithOneBasedPositions) {
  MemList<std::string> q;
  q.add("b");
  q.add("d");
  // Inserting moves the later entries up: b d becomes a b d, then a b c d.
  q.add(1, "a");
  q.add(3, "c");
  q.add(q.count() + 1, "e");
  ASSERT_EQ(q.count(), 5u);
  std::string got;
  for (std::size_t i = 1; i <= q.count(); ++i) got += q.at(i);
  EXPECT_EQ(got, "abcde");
  std::string e = "untouched";
  EXPECT_FALSE(q.get(6, e));
  EXPECT_FALSE(q.get(0, e));
  EXPECT_EQ(e, "untouched");
  EXPECT_TRUE(q.get(2, e));
  EXPECT_EQ(e, "b");
  q.put(2, "B");
  q.del(1);
  EXPECT_EQ(q.at(1), "B");
  EXPECT_EQ(q.count(), 4u);
  EXPECT_THROW(q.del(5), std::out_of_range);
  EXPECT_THROW(q.put(0, "x"), std::out_of_range);
  // Four entries are left, so position 5 would still append but 7 would leave a gap.
  EXPECT_THROW(q.add(7, "x"), std::out_of_range);
  q.free();
  EXPECT_TRUE(q.empty());
}

}  // namespace
