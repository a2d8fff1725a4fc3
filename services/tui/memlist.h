#pragma once
// Memory lists: an ordered list of entries held in memory. Tables keep their
// visible page in one; forms keep saved record copies in one.
//
// Positions are 1-based, like the procedures count: 1 is the first entry,
// count() the last. get() of a position that holds no entry is an expected
// outcome (false, the working copy untouched); put(), del() and at() of such
// a position are program faults and throw std::out_of_range. A list frees
// itself when it goes away.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace svc {

template <class T>
class MemList {
 public:
  // At the end.
  void add(const T& entry) { items_.push_back(entry); }
  // Before the entry now at `pos`; count() + 1 adds at the end.
  void add(std::size_t pos, const T& entry) {
    if (pos < 1 || pos > items_.size() + 1) throw std::out_of_range("memory list: no place " + std::to_string(pos));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos - 1), entry);
  }
  // Copies the entry at `pos` into `out`; false when there is none.
  bool get(std::size_t pos, T& out) const {
    if (pos < 1 || pos > items_.size()) return false;
    out = items_[pos - 1];
    return true;
  }
  const T& at(std::size_t pos) const { return items_.at(check(pos)); }
  T& at(std::size_t pos) { return items_.at(check(pos)); }
  void put(std::size_t pos, const T& entry) { items_.at(check(pos)) = entry; }
  void del(std::size_t pos) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(check(pos))); }
  std::size_t count() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void free() {
    items_.clear();
    items_.shrink_to_fit();
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::size_t check(std::size_t pos) const {
    if (pos < 1 || pos > items_.size()) throw std::out_of_range("memory list: no entry " + std::to_string(pos));
    return pos - 1;
  }
  std::vector<T> items_;
};

}  // namespace svc
