#pragma once
// The site's files belong to the site: an owner and a group, nobody else.
// Directories are 2770 (the set-group bit makes every file made inside take
// the directory's group), files 0660, and every program runs with umask 007
// so the files it makes (the engine's -wal and -shm files, scratch files,
// archive copies, report and spool files) follow without further care.

#include <string>
#include <sys/types.h>
#include <vector>

namespace svc {

inline constexpr mode_t kSiteUmask = 007;
inline constexpr mode_t kSiteDirMode = 02770;
inline constexpr mode_t kSiteFileMode = 0660;

// umask 007 for the rest of the program.
void use_site_umask();

// The group id of a group name, or of the invoking user (his primary group)
// when `name` is blank; -1 when no such group exists.
gid_t group_id(const std::string& name);

// `dir` (and the directories on the way) made when missing, then given
// `gid` (unless -1) and mode 2770. Returns "" or what went wrong.
std::string make_site_dir(const std::string& dir, gid_t gid);

// The entries of `dir` (the directory itself, its files and the files of
// its subdirectories) that users outside owner and group may read, write or
// enter; an entry below a directory they cannot enter does not count.
// Symbolic links are not followed.
std::vector<std::string> open_to_others(const std::string& dir);

struct PermissionFix {
  int changed = 0;                  // entries whose mode or group changed
  std::vector<std::string> errors;  // "path: why" of those that could not be
};

// Directories 2770 and regular files 0660 throughout `dir`, each given
// `gid` when it is not -1. Symbolic links are left alone.
PermissionFix fix_permissions(const std::string& dir, gid_t gid);

}  // namespace svc
