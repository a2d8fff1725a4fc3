#pragma once
// The editing of one entry field's text, apart from any screen: insert
// mode, Left/Right/Home/End, Backspace and Del. The first printable key
// after begin() replaces the old text (typing a new value over the old one
// needs no deleting); any editing key before it keeps the old text for
// editing. Typing never goes beyond the capacity: a key past it is refused.

#include <cstddef>
#include <cstdint>
#include <string>

namespace svc {

// Upper case of a code page 437 letter (a-z and the accented letters that
// have an upper-case form in the code page); other bytes unchanged.
std::uint8_t cp437_upper(std::uint8_t c);

class LineEditor {
 public:
  enum class Result : std::uint8_t {
    Ignored,  // not an editing key
    Handled,  // the text or the cursor may have changed
    Filled,   // a character was typed and the text is now at its capacity
    Refused,  // a character typed into a full text: the text is unchanged
  };

  LineEditor(std::size_t capacity, bool upper) : cap_(capacity), upper_(upper) {}

  // Starts editing `text` with the cursor at its start.
  void begin(std::string text);
  Result key(int k);
  // After a refusal: the text and the cursor stay for editing, and the next
  // character typed replaces the text, as at begin().
  void again() { fresh_ = true; }

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  // The character the cursor is shown on: the cursor, except after the end
  // of a full text, where it stays on the last character.
  std::size_t cursor_at() const;
  std::size_t capacity() const { return cap_; }
  // First character shown when `width` columns show the text: moves only as
  // far as needed to keep the cursor inside.
  std::size_t offset(int width);

 private:
  std::size_t cap_;
  bool upper_;
  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t offset_ = 0;
  std::size_t width_ = 0;  // the columns shown, as offset() was last told
  bool fresh_ = false;
};

}  // namespace svc
