// What a damaged file and a full disk say: words a user can act on, with
// the file or the directory named.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/records.h"
#include "services/recfile/backup.h"
#include "services/recfile/recfile.h"
#include "tests/harness/full_disk.h"
#include "tests/harness/pg_server.h"
#include "tests/harness/tempdir.h"

namespace {

using data::VtiRec;
using svc::RecFile;
using testing_support::TempDir;

void add_punches(RecFile<VtiRec>& f, int n) {
  ASSERT_EQ(f.lock(5), svc::kOk);
  for (int i = 0; i < n; ++i) {
    f.clear();
    f.rec.EMPNAME.LAST = "Smith";
    f.rec.EMP = "1";
    f.rec.DATE = 40000 + i;
    f.rec.ATIME = 1;
    f.rec.PUNCH = "I";
    ASSERT_EQ(f.add(), svc::kOk) << f.error();
  }
  ASSERT_EQ(f.unlock(), svc::kOk);
}

bool says(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(DamagedFiles, SayFileIsDamagedWithTheNameAndTheWayOut) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: damage to a file of the engine";
  TempDir dir;
  RecFile<VtiRec> f;
  // Not a database at all.
  testing_support::write_file(dir.file("TEXT.DAT"), std::string(8192, 'x'));
  EXPECT_EQ(f.open(dir.file("TEXT.DAT")), svc::kErrDamaged);
  EXPECT_TRUE(says(f.error(), "FILE IS DAMAGED: " + dir.file("TEXT.DAT"))) << f.error();
  EXPECT_TRUE(says(f.error(), "Restore it from a backup")) << f.error();

  // Cut short: the rest of its pages are gone, which no key rebuild mends.
  const std::string path = dir.file("VTIME.DAT");
  ASSERT_EQ(f.create(path), svc::kOk);
  ASSERT_EQ(f.open(path), svc::kOk);
  add_punches(f, 3000);
  f.close();
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  int rc = f.open(path);
  if (rc == svc::kOk) {
    f.clear(svc::Fill::Low);
    f.set(VtiRec::EMP_KEY);
    while ((rc = f.next()) == svc::kOk) {
    }
    if (rc == svc::kErrNoMore) rc = f.verify();
  }
  EXPECT_EQ(rc, svc::kErrDamaged) << f.error();
  EXPECT_TRUE(says(f.error(), "FILE IS DAMAGED")) << f.error();
  EXPECT_FALSE(says(f.error(), "Keys Must Be Rebuilt")) << f.error();
}

// On a small file system filled to the last byte: a write, a new file and
// a copy each say "THE DISK IS FULL" with the directory where room is
// lacking (the copy's, not its source's).
TEST(FullDisk, EveryWriteSaysTheDiskIsFullWithTheDirectory) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: a full disk under the files";
  TempDir dir;
  const std::string disk = dir.path() + "disk";
  const std::string out = dir.file("seen.txt");
  const std::string source = dir.file("VTIME.DAT");
  {
    RecFile<VtiRec> f;
    ASSERT_EQ(f.create(source), svc::kOk);
    ASSERT_EQ(f.open(source), svc::kOk);
    add_punches(f, 3000);
  }
  int rc = testing_support::with_small_disk(disk, [&] {
    std::string seen;
    RecFile<VtiRec> f;
    const std::string path = disk + "/VTIME.DAT";
    if (f.create(path) != svc::kOk || f.open(path) != svc::kOk) return 3;
    testing_support::fill(disk);
    int code = svc::kOk;
    for (int i = 0; i < 5000 && code == svc::kOk; ++i) {
      f.clear();
      f.rec.EMP = std::to_string(i);
      f.rec.DATE = 40000 + i;
      code = f.add();
    }
    seen += std::to_string(code) + "|" + f.error() + "\n";
    f.close();
    RecFile<VtiRec> g;
    code = g.create(disk + "/TIMETRX.DAT");
    seen += std::to_string(code) + "|" + g.error() + "\n";
    svc::CopyResult c = svc::copy_file_consistent(source, disk + "/JAN.DAT");
    seen += std::to_string(c.code) + "|" + c.text + "\n";
    testing_support::write_file(out, seen);
    return 0;
  });
  if (rc == -1) GTEST_SKIP() << "no small file system can be mounted here";
  ASSERT_EQ(rc, 0);
  const std::string seen = testing_support::read_file(out);
  const std::string words = "39|THE DISK IS FULL: there is no room left in " + disk + "/ for ";
  EXPECT_TRUE(says(seen, words + "VTIME.DAT")) << seen;
  EXPECT_TRUE(says(seen, words + "TIMETRX.DAT")) << seen;
  EXPECT_TRUE(says(seen, words + "JAN.DAT")) << seen;
}

}  // namespace
