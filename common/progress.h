#pragma once
// The progress window of the long file scans (purges, the employee
// cascades, the code replacement): a title, a caption line, the file being
// worked on, a message, and a bar of 19 cells between "0" and "100%" with
// the percentage under it.
//
// A scan counts the records it has read; the percentage is that count
// times 100 over the number of records in the file, and every full 5 %
// shows one more dark cell from the left. The screen is refreshed only
// when the percentage moves, so a scan of a million records costs at most
// a hundred redraws.

#include <cstdint>
#include <string>
#include <string_view>

#include "services/tui/console.h"
#include "services/tui/window.h"

namespace common {

class ProgressWindow {
 public:
  static constexpr int kCells = 19;
  static constexpr char kLight = '\xB0';  // light shade, code page 437
  static constexpr char kDark = '\xB2';   // dark shade

  // `file_label` is "Updating File:" or "Updating Data File:".
  ProgressWindow(svc::Console& con, std::string_view title, std::string_view caption,
                 std::string_view file_label = "Updating File:");

  void set_caption(std::string_view text);
  void set_file(std::string_view name);
  void set_message(std::string_view text);

  // A new scan of a file holding `total` records: the bar empties.
  void start(std::int64_t total);
  // One more record read.
  void step();

  std::int64_t count() const { return count_; }
  int percent() const { return percent_; }
  int cells() const;

 private:
  void draw_bar();

  svc::Console& con_;
  svc::Window win_;
  std::string file_label_;
  std::int64_t total_ = 0;
  std::int64_t count_ = 0;
  int percent_ = 0;
};

}  // namespace common
