#pragma once
// The editing of a multi-line text field (a message's memo), apart from
// any screen: a fixed number of lines of a fixed width, in insert mode.
// Typing past the end of a line wraps the last word onto the next line (the
// lines below move on as far as needed), Backspace at a line's start joins
// it to the line above, Del at a line's end joins the next line to it.
// Text that would not fit the lines is refused as a whole, nothing cut.
//
// The stored form is the lines one after another, each padded to the
// width, so that a reader that takes the text a width at a time sees the
// same lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

class MemoEditor {
 public:
  enum class Result : unsigned char {
    Ignored,   // not an editing key
    Handled,   // the text or the cursor may have changed
    Refused,   // a key that would overflow the last line: nothing changed
    LeftUp,    // Up on the first line: the field is left backwards
    LeftDown,  // Enter or Down on the last line: the field is left forwards
  };

  MemoEditor(std::size_t lines, std::size_t width);

  void load(std::string_view stored);
  std::string stored() const;
  Result key(int k);

  const std::vector<std::string>& lines() const { return lines_; }
  std::size_t row() const { return row_; }
  std::size_t col() const { return col_; }

 private:
  bool insert(char c);
  bool reflow(std::size_t r);
  void join_up(std::size_t r);

  std::size_t width_;
  std::vector<std::string> lines_;
  std::size_t row_ = 0;
  std::size_t col_ = 0;
};

}  // namespace svc
