#pragma once
// Fixed-width text fields: the in-memory form of every "text n" field.
//
// A Text<N> always holds exactly N bytes of code page 437, padded on the right
// with blanks. Assigning a longer value clips it to N; nothing ever overflows.
// Comparisons ignore trailing blanks, so Text<5>("AB") == "AB   " == "AB".
// Because the blank sorts below every printable character, comparing the
// padded bytes gives the same order as comparing the clipped values.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace svc {

// Length of s without its trailing blanks.
inline std::size_t clipped_size(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}
inline std::string_view clip_view(std::string_view s) { return s.substr(0, clipped_size(s)); }

template <std::size_t N>
class Text {
 public:
  static constexpr std::size_t width = N;

  Text() { b_.fill(' '); }
  Text(std::string_view s) { assign(s); }  // NOLINT: assignment from text is the normal use
  Text(const char* s) { assign(s); }       // NOLINT

  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Text& operator=(const char* s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  Text& operator=(const Text<M>& o) {
    assign(o.view());
    return *this;
  }

  void assign(std::string_view s) {
    std::size_t n = std::min(s.size(), N);
    std::memcpy(b_.data(), s.data(), n);
    std::fill(b_.begin() + static_cast<std::ptrdiff_t>(n), b_.end(), ' ');
  }
  void fill(char c) { b_.fill(c); }
  void clear() { b_.fill(' '); }

  // The full N bytes, blanks included.
  std::string_view view() const { return {b_.data(), N}; }
  // Without trailing blanks.
  std::string_view clipped() const { return clip_view(view()); }
  std::string str() const { return std::string(clipped()); }
  bool blank() const { return clipped_size(view()) == 0; }

  char* data() { return b_.data(); }
  const char* data() const { return b_.data(); }
  char& operator[](std::size_t i) { return b_[i]; }
  char operator[](std::size_t i) const { return b_[i]; }

  friend bool operator==(const Text& a, const Text& b) { return a.b_ == b.b_; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
    int c = std::memcmp(a.b_.data(), b.b_.data(), N);
    return c < 0 ? std::strong_ordering::less
                 : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
  friend bool operator==(const Text& a, std::string_view s) { return a.clipped() == clip_view(s); }
  friend bool operator==(const Text& a, const char* s) { return a == std::string_view(s); }

 private:
  std::array<char, N> b_;
};

}  // namespace svc
