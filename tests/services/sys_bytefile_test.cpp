/*
 * Exercises a byte file that is read in blocks from a position counted from 1 and appended to at
 * its end, with failures returned as codes. One object holds one file at a time, so a file has to
 * be closed, or removed through the object, before the next is opened. Most files live in a
 * temporary directory; /dev/full plays the full disk.
 */
#include <gtest/gtest.h>

#include "services/sys/bytefile.h"
#include "tests/harness/tempdir.h"

namespace {

using svc::ByteFile;
using testing_support::TempDir;

TEST(ByteFile, AppendThenReadBlocksFromAPosition) {
  TempDir dir;
  ByteFile f;
  ASSERT_EQ(f.create(dir.file("R.TMP")), 0);
  ASSERT_EQ(f.append("0123456789"), 0);
  EXPECT_EQ(f.size(), 10);

  // Blocks of 4 from byte 1: 4, 4, 2, then end of file.
  std::string seen;
  std::vector<std::int64_t> starts;
  while (!f.eof()) {
    ASSERT_EQ(f.read(4), 0);
    // After a read, position() is the start of the block just read, so 10 bytes in fours give 1, 5
    // and 9.
    starts.push_back(f.position());
    seen += f.block();
  }
  EXPECT_EQ(seen, "0123456789");
  EXPECT_EQ(starts, (std::vector<std::int64_t>{1, 5, 9}));
  EXPECT_EQ(f.bytes(), 2u);
  // A read at the end also clears the count left by the last block.
  EXPECT_EQ(f.read(4), svc::kSysEndOfFile);
  EXPECT_EQ(f.bytes(), 0u);

  f.set_position(7);
  // Asking for more than remains still succeeds, giving bytes 7 to 10.
  ASSERT_EQ(f.read(100), 0);
  EXPECT_EQ(f.block(), "6789");
  EXPECT_EQ(f.position(), 7);

  // An append goes to the end whatever the read position.
  f.set_position(2);
  ASSERT_EQ(f.append("AB"), 0);
  ASSERT_EQ(f.read(3), 0);
  EXPECT_EQ(f.block(), "123");
  EXPECT_EQ(f.close(), 0);

  ASSERT_EQ(f.open(dir.file("R.TMP")), 0);
  // The file now holds 12 bytes, with "AB" at 11 and 12.
  f.set_position(11);
  ASSERT_EQ(f.read(5), 0);
  EXPECT_EQ(f.block(), "AB");
}

TEST(ByteFile, ErrorsAreCodesWithTexts) {
  TempDir dir;
  ByteFile f;
  EXPECT_EQ(f.open(dir.file("NONE.TMP")), svc::kSysFileNotFound);
  EXPECT_EQ(f.error().rfind("File Not Found", 0), 0u);
  EXPECT_EQ(f.open(dir.file("NODIR/X.TMP")), svc::kSysPathNotFound);
  EXPECT_EQ(f.open(dir.path()), svc::kSysAccessDenied);
  EXPECT_EQ(f.read(10), svc::kSysNotOpen);
  EXPECT_EQ(f.append("x"), svc::kSysNotOpen);

  ASSERT_EQ(f.create(dir.file("A.TMP")), 0);
  EXPECT_EQ(f.create(dir.file("B.TMP")), svc::kSysAlreadyOpen);
  EXPECT_EQ(f.close(), 0);

  // Read-only files refuse appends.
  ASSERT_EQ(f.open(dir.file("A.TMP")), 0);
  EXPECT_EQ(f.append("x"), svc::kSysAccessDenied);

  // Removing closes this object's own file first.
  EXPECT_EQ(f.remove(dir.file("A.TMP")), 0);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.open(dir.file("A.TMP")), svc::kSysFileNotFound);
  EXPECT_EQ(f.remove(dir.file("A.TMP")), svc::kSysFileNotFound);
}

TEST(ByteFile, CreateEmptiesAnExistingFile) {
  TempDir dir;
  testing_support::write_file(dir.file("OLD.TMP"), "old contents");
  ByteFile f;
  ASSERT_EQ(f.create(dir.file("OLD.TMP")), 0);
  EXPECT_EQ(f.size(), 0);
  EXPECT_TRUE(f.eof());
}

TEST(ByteFile, FullDiskIsReported) {
  ByteFile f;
  ASSERT_EQ(f.open("/dev/full", ByteFile::Access::ReadWrite), 0);
  EXPECT_EQ(f.append("data"), svc::kSysDiskFull);
  EXPECT_NE(f.error().find("Disk Full"), std::string::npos);
}

}  // namespace
