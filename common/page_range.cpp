#include "common/page_range.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace common {
namespace {

constexpr std::string_view kPageText = "Page Number";

// Finds the ends of the page marks (the byte after each mark) in one pass.
struct MarkScanner {
  std::size_t want;  // how many marks are needed
  std::vector<std::uint64_t> ff_ends;
  std::vector<std::uint64_t> text_ends;
  bool code_next = false;   // the next byte is a token's code byte
  std::size_t matched = 0;  // bytes of "Page Number" matched so far
  bool text_line = false;   // inside a line holding "Page Number": its end is a mark
  bool any_ff = false;

  void feed(const char* p, std::size_t n, std::uint64_t base) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = p[i];
      if (code_next) {
        code_next = false;
        matched = 0;
        continue;
      }
      if (c == '\x07') {
        code_next = true;
        matched = 0;
        continue;
      }
      if (c == '\x0c') {
        any_ff = true;
        if (ff_ends.size() < want) ff_ends.push_back(base + i + 1);
        if (text_line) {
          text_line = false;
          if (text_ends.size() < want) text_ends.push_back(base + i + 1);
        }
        matched = 0;
        continue;
      }
      if (c == kPageText[matched]) {
        if (++matched == kPageText.size()) {
          matched = 0;
          text_line = true;
        }
      } else {
        matched = c == kPageText[0] ? 1 : 0;
      }
      if (c == '\n' && text_line) {
        text_line = false;
        if (text_ends.size() < want) text_ends.push_back(base + i + 1);
      }
    }
  }
  bool done() const { return ff_ends.size() >= want; }
};

}  // namespace

bool page_range(const std::string& path, long from, long to, long pages_done, ByteRange& range, std::size_t block) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  range = {0, size};
  if (from < 1) from = 1;
  bool to_last = to == 0 || to == pages_done;
  if (from < 2 && to_last) {
    ::close(fd);
    return true;
  }
  MarkScanner sc;
  sc.want = static_cast<std::size_t>(to_last ? from - 1 : std::max(to, from - 1));
  std::vector<char> buf(block == 0 ? 1 : block);
  std::uint64_t base = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    sc.feed(buf.data(), static_cast<std::size_t>(n), base);
    base += static_cast<std::uint64_t>(n);
    if (sc.done()) break;
  }
  ::close(fd);
  if (sc.text_line && sc.text_ends.size() < sc.want && base == size) sc.text_ends.push_back(size);
  const auto& marks = sc.any_ff ? sc.ff_ends : sc.text_ends;
  auto mark = [&](long k) -> std::uint64_t {  // end of page k; the file's end when it has no mark
    auto i = static_cast<std::size_t>(k - 1);
    return i < marks.size() ? marks[i] : size;
  };
  if (from >= 2) range.start = mark(from - 1);
  if (!to_last) range.end = std::max(range.start, mark(to));
  return true;
}

}  // namespace common
