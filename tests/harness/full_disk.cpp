/*
 * Runs a test body in a forked child with its own user and mount namespaces and a small tmpfs over
 * the given directory. The mount exists only in the child's view and goes away with it, so files
 * left in the directory cannot be read by the parent.
 */
#include "tests/harness/full_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {
namespace {

bool write_to(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel wants an id map whole in a single write, so a short write counts as failure and is
  // not continued.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

int with_small_disk(const std::string& dir, const std::function<int()>& body, int kilobytes) {
  std::filesystem::create_directories(dir);
  // Taken before unshare: inside the new user namespace the ids read as the overflow id until the
  // maps are written.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Our own ids inside, so the files made there are ours as outside.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(125);
    // Without privileges, gid_map is accepted only once setgroups is denied, so this must come
    // first.
    write_to("/proc/self/setgroups", "deny");
    if (!write_to("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !write_to("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      ::_exit(125);
    const std::string opts = "size=" + std::to_string(kilobytes) + "k,mode=0770";
    if (::mount("none", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0) ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 126;
  // 125 is reserved for a failed setup, so a body must not return it.
  return WEXITSTATUS(status) == 125 ? -1 : WEXITSTATUS(status);
}

void fill(const std::string& dir) {
  int fd = ::open((dir + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last part block, byte by byte.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

}  // namespace testing_support
