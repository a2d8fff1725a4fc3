/*
 * Draws and clips inside a rectangle that lies over the rest of the screen. Opening one saves the
 * cells beneath, blanks the area, draws the frame and registers it with the console; destroying it
 * takes it off the console and puts the cells back. Callers give positions from 1 within the
 * window, and the text and fill calls cut them to its size before turning them into screen
 * positions.
 */
#include "services/tui/window.h"

#include <algorithm>

namespace svc {
namespace {

struct FrameChars {
  std::uint8_t tl, tr, bl, br, h, v;
};
constexpr FrameChars kSingle{218, 191, 192, 217, 196, 179};
constexpr FrameChars kDouble{201, 187, 200, 188, 205, 186};

}  // namespace

Window::Window(Console& con, int top, int left, int rows, int cols, Frame frame, Attr attr,
               std::string_view title)
    : con_(con),
      top_(top),
      left_(left),
      rows_(std::max(rows, 0)),
      cols_(std::max(cols, 0)),
      frame_(frame),
      attr_(attr),
      title_(title),
      saved_(con.screen().save(top, left, rows_, cols_)) {
  con_.screen().fill(top_, left_, rows_, cols_, ' ', attr_);
  draw_frame();
  con_.screen().show_cursor(false);
  con_.push_window(this);
}

Window::~Window() {
  // Overlapping windows must go in the reverse order of opening, as each puts back the screen it
  // found.
  con_.pop_window(this);
  con_.screen().restore(saved_);
}

void Window::put(int row, int col, std::string_view text, Attr a) {
  if (row < 1 || row > rows_ || col > cols_) return;
  if (col < 1) {
    // Text starting left of the window loses its hidden part: at column -2, skip is 3 and the
    // fourth character lands in column 1.
    std::size_t skip = static_cast<std::size_t>(1 - col);
    if (skip >= text.size()) return;
    text.remove_prefix(skip);
    col = 1;
  }
  std::size_t room = static_cast<std::size_t>(cols_ - col + 1);
  con_.screen().put(screen_row(row), screen_col(col), text.substr(0, room), a);
}

void Window::center(int row, std::string_view text, Attr a) {
  int width = inner_cols();
  int n = static_cast<int>(text.size());
  int col = inner_first() + std::max((width - n) / 2, 0);
  put(row, col, text.substr(0, static_cast<std::size_t>(std::max(width, 0))), a);
}

void Window::fill(int row, int col, int rows, int cols, std::uint8_t ch, Attr a) {
  // Row 0 with 3 rows becomes rows 1 to 2; a rectangle wholly outside gives r0 > r1 or c0 > c1 and
  // draws nothing.
  int r0 = std::max(row, 1), r1 = std::min(row + rows - 1, rows_);
  int c0 = std::max(col, 1), c1 = std::min(col + cols - 1, cols_);
  if (r0 > r1 || c0 > c1) return;
  con_.screen().fill(screen_row(r0), screen_col(c0), r1 - r0 + 1, c1 - c0 + 1, ch, a);
}

void Window::paint(int row, int col, int rows, int cols, Attr a) {
  int r0 = std::max(row, 1), r1 = std::min(row + rows - 1, rows_);
  int c0 = std::max(col, 1), c1 = std::min(col + cols - 1, cols_);
  if (r0 > r1 || c0 > c1) return;
  con_.screen().paint(screen_row(r0), screen_col(c0), r1 - r0 + 1, c1 - c0 + 1, a);
}

void Window::clear() {
  int f = inner_first();
  fill(f, f, inner_last_row() - f + 1, inner_cols(), ' ', attr_);
}

void Window::set_title(std::string_view title) {
  title_ = title;
  draw_frame();
}

void Window::cursor(int row, int col, bool visible) {
  Screen& s = con_.screen();
  // The inner max keeps std::clamp's upper bound from falling below the lower one in an empty
  // window, which would be undefined behaviour.
  s.set_cursor(screen_row(std::clamp(row, 1, std::max(rows_, 1))), screen_col(std::clamp(col, 1, std::max(cols_, 1))));
  s.show_cursor(visible);
}

void Window::draw_frame() {
  if (frame_ == Frame::None || rows_ < 2 || cols_ < 2) {
    if (!title_.empty()) center(1, title_);
    return;
  }
  const FrameChars& f = frame_ == Frame::Double ? kDouble : kSingle;
  Screen& s = con_.screen();
  int bottom = top_ + rows_ - 1;
  int right = left_ + cols_ - 1;
  s.fill(top_, left_ + 1, 1, cols_ - 2, f.h, attr_);
  s.fill(bottom, left_ + 1, 1, cols_ - 2, f.h, attr_);
  s.fill(top_ + 1, left_, rows_ - 2, 1, f.v, attr_);
  s.fill(top_ + 1, right, rows_ - 2, 1, f.v, attr_);
  s.put_char(top_, left_, f.tl, attr_);
  s.put_char(top_, right, f.tr, attr_);
  s.put_char(bottom, left_, f.bl, attr_);
  s.put_char(bottom, right, f.br, attr_);
  // Comes last because it is written over the top edge.
  if (!title_.empty()) center(1, title_);
}

}  // namespace svc
