/*
 * Brings a directory tree to the site's modes and group, or reports what in it is open to others.
 * fix_permissions repairs each entry that each_entry hands it, make_site_dir prepares a single
 * directory, and open_to_others collects paths through collect_open without changing anything.
 * Both walks look at entries with lstat, so a link is seen as a link and not as its target. A gid
 * of -1, which group_id also gives for an unknown name, means "leave the group as it is" to the
 * functions that take one.
 */
#include "services/sys/permissions.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace svc {
namespace fs = std::filesystem;

namespace {

// The directory itself first, then everything below it, links excluded.
template <class F>
void each_entry(const std::string& dir, F&& f) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return;
  // Runs before the directory is opened below, so a mode that f repairs is already in force when
  // the walk goes in.
  f(dir, st);
  if (!S_ISDIR(st.st_mode)) return;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string p = it->path().string();
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      it.disable_recursion_pending();
      continue;
    }
    f(p, st);
  }
}

}  // namespace

void use_site_umask() { ::umask(kSiteUmask); }

gid_t group_id(const std::string& name) {
  if (name.empty()) return ::getgid();
  if (const group* g = ::getgrnam(name.c_str())) return g->gr_gid;
  return static_cast<gid_t>(-1);
}

std::string make_site_dir(const std::string& dir, gid_t gid) {
  std::error_code ec;
  // An existing directory is no error here, so a repeated call sets group and mode again. Parents
  // made on the way get neither.
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) return "cannot create the directory " + dir + ": " + ec.message();
  if (gid != static_cast<gid_t>(-1) && ::chown(dir.c_str(), static_cast<uid_t>(-1), gid) != 0)
    return "cannot give " + dir + " to its group: " + std::strerror(errno);
  if (::chmod(dir.c_str(), kSiteDirMode) != 0) return "cannot set the mode of " + dir + ": " + std::strerror(errno);
  return "";
}

namespace {

// Only what others can reach counts: below a directory they cannot enter,
// nothing is open to them whatever its own mode says.
void collect_open(const std::string& dir, const struct stat& st, std::vector<std::string>& out) {
  // A directory of mode 0754 is listed itself, since others may read its names, but its contents
  // are skipped for want of the execute bit.
  if ((st.st_mode & S_IRWXO) != 0) out.push_back(dir);
  if ((st.st_mode & S_IXOTH) == 0) return;
  std::error_code ec;
  for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string p = it->path().string();
    struct stat sub {};
    if (::lstat(p.c_str(), &sub) != 0) continue;
    if (S_ISDIR(sub.st_mode)) collect_open(p, sub, out);
    else if (S_ISREG(sub.st_mode) && (sub.st_mode & S_IRWXO) != 0) out.push_back(p);
  }
}

}  // namespace

std::vector<std::string> open_to_others(const std::string& dir) {
  std::vector<std::string> out;
  // A directory on the way that others cannot enter closes everything.
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec).lexically_normal();
  for (fs::path up = p.parent_path(); !ec && !up.empty(); up = up.parent_path()) {
    struct stat ust {};
    if (::stat(up.c_str(), &ust) == 0 && (ust.st_mode & S_IXOTH) == 0) return out;
    // The parent of "/" is "/" again, so without this stop the loop would not end.
    if (up == up.root_path()) break;
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) collect_open(dir, st, out);
  return out;
}

PermissionFix fix_permissions(const std::string& dir, gid_t gid) {
  PermissionFix r;
  struct stat top {};
  // each_entry returns silently when the top cannot be examined, so that failure is reported here.
  if (::lstat(dir.c_str(), &top) != 0) {
    r.errors.push_back(dir + ": " + std::strerror(errno));
    return r;
  }
  each_entry(dir, [&](const std::string& p, const struct stat& st) {
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
    const mode_t want = S_ISDIR(st.st_mode) ? kSiteDirMode : kSiteFileMode;
    bool changed = false;
    if (gid != static_cast<gid_t>(-1) && st.st_gid != gid) {
      if (::chown(p.c_str(), static_cast<uid_t>(-1), gid) != 0) {
        r.errors.push_back(p + ": " + std::strerror(errno));
        return;
      }
      changed = true;
    }
    // A chown may clear the set-group bit, so the mode comes after it.
    if ((st.st_mode & 07777) != want || changed) {
      // The mask 07777 includes the set-id and sticky bits, so a file of mode 02660 is also reset
      // to 0660.
      if (::chmod(p.c_str(), want) != 0) {
        r.errors.push_back(p + ": " + std::strerror(errno));
        return;
      }
      changed = changed || (st.st_mode & 07777) != want;
    }
    if (changed) ++r.changed;
  });
  return r;
}

}  // namespace svc
