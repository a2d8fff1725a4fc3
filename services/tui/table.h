#pragma once
// Scrolling tables: a page of rows inside a form, kept in a memory list and
// filled from a row source (row_source.h). The table handles the scrolling
// keys itself and hands every other key to the program with the
// highlighted row:
//
//     RecordSource<VtiRec> src(vti, VtiRec::EMP_KEY, set_bounds, in_bounds);
//     Table<RecordRow<VtiRec>> t(f, 6, 2, 14, 76, src, [](const auto& r) { return ...; });
//     if (t.first_page() == 0) { ...offer to add a first record... }
//     for (;;) {
//       auto [key, row] = t.accept();
//       if (key == key::kEsc) return;
//       if (key == key::kEnter && row) { ...change row->rec...; t.refill_at(*row); }
//     }
//
// Scrolling:
//   Up/Down      move the highlight within the page; on the first (last)
//                row they read one row before (after) it within the bounds,
//                scroll by one line and drop the row at the other end, or
//                stay when there is none;
//   PgDn         the next page after the last row; when less than a page is
//                left, the last page (highlight on its last row);
//   PgUp         the page before the first row; near the beginning, the
//                first page (highlight on its first row);
//   first page (284) and Home, last page (288) and End.
// A key the form declared as returning reaches the program even if it is a
// scrolling key. A table whose bounds match no record shows an empty page;
// accept() then returns keys with no row.
//
// Each row's text is made once, when the row enters the page.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/memlist.h"
#include "services/tui/row_source.h"

namespace svc {

template <class Row>
class Table {
 public:
  using Format = std::function<std::string(const Row&)>;
  struct Entry {
    Row row;
    std::string text;  // code page 437, as shown
  };
  struct Result {
    int key;
    const Row* row;  // the highlighted row; nullptr on an empty page
  };

  // The page occupies `rows` lines of `width` columns at (row, col) of the
  // form's window.
  Table(Form& form, int row, int col, int rows, int width, RowSource<Row>& source, Format format)
      : form_(form), row_(row), col_(col), rows_(static_cast<std::size_t>(std::max(rows, 1))), width_(width),
        src_(source), format_(std::move(format)) {}

  // Fills the page from the first (last) row; returns how many rows it
  // shows, 0 when the bounds match no record.
  std::size_t first_page() {
    set_page(src_.first(rows_));
    hl_ = 0;
    draw();
    return page_.count();
  }
  std::size_t last_page() {
    set_page(src_.last(rows_));
    hl_ = page_.empty() ? 0 : page_.count() - 1;
    draw();
    return page_.count();
  }

  // Fills the page around `target` (a record just changed or added, or the
  // place of one just deleted) and highlights it, keeping it on the line
  // the highlight was on when the rows allow; when it is gone, the row that
  // now follows its place is highlighted.
  void refill_at(const Row& where) {
    const Row target = where;  // `where` may be a row of the page about to be replaced
    std::size_t line = std::min(hl_, rows_ - 1);
    std::vector<Row> at = src_.from(target, rows_);
    if (at.empty()) {
      set_page(src_.before(target, rows_));
      hl_ = page_.empty() ? 0 : page_.count() - 1;
      draw();
      return;
    }
    std::vector<Row> rows = line > 0 ? src_.before(target, line) : std::vector<Row>{};
    std::size_t lead = rows.size();
    rows.insert(rows.end(), at.begin(), at.end());
    if (rows.size() > rows_) rows.resize(rows_);
    if (rows.size() < rows_) {
      std::vector<Row> more = src_.before(rows.front(), rows_ - rows.size());
      lead += more.size();
      more.insert(more.end(), rows.begin(), rows.end());
      rows = std::move(more);
    }
    set_page(std::move(rows));
    hl_ = lead;
    draw();
  }

  Result accept() {
    Console& con = form_.console();
    HelpScope scope(con, form_.is_returning(key::kHelp) ? std::string()
                         : form_.help_name().empty()    ? con.help_name()
                                                        : form_.help_name());
    for (;;) {
      draw();
      if (on_highlight_) on_highlight_(current());
      int k = con.get_key();
      if (!form_.is_returning(k) && scroll(k)) continue;
      last_key_ = k;
      return Result{k, current()};
    }
  }

  // Called with the highlighted row (nullptr on an empty page) whenever the
  // table waits for a key, so that a screen can show more of that row.
  void on_highlight(std::function<void(const Row*)> show) { on_highlight_ = std::move(show); }

  // The highlighted row, or nullptr on an empty page.
  const Row* current() const { return page_.empty() ? nullptr : &page_.at(hl_ + 1).row; }
  // 1-based line of the highlight, 0 on an empty page.
  std::size_t highlight() const { return page_.empty() ? 0 : hl_ + 1; }
  bool empty() const { return page_.empty(); }
  const MemList<Entry>& page() const { return page_; }
  std::size_t rows() const { return rows_; }
  int last_key() const { return last_key_; }

  void draw() {
    Window& w = form_.window();
    const FormStyle& st = form_.style();
    for (std::size_t i = 0; i < rows_; ++i) {
      std::string line = i < page_.count() ? page_.at(i + 1).text : std::string();
      line.resize(static_cast<std::size_t>(std::max(width_, 0)), ' ');
      Attr a = (!page_.empty() && i == hl_) ? st.active : st.normal;
      w.put(row_ + static_cast<int>(i), col_, line, a);
    }
  }

 private:
  Entry make(const Row& r) { return Entry{r, format_(r)}; }
  void set_page(std::vector<Row> rows) {
    page_.free();
    for (const Row& r : rows) page_.add(make(r));
  }

  // Handles a scrolling key; false for any other key.
  bool scroll(int k) {
    switch (k) {
      case key::kDown: down(); return true;
      case key::kUp: up(); return true;
      case key::kPgDn: page_down(); return true;
      case key::kPgUp: page_up(); return true;
      case key::kHome:
      case key::kFirstPage: first_page(); return true;
      case key::kEnd:
      case key::kLastPage: last_page(); return true;
      default: return false;
    }
  }

  void down() {
    if (page_.empty()) return;
    if (hl_ + 1 < page_.count()) {
      ++hl_;
      return;
    }
    std::vector<Row> more = src_.after(page_.at(page_.count()).row, 1);
    if (more.empty()) return;
    page_.add(make(more.front()));
    if (page_.count() > rows_) page_.del(1);
    hl_ = page_.count() - 1;
  }

  void up() {
    if (page_.empty()) return;
    if (hl_ > 0) {
      --hl_;
      return;
    }
    std::vector<Row> more = src_.before(page_.at(1).row, 1);
    if (more.empty()) return;
    page_.add(1, make(more.front()));
    if (page_.count() > rows_) page_.del(page_.count());
    hl_ = 0;
  }

  void page_down() {
    if (page_.empty()) return;
    std::vector<Row> more = src_.after(page_.at(page_.count()).row, rows_);
    if (more.size() == rows_) {
      set_page(std::move(more));
      hl_ = std::min(hl_, page_.count() - 1);
      return;
    }
    last_page();
  }

  void page_up() {
    if (page_.empty()) return;
    std::vector<Row> more = src_.before(page_.at(1).row, rows_);
    if (more.size() == rows_) {
      set_page(std::move(more));
      hl_ = std::min(hl_, page_.count() - 1);
      return;
    }
    first_page();
  }

  Form& form_;
  int row_;
  int col_;
  std::size_t rows_;
  int width_;
  RowSource<Row>& src_;
  Format format_;
  MemList<Entry> page_;
  std::function<void(const Row*)> on_highlight_;
  std::size_t hl_ = 0;
  int last_key_ = 0;
};

}  // namespace svc
