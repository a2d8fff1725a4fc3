/*
 * Carries out DOS-style services on POSIX calls, turning errno values into DOS error numbers held
 * in one error state per object. A directory search runs in two stages: SETDIR reads, filters,
 * sorts and packs the whole listing into found_, and NEXTDIR then hands out those stored records
 * without touching the disk. A search is therefore a snapshot, and a new SETDIR discards the
 * previous one. The error state is overwritten by the next call, so SETDIR also keeps its own copy
 * of a failure for NEXTDIR to repeat.
 */
#include "common/dos.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>

#include "services/core/strings.h"
#include "services/sys/program.h"

extern char** environ;

namespace common {
namespace {

constexpr std::size_t kMaxText = 128;
constexpr std::size_t kMaxName = 12;  // what the search record's name holds

// Stops at one character, so "/" stays the root instead of becoming an empty path.
std::string without_trailing_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// realpath resolves links and relative parts but needs an existing path; failure gives an empty
// text, which callers must test before comparing.
std::string real(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return {};
  return buf;
}

// "*.*" is handled apart because fnmatch would demand a dot and miss a name such as README.
// Without FNM_PERIOD, wildcards also match a leading dot, so hidden entries are found.
bool matches(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

// Seconds lose their lowest bit to fit five bits: 13:45:30 packs as 26624 + 1440 + 15 = 28079, and
// 13:45:31 gives the same value.
std::uint16_t dos_pack_time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour & 31) << 11 | (minute & 63) << 5 | ((second / 2) & 31));
}

// The year has seven bits, hence the limits 1980 (0) and 2107 (127). March 15, 2024 packs as 44 <<
// 9 | 3 << 5 | 15 = 22639.
std::uint16_t dos_pack_date(int year, int month, int day) {
  if (year < 1980) return dos_pack_date(1980, 1, 1);
  if (year > 2107) return dos_pack_date(2107, 12, 31);
  return static_cast<std::uint16_t>((year - 1980) << 9 | (month & 15) << 5 | (day & 31));
}

// The casts to unsigned char keep a byte of 0x80 or more from sign-extending and setting the high
// bits of the result.
std::uint16_t DosSearchRecord::u16(std::size_t at) const {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t DosSearchRecord::size() const {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[26 + static_cast<std::size_t>(i)]);
  return v;
}

void DosSearchRecord::fill(std::uint8_t attr, std::uint16_t time, std::uint16_t date, std::uint32_t size,
                           std::string_view name) {
  bytes.fill('\0');
  bytes[21] = static_cast<char>(attr);
  bytes[22] = static_cast<char>(time & 0xFF);
  bytes[23] = static_cast<char>(time >> 8);
  bytes[24] = static_cast<char>(date & 0xFF);
  bytes[25] = static_cast<char>(date >> 8);
  for (std::size_t i = 0; i < 4; ++i) bytes[26 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  // The name has no terminator: readers get all 13 characters, blanks included.
  for (std::size_t i = 0; i < 13; ++i) bytes[30 + i] = i < name.size() ? name[i] : ' ';
}

DosServices::DosServices(std::string command_tail, std::optional<std::vector<std::string>> environment)
    : tail_(std::move(command_tail)), env_(std::move(environment)) {}

std::string DosServices::COMMAND_LINE() {
  err_.clear();
  std::string t = svc::clip(tail_);
  if (t.size() > kMaxText) return {};
  return t;
}

std::string DosServices::ENVIRONMENT(std::string_view name) {
  err_.clear();
  if (name.size() > 255) return {};
  std::string key = svc::upper(svc::clip(name));
  // The "=" is part of the comparison, so PATH finds "PATH=..." but not "PATHEXT=...".
  if (key.empty() || key.back() != '=') key += '=';
  auto lookup = [&](std::string_view entry) -> std::optional<std::string> {
    if (entry.size() < key.size() || svc::upper(entry.substr(0, key.size())) != key) return std::nullopt;
    return std::string(entry.substr(key.size(), kMaxText));
  };
  if (env_) {
    for (const auto& e : *env_)
      if (auto v = lookup(e)) return *v;
  } else {
    for (char** e = environ; e && *e; ++e)
      if (auto v = lookup(*e)) return *v;
  }
  return {};
}

void DosServices::GODOS(int code) {
  err_.clear();
  // A handler that returns does not cancel the exit; the throw below still keeps the noreturn
  // promise.
  if (exit_) exit_(code);
  throw svc::ProgramExit(code);
}

void DosServices::SETDIR(std::string_view pattern_text, DosSearchRecord& rec) {
  err_.clear();
  found_.clear();
  next_ = 0;
  // Set before anything can fail, so that the first NEXTDIR reports this call's outcome whether it
  // succeeded or not.
  pending_ = true;
  start_error_ = 0;
  start_text_.clear();
  auto failed = [&](int code, std::string_view detail) {
    start_error_ = err_.fail(code, detail);
    start_text_ = err_.error();
  };

  std::string pattern = svc::clip(pattern_text);
  if (pattern.size() > kMaxText) return failed(svc::kSysPathNotFound, "pattern longer than 128 characters");
  std::string dir = ".";
  std::string mask = pattern;
  if (auto slash = pattern.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : pattern.substr(0, slash);
    mask = pattern.substr(slash + 1);
  }
  if (mask.empty()) mask = "*.*";

  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) {
    // errno is copied at once, before another library call can change it.
    int e = errno;
    return failed(e == ENOENT || e == ENOTDIR ? svc::kSysPathNotFound : svc::sys_error_from_errno(e), dir);
  }
  std::vector<std::string> names;
  while (dirent* ent = ::readdir(d.get())) {
    std::string n = ent->d_name;
    if (n == "." || n == ".." || n.size() > kMaxName) continue;
    if (matches(mask, n)) names.push_back(std::move(n));
  }
  // readdir promises no order. This sort compares bytes, so capitals come before small letters.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    std::string full = (dir == "/" ? "" : dir) + "/" + n;
    struct stat st{};
    // stat follows links, and lstat lets a dangling link still be listed as itself. An entry that
    // vanished since the directory was read fails both and is skipped.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    std::uint8_t attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    // Tests the owner's write bit, not whether this process may write.
    if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
    if (n.front() == '.') attr |= kAttrHidden;
    std::tm tm{};
    time_t mt = st.st_mtime;
    ::localtime_r(&mt, &tm);
    auto size = static_cast<std::uint64_t>(st.st_size);
    DosSearchRecord r;
    r.fill(attr, dos_pack_time(tm.tm_hour, tm.tm_min, tm.tm_sec),
           dos_pack_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
           size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size), n);
    found_.push_back(r);
  }
  // Tested on the records rather than the names, since every matching name may have been skipped
  // above.
  if (found_.empty()) return failed(svc::kSysNoMoreFiles, pattern);
  rec = found_.front();
  next_ = 1;
}

void DosServices::NEXTDIR(DosSearchRecord& rec) {
  err_.clear();
  // SETDIR already put the first entry in rec and set next_ to 1, so this call only repeats the
  // outcome. After a failed search found_ is empty, and the second call gives 18.
  if (pending_) {
    pending_ = false;
    if (start_error_ != 0) err_.assign(start_error_, start_text_);
    return;
  }
  if (next_ >= found_.size()) {
    err_.fail(svc::kSysNoMoreFiles);
    return;
  }
  rec = found_[next_++];
}

void DosServices::MAKEDIR(std::string_view path_text) {
  err_.clear();
  std::string path = svc::clip(path_text);
  if (path.size() > kMaxText) {
    err_.fail(svc::kSysPathNotFound, "path longer than 128 characters");
    return;
  }
  // An empty path stays empty here, and mkdir then fails with ENOENT, which is reported as 3.
  path = without_trailing_slash(path);
  if (::mkdir(path.c_str(), 0777) == 0) return;
  int e = errno;
  if (e == ENOENT || e == ENOTDIR) err_.fail(svc::kSysPathNotFound, path);
  else if (e == EEXIST) err_.fail(svc::kSysAccessDenied, path + " exists already");
  else err_.fail_errno(e, path);
}

void DosServices::REMOVEDIR(std::string_view path_text) {
  err_.clear();
  std::string path = svc::clip(path_text);
  if (path.size() > kMaxText) {
    err_.fail(svc::kSysPathNotFound, "path longer than 128 characters");
    return;
  }
  path = without_trailing_slash(path);
  std::string r = real(path);
  // Checked before rmdir because Linux can remove the current directory when it is given by its
  // full name. Resolving both sides catches any spelling of it, and the empty test keeps two
  // failed lookups from counting as equal.
  if (!r.empty() && r == real(".")) {
    err_.fail(svc::kSysCurrentDirectory, path);
    return;
  }
  if (::rmdir(path.c_str()) == 0) return;
  int e = errno;
  if (e == ENOENT || e == ENOTDIR) err_.fail(svc::kSysPathNotFound, path);
  else if (e == EINVAL) err_.fail(svc::kSysCurrentDirectory, path);
  else err_.fail_errno(e, path);
}

std::int64_t DosServices::GET_FREE(std::string_view path_text) {
  err_.clear();
  std::string path = svc::clip(path_text);
  if (path.empty()) path = ".";
  struct statvfs vfs{};
  if (::statvfs(path.c_str(), &vfs) != 0) {
    err_.fail(svc::kSysInvalidDrive, path);
    return -1;
  }
  // f_bavail leaves out blocks reserved for the superuser and counts units of f_frsize: 1000
  // blocks of 4096 give 4,096,000. Both are widened before multiplying.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

void DosServices::SPOOL(std::string_view file_name) {
  err_.clear();
  // The scheduler is asked first, so a missing file still gives 5 while no scheduler answers.
  if (!svc::cups_scheduler_running(cups_)) {
    err_.fail(svc::kSysAccessDenied, "the print spooler is not running");
    return;
  }
  std::string name = svc::clip(file_name);
  if (name.size() > kMaxText) {
    err_.fail(svc::kSysFileNotFound, "name longer than 128 characters");
    return;
  }
  struct stat st{};
  // Directories and devices count as not found; only a regular file, or a link to one, is
  // submitted.
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    err_.fail(svc::kSysFileNotFound, name);
    return;
  }
  svc::CupsAnswer a = svc::cups_submit_raw(name, "", cups_);
  if (!a.ok) err_.fail(svc::kSysAccessDenied, a.text);
}

}  // namespace common
