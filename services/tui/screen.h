#pragma once
// The screen: an 80x25 grid of cells in memory, each a code page 437
// character and a colour attribute in the classic text-mode form
// (foreground in bits 0-3, background in bits 4-6, blink in bit 7), and a
// cursor. Procedures draw here; a backend shows it on a terminal (or keeps
// it for a test to read).
//
// Rows and columns are 1-based: row 1 is the top line, column 1 the left
// edge. Every drawing operation is clipped at the screen's edges, so
// nothing ever overflows; reading a cell outside the screen gives a blank.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

using Attr = std::uint8_t;

namespace color {
enum : int {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
  kDarkGray, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};
}  // namespace color

// Foreground 0-15, background 0-7.
constexpr Attr make_attr(int fg, int bg, bool blink = false) {
  return static_cast<Attr>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}
constexpr int fg_of(Attr a) { return a & 0x0F; }
constexpr int bg_of(Attr a) { return (a >> 4) & 0x07; }
constexpr bool blink_of(Attr a) { return (a & 0x80) != 0; }

inline constexpr Attr kPlainAttr = make_attr(color::kLightGray, color::kBlack);

struct Cell {
  std::uint8_t ch = ' ';
  Attr attr = kPlainAttr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A saved rectangle of cells (already clipped to the screen) and the cursor
// as it was.
struct ScreenArea {
  int top = 1;
  int left = 1;
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
  int cursor_row = 1;
  int cursor_col = 1;
  bool cursor_visible = false;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // Writes code page 437 text from (row, col) rightwards; what falls outside
  // the screen is dropped.
  void put(int row, int col, std::string_view cp437, Attr a);
  void put_char(int row, int col, std::uint8_t ch, Attr a);
  // Fills a rectangle with one character and colour.
  void fill(int top, int left, int rows, int cols, std::uint8_t ch, Attr a);
  // Recolours a rectangle and keeps its characters.
  void paint(int top, int left, int rows, int cols, Attr a);
  // The whole screen blank in this colour.
  void clear(Attr a = kPlainAttr);

  Cell cell(int row, int col) const;
  // The 80 cells of a row (1..25), for a backend comparing whole rows.
  const Cell* row_cells(int row) const { return &cells_[static_cast<std::size_t>((row - 1) * kCols)]; }
  // The characters of a row (80 bytes of code page 437).
  std::string text(int row) const;

  // Saving and restoring: restore() puts back exactly the cells and the
  // cursor that save() took.
  ScreenArea save(int top, int left, int rows, int cols) const;
  void restore(const ScreenArea& area);

  // The blanker: blank() keeps the whole screen and shows it empty (black);
  // unblank() puts it back as it was. Drawing while blanked draws on the
  // blank screen (the blanker's own message) and is discarded by unblank().
  void blank();
  void unblank();
  bool blanked() const { return under_blank_.has_value(); }

  void set_cursor(int row, int col);
  void show_cursor(bool visible);
  int cursor_row() const { return cur_row_; }
  int cursor_col() const { return cur_col_; }
  bool cursor_visible() const { return cur_visible_; }

  // Goes up with every change; a backend draws only when it moved.
  std::uint64_t version() const { return version_; }

 private:
  static bool inside(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }
  Cell& at(int row, int col) { return cells_[static_cast<std::size_t>((row - 1) * kCols + (col - 1))]; }

  std::vector<Cell> cells_;
  int cur_row_ = 1;
  int cur_col_ = 1;
  bool cur_visible_ = false;
  std::optional<ScreenArea> under_blank_;
  std::uint64_t version_ = 0;
};

}  // namespace svc
