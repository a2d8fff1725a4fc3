/*
 * Shows one regular file in a rectangle of the screen, one command per call. An open checks the
 * request, saves the screen beneath, maps the file and scans it once into line offsets and a bit
 * per line that needs expanding. Movement and search commands change only the top line, first
 * column or mark, after which the area is redrawn and the position goes back in the request. Clean
 * lines are drawn and searched straight from the mapping, the others from an expanded copy. An
 * open must succeed before movement or search, and closing restores the screen.
 */
#include "services/tui/viewer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace svc {

namespace {

constexpr unsigned char kToken = 7;  // a printer token: this byte and the next
constexpr int kTabStop = 8;
constexpr long kClosingMax = 1000;
constexpr int kSideStep = 10;

// Folds ASCII letters only; bytes of 128 and up, such as accented code page 437 letters, compare
// exactly even in a search that ignores case.
unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// The columns a line takes as shown: tabs to the next multiple of 8,
// printer tokens none.
long shown_width(const unsigned char* p, std::size_t n) {
  long w = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\t') {
      w = (w / kTabStop + 1) * kTabStop;
    } else if (p[i] == kToken) {
      ++i;
    } else {
      ++w;
    }
  }
  return w;
}

// The line as shown, one byte a column.
void expand(const unsigned char* p, std::size_t n, std::string& out) {
  // This must keep to the same rules as shown_width, since the widths measured there limit the
  // sideways movement over the text built here.
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\t') {
      out.append(static_cast<std::size_t>(kTabStop) - out.size() % kTabStop, ' ');
    } else if (p[i] == kToken) {
      ++i;
    } else {
      out.push_back(static_cast<char>(p[i]));
    }
  }
}

// Only `a` is folded here: with fold_case the needle must already be in lower case, or a capital
// in it would never match.
bool same(const unsigned char* a, const unsigned char* needle, std::size_t m, bool fold_case) {
  if (!fold_case) return std::memcmp(a, needle, m) == 0;
  for (std::size_t i = 0; i < m; ++i)
    if (fold(a[i]) != needle[i]) return false;
  return true;
}

// The first occurrence of `needle` (already folded when fold_case) in
// hay[0, n); npos when none. A filter on the first and the last byte of
// the needle, 16 places at a time, finds the candidates.
std::size_t find_text(const unsigned char* hay, std::size_t n, const std::string& needle, bool fold_case) {
  const std::size_t m = needle.size();
  if (m == 0 || m > n) return std::string::npos;
  const auto* nd = reinterpret_cast<const unsigned char*>(needle.data());
  const unsigned char first = nd[0], last = nd[m - 1];
  // Setting bit 0x20 turns capitals into small letters but also changes other bytes, '[' into '{'
  // for one, so it is done only when the needle's byte is a letter.
  const bool fold_first = fold_case && first >= 'a' && first <= 'z';
  const bool fold_last = fold_case && last >= 'a' && last <= 'z';
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i vf = _mm_set1_epi8(static_cast<char>(first));
  const __m128i vl = _mm_set1_epi8(static_cast<char>(last));
  const __m128i case_bit = _mm_set1_epi8(0x20);
  // Both loads must stay inside hay, and the second reads up to i + m - 1 + 15. With n = 40 and m
  // = 5 this loop runs at i = 0 and 16, and the byte loop takes over at 32.
  for (; i + 16 + m - 1 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
    if (fold_first) a = _mm_or_si128(a, case_bit);
    if (fold_last) b = _mm_or_si128(b, case_bit);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vf), _mm_cmpeq_epi8(b, vl))));
    while (mask != 0) {
      const auto j = static_cast<std::size_t>(__builtin_ctz(mask));
      if (same(hay + i + j, nd, m, fold_case)) return i + j;
      mask &= mask - 1;
    }
  }
#endif
  for (; i + m <= n; ++i) {
    const unsigned char c = fold_first ? fold(hay[i]) : hay[i];
    if (c == first && same(hay + i, nd, m, fold_case)) return i;
  }
  return std::string::npos;
}

}  // namespace

struct TextViewer::Impl {
  // The file.
  int fd = -1;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  // Line i (from 0) starts at starts[i]; starts[count] is where the line
  // after the last would start.
  std::vector<std::uint64_t> starts;
  std::vector<std::uint64_t> dirty;  // one bit a line: holds a tab or a printer token
  long count = 0;
  long widest = 0;
  bool truncated = false;

  // The area and what it shows.
  int top_row = 1, left_col = 1, rows = 0, cols = 0;
  Attr normal = kPlainAttr, marked = kPlainAttr;
  std::optional<ScreenArea> under;
  long top = 1;  // the virtual line at the top: 1..count are the file, count + 1 the closing line
  long col = 1;
  long mark_line = 0, mark_col = 0, mark_len = 0;  // mark_col from 1, as shown
  // Holds the last expanded line, so a view that shown() returns for a dirty line lasts only until
  // the next dirty line is shown.
  std::string scratch;

  ~Impl() { unmap(); }
  void unmap() {
    if (data != nullptr && size > 0) ::munmap(const_cast<unsigned char*>(data), size);
    if (fd >= 0) ::close(fd);
    data = nullptr;
    fd = -1;
    size = 0;
  }

  bool is_dirty(long line) const {  // line from 1
    const auto i = static_cast<std::size_t>(line - 1);
    return ((dirty[i / 64] >> (i % 64)) & 1U) != 0;
  }
  // The bytes of a line (from 1) without its LF and a CR before it.
  std::pair<const unsigned char*, std::size_t> bytes(long line) const {
    // starts has count + 1 entries, so the last line has an end too. The e > b tests matter for a
    // blank line: once its LF is cut, the byte before belongs to the previous line.
    const auto b = starts[static_cast<std::size_t>(line - 1)];
    auto e = starts[static_cast<std::size_t>(line)];
    if (e > b && data[e - 1] == '\n') --e;
    if (e > b && data[e - 1] == '\r') --e;
    return {data + b, static_cast<std::size_t>(e - b)};
  }
  // The line as shown (a view into the file, or the scratch text).
  std::string_view shown(long line) {
    auto [p, n] = bytes(line);
    if (!is_dirty(line)) return {reinterpret_cast<const char*>(p), n};
    expand(p, n, scratch);
    return scratch;
  }
  long right_most() const { return std::max(1L, widest - kSideStep); }
  long last_top() const { return std::max(1L, count + 2 - rows); }
  long max_top() const { return std::max(1L, count); }

  void build_index(std::size_t limit_bytes, long first_line);
  void draw(Screen& s);
  std::string closing_line() const;
  bool search_forward(long line, long from_col, const std::string& needle, bool fold_case);
  bool search_backward(long line, long before_col, const std::string& needle, bool fold_case);
  bool find_in_line(long line, long from_col, const std::string& needle, bool fold_case, bool last_before,
                    long before_col);
  void show_mark(long line, long at, long len);
};

void TextViewer::Impl::build_index(std::size_t limit_bytes, long first_line) {
  // One entry is kept back for the final starts[count], and a limit below 8 bytes gives 0 instead
  // of wrapping round. A limit of 80 bytes holds 10 entries, so 9 lines.
  const std::size_t max_lines = limit_bytes / sizeof(std::uint64_t) > 0 ? limit_bytes / sizeof(std::uint64_t) - 1 : 0;
  starts.clear();
  dirty.clear();
  starts.reserve(std::min<std::size_t>(max_lines + 1, size / 32 + 2));
  starts.push_back(0);
  std::size_t line_start = 0;
  bool is_special = false;
  long lines = 0;
  auto end_line = [&](std::size_t nl, bool special) -> bool {  // false when the index is full
    if (static_cast<std::size_t>(lines) >= max_lines) {
      truncated = true;
      return false;
    }
    std::size_t len = nl - line_start;
    if (len > 0 && data[nl - 1] == '\r') --len;
    const long w = special ? shown_width(data + line_start, len) : static_cast<long>(len);
    if (w > widest) widest = w;
    if (special) {
      const auto i = static_cast<std::size_t>(lines);
      if (dirty.size() <= i / 64) dirty.resize(i / 64 + 1, 0);
      dirty[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    ++lines;
    line_start = nl + 1;
    starts.push_back(line_start);
    return true;
  };
  std::size_t i = 0;
  bool full = false;
#if defined(__SSE2__)
  const __m128i vnl = _mm_set1_epi8('\n');
  const __m128i vtab = _mm_set1_epi8('\t');
  const __m128i vtok = _mm_set1_epi8(static_cast<char>(kToken));
  for (; i + 16 <= size && !full; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto nl = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vnl)));
    auto sp = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vtab), _mm_cmpeq_epi8(v, vtok))));
    // No line ends in this block, so a tab or token in it belongs to the line still running, which
    // may span many blocks.
    if (nl == 0) {
      is_special = is_special || sp != 0;
      continue;
    }
    while (nl != 0) {
      const unsigned b = static_cast<unsigned>(__builtin_ctz(nl));
      // Selects the bits up to and including the LF, so that only what comes before it counts for
      // the line ending there. With tabs at bits 1 and 6 and an LF at bit 3, upto is 15: bit 1
      // marks the ended line, and bit 6 is left for the next.
      const unsigned upto = (b == 31) ? ~0U : ((1U << (b + 1)) - 1);
      if ((sp & upto) != 0) is_special = true;
      sp &= ~upto;
      if (!end_line(i + b, is_special)) {
        full = true;
        break;
      }
      is_special = false;
      nl &= nl - 1;
    }
    is_special = sp != 0;
  }
#endif
  for (; i < size && !full; ++i) {
    const unsigned char c = data[i];
    if (c == '\n') {
      if (!end_line(i, is_special)) full = true;
      is_special = false;
    } else if (c == '\t' || c == kToken) {
      is_special = true;
    }
  }
  if (!full && line_start < size) {  // a last line without LF
    // end_line takes it that an LF stands at size and pushes size + 1; the entry is set back so
    // that no read goes past the file's end.
    if (end_line(size, is_special)) starts.back() = size;
  }
  // Lines after the last special one may have no word yet, and is_dirty reads without a bounds
  // check, so every line needs one.
  dirty.resize(static_cast<std::size_t>(lines) / 64 + 1, 0);
  count = lines;
  if (first_line > 1) {  // show from a later line: drop the ones before it
    // The offsets stay counted from the beginning of the file, so only the front entries go, and
    // the final entry remains even when every line is dropped. The dirty bits must shift by the
    // same number: with first_line 3, bit 2 moves to bit 0.
    const auto drop = static_cast<std::size_t>(std::min(first_line - 1, count));
    starts.erase(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(drop));
    std::vector<std::uint64_t> moved(dirty.size(), 0);
    for (std::size_t k = drop; k < static_cast<std::size_t>(count); ++k)
      if ((dirty[k / 64] >> (k % 64)) & 1U) moved[(k - drop) / 64] |= std::uint64_t{1} << ((k - drop) % 64);
    dirty = std::move(moved);
    count -= static_cast<long>(drop);
  }
}

std::string TextViewer::Impl::closing_line() const {
  // At least as wide as the area, and wider for long lines so that the rule still shows after
  // moving right. run() works out the same width to centre the banner, so the two must change
  // together.
  const long w = std::max<long>(cols, std::min(widest, kClosingMax));
  const auto width = static_cast<std::size_t>(w);
  std::string line(width, static_cast<char>(truncated ? 205 : 196));
  return line;
}

void TextViewer::Impl::draw(Screen& s) {
  for (int r = 0; r < rows; ++r) {
    const long v = top + r;
    const int row = top_row + r;
    s.fill(row, left_col, 1, cols, ' ', normal);
    std::string_view text;
    std::string closing;
    if (v <= count) {
      text = shown(v);
    } else if (v == count + 1) {
      closing = closing_line();
      text = closing;
    } else {
      continue;
    }
    const auto from = static_cast<std::size_t>(col - 1);
    if (from < text.size()) {
      const std::string_view part = text.substr(from, static_cast<std::size_t>(cols));
      for (std::size_t c = 0; c < part.size(); ++c)
        s.put_char(row, left_col + static_cast<int>(c), static_cast<std::uint8_t>(part[c]), normal);
    }
    if (v == mark_line && mark_len > 0) {
      for (long c = mark_col; c < mark_col + mark_len; ++c) {
        const long x = c - col;
        if (x < 0 || x >= cols) continue;
        const int sc = left_col + static_cast<int>(x);
        s.put_char(row, sc, s.cell(row, sc).ch, marked);
      }
    }
  }
}

// Searches the line as shown, so a hit is a shown column. With last_before it steps one byte past
// each hit and remembers the last one starting before before_col, so overlaps count: "aa" in
// "aaaa" before column 3 gives column 2.
bool TextViewer::Impl::find_in_line(long line, long from_col, const std::string& needle, bool fold_case,
                                    bool last_before, long before_col) {
  const std::string_view t = shown(line);
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  long found = -1;
  std::size_t at = static_cast<std::size_t>(std::max(0L, from_col - 1));
  while (at <= t.size()) {
    const std::size_t h = find_text(p + at, t.size() - at, needle, fold_case);
    if (h == std::string::npos) break;
    const long c = static_cast<long>(at + h) + 1;
    if (!last_before) {
      found = c;
      break;
    }
    if (c >= before_col) break;
    found = c;
    at += h + 1;
  }
  if (found < 0) return false;
  show_mark(line, found, static_cast<long>(needle.size()));
  return true;
}

// Makes the found line the top one, and moves sideways only when the hit is not wholly in view.
// With 80 columns shown from column 1, a hit of 5 at column 100 ends at 104, so col becomes 90.
void TextViewer::Impl::show_mark(long line, long at, long len) {
  mark_line = line;
  mark_col = at;
  mark_len = len;
  top = line;
  // Bring the found text into view sideways.
  if (at < col || at + len - 1 > col + cols - 1) col = std::clamp(at - kSideStep, 1L, std::max(1L, at));
  col = std::min(col, std::max(right_most(), 1L));
  if (at < col) col = std::max(1L, at);
}

// Takes dirty lines one by one and clean ones in large blocks, which works because a byte's place
// in a clean line is also its shown column. from_col applies to the first line only.
bool TextViewer::Impl::search_forward(long line, long from_col, const std::string& needle, bool fold_case) {
  while (line <= count) {
    if (is_dirty(line)) {
      if (find_in_line(line, from_col, needle, fold_case, false, 0)) return true;
      ++line;
      from_col = 1;
      continue;
    }
    // A run of clean lines is searched as one block of the file.
    long end = line;
    while (end + 1 <= count && !is_dirty(end + 1) && end - line < 65536) ++end;
    const auto b = starts[static_cast<std::size_t>(line - 1)] + static_cast<std::uint64_t>(from_col - 1);
    const auto e = starts[static_cast<std::size_t>(end)];
    if (b < e) {
      const std::size_t h = find_text(data + b, static_cast<std::size_t>(e - b), needle, fold_case);
      if (h != std::string::npos) {
        const std::uint64_t off = b + h;
        const auto it = std::upper_bound(starts.begin(), starts.begin() + end + 1, off);
        const long hit = static_cast<long>(it - starts.begin());
        show_mark(hit, static_cast<long>(off - starts[static_cast<std::size_t>(hit - 1)]) + 1,
                  static_cast<long>(needle.size()));
        return true;
      }
    }
    line = end + 1;
    from_col = 1;
  }
  return false;
}

// A before_col of 0 means the whole line: size + 2 lies beyond any column where a hit can start.
// The loop sets 0 again, so the caller's limit holds only for the first line searched.
bool TextViewer::Impl::search_backward(long line, long before_col, const std::string& needle, bool fold_case) {
  for (; line >= 1; --line, before_col = 0) {
    if (before_col == 0) before_col = static_cast<long>(shown(line).size()) + 2;
    if (find_in_line(line, 1, needle, fold_case, true, before_col)) return true;
  }
  return false;
}

TextViewer::TextViewer(Screen& screen, ViewerLimits limits) : screen_(screen), limits_(limits) {}
TextViewer::~TextViewer() {
  if (impl_ && impl_->under) screen_.restore(*impl_->under);
}

bool TextViewer::is_open() const { return impl_ != nullptr; }
long TextViewer::mark_line() const { return impl_ ? impl_->mark_line : 0; }
long TextViewer::mark_col() const { return impl_ ? impl_->mark_col : 0; }
long TextViewer::mark_len() const { return impl_ ? impl_->mark_len : 0; }

int TextViewer::run(ViewRequest& req) {
  err_ = 0;
  error_.clear();
  auto fail = [&](int code, std::string text) {
    err_ = code;
    error_ = std::move(text);
    return err_;
  };
  req.WORK1 = 0;
  req.WORK2 = 0;

  if (req.COMMAND == kViewOpen) {
    // A file already open is closed first, so that the save below takes the real background and
    // not the old text. It is gone even when the new open then fails.
    if (impl_) {
      if (impl_->under) screen_.restore(*impl_->under);
      impl_.reset();
    }
    if (req.TOP_ROW < 1 || req.LEFT_COL < 1 || req.ROWS < 3 || req.COLS < 3 ||
        req.TOP_ROW + req.ROWS > Screen::kRows || req.LEFT_COL + req.COLS > Screen::kCols + 1)
      return fail(1, "bad window parms");
    if (req.NORM_FG < 0 || req.NORM_FG > 15 || req.NORM_BG < 0 || req.NORM_BG > 7)
      return fail(2, "bad normal colors");
    if (req.MARK_FG < 0 || req.MARK_FG > 15 || req.MARK_BG < 0 || req.MARK_BG > 7) return fail(3, "bad mark colors");
    std::string name = req.FILE_NAME.substr(0, req.FILE_NAME.find(' '));
    if (name.empty()) return fail(4, "missing filename");
    // Built in a local and moved into impl_ only at the end, so a failure on the way releases the
    // descriptor and mapping and leaves the viewer closed. The screen needs no restoring then, as
    // nothing has been drawn yet.
    auto im = std::unique_ptr<Impl>(new (std::nothrow) Impl);
    if (!im) return fail(5, "no memory for screen");
    im->top_row = req.TOP_ROW;
    im->left_col = req.LEFT_COL;
    im->rows = req.ROWS;
    im->cols = req.COLS;
    im->normal = make_attr(req.NORM_FG, req.NORM_BG);
    im->marked = make_attr(req.MARK_FG, req.MARK_BG);
    try {
      im->under = screen_.save(req.TOP_ROW, req.LEFT_COL, req.ROWS, req.COLS);
    } catch (const std::bad_alloc&) {
      return fail(5, "no memory for screen");
    }
    im->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (im->fd < 0) return fail(errno != 0 ? errno : 2, "Could not open " + name + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(im->fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(21, name + " is not a file");
    im->size = static_cast<std::size_t>(st.st_size);
    if (im->size > 0) {
      void* m = ::mmap(nullptr, im->size, PROT_READ, MAP_PRIVATE, im->fd, 0);
      if (m == MAP_FAILED) {
        im->size = 0;
        return fail(errno, "Could not read " + name + ": " + std::strerror(errno));
      }
      ::madvise(m, im->size, MADV_SEQUENTIAL);
      im->data = static_cast<const unsigned char*>(m);
    }
    try {
      im->build_index(limits_.index_bytes, std::max(1L, req.FIRST_LINE));
    } catch (const std::bad_alloc&) {
      return fail(8, "not enough memory");
    }
    impl_ = std::move(im);
    impl_->top = 1;
    impl_->col = 1;
  } else if (req.COMMAND == kViewClose) {
    if (impl_) {
      if (impl_->under) screen_.restore(*impl_->under);
      impl_.reset();
    }
    return 0;
  } else if (!impl_) {
    return fail(6, "viewer not open");
  }

  Impl& v = *impl_;
  std::string needle = req.SEARCH.substr(0, std::min<std::size_t>(req.SEARCH.size(), 50));
  while (!needle.empty() && needle.back() == ' ') needle.pop_back();
  const bool fold_case = req.CASE_FLAG != 1;
  if (fold_case)
    for (char& c : needle) c = static_cast<char>(fold(static_cast<unsigned char>(c)));

  switch (req.COMMAND) {
    case kViewFirstPage:
      v.top = 1;
      break;
    case kViewLastPage:
      v.top = v.last_top();
      break;
    case kViewJump:
      v.top = std::clamp(req.TOP_LINE, 1L, v.max_top());
      break;
    case kViewLineUp:
      if (v.top > 1) --v.top;
      break;
    case kViewLineDown:
      if (v.top < v.count) ++v.top;
      break;
    case kViewPageUp:
      v.top = std::max(1L, v.top - v.rows);
      break;
    case kViewPageDown:
      v.top = std::min(v.top + v.rows, v.max_top());
      break;
    case kViewFirstColumn:
      v.col = 1;
      break;
    case kViewLastColumn:
      v.col = v.right_most();
      break;
    case kViewLeft:
      v.col = std::max(1L, v.col - kSideStep);
      break;
    case kViewRight:
      v.col = std::min(v.col + kSideStep, std::max(v.col, v.right_most()));
      break;
    case kViewSearch:
    case kViewSearchNext:
    case kViewSearchPrev: {
      if (needle.empty()) break;
      bool found;
      // The mark is the starting point only while its line is on top. Otherwise a forward search
      // starts with the top line, and a backward one with the line above it.
      const bool at_mark = req.COMMAND != kViewSearch && v.mark_line == v.top && v.mark_len > 0;
      if (req.COMMAND == kViewSearchPrev) {
        found = at_mark ? v.search_backward(v.top, v.mark_col, needle, fold_case)
                        : v.search_backward(v.top - 1, 0, needle, fold_case);
      } else if (at_mark) {
        // Starting one column on passes over the marked hit but still finds one that overlaps it.
        found = v.search_forward(v.top, v.mark_col + 1, needle, fold_case);
      } else {
        found = v.search_forward(std::min(v.top, std::max(1L, v.count)), 1, needle, fold_case);
      }
      if (!found) {
        // With the mark cleared, a repeated search starts from the new top line.
        v.mark_line = v.mark_len = v.mark_col = 0;
        v.top = req.COMMAND == kViewSearchPrev ? 1 : v.last_top();
      }
      break;
    }
    default:
      break;
  }
  v.draw(screen_);
  // The banner centred in the closing line where it is in view.
  const long closing_row = v.count + 1 - v.top;
  if (closing_row >= 0 && closing_row < v.rows) {
    const std::string& banner = v.truncated ? req.TRUNC_BANNER : req.END_BANNER;
    const long w = std::max<long>(v.cols, std::min(v.widest, kClosingMax));
    const long at = std::max(0L, (w - static_cast<long>(banner.size())) / 2);  // from 0 in the closing line
    const int row = v.top_row + static_cast<int>(closing_row);
    for (std::size_t k = 0; k < banner.size(); ++k) {
      // `at` and k count along the whole rule and x within the area, so the banner moves sideways
      // with the text. On a rule of 80 the default end banner of 17 characters gets at = 31 and
      // fills columns 32 to 48.
      const long x = at + static_cast<long>(k) - (v.col - 1);
      if (x < 0 || x >= v.cols || at + static_cast<long>(k) >= w) continue;
      screen_.put_char(row, v.left_col + static_cast<int>(x), static_cast<std::uint8_t>(banner[k]), v.normal);
    }
  }
  req.TOP_LINE = v.top;
  req.COLUMN = static_cast<int>(std::min<long>(v.col, 32767));
  req.LAST_LINE = v.count;
  req.WIDEST = v.widest;
  req.LINE_COUNT = v.count;
  return 0;
}

}  // namespace svc
