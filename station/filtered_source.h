#pragma once
// Rows of a record file along a key that skips the records a filter
// refuses, instead of stopping at them: the message list, which leaves out
// other people's private messages and the system's own texts wherever
// they lie in date order.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/recfile/recfile.h"
#include "services/tui/row_source.h"

namespace station {

template <class T>
class FilteredSource final : public svc::RowSource<svc::RecordRow<T>> {
 public:
  using Row = svc::RecordRow<T>;

  FilteredSource(svc::RecFile<T>& file, svc::KeyId key, std::function<bool(const T&)> keep)
      : file_(file), key_(key), keep_(std::move(keep)) {}

  std::vector<Row> first(std::size_t n) override {
    file_.clear(svc::Fill::Low);
    file_.set(key_);
    return read(true, n, 0);
  }
  std::vector<Row> last(std::size_t n) override {
    file_.clear(svc::Fill::High);
    file_.set(key_);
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
  void start_at(const Row& r) {
    file_.rec = r.rec;
    file_.set(key_, r.pos);
  }
  std::vector<Row> read(bool forward, std::size_t n, svc::RecPos skip) {
    std::vector<Row> rows;
    while (rows.size() < n) {
      int rc = forward ? file_.next() : file_.previous();
      if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) break;
      if (rc != svc::kOk) throw std::runtime_error(std::string(file_.base()) + " Error: " + file_.error());
      if (skip != 0 && file_.position() == skip) continue;
      if (keep_ && !keep_(file_.rec)) continue;
      rows.push_back(Row{file_.rec, file_.position()});
    }
    return rows;
  }
  static std::vector<Row> reversed(std::vector<Row> v) { return std::vector<Row>(v.rbegin(), v.rend()); }

  svc::RecFile<T>& file_;
  svc::KeyId key_;
  std::function<bool(const T&)> keep_;
};

}  // namespace station
