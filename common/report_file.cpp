/*
 * Creates and deletes a run's temporary report file, and decides whether a name typed by the user
 * may be written to. The claimed path lives in the caller's string, which the release empties
 * after deleting the file. The output check resolves links first and then compares real paths, so
 * a site file is recognised under another spelling too. It only answers: the file itself is
 * neither created nor changed here.
 */
#include "common/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "services/core/strings.h"

namespace common {
namespace {

// Bounds the draws, so a directory crowded with report files ends in "" instead of an endless
// loop.
constexpr int kClaimTries = 200;

std::string upper_name(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// The size test comes first because the subtraction would wrap around for a shorter s.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The absolute, symlink-free form of a directory; "" when it does not exist.
std::string real_dir(const std::string& dir) {
  char buf[PATH_MAX];
  if (::realpath(dir.empty() ? "." : dir.c_str(), buf) == nullptr) return {};
  std::string r(buf);
  // With the slash always present, directories can be compared as strings and a leaf appended
  // directly.
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

// Keeps the slash: "a/b.txt" gives "a/", and a bare "b.txt" gives "./".
std::string dir_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string leaf_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name the site itself uses in one of its directories.
bool site_name(std::string_view leaf) {
  std::string u = upper_name(leaf);
  static constexpr std::string_view kEnds[] = {".DAT", ".DAT-WAL", ".DAT-SHM", ".DAT-JOURNAL", ".DAT.LCK",
                                               ".HLP", ".CFG",     ".SPF",     ".DOC"};
  for (auto e : kEnds)
    if (ends_with(u, e)) return true;
  return is_report_file_name(u) || u == ".VRLTICKETS";
}

}  // namespace

bool is_report_file_name(std::string_view name) {
  std::string u = upper_name(name);
  // 3 + 4 + 4 characters; testing the length first keeps the substr calls and the digit loop in
  // range.
  if (u.size() != 11 || u.substr(0, 3) != "VRL" || u.substr(7) != ".TMP") return false;
  for (std::size_t i = 3; i < 7; ++i)
    if (u[i] < '0' || u[i] > '9') return false;
  return true;
}

std::string claim_report_file(const std::string& dir, svc::Random& random) {
  for (int i = 0; i < kClaimTries; ++i) {
    std::string path = dir + "VRL" + std::to_string(random.between(1000, 9999)) + ".TMP";
    // O_EXCL makes the existence test and the creation one step, so two runs drawing the same
    // number cannot both get the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another draw; other errors would most likely repeat.
    if (errno != EEXIST) return {};
  }
  return {};
}

// The path is cleared even when nothing was deleted, so a second call does nothing.
void release_report_file(std::string& path) {
  if (!path.empty() && is_report_file_name(leaf_of(path))) ::unlink(path.c_str());
  path.clear();
}

OutFileAnswer check_out_file(std::string_view typed, const std::string& program_dir, const FileNames& names,
                             const std::string& report_file) {
  // Starts as Bad with an empty path, so every early return below is a refusal.
  OutFileAnswer a;
  std::string name = svc::clip(typed);
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty() || name.back() == '/') return a;
  // No ".." anywhere in the path: the name stays where the user can see it.
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t next = name.find('/', at);
    if (next == std::string::npos) next = name.size();
    // Whole parts are compared: "a/../b" is refused at its second part, while "a..b" passes.
    if (name.substr(at, next - at) == "..") return a;
    at = next + 1;
  }
  // Joined without a separator, so program_dir must end in "/".
  std::string full = name.front() == '/' ? name : program_dir + name;
  // Only the directory is resolved at this point, because realpath needs an existing path and the
  // file may be new.
  std::string dir = real_dir(dir_of(full));
  if (dir.empty()) return a;
  std::string leaf = leaf_of(full);
  if (leaf.empty() || leaf == ".") return a;
  std::string resolved = dir + leaf;

  struct stat st{};
  bool exists = ::stat(resolved.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return a;
    // A link to a site file is the site file.
    char buf[PATH_MAX];
    if (::realpath(resolved.c_str(), buf) != nullptr) resolved = buf;
    if (::access(resolved.c_str(), W_OK) != 0) return a;
  } else if (::access(dir.c_str(), W_OK) != 0) {
    return a;
  }

  // The site's own files, by where they are and what they are called.
  std::vector<std::string> site_dirs = {real_dir(program_dir)};
  for (const std::string* p : {&names.VRLSET, &names.EMPWIN, &names.VTIME, &names.TIMETRX, &names.VCOMM,
                               &names.VTODO, &names.MESYS, &names.CODES, &names.CODES1, &names.CODES2,
                               &names.VRLLIB, &names.PRINTERS, &names.PRTCODE, &names.DBFILES}) {
    if (p->empty()) continue;
    std::string d = real_dir(dir_of(*p));
    if (!d.empty()) site_dirs.push_back(d);
    char buf[PATH_MAX];
    if (::realpath(p->c_str(), buf) != nullptr && resolved == buf) return a;
  }
  // Taken from resolved rather than dir, since following a link may have led to another directory.
  std::string rdir = dir_of(resolved);
  for (const auto& d : site_dirs)
    if (!d.empty() && d == rdir && site_name(leaf_of(resolved))) return a;
  if (!report_file.empty()) {
    char buf[PATH_MAX];
    if (::realpath(report_file.c_str(), buf) != nullptr && resolved == buf) return a;
  }
  // Names of this form are refused in every directory, which also covers the report files of other
  // runs.
  if (is_report_file_name(leaf_of(resolved))) return a;

  a.check = exists ? OutFileCheck::WillOverwrite : OutFileCheck::WillCreate;
  a.path = resolved;
  return a;
}

}  // namespace common
