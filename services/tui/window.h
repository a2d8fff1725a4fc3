#pragma once
// Windows: a rectangle of the screen that a procedure draws in. Opening a
// window saves what it covers (and the cursor); destroying it puts that back.
// A Window is a scoped object, so a window a procedure opens is closed when
// the procedure returns, by any path, and windows opened inside it are
// closed first. The console knows the open windows for its screen queries.
//
// Positions: the window's own top, left, rows and cols are screen
// coordinates (1-based), frame included. Text inside is addressed relative
// to the window: (1, 1) is its top-left cell, which is the frame's corner
// when it has a frame, so the first line inside a frame is row 2, column 2.
// Everything drawn is clipped to the window (and the screen).
//
// Texts are code page 437 bytes.

#include <string>
#include <string_view>

#include "services/tui/console.h"
#include "services/tui/screen.h"

namespace svc {

enum class Frame : std::uint8_t { None, Single, Double };

inline constexpr Attr kWindowAttr = make_attr(color::kWhite, color::kBlue);

class Window {
 public:
  Window(Console& con, int top, int left, int rows, int cols, Frame frame = Frame::Single,
         Attr attr = kWindowAttr, std::string_view title = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Console& console() const { return con_; }
  int top() const { return top_; }
  int left() const { return left_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Frame frame() const { return frame_; }
  Attr attr() const { return attr_; }
  // First and last rows and columns inside the frame (window-relative).
  int inner_first() const { return frame_ == Frame::None ? 1 : 2; }
  int inner_last_row() const { return frame_ == Frame::None ? rows_ : rows_ - 1; }
  int inner_last_col() const { return frame_ == Frame::None ? cols_ : cols_ - 1; }
  int inner_cols() const { return inner_last_col() - inner_first() + 1; }

  void put(int row, int col, std::string_view text) { put(row, col, text, attr_); }
  void put(int row, int col, std::string_view text, Attr a);
  // The text centred across the inside of the window on `row`.
  void center(int row, std::string_view text) { center(row, text, attr_); }
  void center(int row, std::string_view text, Attr a);
  void fill(int row, int col, int rows, int cols, std::uint8_t ch, Attr a);
  void paint(int row, int col, int rows, int cols, Attr a);
  // Blanks the inside of the frame in the window's colours.
  void clear();
  // Draws the frame again with a title centred in its top line.
  void set_title(std::string_view title);
  // The cursor at a window-relative place (clipped), shown or hidden.
  void cursor(int row, int col, bool visible);

  // Screen position of a window-relative place.
  int screen_row(int row) const { return top_ + row - 1; }
  int screen_col(int col) const { return left_ + col - 1; }

 private:
  void draw_frame();

  Console& con_;
  int top_;
  int left_;
  int rows_;
  int cols_;
  Frame frame_;
  Attr attr_;
  std::string title_;
  ScreenArea saved_;
};

}  // namespace svc
