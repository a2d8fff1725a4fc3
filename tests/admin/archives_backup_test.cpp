// The consistent copy under the archive library: a copy of a live record
// file, records and keys, optionally emptying the file in the same step.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

#include "data/records.h"
#include "services/recfile/backup.h"
#include "services/recfile/recfile.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::TempDir;
using svc::RecFile;
using data::VtiRec;

// The fields cycle with n, so employees and dates repeat among the 50 records of a test. For
// punch(99) that gives employee 101, Name1, January 16, 8:39 and an "O".
VtiRec punch(int n) {
  VtiRec r;
  r.EMP = std::to_string(100 + n % 7);
  r.EMPNAME.LAST = "Name" + std::to_string(n % 7);
  r.DATE = svc::date_of(1, 1 + n % 28, 2024);
  r.ATIME = svc::time_of(8, n % 60);
  r.PUNCH = n % 2 ? "O" : "I";
  return r;
}

// The paths are built from dir, so dir must stay declared before them. live comes last and is
// destroyed first, which closes the file before its directory goes.
class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(live.create(from), svc::kOk) << live.error();
    ASSERT_EQ(live.open(from), svc::kOk) << live.error();
    for (int n = 0; n < 50; ++n) {
      live.rec = punch(n);
      ASSERT_EQ(live.add(), svc::kOk) << live.error();
    }
    // Built only after the records are in, unlike the keys, so the first test can tell whether a
    // copy also carries an index added later.
    ASSERT_EQ(live.build_index(VtiRec::DATE_NDX), svc::kOk);
  }
  // Every record along the name key, as a station would read them.
  static std::vector<VtiRec> by_name(RecFile<VtiRec>& f) {
    // Starting from the lowest values makes next() begin at the first key. The walk overwrites
    // f.rec and moves the file's position.
    std::vector<VtiRec> out;
    f.clear(svc::Fill::Low);
    f.set(VtiRec::EMP_KEY);
    while (f.next() == svc::kOk) out.push_back(f.rec);
    return out;
  }
  // Counts every entry, so a half-made or temporary file under an unexpected name shows up too.
  static std::size_t files_in(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  }

  TempDir dir;
  std::string from = dir.file("VTIME.DAT");
  std::string to = dir.file("JAN24.DAT");
  RecFile<VtiRec> live;  // a station that has the file open all along
};

TEST_F(Backup, TheCopyHoldsEveryRecordAndKey) {
  auto r = svc::copy_file_consistent(from, to);
  ASSERT_EQ(r.code, 0) << r.text;
  RecFile<VtiRec> copy;
  ASSERT_EQ(copy.open(to), svc::kOk) << copy.error();
  EXPECT_EQ(copy.verify(), svc::kOk) << copy.error();
  EXPECT_EQ(copy.records(), 50);
  EXPECT_EQ(by_name(copy), by_name(live));
  // The index built on the file came along.
  copy.clear(svc::Fill::Low);
  copy.set(VtiRec::DATE_NDX);
  EXPECT_EQ(copy.next(), svc::kOk) << copy.error();
  EXPECT_EQ(live.records(), 50);
}

TEST_F(Backup, EmptyingTakesTheRecordsOutInTheSameStep) {
  // Taken before the emptying. If numbering began again there, the next add would get a position
  // no greater than this one.
  const svc::RecPos last = live.position();
  auto r = svc::copy_file_consistent(from, to, "VTIME");
  ASSERT_EQ(r.code, 0) << r.text;
  EXPECT_EQ(live.records(), 0);
  RecFile<VtiRec> copy;
  ASSERT_EQ(copy.open(to), svc::kOk);
  EXPECT_EQ(copy.records(), 50);
  // The emptied file still works and never gives a position again.
  live.rec = punch(99);
  ASSERT_EQ(live.add(), svc::kOk) << live.error();
  EXPECT_GT(live.position(), last);
}

TEST_F(Backup, NoRecordAddedWhileCopyingAndEmptyingIsLost) {
  std::atomic<bool> stop{false};
  std::atomic<int> added{0};
  std::thread station([&] {
    RecFile<VtiRec> other;
    // A failed ASSERT leaves only this lambda. The counter then stands still, and the deadline in
    // until() lets the test go on to its end.
    ASSERT_EQ(other.open(from), svc::kOk);
    for (int n = 1000; !stop; ++n) {
      other.rec = punch(n);
      // Marks the station's records. Adding up SPARE2 later counts them apart from the 50 that
      // SetUp wrote.
      other.rec.SPARE2 = 1;
      ASSERT_EQ(other.add(), svc::kOk) << other.error();
      ++added;
    }
  });
  // Waits until the station has added `n` records (or gave up).
  auto until = [&](int n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (added < n && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  until(20);
  auto r = svc::copy_file_consistent(from, to, "VTIME");
  const int at_copy = added;
  // Twenty more adds after the copy returned make sure that some went into the emptied file, even
  // if one was under way when at_copy was read.
  until(at_copy + 20);
  stop = true;
  // The thread must be joined before any ASSERT can return from the test, because destroying a
  // joinable thread ends the whole process. After the join the counter is also final.
  station.join();
  ASSERT_EQ(r.code, 0) << r.text;

  RecFile<VtiRec> copy;
  ASSERT_EQ(copy.open(to), svc::kOk);
  EXPECT_EQ(copy.verify(), svc::kOk);
  int in_copy = 0, in_file = 0;
  for (const auto& rec : by_name(copy)) in_copy += rec.SPARE2;
  for (const auto& rec : by_name(live)) in_file += rec.SPARE2;
  // Each record must be in exactly one of the two files. A lost record makes the sum too small,
  // one left in both makes it too large.
  EXPECT_EQ(copy.records() + live.records(), 50 + added.load());
  EXPECT_EQ(in_copy + in_file, added.load());
  EXPECT_GT(in_file, 0) << "the station went on punching into the emptied file";
}

TEST_F(Backup, NothingIsReplacedAndNothingIsLeftBehindOnFailure) {
  testing_support::write_file(to, "an older archive");
  // Counted after the older archive is written, so the total must be the same once all the cases
  // have failed.
  const std::size_t before = files_in(dir.path());
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    int code;
  } cases[] = {
      {"the copy's name is taken", from, to, svc::kErrAccessDenied},
      {"the file to copy is missing", dir.file("NONE.DAT"), dir.file("NEW.DAT"), svc::kErrFileNotFound},
      {"the directory is missing", from, dir.file("NO/DIR/NEW.DAT"), svc::kErrAccessDenied},
      {"a copy onto the file itself", from, from, svc::kErrAccessDenied},
  };
  for (const auto& c : cases) {
    // Each case asks for emptying as well, which gives the final count of 50 live records its
    // meaning.
    auto r = svc::copy_file_consistent(c.from, c.to, "VTIME");
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.text;
    EXPECT_FALSE(r.text.empty()) << c.what;
  }
  EXPECT_EQ(testing_support::read_file(to), "an older archive");
  EXPECT_EQ(files_in(dir.path()), before);
  EXPECT_EQ(live.records(), 50) << "a failed copy empties nothing";
}

TEST_F(Backup, AFileOpenForOneStationAloneIsNotCopied) {
  // The fixture's own shared opening would stand in the way of the exclusive one.
  live.close();
  RecFile<VtiRec> alone;
  ASSERT_EQ(alone.open(from, svc::OpenMode::Exclusive), svc::kOk) << alone.error();
  auto r = svc::copy_file_consistent(from, to);
  EXPECT_EQ(r.code, svc::kErrInUse) << r.text;
  struct stat st {};
  EXPECT_NE(::stat(to.c_str(), &st), 0);
}

}  // namespace
