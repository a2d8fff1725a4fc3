#pragma once
// Pages of a report file, for printing a page range. A page ends with its
// mark: a form feed (12), or, in a file without form feeds, the line that
// holds "Page Number" (the footer of the reports). A 12 or a "Page Number"
// that directly follows a token byte 7 is a code byte, not a mark, also when
// the two lie in different read blocks. The last page ends at the end of
// the file.

#include <cstdint>
#include <string>

namespace common {

// Bytes [start, end) of a file.
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The bytes of pages `from` to `to` (1-based; from < 2 is the first page,
// to 0 or equal to `pages_done` the last). A start page past the last mark
// gives an empty range at the end. `block` is the size of the reads (tests
// use small blocks to put marks across block boundaries). False when the
// file cannot be read.
bool page_range(const std::string& path, long from, long to, long pages_done, ByteRange& range,
                std::size_t block = 65536);

}  // namespace common
