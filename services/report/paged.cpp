/*
 * Ends full pages and starts new ones on top of the report writer. fit() decides, break_page()
 * does the work, and the stack of open groups supplies the headers to reprint.
 */
#include "services/report/paged.h"

namespace svc {

void Pager::open(std::size_t level, Print header) {
  if (groups_.size() > level) groups_.resize(level);
  while (groups_.size() < level) groups_.emplace_back();  // a level skipped reprints nothing
  groups_.push_back(std::move(header));
}

void Pager::close(std::size_t level) {
  if (groups_.size() > level) groups_.resize(level);
}

bool Pager::fit(int reserve, int margin, std::size_t reprint) {
  if (line_no() < page_len_ - reserve) return false;
  break_page(page_len_ - margin - line_no(), reprint);
  return true;
}

void Pager::break_page(int n, std::size_t reprint) {
  blanks(n);
  if (footer_) footer_();
  // Covers a missing footer, or one skipped after an error, where the writer has not reset the
  // counter.
  out_.set_line_no(1);
  top();
  for (std::size_t i = 0; i < reprint && i < groups_.size(); ++i)
    if (groups_[i]) groups_[i]();
}

void Pager::blanks(int n) {
  if (blank_ == nullptr) {
    for (int i = 0; i < n; ++i) line("");
    return;
  }
  for (int i = 0; i < n; ++i) print(*blank_);
}

void Pager::top() {
  if (top_) top_();
}

void Pager::print(const Section& s, std::span<const rpt::Value> values) {
  if (err_ != 0) return;
  keep(out_.print(s, values));
}

void Pager::line(std::string_view text) {
  // After a failure the line counter stops advancing too.
  if (err_ != 0) return;
  keep(out_.print_line(text));
}

}  // namespace svc
