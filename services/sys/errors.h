#pragma once
// Error numbers of the file, directory and program services.
//
// The programs test these numbers the way they test the record files' codes
// (2 means "not found" in both), so the numbers follow the same scheme. An
// operation that fails leaves one of these numbers and a text; 0 is success.
//
//    2  file not found
//    3  path not found (a directory on the way is missing, or a name too long)
//    4  too many open files
//    5  access denied (also: exists already, directory not empty, spooler refused)
//    8  not enough memory
//   15  invalid drive (no file system holds the path)
//   16  the directory is the current directory
//   18  no more files (directory search)
//   33  end of file (read past the last byte)
//   37  file not open
//   39  disk full
//   51  file already open
//   90  any other failure; the text carries the system's message

#include <string>
#include <string_view>
#include <utility>

namespace svc {

enum SysError : int {
  kSysOk = 0,
  kSysFileNotFound = 2,
  kSysPathNotFound = 3,
  kSysTooManyOpen = 4,
  kSysAccessDenied = 5,
  kSysNoMemory = 8,
  kSysInvalidDrive = 15,
  kSysCurrentDirectory = 16,
  kSysNoMoreFiles = 18,
  kSysEndOfFile = 33,
  kSysNotOpen = 37,
  kSysDiskFull = 39,
  kSysAlreadyOpen = 51,
  kSysFailed = 90,
};

// The standard text of an error number ("File Not Found", ...).
std::string_view sys_error_text(int code);

// The error number for a failed system call's errno. `path` (when given) tells
// a missing file (2) from a missing directory on its way (3).
int sys_error_from_errno(int err, std::string_view path = {});

// An error number and its text, as every service object keeps them.
class ErrorState {
 public:
  int errcode() const { return code_; }
  const std::string& error() const { return text_; }

  void clear() {
    code_ = kSysOk;
    text_.clear();
  }
  // Sets the number with its standard text, followed by ": detail" if given.
  int fail(int code, std::string_view detail = {});
  // From errno: the number as sys_error_from_errno gives it, the standard
  // text and the system's own message.
  int fail_errno(int err, std::string_view path = {});
  // Takes over another service's number and full text.
  int assign(int code, std::string text) {
    code_ = code;
    text_ = std::move(text);
    return code_;
  }

 private:
  int code_ = kSysOk;
  std::string text_;
};

}  // namespace svc
