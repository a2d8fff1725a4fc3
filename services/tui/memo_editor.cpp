#include "services/tui/memo_editor.h"

#include <algorithm>

#include "services/core/strings.h"
#include "services/tui/keys.h"

namespace svc {

MemoEditor::MemoEditor(std::size_t lines, std::size_t width) : width_(width), lines_(std::max<std::size_t>(lines, 1)) {}

void MemoEditor::load(std::string_view stored) {
  for (std::size_t r = 0; r < lines_.size(); ++r) {
    const std::size_t at = r * width_;
    lines_[r] = at < stored.size() ? std::string(clip_view(stored.substr(at, width_))) : std::string();
  }
  row_ = 0;
  col_ = 0;
}

std::string MemoEditor::stored() const {
  std::string s;
  for (const auto& l : lines_) s += pad(l, width_);
  return std::string(clip_view(s));
}

// Line r too long: its last word (or, without a blank, what passes the
// width) goes to the front of the next line, and so on down. False when the
// last line would overflow.
bool MemoEditor::reflow(std::size_t r) {
  for (; r < lines_.size() && lines_[r].size() > width_; ++r) {
    if (r + 1 >= lines_.size()) return false;
    std::string& line = lines_[r];
    std::size_t cut = line.rfind(' ', width_);
    std::size_t skip = 1;  // the blank at the break is dropped
    if (cut == std::string::npos || cut == 0) {
      cut = width_;
      skip = 0;
    }
    std::string tail = line.substr(cut + skip);
    line.resize(cut);
    std::string& next = lines_[r + 1];
    // The carried part and the next line's words stay apart.
    next = next.empty() ? tail : tail + " " + next;
    if (row_ == r && col_ > cut) {
      col_ = col_ >= cut + skip ? col_ - cut - skip : 0;
      row_ = r + 1;
    } else if (row_ == r + 1) {
      col_ += tail.size() + (next.size() > tail.size() ? 1 : 0);
    }
  }
  return true;
}

bool MemoEditor::insert(char c) {
  const auto keep_lines = lines_;
  const std::size_t keep_row = row_, keep_col = col_;
  lines_[row_].insert(col_, 1, c);
  ++col_;
  if (reflow(row_)) return true;
  lines_ = keep_lines;
  row_ = keep_row;
  col_ = keep_col;
  return false;
}

// Line r joins the end of line r - 1; the lines below move up, or, when the
// joined line is too long, its overflow stays on line r.
void MemoEditor::join_up(std::size_t r) {
  std::string& above = lines_[r - 1];
  row_ = r - 1;
  col_ = above.size();
  above += lines_[r];
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r));
  lines_.emplace_back();
  if (above.size() > width_) {
    // Room was made below, so the overflow always fits.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(r), std::string());
    lines_.pop_back();
    reflow(r - 1);
  }
}

MemoEditor::Result MemoEditor::key(int k) {
  if (key::is_printable(k)) return insert(static_cast<char>(k)) ? Result::Handled : Result::Refused;
  const std::size_t last = lines_.size() - 1;
  switch (k) {
    case key::kLeft:
      if (col_ > 0) --col_;
      else if (row_ > 0) col_ = lines_[--row_].size();
      break;
    case key::kRight:
      if (col_ < lines_[row_].size()) ++col_;
      else if (row_ < last) { ++row_; col_ = 0; }
      break;
    case key::kHome: col_ = 0; break;
    case key::kEnd: col_ = lines_[row_].size(); break;
    case key::kUp:
      if (row_ == 0) return Result::LeftUp;
      --row_;
      col_ = std::min(col_, lines_[row_].size());
      break;
    case key::kDown:
    case key::kEnter:
      if (row_ == last) return Result::LeftDown;
      ++row_;
      col_ = k == key::kEnter ? 0 : std::min(col_, lines_[row_].size());
      break;
    case key::kBackspace:
      if (col_ > 0) lines_[row_].erase(--col_, 1);
      else if (row_ > 0) join_up(row_);
      break;
    case key::kDel:
      if (col_ < lines_[row_].size()) lines_[row_].erase(col_, 1);
      else if (row_ < last) join_up(row_ + 1);  // the cursor stays where the lines meet
      break;
    default: return Result::Ignored;
  }
  return Result::Handled;
}

}  // namespace svc
