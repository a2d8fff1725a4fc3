// The record-file services on real files: error codes, the key rules of the
// data files, positioning and reading along keys, holds and locks between
// two stations, and the change-by-another-station save.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "data/records.h"
#include "services/core/picture.h"
#include "services/recfile/checked_write.h"
#include "services/recfile/guard.h"
#include "services/recfile/recfile.h"
#include "tests/harness/pg_server.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/two_stations.h"

using data::CodRec;
using data::EmpRec;
using data::VrlRec;
using data::VtiRec;
using svc::Fill;
using svc::RecFile;
using testing_support::TempDir;
using testing_support::TwoStations;

namespace {

void punch(RecFile<VtiRec>& f, const char* last, const char* emp, svc::Date d, svc::Time t, const char* io = "I") {
  f.clear();
  f.rec.EMPNAME.LAST = last;
  f.rec.EMPNAME.FIRST = "PAT";
  f.rec.EMP = emp;
  f.rec.DATE = d;
  f.rec.ATIME = t;
  f.rec.PUNCH = io;
  ASSERT_EQ(f.add(), svc::kOk) << f.error();
}

int raw_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

std::string raw_text(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  std::string r;
  if (sqlite3_step(st) == SQLITE_ROW) r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return r;
}

// ---- opening and the error codes of files ----

TEST(RecFileOpen, ErrorCodesOfFiles) {
  TempDir dir;
  RecFile<VtiRec> f;
  EXPECT_EQ(f.open(dir.file("VTIME.DAT")), svc::kErrFileNotFound);
  EXPECT_FALSE(f.error().empty());
  EXPECT_EQ(f.add(), svc::kErrNotOpen);

  ASSERT_EQ(f.create(dir.file("VTIME.DAT")), svc::kOk);
  EXPECT_EQ(f.create(dir.file("VTIME.DAT")), svc::kErrAccessDenied) << "create never replaces a file";
  ASSERT_EQ(f.open(dir.file("VTIME.DAT")), svc::kOk);
  EXPECT_EQ(f.errcode(), 0);
  EXPECT_EQ(f.open(dir.file("VTIME.DAT")), svc::kErrAlreadyOpen);
  f.close();

  // Another file's layout is refused rather than misread.
  RecFile<CodRec> codes;
  EXPECT_EQ(codes.open(dir.file("VTIME.DAT")), svc::kErrLayout);
}

TEST(RecFileOpen, DamagedOrForeignFilesNeverCrash) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: damaged and foreign files";
  TempDir dir;
  testing_support::write_file(dir.file("EMPTY.DAT"), "");
  testing_support::write_file(dir.file("TEXT.DAT"), std::string(8192, 'x'));
  RecFile<VtiRec> f;
  EXPECT_EQ(f.open(dir.file("EMPTY.DAT")), svc::kErrLayout);
  int rc = f.open(dir.file("TEXT.DAT"));
  EXPECT_EQ(rc, svc::kErrDamaged);
  EXPECT_NE(f.error().find("TEXT.DAT"), std::string::npos) << f.error();

  // A file whose bytes were overwritten in the middle: errors, not a crash.
  std::string path = dir.file("VTIME.DAT");
  ASSERT_EQ(f.create(path), svc::kOk);
  ASSERT_EQ(f.open(path), svc::kOk);
  EXPECT_EQ(f.lock(1), 0);
  for (int i = 0; i < 2000; ++i) punch(f, "SMITH", "1", 40000 + i, 1);
  EXPECT_EQ(f.unlock(), 0);
  f.close();
  std::string bytes = testing_support::read_file(path);
  for (std::size_t i = 4096 * 3; i < bytes.size() && i < 4096 * 12; ++i) bytes[i] = static_cast<char>(i * 7);
  testing_support::write_file(path, bytes);
  rc = f.open(path);
  if (rc == svc::kOk) {
    f.clear(Fill::Low);
    f.set(VtiRec::EMP_KEY);
    int n = 0;
    while (f.next() == svc::kOk) ++n;
    // The damage is found and named: keys to rebuild (46) or the engine's
    // own report (90), never a clean bill.
    int verify = f.verify();
    EXPECT_TRUE(verify == svc::kErrBuildKeys || verify == svc::kErrDamaged || verify == svc::kErrEngine)
        << verify << " after " << n;
    EXPECT_EQ(f.errcode(), verify);
    EXPECT_FALSE(f.error().empty());
  } else {
    EXPECT_TRUE(rc == svc::kErrDamaged || rc == svc::kErrEngine) << rc << " " << f.error();
  }
}

TEST(RecFileOpen, MissingMaintainedKeyMustBeBuilt) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: a key dropped with the file engine (the server makes a missing key at open)";
  TempDir dir;
  std::string path = dir.file("EMPWIN.DAT");
  RecFile<EmpRec> f;
  ASSERT_EQ(f.create(path), svc::kOk);
  ASSERT_EQ(raw_sql(path, "DROP INDEX EMP_USERID_KEY"), SQLITE_OK);
  EXPECT_EQ(f.open(path), svc::kErrBuildKeys);
  EXPECT_FALSE(f.is_open());
  // Rebuilding the keys of the file that failed to open makes it usable.
  ASSERT_EQ(f.build_keys(), svc::kOk) << f.error();
  EXPECT_EQ(f.open(path), svc::kOk) << f.error();
  EXPECT_EQ(f.verify(), svc::kOk);
}

// ---- key rules of the data files ----

TEST(RecFileKeys, UniqueKeysAndBlankEntries) {
  TwoStations<EmpRec> s;
  auto add_emp = [&](const char* last, const char* emp, const char* user) {
    s.a.clear();
    s.a.rec.EMPNAME.LAST = last;
    s.a.rec.EMP = emp;
    s.a.rec.USERID = user;
    return s.a.add();
  };
  // Any number of employees may have no user id.
  EXPECT_EQ(add_emp("ADAMS", "100", ""), svc::kOk);
  EXPECT_EQ(add_emp("BAKER", "101", ""), svc::kOk);
  EXPECT_EQ(add_emp("CLARK", "102", "CLARK"), svc::kOk);
  // A used user id is refused, and so is a used employee number.
  EXPECT_EQ(add_emp("DAVIS", "103", "CLARK"), svc::kErrDuplicate);
  EXPECT_EQ(s.a.rec.EMPNAME.LAST, "DAVIS") << "a refused add leaves the buffer as it was";
  EXPECT_EQ(add_emp("EVANS", "100", "EVANS"), svc::kErrDuplicate);
  EXPECT_EQ(s.a.records(), 3);

  // A change that would duplicate a unique key is refused too.
  s.b.clear();
  s.b.rec.EMP = "101";
  ASSERT_EQ(s.b.get(EmpRec::EMP_KEY), svc::kOk);
  s.b.rec.USERID = "CLARK";
  EXPECT_EQ(s.b.put(), svc::kErrDuplicate);
  EXPECT_EQ(s.b.error(), "Creates Duplicate Key");
}

// An add after a tail lock: on a server it goes with the commit, so its
// failure fails the commit and undoes the transaction; on the files it fails
// at once. Either way the refused record is never stored and says why.
TEST(RecFileKeys, ARefusedAddAfterATailLockIsReportedAndNeverStored) {
  TwoStations<EmpRec> s;
  auto add_emp = [&](RecFile<EmpRec>& f, const char* last, const char* emp) {
    f.clear();
    f.rec.EMPNAME.LAST = last;
    f.rec.EMP = emp;
    return f.add();
  };
  ASSERT_EQ(add_emp(s.a, "ADAMS", "100"), svc::kOk);
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  ASSERT_EQ(s.a.core().lock_tail(), svc::kOk);
  const int added = add_emp(s.a, "BAKER", "100");
  const int committed = s.a.unlock();
  if (s.a.on_server()) {
    EXPECT_EQ(added, svc::kOk) << "sent with the commit";
    EXPECT_EQ(committed, svc::kErrDuplicate);
  } else {
    EXPECT_EQ(added, svc::kErrDuplicate);
    EXPECT_EQ(committed, svc::kOk);
  }
  EXPECT_FALSE(s.a.core().locked());
  EXPECT_EQ(s.b.records(), 1);
  // The handle goes on as usual.
  EXPECT_EQ(add_emp(s.a, "CLARK", "101"), svc::kOk) << s.a.error();
  EXPECT_EQ(s.b.records(), 2);
}

// An add kept for the commit (a file no key can refuse an add of): on a
// server it goes with the transaction's next statement or its commit, its
// position known from the commit on; on the files it is an add. Either way
// the record is there once, and a transaction undone takes it away.
TEST(RecFileKeys, AnAddKeptForTheCommitIsFiledOnceAndItsPositionKnownAfter) {
  TwoStations<VtiRec> s;
  auto fill = [&](const char* io) {
    s.a.clear();
    s.a.rec.EMPNAME.LAST = "KEPT";
    s.a.rec.EMP = "300";
    s.a.rec.DATE = 50000;
    s.a.rec.PUNCH = io;
  };
  // Kept to the commit.
  ASSERT_EQ(s.a.lock_key("300", 1), svc::kOk);
  fill("I");
  ASSERT_EQ(s.a.add_kept(), svc::kOk) << s.a.error();
  if (s.a.on_server()) {
    EXPECT_EQ(s.a.position(), 0) << "known at the commit";
  }
  EXPECT_EQ(s.b.records(), 0) << "not committed yet";
  ASSERT_EQ(s.a.unlock(), svc::kOk) << s.a.error();
  const svc::RecPos first = s.a.position();
  ASSERT_NE(first, 0);
  ASSERT_EQ(s.b.get_pos(first), svc::kOk);
  EXPECT_EQ(s.b.rec.PUNCH, "I");
  // Sent before the next statement of the transaction, which sees it.
  ASSERT_EQ(s.a.lock_key("300", 1), svc::kOk);
  fill("O");
  ASSERT_EQ(s.a.add_kept(), svc::kOk);
  EXPECT_EQ(s.a.records(), 2);
  ASSERT_EQ(s.a.unlock(), svc::kOk) << s.a.error();
  EXPECT_GT(s.a.position(), first);
  // Undone with its transaction.
  ASSERT_EQ(s.a.lock_key("300", 1), svc::kOk);
  fill("I");
  ASSERT_EQ(s.a.add_kept(), svc::kOk);
  s.a.core().rollback();
  EXPECT_EQ(s.b.records(), 2);
}

TEST(RecFileKeys, CodeListsShareAFile) {
  TwoStations<CodRec> s;
  auto& f = s.a;
  f.clear();
  f.rec.ABS = "VAC";
  f.rec.ABS_DESC = "Vacation";
  ASSERT_EQ(f.add(), svc::kOk);
  // Blank department and EEO 0: entered only in the ABS key, so a second
  // list's first record does not collide with it.
  f.clear();
  f.rec.DEPT = "SHOP";
  f.rec.DEPT_DESC = "Shop floor";
  ASSERT_EQ(f.add(), svc::kOk);
  f.clear();
  f.rec.DEPT = "SHOP";
  EXPECT_EQ(f.add(), svc::kErrDuplicate);

  // Reading along the department key shows only department entries.
  f.clear(Fill::Low);
  f.set(CodRec::DEPT_KEY);
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.DEPT, "SHOP");
  EXPECT_EQ(f.next(), svc::kErrNoMore);
}

TEST(RecFileKeys, DuplicatesAllowedWhereDeclared) {
  TwoStations<VtiRec> t;
  punch(t.a, "SMITH", "1", 50000, svc::time_of(8, 0));
  punch(t.a, "SMITH", "1", 50000, svc::time_of(8, 0));
  EXPECT_EQ(t.a.records(), 2);
  TwoStations<VrlRec> m;
  for (int i = 0; i < 2; ++i) {
    m.a.clear();
    m.a.rec.DATE = 50000;
    ASSERT_EQ(m.a.add(), svc::kOk);
  }
  EXPECT_EQ(m.a.records(), 2);
}

// ---- reading by key and position ----

class VtimeScan : public ::testing::Test {
 protected:
  TwoStations<VtiRec> s;
  RecFile<VtiRec>& f = s.a;
  void SetUp() override {
    // JONES 2 has three punches, SMITH 1 two; one record has a blank key.
    punch(f, "SMITH", "1", 50001, svc::time_of(8, 0));
    punch(f, "JONES", "2", 50001, svc::time_of(9, 0));
    punch(f, "JONES", "2", 50002, svc::time_of(7, 30));
    punch(f, "SMITH", "1", 50001, svc::time_of(17, 0), "O");
    punch(f, "JONES", "2", 50001, svc::time_of(12, 0), "O");
    f.clear();
    ASSERT_EQ(f.add(), svc::kOk);
  }
  std::vector<std::string> read_all(bool forward) {
    std::vector<std::string> out;
    while ((forward ? f.next() : f.previous()) == svc::kOk)
      out.push_back(f.rec.EMPNAME.LAST.str() + " " + std::to_string(f.rec.DATE) + " " +
                    svc::format_time24(f.rec.ATIME));
    return out;
  }
};

// The last record of a key prefix read whole is the one the key's last
// entry names, every field as the record at that position; none leaves the
// buffer's key values as they were.
TEST_F(VtimeScan, TheLastRecordOfAKeyPrefixIsTheLastEntryReadWhole) {
  struct Case {
    const char* last;
    const char* emp;
    int prefix;
    svc::Date date;  // of the record found; 0: none
    svc::Time time;
  };
  const Case cases[] = {{"JONES", "2", 4, 50002, svc::time_of(7, 30)},
                        {"SMITH", "1", 4, 50001, svc::time_of(17, 0)},
                        {"SMITH", "2", 4, 0, 0},
                        {"JONES", "9", 3, 50002, svc::time_of(7, 30)},
                        {"BROWN", "1", 4, 0, 0}};
  for (const Case& c : cases) {
    f.clear();
    f.rec.EMPNAME.LAST = c.last;
    f.rec.EMPNAME.FIRST = "PAT";
    f.rec.EMP = c.emp;
    const VtiRec keys = f.rec;
    const int rc = f.last_record(VtiRec::EMP_KEY, c.prefix);
    if (c.date == 0) {
      EXPECT_EQ(rc, svc::kErrNoRecord) << c.last << " " << c.emp;
      EXPECT_EQ(f.rec.EMPNAME.LAST, keys.EMPNAME.LAST);
      EXPECT_EQ(f.rec.EMP, keys.EMP);
      continue;
    }
    ASSERT_EQ(rc, svc::kOk) << c.last << " " << c.emp << ": " << f.error();
    EXPECT_EQ(f.rec.DATE, c.date) << c.last;
    EXPECT_EQ(f.rec.ATIME, c.time) << c.last;
    const VtiRec whole = f.rec;
    const svc::RecPos at = f.position();
    f.rec = keys;
    ASSERT_EQ(f.last_entry(VtiRec::EMP_KEY, c.prefix), svc::kOk);
    EXPECT_EQ(f.position(), at) << c.last;
    ASSERT_EQ(f.get_pos(at), svc::kOk);
    EXPECT_EQ(f.rec.PUNCH, whole.PUNCH);
    EXPECT_EQ(f.rec.EMP, whole.EMP);
    EXPECT_EQ(f.rec.ACCOUNT, whole.ACCOUNT);
    EXPECT_EQ(f.rec.DEPT, whole.DEPT);
  }
}

TEST_F(VtimeScan, ReadsAlongTheKeyInBothDirections) {
  f.clear(Fill::Low);
  f.set(VtiRec::EMP_KEY);
  EXPECT_EQ(read_all(true), (std::vector<std::string>{"JONES 50001 09:00", "JONES 50001 12:00",
                                                        "JONES 50002 07:30", "SMITH 50001 08:00",
                                                        "SMITH 50001 17:00"}))
      << "blank-key record left out";
  EXPECT_EQ(f.errcode(), svc::kErrNoMore);
  f.clear(Fill::High);
  f.set(VtiRec::EMP_KEY);
  auto back = read_all(false);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back.front(), "SMITH 50001 17:00");
}

TEST_F(VtimeScan, BoundsWithLowAndHighValues) {
  // The first and the last punch of one employee, as the tables find them.
  f.clear(Fill::Low);
  f.rec.EMPNAME.LAST = "JONES";
  f.rec.EMPNAME.MID = "";
  f.rec.EMPNAME.FIRST = "PAT";
  f.rec.EMP = "2";
  f.set(VtiRec::EMP_KEY);
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(9, 0));

  f.clear(Fill::High);
  f.rec.EMPNAME.LAST = "JONES";
  f.rec.EMPNAME.MID = "";
  f.rec.EMPNAME.FIRST = "PAT";
  f.rec.EMP = "2";
  f.set(VtiRec::EMP_KEY);
  ASSERT_EQ(f.previous(), svc::kOk);
  EXPECT_EQ(f.rec.DATE, 50002);
  // And on past the bound: the next employee's record follows.
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.EMPNAME.LAST, "SMITH");
}

TEST_F(VtimeScan, EofAndDirectionChanges) {
  f.clear(Fill::Low);
  f.set(VtiRec::EMP_KEY);
  EXPECT_TRUE(f.bof()) << "nothing before low values";
  EXPECT_FALSE(f.eof());
  ASSERT_EQ(f.next(), svc::kOk);  // JONES 09:00
  ASSERT_EQ(f.next(), svc::kOk);  // JONES 12:00
  ASSERT_EQ(f.previous(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(9, 0)) << "previous after next reads the record before";
  EXPECT_TRUE(f.bof());
  EXPECT_EQ(f.previous(), svc::kErrNoMore);
  EXPECT_EQ(f.previous(), svc::kErrNoMore) << "stays at the start";
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(9, 0)) << "after the start, next reads the first again";

  // Position at a record itself: it is read first either way.
  svc::RecPos pos = f.position();
  VtiRec at = f.rec;
  f.rec = at;
  f.set(VtiRec::EMP_KEY, pos);
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.position(), pos);
  f.rec = at;
  f.set(VtiRec::EMP_KEY, pos);
  ASSERT_EQ(f.previous(), svc::kOk);
  EXPECT_EQ(f.position(), pos);

  // To the end: eof is known before the failing next, and stays.
  f.clear(Fill::High);
  f.rec.EMPNAME.LAST = "SMITH";
  f.set(VtiRec::EMP_KEY);
  EXPECT_TRUE(f.eof());
  EXPECT_EQ(f.next(), svc::kErrNoMore);
  EXPECT_EQ(f.next(), svc::kErrNoMore);
  ASSERT_EQ(f.previous(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(17, 0)) << "past the end, previous reads the last record";
}

TEST_F(VtimeScan, GetByKeyAndPosition) {
  f.clear();
  f.rec.EMPNAME.LAST = "SMITH";
  f.rec.EMPNAME.FIRST = "PAT";
  f.rec.EMP = "1";
  f.rec.DATE = 50001;
  f.rec.ATIME = svc::time_of(17, 0);
  ASSERT_EQ(f.get(VtiRec::EMP_KEY), svc::kOk);
  EXPECT_EQ(f.rec.PUNCH, "O");
  svc::RecPos pos = f.position();

  f.rec.ATIME = svc::time_of(18, 0);
  EXPECT_EQ(f.get(VtiRec::EMP_KEY), svc::kErrNoRecord);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(18, 0)) << "not found leaves the buffer";
  EXPECT_EQ(f.get_pos(pos), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(17, 0));
  EXPECT_EQ(f.get_pos(99999), svc::kErrNoRecord);

  // Record order reads every record, blank keys included.
  f.set_order();
  int n = 0;
  while (f.next() == svc::kOk) ++n;
  EXPECT_EQ(n, 6);
}

TEST_F(VtimeScan, IndexesAreBuiltOnDemandAndPositionsSurvivePack) {
  ASSERT_EQ(f.build_index(VtiRec::DATE_NDX), svc::kOk) << f.error();
  f.clear(Fill::Low);
  f.set(VtiRec::DATE_NDX);
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(8, 0));

  f.set_order();
  ASSERT_EQ(f.next(), svc::kOk);
  ASSERT_EQ(f.del(), svc::kOk);
  f.set_order();
  std::vector<svc::RecPos> before;
  while (f.next() == svc::kOk) before.push_back(f.position());
  s.b.close();
  ASSERT_EQ(f.pack(), svc::kOk) << f.error();
  f.set_order();
  std::vector<svc::RecPos> after;
  while (f.next() == svc::kOk) after.push_back(f.position());
  EXPECT_EQ(before, after);
  ASSERT_EQ(f.empty(), svc::kOk);
  EXPECT_EQ(f.records(), 0);
}

TEST_F(VtimeScan, ReadOnlyFillsOnlyTheNamedFieldsAndStillGoesOnFromTheRecordLastRead) {
  f.read_only({"DATE", "ATIME", "PUNCH"});
  f.clear(Fill::Low);
  f.set(VtiRec::EMP_KEY);
  f.clear();
  f.rec.DEPT = "KEPT";
  f.rec.EMPNAME.LAST = "KEPT";
  ASSERT_EQ(f.next(), svc::kOk);
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(12, 0));
  EXPECT_EQ(f.rec.PUNCH, "O");
  EXPECT_EQ(f.rec.DEPT, "KEPT") << "a field not asked for keeps the buffer's value";
  if (!f.on_server()) {
    EXPECT_EQ(f.rec.EMPNAME.LAST, "KEPT") << "so does a key field (a server sends it anyway)";
  }

  // The scan goes on from the record last read after a stop, a turn and a
  // read by position, though its key fields were never read into the buffer.
  auto when = [&] { return std::to_string(f.rec.DATE) + " " + svc::format_time24(f.rec.ATIME); };
  f.stop();
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(when(), "50002 07:30");
  ASSERT_EQ(f.previous(), svc::kOk);
  EXPECT_EQ(when(), "50001 12:00");
  svc::RecPos pos = f.position();
  ASSERT_EQ(f.get_pos(pos), svc::kOk);
  EXPECT_EQ(f.rec.EMPNAME.LAST, "JONES") << "a record read by position has every field";
  EXPECT_EQ(f.rec.DEPT, "");
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(when(), "50002 07:30");

  // The record last read deleted by another station after the stop: the scan
  // goes on after the place it had.
  f.stop();
  ASSERT_EQ(s.b.get_pos(f.position()), svc::kOk);
  ASSERT_EQ(s.b.del(), svc::kOk);
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(8, 0));  // SMITH's first

  // The last record deleted while the scan reads it, then the end and a turn:
  // the turn starts with the file's last entry.
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(17, 0));
  ASSERT_EQ(s.b.get_pos(f.position()), svc::kOk);
  ASSERT_EQ(s.b.del(), svc::kOk);
  EXPECT_EQ(f.next(), svc::kErrNoMore);
  ASSERT_EQ(f.previous(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(8, 0));

  // Another key brings its own fields; no names reads every field again.
  ASSERT_EQ(f.build_index(VtiRec::DEPT_NDX), svc::kOk) << f.error();
  f.read_only({"EMPNAME"});
  f.clear(Fill::Low);
  f.set(VtiRec::DEPT_NDX);
  f.clear();
  f.rec.ABS_CODE = "X";
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.EMPNAME.LAST, "JONES");
  EXPECT_EQ(f.rec.ABS_CODE, "X");
  f.read_only({});
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ABS_CODE, "");

  EXPECT_THROW(f.read_only({"NO_SUCH"}), std::invalid_argument);
}

TEST_F(VtimeScan, ALookUpBesideAScanSeesTheFileAsTheScanDoesAndLeavesItRunning) {
  f.read_only({"ATIME"});
  f.clear(Fill::Low);
  f.set(VtiRec::EMP_KEY);
  ASSERT_EQ(f.next(), svc::kOk);
  const svc::RecPos pos = f.position();
  ASSERT_EQ(s.b.get_pos(pos), svc::kOk);
  s.b.rec.DEPT = "NEW";
  ASSERT_EQ(s.b.put(), svc::kOk) << s.b.error();

  ASSERT_EQ(f.get_pos_in_scan(pos), svc::kOk) << f.error();
  EXPECT_EQ(f.rec.EMPNAME.LAST, "JONES");
  if (!f.on_server()) {
    EXPECT_EQ(f.rec.DEPT, "") << "the scan's view of the file";
  }
  ASSERT_EQ(f.next(), svc::kOk);
  EXPECT_EQ(f.rec.ATIME, svc::time_of(12, 0));
  f.stop();
  ASSERT_EQ(f.get_pos_in_scan(pos), svc::kOk);
  EXPECT_EQ(f.rec.DEPT, "NEW") << "no scan running: the file as it is now";
}

TEST_F(VtimeScan, ARecordReadWithReadOnlyIsNotWrittenBack) {
  f.read_only({"PUNCH"});
  f.clear(Fill::Low);
  f.set(VtiRec::EMP_KEY);
  ASSERT_EQ(f.next(), svc::kOk);
  const svc::RecPos pos = f.position();
  f.rec.PUNCH = "O";
  EXPECT_THROW((void)f.put(), std::logic_error);
  EXPECT_THROW((void)f.put_at(pos), std::logic_error);
  ASSERT_EQ(s.b.get_pos(pos), svc::kOk);
  EXPECT_EQ(s.b.rec.PUNCH, "I") << "nothing was written";
  EXPECT_EQ(s.b.rec.EMPNAME.LAST, "JONES");

  // Read whole again, it may be written.
  ASSERT_EQ(f.get_pos(pos), svc::kOk);
  f.rec.PUNCH = "O";
  ASSERT_EQ(f.put(), svc::kOk) << f.error();
  ASSERT_EQ(s.b.get_pos(pos), svc::kOk);
  EXPECT_EQ(s.b.rec.PUNCH, "O");
  EXPECT_EQ(s.b.rec.EMPNAME.LAST, "JONES");
}

// ---- text: clipping, code page and what other tools see ----

// A long scan goes on over many pages of the server (each larger than the
// one before), in both directions and in record order, and turns round
// anywhere, as a running statement on the files does.
TEST(RecFileScan, LongScansGoOnAcrossPagesAndTurnRoundAnywhere) {
  TempDir dir;
  RecFile<VtiRec> f;
  const std::string path = dir.file("VTIME.DAT");
  ASSERT_EQ(f.create(path), svc::kOk) << f.error();
  ASSERT_EQ(f.open(path), svc::kOk) << f.error();
  constexpr int kRows = 2100;  // past a 1,024-row page
  ASSERT_EQ(f.lock(5), svc::kOk) << f.error();
  for (int i = 0; i < kRows; ++i) punch(f, i % 2 ? "SMITH" : "JONES", i % 2 ? "1" : "2", 50000 + i / 50, i % 50);
  ASSERT_EQ(f.unlock(), svc::kOk) << f.error();

  auto key_of = [&] {
    return f.rec.EMPNAME.LAST.str() + std::to_string(100000 + f.rec.DATE) + std::to_string(100000 + f.rec.ATIME);
  };
  for (bool forward : {true, false}) {
    f.clear(forward ? Fill::Low : Fill::High);
    f.set(VtiRec::EMP_KEY);
    int n = 0;
    std::string before;
    while ((forward ? f.next() : f.previous()) == svc::kOk) {
      const std::string k = key_of();
      if (n > 0) {
        ASSERT_TRUE(forward ? before < k : k < before) << "out of order at " << n << ": " << k;
      }
      before = k;
      ++n;
    }
    EXPECT_EQ(f.errcode(), svc::kErrNoMore);
    EXPECT_EQ(n, kRows) << (forward ? "forward" : "backward");
  }
  f.set_order();
  int n = 0;
  svc::RecPos last = 0;
  while (f.next() == svc::kOk) {
    ASSERT_GT(f.position(), last);
    last = f.position();
    ++n;
  }
  EXPECT_EQ(n, kRows);

  // Turned round after the first page and again deep in a later one.
  for (int turn_at : {40, 1500}) {
    f.clear(Fill::Low);
    f.set(VtiRec::EMP_KEY);
    std::vector<std::string> seen;
    for (int i = 0; i < turn_at; ++i) {
      ASSERT_EQ(f.next(), svc::kOk);
      seen.push_back(key_of());
    }
    for (int i = turn_at - 2; i >= turn_at - 5; --i) {
      ASSERT_EQ(f.previous(), svc::kOk);
      EXPECT_EQ(key_of(), seen[static_cast<std::size_t>(i)]) << "turned at " << turn_at;
    }
  }
}

TEST(RecFileText, ClippedStoredAsUnicodeAndReadBack) {
  TwoStations<CodRec> s;
  s.a.clear();
  s.a.rec.DEPT = "TOOLONGCODE";
  s.a.rec.DEPT_DESC = std::string("Caf\x82 \xC4\xC4 ok");  // CP437 e-acute and box lines
  ASSERT_EQ(s.a.add(), svc::kOk);
  EXPECT_EQ(s.a.rec.DEPT, "TOOLON");
  const std::string in_engine = testing_support::on_server()
                                 ? testing_support::server_value("SELECT \"DEPT_DESC\" FROM %T", s.path)
                                 : raw_text(s.path, "SELECT DEPT_DESC FROM CODES");
  EXPECT_EQ(in_engine, "Caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 ok");
  s.b.clear();
  s.b.rec.DEPT = "TOOLON";
  ASSERT_EQ(s.b.get(CodRec::DEPT_KEY), svc::kOk);
  EXPECT_EQ(s.b.rec.DEPT_DESC, std::string("Caf\x82 \xC4\xC4 ok"));

  // Text another tool stored longer than the field is clipped, plain ASCII
  // and Unicode alike.
  if (testing_support::on_server()) return;  // stored here with the file engine
  for (const char* stored : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "\xC3\xA9" "BCDEFGHIJKLMNOPQRSTUVWXYZ0123"}) {
    ASSERT_EQ(raw_sql(s.path, std::string("UPDATE CODES SET DEPT_DESC='") + stored + "'"), SQLITE_OK);
    ASSERT_EQ(s.b.get(CodRec::DEPT_KEY), svc::kOk);
    EXPECT_EQ(s.b.rec.DEPT_DESC.view().substr(1), "BCDEFGHIJKLMNOPQRSTUVWXY") << stored;
  }
}

// ---- two stations: holds, locks and exclusive opens ----

TEST(RecFileStations, HoldsAndLocksExcludeTheOtherStation) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: holds of whole files (the server holds records: server_test.cpp)";
  TwoStations<VtiRec> s;
  punch(s.a, "SMITH", "1", 50000, 1);
  ASSERT_EQ(s.a.hold(1), svc::kOk);
  EXPECT_EQ(s.b.hold(0), svc::kErrHeld);
  s.b.set_busy_limit_ms(100);
  {
    s.b.clear();
    s.b.rec.EMP = "2";
    EXPECT_EQ(s.b.add(), svc::kErrInUse) << "a write waits for the hold, then gives up";
  }
  // Reads are not blocked by a hold.
  EXPECT_EQ(s.b.get_pos(s.a.position()), svc::kOk);
  ASSERT_EQ(s.a.release(), svc::kOk);
  EXPECT_EQ(s.b.hold(0), svc::kOk);
  EXPECT_EQ(s.b.release(), svc::kOk);

  ASSERT_EQ(s.a.lock(1), svc::kOk);
  EXPECT_EQ(s.b.lock(0), svc::kErrInUse);
  punch(s.a, "SMITH", "1", 50001, 1);  // writes inside the lock
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  EXPECT_EQ(s.b.records(), 2);
}

// A change stamp (what a station's copies of records are checked against)
// stays while no one commits and moves with every commit, the other
// station's or this one's, whether the file's log index is already mapped
// (read from memory) or not yet.
TEST(RecFileStations, AChangeStampMovesWithEveryCommitAndOnlyThen) {
  if (testing_support::on_server()) GTEST_SKIP() << "a server's stamp is new every time";
  TwoStations<VtiRec> s;
  using Stamp = svc::RecFileCore::ChangeStamp;
  auto stamp = [](RecFile<VtiRec>& f) {
    Stamp st;
    EXPECT_EQ(f.core().change_stamp(st), svc::kOk) << f.error();
    return st;
  };
  const Stamp fresh = stamp(s.a);
  EXPECT_EQ(stamp(s.a), fresh);
  punch(s.b, "SMITH", "1", 50000, 1);
  const Stamp after_b = stamp(s.a);
  EXPECT_NE(after_b, fresh) << "the other station's add";
  EXPECT_EQ(s.a.records(), 1);
  const Stamp read = stamp(s.a);
  EXPECT_EQ(read.version, Stamp::kFromLogIndex) << "once read, the stamp comes from the log index";
  EXPECT_EQ(stamp(s.a), read);
  EXPECT_EQ(stamp(s.b), stamp(s.b));
  for (int i = 0; i < 3; ++i) {
    const Stamp before = stamp(s.a);
    punch(i % 2 ? s.a : s.b, "JONES", "2", 50001 + i, 1);
    EXPECT_NE(stamp(s.a), before) << "commit " << i;
  }
  // A checkpoint that starts the log over moves it too; a read does not.
  const Stamp before = stamp(s.a);
  ASSERT_EQ(s.b.core().checkpoint(), svc::kOk) << s.b.error();
  punch(s.b, "JONES", "2", 50009, 1);
  EXPECT_NE(stamp(s.a), before);
  const Stamp quiet = stamp(s.a);
  EXPECT_EQ(s.a.records(), 5);
  EXPECT_EQ(stamp(s.a), quiet);
}

// A key lock (a punch's employee): one key is one station at a time, other
// keys go on at once on a server (on the files the engine takes one writer at
// a time), and a whole-file lock and key locks keep each other out.
TEST(RecFileStations, KeyLocksWaitForTheSameKeyAndTheFileLock) {
  TwoStations<VtiRec> s;
  ASSERT_EQ(s.a.lock_key("1", 1), svc::kOk) << s.a.error();
  EXPECT_EQ(s.b.lock_key("1", 0), svc::kErrInUse) << "the same key waits, then gives up";
  EXPECT_EQ(s.b.lock(0), svc::kErrInUse) << "a file lock waits for the key lock";
  const int other = s.b.lock_key("2", 0);
  if (s.b.on_server()) {
    ASSERT_EQ(other, svc::kOk) << "another key goes on: " << s.b.error();
    punch(s.b, "JONES", "2", 50000, 1);
    ASSERT_EQ(s.b.unlock(), svc::kOk) << s.b.error();
  } else {
    EXPECT_EQ(other, svc::kErrInUse);
  }
  punch(s.a, "SMITH", "1", 50000, 1);
  ASSERT_EQ(s.a.unlock(), svc::kOk) << s.a.error();

  ASSERT_EQ(s.b.lock(1), svc::kOk);
  EXPECT_EQ(s.a.lock_key("3", 0), svc::kErrInUse) << "the file lock keeps key locks out";
  ASSERT_EQ(s.b.unlock(), svc::kOk);
  // Inside a lock or hold a key lock joins its transaction.
  ASSERT_EQ(s.a.hold(1), svc::kOk);
  ASSERT_EQ(s.a.lock_key("3", 1), svc::kOk) << s.a.error();
  punch(s.a, "BROWN", "3", 50000, 1);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  EXPECT_EQ(s.b.lock_key("3", 0), svc::kErrInUse) << "held until the transaction ends";
  ASSERT_EQ(s.a.release(), svc::kOk);
  ASSERT_EQ(s.b.lock_key("3", 0), svc::kOk);
  ASSERT_EQ(s.b.unlock(), svc::kOk);
  EXPECT_EQ(s.b.records(), s.b.on_server() ? 3 : 2);
}

TEST(RecFileStations, ExclusiveOpenForOneStationAlone) {
  TwoStations<VtiRec> s;
  RecFile<VtiRec> c;
  EXPECT_EQ(c.open(s.path, svc::OpenMode::Exclusive), svc::kErrInUse);
  s.a.close();
  s.b.close();
  ASSERT_EQ(c.open(s.path, svc::OpenMode::Exclusive), svc::kOk);
  EXPECT_EQ(s.a.open(s.path), svc::kErrInUse);
  EXPECT_NE(s.a.error().find("pid"), std::string::npos) << "names the holder: " << s.a.error();
  c.close();
  EXPECT_EQ(s.a.open(s.path), svc::kOk);
}

// ---- the change-by-another-station save ----

TEST(CheckedWrite, ChangedByAnotherStation) {
  TwoStations<VtiRec> s;
  punch(s.a, "SMITH", "1", 50000, svc::time_of(8, 0));
  svc::RecPos pos = s.a.position();
  // Both stations read the record.
  ASSERT_EQ(s.a.get_pos(pos), svc::kOk);
  VtiRec saved_a = s.a.rec;
  ASSERT_EQ(s.b.get_pos(pos), svc::kOk);
  VtiRec saved_b = s.b.rec;

  s.b.rec.ACCOUNT = "B-EDIT";
  EXPECT_EQ(svc::save_checked(s.b, svc::WriteAction::Change, pos, saved_b), svc::SaveOutcome::Written);

  s.a.rec.ACCOUNT = "A-EDIT";
  EXPECT_EQ(svc::save_checked(s.a, svc::WriteAction::Change, pos, saved_a), svc::SaveOutcome::Changed);
  EXPECT_EQ(s.a.rec.ACCOUNT, "B-EDIT") << "the stored record is shown";
  EXPECT_FALSE(s.a.held());
  // Editing again from the stored record succeeds.
  saved_a = s.a.rec;
  s.a.rec.ACCOUNT = "A-EDIT";
  EXPECT_EQ(svc::save_checked(s.a, svc::WriteAction::Change, pos, saved_a), svc::SaveOutcome::Written);
  ASSERT_EQ(s.b.get_pos(pos), svc::kOk);
  EXPECT_EQ(s.b.rec.ACCOUNT, "A-EDIT");
}

TEST(CheckedWrite, RecordDeletedMeanwhile) {
  TwoStations<VtiRec> s;
  punch(s.a, "SMITH", "1", 50000, svc::time_of(8, 0));
  svc::RecPos pos = s.a.position();
  VtiRec saved = s.a.rec;
  ASSERT_EQ(s.b.del_at(pos), svc::kOk);

  // A change of a deleted record adds the edited record again.
  s.a.rec.ACCOUNT = "KEEP";
  EXPECT_EQ(svc::save_checked(s.a, svc::WriteAction::Change, pos, saved), svc::SaveOutcome::ReAdded);
  EXPECT_EQ(s.b.records(), 1);
  svc::RecPos again = s.a.position();
  EXPECT_NE(again, pos) << "a position is never reused for another record";

  // A delete of a deleted record simply ends.
  ASSERT_EQ(s.b.del_at(again), svc::kOk);
  EXPECT_EQ(svc::save_checked(s.a, svc::WriteAction::Delete, again, s.a.rec), svc::SaveOutcome::Gone);
}

TEST(CheckedWrite, DuplicateKeyFailsAndReleases) {
  TwoStations<EmpRec> s;
  s.a.clear();
  s.a.rec.EMP = "1";
  s.a.rec.USERID = "ONE";
  ASSERT_EQ(s.a.add(), svc::kOk);
  s.a.clear();
  s.a.rec.EMP = "2";
  ASSERT_EQ(s.a.add(), svc::kOk);
  svc::RecPos pos = s.a.position();
  EmpRec saved = s.a.rec;
  s.a.rec.USERID = "ONE";
  EXPECT_EQ(svc::save_checked(s.a, svc::WriteAction::Change, pos, saved), svc::SaveOutcome::Failed);
  EXPECT_EQ(s.a.errcode(), svc::kErrDuplicate);
  EXPECT_FALSE(s.a.held());
  EXPECT_EQ(s.b.hold(0), svc::kOk) << "the hold was released";
  EXPECT_EQ(s.b.release(), 0);
}

}  // namespace

namespace {

// A scan left running must not keep this station from writing, nor hide
// what another station wrote meanwhile.
TEST(RecFileStations, ARunningScanDoesNotBlockOrHideOtherStations) {
  TwoStations<VtiRec> s;
  for (int i = 0; i < 3; ++i) punch(s.a, "SMITH", "1", 50000 + i, 1);
  s.a.clear(Fill::Low);
  s.a.set(VtiRec::EMP_KEY);
  ASSERT_EQ(s.a.next(), svc::kOk);
  EXPECT_FALSE(s.a.eof());  // the scan is running, a row read ahead

  punch(s.b, "JONES", "2", 50000, 1);
  svc::RecPos theirs = s.b.position();
  EXPECT_EQ(s.a.get_pos(theirs), svc::kOk) << "a read sees the other station's new record";
  EXPECT_EQ(s.a.records(), 4);
  ASSERT_EQ(s.a.hold(1), svc::kOk) << s.a.error();
  ASSERT_EQ(s.a.release(), svc::kOk);

  // The scan goes on where it was: JONES sorts first, but it was read past.
  s.a.clear(Fill::Low);
  s.a.set(VtiRec::EMP_KEY);
  ASSERT_EQ(s.a.next(), svc::kOk);
  EXPECT_EQ(s.a.rec.EMPNAME.LAST, "JONES");
  ASSERT_EQ(s.a.next(), svc::kOk);
  punch(s.b, "SMITH", "1", 50009, 1);
  s.a.stop();
  int n = 0;
  while (s.a.next() == svc::kOk) ++n;
  EXPECT_EQ(n, 3) << "after stop() the rest of the file is read as it is now";
}

}  // namespace

namespace {

// Work done under a lock that never reached unlock() (the program ended on
// an error) is undone when the file closes: the file is as it was.
TEST(RecFileStations, CloseUndoesAnUnfinishedLock) {
  TwoStations<VtiRec> s;
  punch(s.a, "SMITH", "1", 50000, 1);
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  punch(s.a, "SMITH", "1", 50001, 1);
  ASSERT_EQ(s.a.get_pos(1), svc::kOk);
  s.a.rec.ACCOUNT = "HALFDONE";
  ASSERT_EQ(s.a.put(), svc::kOk);
  s.a.close();
  EXPECT_EQ(s.b.records(), 1);
  ASSERT_EQ(s.b.get_pos(1), svc::kOk);
  EXPECT_EQ(s.b.rec.ACCOUNT, "");
}

}  // namespace

namespace {

// ---- locks and holds: counted apart, misuse refused, scoped guards ----

// A hold inside a lock (and a lock inside a hold) joins the one
// transaction; only the end of the last of both commits it.
TEST(RecFileLocks, LocksAndHoldsNestAndCommitOnlyAtTheLastEnd) {
  TwoStations<VtiRec> s;
  s.b.set_busy_limit_ms(50);
  struct Order {
    bool hold_first;
    bool end_lock_first;
  };
  for (Order o : {Order{false, true}, Order{false, false}, Order{true, true}, Order{true, false}}) {
    SCOPED_TRACE(testing::Message() << "hold first " << o.hold_first << ", lock ends first " << o.end_lock_first);
    std::int64_t before = s.b.records();
    if (o.hold_first) {
      ASSERT_EQ(s.a.hold(1), svc::kOk);
    }
    ASSERT_EQ(s.a.lock(1), svc::kOk);
    if (!o.hold_first) {
      ASSERT_EQ(s.a.hold(1), svc::kOk);
    }
    punch(s.a, "SMITH", "1", 50000, 1);
    EXPECT_EQ(o.end_lock_first ? s.a.unlock() : s.a.release(), svc::kOk);
    EXPECT_EQ(s.a.held(), o.end_lock_first);
    EXPECT_EQ(s.a.core().locked(), !o.end_lock_first);
    EXPECT_EQ(s.b.records(), before) << "still one open transaction: nothing committed";
    EXPECT_EQ(s.b.lock(0), svc::kErrInUse);
    EXPECT_EQ(o.end_lock_first ? s.a.release() : s.a.unlock(), svc::kOk);
    EXPECT_EQ(s.b.records(), before + 1);
  }
  // Nested locks: the inner unlock commits nothing.
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  punch(s.a, "SMITH", "1", 50001, 1);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  EXPECT_EQ(s.b.records(), 4);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  EXPECT_EQ(s.b.records(), 5);
}

TEST(RecFileLocks, UnlockWithoutLockAndReleaseWithoutHoldAreErrors) {
  TwoStations<VtiRec> s;
  EXPECT_EQ(s.a.unlock(), svc::kErrNotLocked);
  EXPECT_EQ(s.a.release(), svc::kErrNotLocked);
  // A hold does not make an unlock right, nor a lock a release.
  ASSERT_EQ(s.a.hold(1), svc::kOk);
  EXPECT_EQ(s.a.unlock(), svc::kErrNotLocked);
  EXPECT_TRUE(s.a.held()) << "the refused unlock left the hold alone";
  ASSERT_EQ(s.a.release(), svc::kOk);
  EXPECT_EQ(s.a.release(), svc::kErrNotLocked) << "a second release";
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  EXPECT_EQ(s.a.release(), svc::kErrNotLocked);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  // After the misuse the counters are sound: a lock still opens a transaction.
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  s.b.set_busy_limit_ms(50);
  EXPECT_EQ(s.b.lock(0), svc::kErrInUse);
  EXPECT_EQ(s.a.unlock(), svc::kOk);
  EXPECT_EQ(s.b.lock(0), svc::kOk);
  EXPECT_EQ(s.b.unlock(), svc::kOk);
}

TEST(RecFileLocks, GuardsCommitOnlyWhenToldAndRollBackOtherwise) {
  TwoStations<VtiRec> s;
  {
    svc::Lock lock(s.a, 1);
    ASSERT_TRUE(lock);
    punch(s.a, "SMITH", "1", 50000, 1);
    EXPECT_EQ(lock.commit(), svc::kOk);
    EXPECT_FALSE(lock);
    EXPECT_EQ(lock.commit(), svc::kErrNotLocked) << "a guard commits once";
  }
  EXPECT_EQ(s.b.records(), 1);
  {
    svc::Hold hold(s.a, 1);
    ASSERT_TRUE(hold);
    punch(s.a, "SMITH", "1", 50001, 1);
  }  // left without commit: rolled back
  EXPECT_EQ(s.b.records(), 1);
  EXPECT_FALSE(s.a.held());
  // An inner guard given up undoes the outer work too, and the outer end
  // then reports it instead of committing half.
  {
    svc::Lock outer(s.a, 1);
    punch(s.a, "SMITH", "1", 50002, 1);
    {
      svc::Hold inner(s.a, 1);
      punch(s.a, "SMITH", "1", 50003, 1);
    }
    EXPECT_EQ(outer.commit(), svc::kErrNotLocked);
  }
  EXPECT_EQ(s.b.records(), 1);
  // A guard that could not take its lock does nothing at its end.
  ASSERT_EQ(s.b.lock(1), svc::kOk);
  {
    s.a.set_busy_limit_ms(50);
    svc::Lock refused(s.a, 0);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.rc(), svc::kErrInUse);
    EXPECT_EQ(refused.commit(), svc::kErrInUse);
  }
  punch(s.b, "SMITH", "1", 50004, 1);
  EXPECT_EQ(s.b.unlock(), svc::kOk) << "the other station's lock was untouched";
  EXPECT_EQ(s.a.records(), 2);
}

long long wal_bytes(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path + "-wal", ec);
  return ec ? 0 : static_cast<long long>(n);
}

// A reader that keeps its view lets the log grow past its bound; once it
// lets go, the next writes move the log into the file and cut it back.
TEST(RecFileLog, TheLogShrinksBackAfterABurst) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: the write-ahead log of the files";
  TwoStations<VtiRec> s;
  punch(s.a, "SMITH", "1", 50000, 1);
  ASSERT_EQ(s.b.begin_read(), svc::kOk);
  ASSERT_EQ(s.b.get_pos(1), svc::kOk);  // the reader's view starts here
  int n = 0;
  for (int batch = 0; batch < 400 && wal_bytes(s.path) <= svc::kWalBoundBytes; ++batch) {
    ASSERT_EQ(s.a.lock(1), svc::kOk);
    for (int i = 0; i < 40; ++i, ++n) punch(s.a, ("E" + std::to_string(n * 7919 % 1000)).c_str(), "2", 50001, n);
    ASSERT_EQ(s.a.unlock(), svc::kOk);
  }
  const long long peak = wal_bytes(s.path);
  ASSERT_GT(peak, svc::kWalBoundBytes) << "the burst grows the log while the old view is kept";
  ASSERT_EQ(s.b.end_read(), svc::kOk);
  // The checkpointer runs beside the writer: give it a few commits' time.
  int more = 0;
  for (; more < 200 && wal_bytes(s.path) > svc::kWalBoundBytes / 2; ++more) {
    punch(s.a, "JONES", "3", 50002, more);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LE(wal_bytes(s.path), svc::kWalBoundBytes / 2) << "peak " << peak;
  EXPECT_EQ(s.b.records(), 1 + n + more);  // every record still there
  EXPECT_EQ(s.b.verify(), svc::kOk);
}

// A transaction too big for the page cache writes pages to the log before
// its commit: rolled back it leaves nothing, committed the other station
// finds all of it, and the file and its log stay sound through both.
TEST(RecFileLog, ATransactionThatSpillsIntoTheLogCommitsWholeOrNotAtAll) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: the write-ahead log of the files";
  TwoStations<VtiRec> s;
  punch(s.a, "SMITH", "1", 50000, 1);
  constexpr int kMany = 30000;
  auto burst = [&](svc::Date d) {
    for (int i = 0; i < kMany; ++i) punch(s.a, ("E" + std::to_string(i * 7919 % 5000)).c_str(), "2", d, i);
  };
  const long long before = wal_bytes(s.path);
  {
    svc::Lock undone(s.a, 1);
    ASSERT_TRUE(undone);
    burst(50001);
    EXPECT_GT(wal_bytes(s.path), before + (512 << 10)) << "the pages went to the log before the end";
  }
  EXPECT_EQ(s.b.records(), 1);
  {
    svc::Lock kept(s.a, 1);
    ASSERT_TRUE(kept);
    burst(50002);
    ASSERT_EQ(kept.commit(), svc::kOk) << s.a.error();
  }
  punch(s.b, "JONES", "3", 50003, 1);
  EXPECT_EQ(s.a.records(), kMany + 2);
  EXPECT_EQ(s.b.records(), kMany + 2);
  EXPECT_EQ(s.b.verify(), svc::kOk);
}

// Stations waiting for the write lock are served in the order they came,
// and a wait still ends with 32 after the limit.
TEST(RecFileStations, WaitsForTheWriteLockAreServedInArrivalOrder) {
  TwoStations<VtiRec> s;
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  s.b.set_busy_limit_ms(100);
  s.b.clear();
  s.b.rec.EMP = "9";
  EXPECT_EQ(s.b.add(), svc::kErrInUse) << "a write gives up after its limit";
  EXPECT_EQ(s.b.lock(0), svc::kErrInUse);

  constexpr int kWaiters = 4;
  std::vector<int> order;
  std::mutex m;
  std::atomic<int> queued{0};
  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&, w] {
      RecFile<VtiRec> mine;
      ASSERT_EQ(mine.open(s.path), svc::kOk);
      ++queued;
      ASSERT_EQ(mine.lock(10), svc::kOk);
      {
        std::lock_guard<std::mutex> g(m);
        order.push_back(w);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(mine.unlock(), svc::kOk);
    });
    // The next one comes clearly later.
    while (queued.load() <= w) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// A station that gives up its place in line lets the one behind it move up,
// never past the station that is writing.
TEST(RecFileStations, AWaitGivenUpLeavesTheLineWhole) {
  TwoStations<VtiRec> s;
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  std::atomic<bool> behind_queued{false}, behind_got{false};
  std::thread quitter([&] {
    RecFile<VtiRec> mine;
    ASSERT_EQ(mine.open(s.path), svc::kOk);
    mine.set_busy_limit_ms(300);
    EXPECT_EQ(mine.lock(0), svc::kErrInUse) << "no wait asked: refused at once";
    mine.clear();
    mine.rec.EMP = "9";
    EXPECT_EQ(mine.add(), svc::kErrInUse) << "gave up after its limit";
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the quitter is in line
  std::thread behind([&] {
    RecFile<VtiRec> mine;
    ASSERT_EQ(mine.open(s.path), svc::kOk);
    behind_queued = true;
    ASSERT_EQ(mine.lock(10), svc::kOk);
    behind_got = true;
    punch(mine, "JONES", "2", 50000, 1);
    EXPECT_EQ(mine.unlock(), svc::kOk);
  });
  quitter.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(behind_queued);
  EXPECT_FALSE(behind_got) << "the writer still holds the lock";
  punch(s.a, "SMITH", "1", 50000, 1);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  behind.join();
  EXPECT_TRUE(behind_got);
  EXPECT_EQ(s.b.records(), 2);
}

// A file system layer over the engine's own that counts the syncs of
// write-ahead logs and runs `at_log_sync` before each.
class CountingVfs {
 public:
  CountingVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "counting";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = open;
    sqlite3_vfs_register(&vfs_, 1);  // the default while it lives
  }
  ~CountingVfs() {
    sqlite3_vfs_register(real_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  int log_syncs = 0;
  std::function<void()> at_log_sync;

 private:
  struct File {
    sqlite3_file base;
    CountingVfs* owner;
    bool log;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static int open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* self = static_cast<CountingVfs*>(v->pAppData);
    File* file = of(f);
    file->owner = self;
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    file->base.pMethods = nullptr;
    int rc = self->real_->xOpen(self->real_, name, file->real(), flags, out);
    if (file->real()->pMethods) {
      self->methods_ = *file->real()->pMethods;
      self->methods_.xClose = [](sqlite3_file* x) { return of(x)->real()->pMethods->xClose(of(x)->real()); };
      self->methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) {
        return of(x)->real()->pMethods->xRead(of(x)->real(), b, n, o);
      };
      self->methods_.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 o) {
        return of(x)->real()->pMethods->xWrite(of(x)->real(), b, n, o);
      };
      self->methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) {
        return of(x)->real()->pMethods->xTruncate(of(x)->real(), n);
      };
      self->methods_.xSync = [](sqlite3_file* x, int fl) {
        File* me = of(x);
        if (me->log) {
          ++me->owner->log_syncs;
          if (me->owner->at_log_sync) me->owner->at_log_sync();
        }
        return me->real()->pMethods->xSync(me->real(), fl);
      };
      self->methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) {
        return of(x)->real()->pMethods->xFileSize(of(x)->real(), n);
      };
      self->methods_.xLock = [](sqlite3_file* x, int l) { return of(x)->real()->pMethods->xLock(of(x)->real(), l); };
      self->methods_.xUnlock = [](sqlite3_file* x, int l) { return of(x)->real()->pMethods->xUnlock(of(x)->real(), l); };
      self->methods_.xCheckReservedLock = [](sqlite3_file* x, int* r) {
        return of(x)->real()->pMethods->xCheckReservedLock(of(x)->real(), r);
      };
      self->methods_.xFileControl = [](sqlite3_file* x, int op, void* a) {
        return of(x)->real()->pMethods->xFileControl(of(x)->real(), op, a);
      };
      self->methods_.xSectorSize = [](sqlite3_file* x) { return of(x)->real()->pMethods->xSectorSize(of(x)->real()); };
      self->methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
        return of(x)->real()->pMethods->xDeviceCharacteristics(of(x)->real());
      };
      self->methods_.xShmMap = [](sqlite3_file* x, int pg, int sz, int ext, void volatile** p) {
        return of(x)->real()->pMethods->xShmMap(of(x)->real(), pg, sz, ext, p);
      };
      self->methods_.xShmLock = [](sqlite3_file* x, int o, int n, int fl) {
        return of(x)->real()->pMethods->xShmLock(of(x)->real(), o, n, fl);
      };
      self->methods_.xShmBarrier = [](sqlite3_file* x) { of(x)->real()->pMethods->xShmBarrier(of(x)->real()); };
      self->methods_.xShmUnmap = [](sqlite3_file* x, int d) { return of(x)->real()->pMethods->xShmUnmap(of(x)->real(), d); };
      self->methods_.xFetch = [](sqlite3_file* x, sqlite3_int64 o, int n, void** p) {
        return of(x)->real()->pMethods->xFetch(of(x)->real(), o, n, p);
      };
      self->methods_.xUnfetch = [](sqlite3_file* x, sqlite3_int64 o, void* p) {
        return of(x)->real()->pMethods->xUnfetch(of(x)->real(), o, p);
      };
      file->base.pMethods = &self->methods_;
    }
    return rc;
  }
  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_{};
};

// Every kind of write is on disk (its log synced) before it returns, and the
// sync runs after the write lock and the gate are let go, so that another
// station's write can go on meanwhile.
TEST(RecFileLog, EachCommitSyncsTheLogOnceOutsideTheWriteLock) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: the write-ahead log of the files";
  CountingVfs vfs;
  TwoStations<VtiRec> s;
  // The first write to a new log also syncs the log's header, inside the
  // write lock: the engine's own, once each time the log starts over.
  punch(s.a, "SMITH", "1", 49999, 1);
  RecFile<VtiRec> probe;
  ASSERT_EQ(probe.open(s.path), svc::kOk);
  probe.set_busy_limit_ms(0);
  int free_at_sync = 0;
  bool probing = false;
  vfs.at_log_sync = [&] {
    if (probing) return;
    probing = true;
    if (probe.lock(0) == svc::kOk) {
      ++free_at_sync;
      EXPECT_EQ(probe.unlock(), svc::kOk);
    }
    probing = false;
  };
  struct Write {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Write> writes = {
      {"a single add", [&] { punch(s.a, "SMITH", "1", 50000, 1); }},
      {"a lock of two adds",
       [&] {
         ASSERT_EQ(s.a.lock(1), svc::kOk);
         punch(s.a, "SMITH", "1", 50000, 2);
         punch(s.a, "SMITH", "1", 50000, 3);
         ASSERT_EQ(s.a.unlock(), svc::kOk);
       }},
      {"a hold and its update",
       [&] {
         ASSERT_EQ(s.a.get_pos(1), svc::kOk);
         ASSERT_EQ(s.a.hold(1), svc::kOk);
         s.a.rec.DEPT = "SHOP";
         ASSERT_EQ(s.a.put(), svc::kOk) << s.a.error();
         ASSERT_EQ(s.a.release(), svc::kOk);
       }},
      {"the other station's add", [&] { punch(s.b, "JONES", "2", 50000, 1); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    const int syncs = vfs.log_syncs, free = free_at_sync;
    w.run();
    EXPECT_EQ(vfs.log_syncs - syncs, 1);
    EXPECT_EQ(free_at_sync - free, 1) << "another station could write during the sync";
  }
  const int syncs = vfs.log_syncs;
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  EXPECT_EQ(vfs.log_syncs, syncs) << "a lock that wrote nothing has nothing to sync";
  EXPECT_EQ(s.b.records(), 5);
  vfs.at_log_sync = nullptr;  // the closes below sync too, the probe among them
}

}  // namespace
