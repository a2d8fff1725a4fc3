/*
 * Keeps a text screen as one row-by-row array of cells plus a cursor, and clips drawing to its
 * edges. Drawing and cursor calls overwrite this state and raise version_, which a backend
 * compares with the last value it drew to skip unchanged frames. save() copies a rectangle out and
 * restore() writes it back; blank() and unblank() use that pair on the whole screen.
 */
#include "services/tui/screen.h"

#include <algorithm>

namespace svc {

Screen::Screen() : cells_(static_cast<std::size_t>(kRows * kCols)) {}

void Screen::put(int row, int col, std::string_view cp437, Attr a) {
  if (row < 1 || row > kRows) return;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    // Widened so that adding a large index to col cannot overflow. With col -2, indexes 0 to 2 are
    // skipped and index 3 lands in column 1.
    long long c = static_cast<long long>(col) + static_cast<long long>(i);
    if (c > kCols) break;
    if (c < 1) continue;
    at(row, static_cast<int>(c)) = Cell{static_cast<std::uint8_t>(cp437[i]), a};
  }
  ++version_;
}

void Screen::put_char(int row, int col, std::uint8_t ch, Attr a) {
  if (!inside(row, col)) return;
  at(row, col) = Cell{ch, a};
  ++version_;
}

void Screen::fill(int top, int left, int rows, int cols, std::uint8_t ch, Attr a) {
  // Inclusive bounds: top -1 with 4 rows gives rows 1 to 2. A zero size leaves the end before the
  // start, so nothing is drawn.
  int r0 = std::max(top, 1), r1 = std::min(top + rows - 1, kRows);
  int c0 = std::max(left, 1), c1 = std::min(left + cols - 1, kCols);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) at(r, c) = Cell{ch, a};
  ++version_;
}

void Screen::paint(int top, int left, int rows, int cols, Attr a) {
  int r0 = std::max(top, 1), r1 = std::min(top + rows - 1, kRows);
  int c0 = std::max(left, 1), c1 = std::min(left + cols - 1, kCols);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) at(r, c).attr = a;
  ++version_;
}

void Screen::clear(Attr a) { fill(1, 1, kRows, kCols, ' ', a); }

Cell Screen::cell(int row, int col) const {
  if (!inside(row, col)) return Cell{};
  return cells_[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
}

std::string Screen::text(int row) const {
  std::string s(kCols, ' ');
  if (row < 1 || row > kRows) return s;
  for (int c = 1; c <= kCols; ++c) s[static_cast<std::size_t>(c - 1)] = static_cast<char>(cell(row, c).ch);
  return s;
}

ScreenArea Screen::save(int top, int left, int rows, int cols) const {
  ScreenArea a;
  int r0 = std::max(top, 1), r1 = std::min(top + rows - 1, kRows);
  int c0 = std::max(left, 1), c1 = std::min(left + cols - 1, kCols);
  a.top = r0;
  a.left = c0;
  a.rows = std::max(r1 - r0 + 1, 0);
  a.cols = std::max(c1 - c0 + 1, 0);
  a.cells.reserve(static_cast<std::size_t>(a.rows * a.cols));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) a.cells.push_back(cell(r, c));
  a.cursor_row = cur_row_;
  a.cursor_col = cur_col_;
  a.cursor_visible = cur_visible_;
  return a;
}

// Writes through at(), which does not clip, so the area must keep the bounds and cell order save()
// gave it.
void Screen::restore(const ScreenArea& a) {
  std::size_t i = 0;
  for (int r = a.top; r < a.top + a.rows; ++r)
    for (int c = a.left; c < a.left + a.cols; ++c) at(r, c) = a.cells[i++];
  cur_row_ = a.cursor_row;
  cur_col_ = a.cursor_col;
  cur_visible_ = a.cursor_visible;
  ++version_;
}

void Screen::blank() {
  // A second call must not replace the saved picture with the blank one.
  if (under_blank_) return;
  under_blank_ = save(1, 1, kRows, kCols);
  fill(1, 1, kRows, kCols, ' ', make_attr(color::kLightGray, color::kBlack));
  // Needs no version step of its own, as fill() has just raised it.
  cur_visible_ = false;
}

void Screen::unblank() {
  if (!under_blank_) return;
  ScreenArea a = std::move(*under_blank_);
  under_blank_.reset();
  restore(a);
}

void Screen::set_cursor(int row, int col) {
  cur_row_ = std::clamp(row, 1, kRows);
  cur_col_ = std::clamp(col, 1, kCols);
  ++version_;
}

void Screen::show_cursor(bool visible) {
  if (visible == cur_visible_) return;
  cur_visible_ = visible;
  ++version_;
}

}  // namespace svc
