/*
 * Shows how far a file scan has come, as a percentage and a bar. start sets the total and clears
 * the count, so it belongs before the step calls of each scan. step works out the percentage, and
 * draw_bar draws both figure and bar from it.
 */
#include "common/progress.h"

#include <algorithm>

#include "services/core/strings.h"

namespace common {
namespace {
// The bar sits at row 16, column 28 of the screen.
constexpr int kTop = 9;
constexpr int kLeft = 14;
constexpr int kRows = 11;
constexpr int kCols = 52;
// Window positions count from 1: screen row 16 is row 8 here, and column 28 is column 15.
constexpr int kBarRow = 16 - kTop + 1;
constexpr int kBarCol = 28 - kLeft + 1;
constexpr int kInner = kCols - 2;
}  // namespace

ProgressWindow::ProgressWindow(svc::Console& con, std::string_view title, std::string_view caption,
                               std::string_view file_label)
    : con_(con), win_(con, kTop, kLeft, kRows, kCols, svc::Frame::Double, svc::kWindowAttr, title),
      file_label_(file_label) {
  set_caption(caption);
  set_file("");
  win_.put(kBarRow, kBarCol - 2, "0");
  win_.put(kBarRow, kBarCol + kCells + 1, "100%");
  draw_bar();
}

void ProgressWindow::set_caption(std::string_view text) { win_.put(2, 2, svc::center(text, kInner)); }

// Like set_caption, this does not refresh the screen itself; set_message and draw_bar do.
void ProgressWindow::set_file(std::string_view name) {
  win_.put(4, 2, svc::center(file_label_ + " " + std::string(name), kInner));
}

void ProgressWindow::set_message(std::string_view text) {
  win_.put(6, 2, svc::center(text, kInner));
  con_.refresh();
}

void ProgressWindow::start(std::int64_t total) {
  total_ = total;
  count_ = 0;
  percent_ = 0;
  draw_bar();
}

void ProgressWindow::step() {
  ++count_;
  // 7 of 40 records give 17 %. An empty file shows 100 at once, and reading more records than the
  // total stays at 100.
  int p = total_ > 0 ? static_cast<int>(std::min<std::int64_t>(count_ * 100 / total_, 100)) : 100;
  if (p != percent_) {
    percent_ = p;
    draw_bar();
  }
}

// 17 % fills 3 cells. All 19 are dark from 95 %, and the cap keeps 100 / 5 = 20 inside the bar.
int ProgressWindow::cells() const { return std::min(percent_ / 5, kCells); }

void ProgressWindow::draw_bar() {
  std::string bar(static_cast<std::size_t>(kCells), kLight);
  std::fill_n(bar.begin(), cells(), kDark);
  win_.put(kBarRow, kBarCol, bar);
  win_.put(kBarRow + 2, 2, svc::center(std::to_string(percent_) + " %", kInner));
  con_.refresh();
}

}  // namespace common
