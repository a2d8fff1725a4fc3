/*
 * Owns one file descriptor and keeps block reading and appending on it independent of each other.
 * Opening and creating share one helper that resets the read state. Reads pass their own offset to
 * pread, while writes rely on O_APPEND, so neither moves the other's place. Opening, closing,
 * removing, reading and appending clear the error state first and return the number they leave in
 * it; size and eof do not touch it.
 */
#include "services/sys/bytefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace svc {

ByteFile::~ByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with descriptor -1, so its destructor does not close the file now owned here.
ByteFile::ByteFile(ByteFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      name_(std::move(o.name_)),
      buf_(std::move(o.buf_)),
      got_(std::exchange(o.got_, 0)),
      pos_(std::exchange(o.pos_, 0)),
      next_(std::exchange(o.next_, 1)),
      err_(o.err_) {}

ByteFile& ByteFile::operator=(ByteFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    name_ = std::move(o.name_);
    buf_ = std::move(o.buf_);
    got_ = std::exchange(o.got_, 0);
    pos_ = std::exchange(o.pos_, 0);
    next_ = std::exchange(o.next_, 1);
    err_ = o.err_;
  }
  return *this;
}

int ByteFile::open_fd(const std::string& name, int flags) {
  err_.clear();
  // The text names the file that is already open, not the one asked for.
  if (fd_ >= 0) return err_.fail(kSysAlreadyOpen, name_);
  int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return err_.fail_errno(errno, name);
  struct stat st{};
  // The system lets a directory be opened for reading, so it is refused here instead of failing at
  // the first read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return err_.fail(kSysAccessDenied, name);
  }
  fd_ = fd;
  name_ = name;
  got_ = 0;
  pos_ = 0;
  next_ = 1;
  return kSysOk;
}

int ByteFile::open(const std::string& name, Access access) {
  return open_fd(name, access == Access::Read ? O_RDONLY : O_RDWR | O_APPEND);
}

int ByteFile::create(const std::string& name) { return open_fd(name, O_RDWR | O_APPEND | O_CREAT | O_TRUNC); }

int ByteFile::close() {
  err_.clear();
  if (fd_ < 0) return kSysOk;
  int rc = ::close(fd_);
  // The descriptor is given up even when close reports an error. Its number may already be reused,
  // so a second close could hit another file.
  fd_ = -1;
  got_ = 0;
  // A close can report a write that the system could not complete (a full
  // disk on a network file system, for one).
  if (rc != 0 && errno != EINTR) return err_.fail_errno(errno, name_);
  return kSysOk;
}

int ByteFile::remove(const std::string& name) {
  // Only the name is deleted; what closing it would report no longer matters.
  if (fd_ >= 0 && name == name_) (void)close();
  err_.clear();
  if (::unlink(name.c_str()) != 0) return err_.fail_errno(errno, name);
  return kSysOk;
}

int ByteFile::read(std::size_t n) {
  err_.clear();
  got_ = 0;
  if (fd_ < 0) return err_.fail(kSysNotOpen);
  if (buf_.size() < n) buf_.resize(n);
  pos_ = next_;
  while (got_ < n) {
    // Positions are 1-based and pread offsets 0-based: with next_ = 101 and 40 bytes already read,
    // the offset is 140. next_ moves only after the loop, so a failed read can be repeated from
    // the same place.
    ssize_t r = ::pread(fd_, buf_.data() + got_, n - got_, static_cast<off_t>(next_ - 1 + static_cast<std::int64_t>(got_)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return err_.fail_errno(errno, name_);
    }
    if (r == 0) break;
    got_ += static_cast<std::size_t>(r);
  }
  next_ += static_cast<std::int64_t>(got_);
  // A short block at the end of the file is a success; only a read that gets nothing reports the
  // end. Asking for 0 bytes succeeds.
  if (got_ == 0 && n > 0) return err_.fail(kSysEndOfFile);
  return kSysOk;
}

bool ByteFile::eof() {
  std::int64_t s = size();
  // With 10 bytes, position 10 is still readable and 11 is the end. The size is asked afresh, so a
  // file that grows stops being at its end. A file that is not open counts as at its end.
  return s < 0 || next_ > s;
}

int ByteFile::append(std::string_view data) {
  err_.clear();
  if (fd_ < 0) return err_.fail(kSysNotOpen);
  std::size_t done = 0;
  // write may take only part of the data, so the rest is offered again. After a failure the part
  // already written stays in the file.
  while (done < data.size()) {
    ssize_t w = ::write(fd_, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return err_.fail_errno(errno, name_);
    }
    if (w == 0) return err_.fail(kSysDiskFull, name_);
    done += static_cast<std::size_t>(w);
  }
  return kSysOk;
}

std::int64_t ByteFile::size() {
  if (fd_ < 0) return -1;
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace svc
