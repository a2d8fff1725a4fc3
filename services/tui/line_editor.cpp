#include "services/tui/line_editor.h"

#include "services/tui/keys.h"

namespace svc {

std::uint8_t cp437_upper(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 135: return 128;  // ç
    case 129: return 154;  // ü
    case 130: return 144;  // é
    case 132: return 142;  // ä
    case 134: return 143;  // å
    case 145: return 146;  // æ
    case 148: return 153;  // ö
    case 164: return 165;  // ñ
    default: return c;
  }
}

void LineEditor::begin(std::string text) {
  if (text.size() > cap_) text.resize(cap_);
  text_ = std::move(text);
  cursor_ = 0;
  offset_ = 0;
  fresh_ = true;
}

LineEditor::Result LineEditor::key(int k) {
  if (key::is_printable(k)) {
    if (fresh_) {
      text_.clear();
      cursor_ = 0;
      fresh_ = false;
    }
    if (text_.size() >= cap_) return Result::Refused;
    auto c = static_cast<std::uint8_t>(k);
    if (upper_) c = cp437_upper(c);
    text_.insert(cursor_, 1, static_cast<char>(c));
    ++cursor_;
    return text_.size() >= cap_ ? Result::Filled : Result::Handled;
  }
  switch (k) {
    case key::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case key::kRight:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case key::kHome: cursor_ = 0; break;
    case key::kEnd: cursor_ = text_.size(); break;
    case key::kBackspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      break;
    case key::kDel:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    default: return Result::Ignored;
  }
  fresh_ = false;
  return Result::Handled;
}

std::size_t LineEditor::offset(int width) {
  if (width <= 0) return 0;
  auto w = static_cast<std::size_t>(width);
  width_ = w;
  std::size_t shown = cursor_at();
  if (shown < offset_) offset_ = shown;
  if (shown >= offset_ + w) offset_ = shown - w + 1;
  return offset_;
}

std::size_t LineEditor::cursor_at() const {
  // A full text has no place after its end: the cursor stays on its last
  // character. So does one that just fills the columns shown (a date typed
  // as mm/dd/yy in a field that also takes mm/dd/yyyy), until it grows.
  if (cursor_ > 0 && cursor_ == text_.size() && (text_.size() >= cap_ || text_.size() == width_)) return cursor_ - 1;
  return cursor_;
}

}  // namespace svc
