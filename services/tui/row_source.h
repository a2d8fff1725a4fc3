#pragma once
// Where a table's rows come from. A table never loads a whole file: it asks
// its source for a few rows next to the ones it shows.
//
// A row carries what the table needs to read its record again: for a
// record file, the record as read (its key values) and its record position;
// for a memory list, the entry and its position in the list.
//
// RowSource operations, every result in display order:
//   first(n)      the first n rows within the bounds
//   last(n)       the last n rows within the bounds
//   after(r, n)   up to n rows after r
//   before(r, n)  up to n rows before r (the nearest to r last)
//   from(r, n)    r itself if it is still there (else what now follows its
//                 place), then the rows after it: up to n in all
// A row that is no longer stored (deleted at another station) still marks
// its place, so after(), before() and from() work from it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/recfile/recfile.h"
#include "services/tui/memlist.h"

namespace svc {

template <class Row>
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual std::vector<Row> first(std::size_t n) = 0;
  virtual std::vector<Row> last(std::size_t n) = 0;
  virtual std::vector<Row> after(const Row& r, std::size_t n) = 0;
  virtual std::vector<Row> before(const Row& r, std::size_t n) = 0;
  virtual std::vector<Row> from(const Row& r, std::size_t n) = 0;
};

// ---- a record file along a key, within bounds ----

template <class T>
struct RecordRow {
  T rec{};
  RecPos pos = 0;
};

// Reads `file` along `key`. The bounds are the key values that all rows
// share (one employee's name group and number, say): `set_bounds` puts them
// into the record buffer after it has been cleared to low or high values,
// and `in_bounds` tells whether a record read belongs; reading stops at the
// first that does not. Without them the whole key is the table.
//
// To show the page from given key values (an incremental search), pass
// from() a row holding those values and position 0: it starts at the first
// record at or after them.
//
// Reading goes through the file's record buffer, which afterwards holds the
// last record read: read the highlighted row's record again by its position
// before working on it. An engine failure while reading is a fault and
// throws std::runtime_error with the file's error text.
template <class T>
class RecordSource final : public RowSource<RecordRow<T>> {
 public:
  using Row = RecordRow<T>;

  RecordSource(RecFile<T>& file, KeyId key, std::function<void(T&)> set_bounds = {},
               std::function<bool(const T&)> in_bounds = {})
      : file_(file), key_(key), set_bounds_(std::move(set_bounds)), in_bounds_(std::move(in_bounds)) {}

  std::vector<Row> first(std::size_t n) override {
    start_at_edge(Fill::Low);
    return read(true, n, 0);
  }
  std::vector<Row> last(std::size_t n) override {
    start_at_edge(Fill::High);
    return reversed(read(false, n, 0));
  }
  std::vector<Row> after(const Row& r, std::size_t n) override {
    start_at(r);
    return read(true, n, r.pos);
  }
  std::vector<Row> before(const Row& r, std::size_t n) override {
    start_at(r);
    return reversed(read(false, n, r.pos));
  }
  std::vector<Row> from(const Row& r, std::size_t n) override {
    start_at(r);
    return read(true, n, 0);
  }

 private:
  void start_at_edge(Fill f) {
    file_.clear(f);
    if (set_bounds_) set_bounds_(file_.rec);
    file_.set(key_);
  }
  void start_at(const Row& r) {
    file_.rec = r.rec;
    file_.set(key_, r.pos);
  }
  // Up to n records; `skip` is the position of the row read from, which the
  // inclusive positioning meets first when it is still stored.
  std::vector<Row> read(bool forward, std::size_t n, RecPos skip) {
    std::vector<Row> rows;
    while (rows.size() < n) {
      int rc = forward ? file_.next() : file_.previous();
      if (rc == kErrNoMore || rc == kErrNoRecord) break;
      if (rc != kOk) throw std::runtime_error(std::string(file_.base()) + " Error: " + file_.error());
      if (in_bounds_ && !in_bounds_(file_.rec)) break;
      if (skip != 0 && file_.position() == skip) continue;
      rows.push_back(Row{file_.rec, file_.position()});
    }
    file_.stop();  // the page is read: let other stations' writes be seen
    return rows;
  }
  static std::vector<Row> reversed(std::vector<Row> v) { return std::vector<Row>(v.rbegin(), v.rend()); }

  RecFile<T>& file_;
  KeyId key_;
  std::function<void(T&)> set_bounds_;
  std::function<bool(const T&)> in_bounds_;
};

// ---- a memory list ----

template <class X>
struct ListRow {
  X item{};
  std::size_t pos = 0;  // 1-based position in the list
};

template <class X>
class ListSource final : public RowSource<ListRow<X>> {
 public:
  using Row = ListRow<X>;
  explicit ListSource(const MemList<X>& list) : list_(list) {}

  std::vector<Row> first(std::size_t n) override { return range(1, n); }
  std::vector<Row> last(std::size_t n) override {
    std::size_t c = list_.count();
    return range(c > n ? c - n + 1 : 1, n);
  }
  std::vector<Row> after(const Row& r, std::size_t n) override { return range(r.pos + 1, n); }
  std::vector<Row> before(const Row& r, std::size_t n) override {
    std::size_t end = std::min(r.pos, list_.count() + 1);  // rows 1 .. end-1
    if (end <= 1) return {};  // nothing comes before the first row (nor a row 0)
    std::size_t start = end > n ? end - n : 1;
    return range(start, end - start);
  }
  std::vector<Row> from(const Row& r, std::size_t n) override { return range(std::max<std::size_t>(r.pos, 1), n); }

 private:
  std::vector<Row> range(std::size_t start, std::size_t n) const {
    std::vector<Row> rows;
    for (std::size_t p = start; p <= list_.count() && rows.size() < n; ++p) rows.push_back(Row{list_.at(p), p});
    return rows;
  }
  const MemList<X>& list_;
};

}  // namespace svc
