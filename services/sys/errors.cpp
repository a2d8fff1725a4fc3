/*
 * Translates system error codes into the service's own small set of numbers and builds the text
 * that goes with each. Several errno values share one number, so the system's message is added to
 * the text to keep the difference visible. A missing file is told from a missing directory by
 * looking at the file system at the time of the failure.
 */
#include "services/sys/errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace svc {

std::string_view sys_error_text(int code) {
  switch (code) {
    case kSysOk: return "No Error";
    case kSysFileNotFound: return "File Not Found";
    case kSysPathNotFound: return "Path Not Found";
    case kSysTooManyOpen: return "Too Many Open Files";
    case kSysAccessDenied: return "Access Denied";
    case kSysNoMemory: return "Not Enough Memory";
    case kSysInvalidDrive: return "Invalid Drive";
    case kSysCurrentDirectory: return "Cannot Remove Current Directory";
    case kSysNoMoreFiles: return "No More Files";
    case kSysEndOfFile: return "Record Not Available";
    case kSysNotOpen: return "File Not Open";
    case kSysDiskFull: return "Disk Full";
    case kSysAlreadyOpen: return "File Already Open";
    default: return "System Error";
  }
}

namespace {
// True when the directory part of `path` exists (so a missing name is the
// file's fault, not the path's).
bool parent_exists(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return true;  // the current directory
  // "/a/b" checks "/a", and "/b" checks "/", since cutting at a slash in first place would leave
  // an empty name.
  std::string dir = slash == 0 ? "/" : p.substr(0, slash);
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

int sys_error_from_errno(int err, std::string_view path) {
  switch (err) {
    case 0: return kSysOk;
    // The system reports ENOENT for both cases, so the parent directory decides. Without a path
    // the answer is "file not found".
    case ENOENT: return path.empty() || parent_exists(path) ? kSysFileNotFound : kSysPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kSysPathNotFound;
    case EMFILE:
    case ENFILE: return kSysTooManyOpen;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case EBADF: return kSysAccessDenied;
    case ENOMEM: return kSysNoMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kSysDiskFull;
    default: return kSysFailed;
  }
}

// Returns the code so that callers can set the error and return it in one statement. Code 5 with
// detail "a.txt" gives "Access Denied: a.txt".
int ErrorState::fail(int code, std::string_view detail) {
  code_ = code;
  text_ = sys_error_text(code);
  if (!detail.empty()) {
    text_ += ": ";
    text_ += detail;
  }
  return code_;
}

int ErrorState::fail_errno(int err, std::string_view path) {
  // The path only helps choose the number and does not appear in the text. err is a copy, so the
  // stat call made on the way cannot change which message is fetched.
  return fail(sys_error_from_errno(err, path), std::strerror(err));
}

}  // namespace svc
