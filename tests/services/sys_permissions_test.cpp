// The site's files for its owner and group alone: what counts as open to
// others, the fix, and the mode of the files a program makes under umask 007.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "services/sys/permissions.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

mode_t mode_of(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

bool has(const std::vector<std::string>& v, const std::string& p) { return std::find(v.begin(), v.end(), p) != v.end(); }

TEST(SitePermissions, OnlyWhatOthersCanReachIsOpenAndTheFixClosesIt) {
  TempDir tmp;
  const std::string root = tmp.path().substr(0, tmp.path().size() - 1);
  ::chmod(root.c_str(), 0755);
  const std::string data = root + "/DATA";
  std::filesystem::create_directories(data + "/SHUT");
  std::filesystem::create_directories(data + "/ARCH");
  ::chmod(data.c_str(), 0755);
  ::chmod((data + "/SHUT").c_str(), 0700);
  ::chmod((data + "/ARCH").c_str(), 0750);
  for (const char* f : {"/EMPWIN.DAT", "/SHUT/X.DAT", "/ARCH/JAN.DAT"}) {
    write_file(data + f, "x");
    ::chmod((data + f).c_str(), 0644);
  }
  write_file(data + "/VTIME.DAT", "x");
  ::chmod((data + "/VTIME.DAT").c_str(), 0660);

  auto open = svc::open_to_others(data);
  EXPECT_EQ(open.size(), 2u);
  EXPECT_TRUE(has(open, data));
  EXPECT_TRUE(has(open, data + "/EMPWIN.DAT"));  // not the files below closed directories

  // A directory on the way that others cannot enter closes everything.
  ::chmod(root.c_str(), 0700);
  EXPECT_TRUE(svc::open_to_others(data).empty());
  ::chmod(root.c_str(), 0755);

  svc::PermissionFix fix = svc::fix_permissions(data, static_cast<gid_t>(-1));
  EXPECT_TRUE(fix.errors.empty());
  EXPECT_EQ(fix.changed, 6);  // three directories, three files; VTIME.DAT was right
  EXPECT_EQ(mode_of(data), 02770u);
  EXPECT_EQ(mode_of(data + "/SHUT"), 02770u);
  EXPECT_EQ(mode_of(data + "/ARCH/JAN.DAT"), 0660u);
  EXPECT_TRUE(svc::open_to_others(data).empty());
  EXPECT_EQ(svc::fix_permissions(data, static_cast<gid_t>(-1)).changed, 0);
}

TEST(SitePermissions, ASiteDirectoryIsMadeForItsGroup) {
  TempDir tmp;
  const std::string dir = tmp.path() + "A/B";
  EXPECT_EQ(svc::make_site_dir(dir, svc::group_id("")), "");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  EXPECT_EQ(st.st_gid, ::getgid());
  EXPECT_EQ(svc::group_id("no-such-group-here"), static_cast<gid_t>(-1));
}

}  // namespace
