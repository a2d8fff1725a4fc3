#pragma once
// Paged reports: the paging rule on top of the report writer.
//
// A report declares what begins a page (the printer set-up line and the
// page header), its page footer (a PageFooter section, which ends the page
// in the writer), its one-line blank section, and, as it goes, the headers
// of the groups that are open. Before a section that must not be split it
// calls fit(k, j, r):
//
//   when LINE_NO >= PAGE_LEN - k the page is ended: the blank section is
//   printed PAGE_LEN - j - LINE_NO times (none when that is 0 or less), then
//   the page footer; the next page begins with the set-up line and the page
//   header, then the headers of the r outermost open groups again, and the
//   section that asked goes on below them.
//
// The last page has no footer: the report footer ends the report.
//
// Errors: the first failure of the writer is kept (errcode()); after it
// nothing more is printed, so a report can run its loop to the end and test
// once.

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "services/report/report.h"

namespace svc {

class Pager {
 public:
  using Print = std::function<void()>;

  Pager(Report& out, int page_len) : out_(out), page_len_(page_len) {}

  void set_page_len(int n) { page_len_ = n; }
  int page_len() const { return page_len_; }
  // The blank section (one line) used to fill pages.
  void set_blank(const Section& s) { blank_ = &s; }
  // What begins every page: the set-up line and the page header.
  void set_top(Print p) { top_ = std::move(p); }
  // The page footer; it must print a PageFooter section.
  void set_footer(Print p) { footer_ = std::move(p); }

  // Group `level` (0 the outermost) is open with this header: it is printed
  // again after a page break. Opening a level closes every deeper one.
  void open(std::size_t level, Print header);
  // Closes `level` and every deeper one.
  void close(std::size_t level);
  std::size_t open_groups() const { return groups_.size(); }

  // The paging rule above; true when the page was ended.
  bool fit(int reserve, int margin, std::size_t reprint);
  // Ends the page now: `blanks` blank lines (none when 0 or less), the page
  // footer, then the page top and the headers of `reprint` open groups.
  void break_page(int blanks, std::size_t reprint);
  // `n` blank lines (none when 0 or less).
  void blanks(int n);
  // The page top: the set-up line and the page header.
  void top();

  // Printing through the pager keeps the first error.
  void print(const Section& s, std::initializer_list<rpt::Value> values = {}) {
    print(s, std::span<const rpt::Value>(values.begin(), values.size()));
  }
  void print(const Section& s, std::span<const rpt::Value> values);
  void line(std::string_view text);

  int line_no() const { return out_.line_no(); }
  int page_no() const { return out_.page_no(); }
  Report& out() { return out_; }
  int errcode() const { return err_; }
  bool failed() const { return err_ != 0; }
  // Keeps a writer result: the first failure counts.
  void keep(int rc) {
    if (rc != 0 && err_ == 0) err_ = rc;
  }

 private:
  Report& out_;
  int page_len_;
  const Section* blank_ = nullptr;
  Print top_;
  Print footer_;
  std::vector<Print> groups_;
  int err_ = 0;
};

}  // namespace svc
