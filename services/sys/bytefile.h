#pragma once
// Byte files: a file read in blocks from a 1-based byte position and
// written by appending, as the report viewer and the printing delivery use
// report and spool files.
//
// A ByteFile is one open file. Every operation leaves an error number and a
// text (errcode(), error(), numbers of services/sys/errors.h): 0 success,
// 2 not found, 3 path not found, 5 access denied, 33 a read at the end of
// the file, 37 not open, 39 disk full, 51 already open, 90 other.
//
// Reading: set_position(p) names the byte the next read starts at (1 is the
// first byte); read(n) reads up to n bytes from there into block(), sets
// bytes() to the number read and position() to the byte the block started
// at, and moves the next position on past the block. A read with nothing
// left reads 0 bytes and reports 33. eof() is true when no byte is left to
// read from the next position.
//
// Writing: append() adds bytes at the end of the file, whatever the read
// position; a short write is an error (39 when the disk is full), never a
// silent loss. Appends of several stations to one file do not overwrite one
// another.
//
// The file is closed when the object goes away.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/sys/errors.h"

namespace svc {

class ByteFile {
 public:
  enum class Access : std::uint8_t { Read, ReadWrite };

  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ByteFile(ByteFile&& o) noexcept;
  ByteFile& operator=(ByteFile&& o) noexcept;

  // Opens an existing file. The next read starts at byte 1.
  [[nodiscard]] int open(const std::string& name, Access access = Access::Read);
  // Creates the file empty (an existing one is emptied) and keeps it open
  // for reading and writing.
  [[nodiscard]] int create(const std::string& name);
  // Closes the file; 0 also when it was not open.
  [[nodiscard]] int close();
  // Deletes a file by name (this object's own file is closed first).
  [[nodiscard]] int remove(const std::string& name);

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // The byte the next read starts at (1-based); 0 or less is taken as 1.
  void set_position(std::int64_t pos) { next_ = pos < 1 ? 1 : pos; }
  std::int64_t next_position() const { return next_; }
  // Reads up to n bytes at the next position.
  [[nodiscard]] int read(std::size_t n);
  // The bytes of the last read.
  std::string_view block() const { return {buf_.data(), got_}; }
  std::size_t bytes() const { return got_; }
  // The byte at which the last read block started (0 before any read).
  std::int64_t position() const { return pos_; }
  [[nodiscard]] bool eof();

  [[nodiscard]] int append(std::string_view data);
  [[nodiscard]] int append(const char* data, std::size_t n) { return append(std::string_view(data, n)); }

  // The file's size in bytes; -1 when it is not open.
  [[nodiscard]] std::int64_t size();

  int errcode() const { return err_.errcode(); }
  const std::string& error() const { return err_.error(); }

 private:
  [[nodiscard]] int open_fd(const std::string& name, int flags);

  int fd_ = -1;
  std::string name_;
  std::string buf_;
  std::size_t got_ = 0;
  std::int64_t pos_ = 0;
  std::int64_t next_ = 1;
  ErrorState err_;
};

}  // namespace svc
