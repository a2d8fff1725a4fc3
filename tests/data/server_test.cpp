// What the record layer adds or does differently on a database server:
// holds of single records, whole-file locks, a lost connection, copies that
// keep positions between the two backends, and the site's files by name.
// The tests that need a server are skipped in the run on files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "data/records.h"
#include "services/recfile/backup.h"
#include "services/recfile/recfile.h"
#include "tests/harness/pg_server.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/two_stations.h"

using data::VtiRec;
using svc::RecFile;
using testing_support::on_server;
using testing_support::TempDir;
using testing_support::TwoStations;

namespace {

// Clears first so no field of an earlier read gets into the new record. On success f stands on
// that record, and the tests take its position from there. A failed assertion here leaves only
// this helper; the calling test goes on.
void add(RecFile<VtiRec>& f, const char* emp, svc::Date d, svc::Time t) {
  f.clear();
  f.rec.EMPNAME.LAST = "SMITH";
  f.rec.EMP = emp;
  f.rec.DATE = d;
  f.rec.ATIME = t;
  f.rec.PUNCH = "I";
  ASSERT_EQ(f.add(), svc::kOk) << f.error();
}

// A macro and not a function, because GTEST_SKIP returns from the function it is written in;
// inside a helper it would leave the helper and the test would run on.
#define NEEDS_SERVER() \
  if (!on_server()) GTEST_SKIP() << "needs the server"

}  // namespace

TEST(ServerHolds, StationsHoldDifferentRecordsAtOnceButNotTheSame) {
  NEEDS_SERVER();
  TwoStations<VtiRec> s;
  add(s.a, "1", 50000, 100);
  const svc::RecPos first = s.a.position();
  add(s.a, "2", 50000, 200);
  const svc::RecPos second = s.a.position();

  ASSERT_EQ(s.a.hold(1), svc::kOk);
  ASSERT_EQ(s.a.get_pos(first), svc::kOk);
  ASSERT_EQ(s.b.hold(0), svc::kOk);
  ASSERT_EQ(s.b.get_pos(second), svc::kOk) << "another record: held at once";
  s.b.rec.ATIME = 250;
  ASSERT_EQ(s.b.put(), svc::kOk);
  // Both stations run on this one thread, so a cannot release while b waits, and the call can only
  // end in the error.
  EXPECT_EQ(s.b.get_pos(first), svc::kErrHeld) << "the same record: 43 after the wait";
  // The failed read cost b nothing: its write stands and commits.
  ASSERT_EQ(s.b.release(), svc::kOk);
  s.a.rec.ATIME = 150;
  ASSERT_EQ(s.a.put(), svc::kOk);
  ASSERT_EQ(s.a.release(), svc::kOk);

  // A third handle reads what was committed: 150 from a and 250 from b. This shows that neither
  // release undid the other's write and that b's failed read did not roll back its put.
  RecFile<VtiRec> c;
  ASSERT_EQ(c.open(s.path), svc::kOk);
  ASSERT_EQ(c.get_pos(first), svc::kOk);
  EXPECT_EQ(c.rec.ATIME, 150);
  ASSERT_EQ(c.get_pos(second), svc::kOk);
  EXPECT_EQ(c.rec.ATIME, 250);
}

TEST(ServerHolds, AHeldRecordIsFreedByReleaseOrClose) {
  NEEDS_SERVER();
  TwoStations<VtiRec> s;
  add(s.a, "1", 50000, 100);
  const svc::RecPos pos = s.a.position();
  ASSERT_EQ(s.a.hold(1), svc::kOk);
  ASSERT_EQ(s.a.get_pos(pos), svc::kOk);
  // A key read along the index inside a hold holds what it reads as well.
  ASSERT_EQ(s.b.hold(0), svc::kOk);
  // The low fill sets the key below every record, so next() comes to the single record in the
  // file, the one a is holding.
  s.b.clear(svc::Fill::Low);
  s.b.set(VtiRec::EMP_KEY);
  EXPECT_EQ(s.b.next(), svc::kErrHeld);
  ASSERT_EQ(s.b.release(), svc::kOk);
  s.a.close();  // the unfinished hold is undone and its record free
  // b needs a new hold here, since a plain read does not ask for the record and would not show
  // that it is free.
  ASSERT_EQ(s.b.hold(0), svc::kOk);
  EXPECT_EQ(s.b.get_pos(pos), svc::kOk);
  EXPECT_EQ(s.b.release(), svc::kOk);
}

TEST(ServerLocks, AWholeFileLockKeepsOutWritersButNotReaders) {
  NEEDS_SERVER();
  TwoStations<VtiRec> s;
  add(s.a, "1", 50000, 100);
  const svc::RecPos pos = s.a.position();
  ASSERT_EQ(s.a.lock(1), svc::kOk);
  EXPECT_EQ(s.b.lock(0), svc::kErrInUse);
  EXPECT_EQ(s.b.get_pos(pos), svc::kOk) << "reads go on";
  ASSERT_EQ(s.b.hold(0), svc::kOk);
  // The same read succeeded two lines earlier; only the hold opened in between makes it collide
  // with a's lock.
  EXPECT_EQ(s.b.get_pos(pos), svc::kErrHeld) << "a hold waits for the lock";
  ASSERT_EQ(s.b.release(), svc::kOk);
  // Shortens the wait so that the refused add below gives up after about a tenth of a second.
  s.b.set_busy_limit_ms(100);
  s.b.clear();
  s.b.rec.EMP = "2";
  EXPECT_EQ(s.b.add(), svc::kErrInUse) << "a write waits for the lock, then gives up";
  // The lock does not stop its own holder from writing.
  add(s.a, "3", 50001, 100);
  ASSERT_EQ(s.a.unlock(), svc::kOk);
  // The two are "1" and "3"; the refused add left nothing behind. b's buffer still holds "2", so
  // the next add can send it again without filling it anew.
  EXPECT_EQ(s.b.records(), 2);
  EXPECT_EQ(s.b.add(), svc::kOk);
}

TEST(ServerConnection, ALostConnectionIsMadeAgainOrGives91) {
  NEEDS_SERVER();
  TwoStations<VtiRec> s;
  add(s.a, "1", 50000, 100);
  const svc::RecPos pos = s.a.position();

  // Between transactions a station notices nothing: the next call connects again.
  testing_support::cut_server_connections();
  EXPECT_EQ(s.a.get_pos(pos), svc::kOk) << s.a.error();

  // Inside a hold the work is gone with the connection: 91, nothing kept.
  ASSERT_EQ(s.a.hold(1), svc::kOk);
  ASSERT_EQ(s.a.get_pos(pos), svc::kOk);
  // 999 is written inside the hold but never committed, so the read after reconnecting must give
  // 100 again.
  s.a.rec.ATIME = 999;
  ASSERT_EQ(s.a.put(), svc::kOk);
  testing_support::cut_server_connections();
  // The release is the first call after the cut, so it is the one that reports the loss. It must
  // not connect again quietly and return kOk, or the caller would believe the put was saved.
  EXPECT_EQ(s.a.release(), svc::kErrNoServer);
  EXPECT_EQ(s.a.error().rfind("Server Not Reachable", 0), 0u) << s.a.error();
  EXPECT_FALSE(s.a.held());
  ASSERT_EQ(s.a.get_pos(pos), svc::kOk) << "connected again for the next call";
  EXPECT_EQ(s.a.rec.ATIME, 100);

  // No server at all.
  TempDir dir;
  RecFile<VtiRec> f;
  // libpq takes a host that is an absolute path as the directory of a Unix socket, and nothing
  // listens in this made-up one.
  f.use_server("host=" + dir.path() + "nowhere dbname=vrl user=vrl");
  EXPECT_EQ(f.open(s.path), svc::kErrNoServer);
  EXPECT_EQ(f.create(dir.file("VTIME.DAT")), svc::kErrNoServer);
}

TEST(ServerConnection, APasswordInTheConnectionStringIsRefused) {
  NEEDS_SERVER();
  TempDir dir;
  RecFile<VtiRec> f;
  // Only the password is added to the string the other tests connect with, so the refusal can come
  // from nothing else.
  f.use_server(testing_support::test_server() + " password=secret");
  EXPECT_EQ(f.create(dir.file("VTIME.DAT")), svc::kErrAccessDenied);
  EXPECT_NE(f.error().find("password file"), std::string::npos) << f.error();
  EXPECT_EQ(f.error().find("secret"), std::string::npos) << "the secret is never shown";
}

// A connection string that names no schema: the site is in the server's
// default schema (the first of "$user", public that exists), not in one
// named "$user".
TEST(ServerConnection, WithoutASchemaTheSiteIsInTheServersDefault) {
  NEEDS_SERVER();
  const std::string plain = testing_support::test_server();
  if (plain.find("search_path") != std::string::npos) GTEST_SKIP() << "the test server names a schema";
  TempDir dir;
  {
    RecFile<VtiRec> f;
    f.use_server(plain);
    ASSERT_EQ(f.create(dir.file("VTIME.DAT")), svc::kOk) << f.error();
  }
  // The site server is shared by the whole process, so it is kept here and put back at the end for
  // the tests that follow.
  const std::string site = svc::site_server();
  svc::set_site_server(plain);
  // These checks are EXPECT and not ASSERT, so a failure still reaches the line that restores the
  // site server.
  EXPECT_EQ(testing_support::server_value("SELECT count(*) FROM pg_namespace WHERE nspname = '$user'"), "0");
  // to_regclass gives NULL for a table that does not exist, so "t" means the catalog was found in
  // the default schema.
  EXPECT_EQ(testing_support::server_value("SELECT to_regclass(current_schema() || '.vrl_catalog') IS NOT NULL"), "t");
  svc::set_site_server(site);
}

// ---- both backends ----

TEST(RecFileCopies, AddAtKeepsPositionsAndMovesThePositionsOn) {
  TwoStations<VtiRec> s;
  s.a.clear();
  s.a.rec.EMP = "7";
  ASSERT_EQ(s.a.add_at(500), svc::kOk) << s.a.error();
  EXPECT_EQ(s.a.position(), 500);
  EXPECT_EQ(s.a.add_at(500), svc::kErrDuplicate);
  ASSERT_EQ(s.a.add_at(20), svc::kOk) << "below the last: the sequence stays";
  add(s.a, "8", 50000, 1);
  EXPECT_GT(s.a.position(), 500) << "later adds go after the highest position";
  const svc::RecPos last = s.a.position();
  // Deletes the highest record. If new positions were taken as the highest one left plus one, the
  // next add would get this number again.
  ASSERT_EQ(s.a.del(), svc::kOk);
  add(s.a, "9", 50000, 1);
  EXPECT_GT(s.a.position(), last) << "a deleted position is never given again";
}

TEST(RecFileCopies, CopyRecordsKeepsPositionsKeysAndTextBothWays) {
  TempDir dir;
  RecFile<VtiRec> src;
  ASSERT_EQ(src.create(dir.file("VTIME.DAT")), svc::kOk) << src.error();
  ASSERT_EQ(src.open(dir.file("VTIME.DAT")), svc::kOk);
  // The positions run from 1 to 300, so i = 0 is position 1 with EMP "2" and date 50000. The
  // record added after the loop is 301.
  for (int i = 0; i < 300; ++i) add(src, i % 2 ? "1" : "2", 50000 + i, i);
  src.clear();
  src.rec.EMP = "3";
  // A tab, a backslash and a byte outside ASCII are characters that a copy through a text format
  // could change or split.
  src.rec.EMPNAME.LAST = std::string("T\tb \\ Caf\x82");
  ASSERT_EQ(src.add(), svc::kOk);
  ASSERT_EQ(src.del_at(5), svc::kOk);  // a gap the copy keeps

  // Into the other backend when there is a server, else into another file.
  RecFile<VtiRec> dst;
  const std::string server = testing_support::test_server();
  if (!server.empty()) dst.use_server(on_server() ? svc::site_server() : testing_support::fresh_server_site());
  std::filesystem::create_directory(dir.file("COPY"));
  ASSERT_EQ(dst.create(dir.file("COPY/VTIME.DAT")), svc::kOk) << dst.error();
  ASSERT_EQ(dst.open(dir.file("COPY/VTIME.DAT")), svc::kOk);
  std::int64_t n = 0;
  ASSERT_EQ(svc::copy_records(src, dst, &n), svc::kOk) << dst.error();
  // 301 records were added and one deleted. The last one must still be found at 301, not moved
  // down to fill the gap at 5.
  EXPECT_EQ(n, 300);
  EXPECT_EQ(dst.records(), 300);
  EXPECT_EQ(dst.get_pos(5), svc::kErrNoRecord);
  ASSERT_EQ(dst.get_pos(301), svc::kOk);
  EXPECT_EQ(dst.rec.EMPNAME.LAST.str(), std::string("T\tb \\ Caf\x82"));
  ASSERT_EQ(dst.get_pos(2), svc::kOk);
  ASSERT_EQ(dst.get_pos(1), svc::kOk);
  // The read just before left the fields of position 1 in the buffer. get() looks the record up by
  // the key made from them and has to land on 1 again.
  ASSERT_EQ(dst.get(VtiRec::EMP_KEY), svc::kOk) << "keys work on the copy";
  EXPECT_EQ(dst.position(), 1);
  add(dst, "4", 50000, 1);
  // The next position follows the highest one copied, 301, and not the count of 300.
  EXPECT_EQ(dst.position(), 302);

  // And back, into an empty file.
  TempDir back_dir;
  RecFile<VtiRec> back;
  // Keeps this handle on files even when the site is on a server, so the copy goes back from
  // whichever backend dst uses.
  back.use_files();
  ASSERT_EQ(back.create(back_dir.file("VTIME.DAT")), svc::kOk);
  ASSERT_EQ(back.open(back_dir.file("VTIME.DAT")), svc::kOk);
  ASSERT_EQ(svc::copy_records(dst, back, &n), svc::kOk) << back.error();
  EXPECT_EQ(n, 301);
  ASSERT_EQ(back.get_pos(302), svc::kOk);
  EXPECT_EQ(back.rec.EMP.str(), "4");
  EXPECT_FALSE(back.on_server());
}

TEST(RecFileSiteFiles, ExistsAndRemoveByName) {
  TempDir dir;
  const std::string path = dir.file("VTIME.DAT");
  EXPECT_FALSE(svc::file_exists(path));
  EXPECT_EQ(svc::remove_file(path), svc::kErrFileNotFound);
  RecFile<VtiRec> f;
  ASSERT_EQ(f.create(path), svc::kOk);
  EXPECT_TRUE(svc::file_exists(path));
  EXPECT_EQ(f.on_server(), false) << "create leaves the file closed";
  ASSERT_EQ(svc::remove_file(path), svc::kOk);
  EXPECT_FALSE(svc::file_exists(path));
  // The handle that created the file gets the same answer as any other; it keeps nothing of the
  // removed file.
  EXPECT_EQ(f.open(path), svc::kErrFileNotFound);
  ASSERT_EQ(f.create(path), svc::kOk) << "made again under the same name";
}

TEST(RecFileCopies, AnArchiveCopyTakesTheRecordsOutButKeepsWhatStays) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("ARCH"));
  const std::string path = dir.file("VTIME.DAT");
  const std::string arch = dir.file("ARCH/VTIME.DAT");
  RecFile<VtiRec> f;
  ASSERT_EQ(f.create(path), svc::kOk);
  ASSERT_EQ(f.open(path), svc::kOk);
  for (int i = 1; i <= 5; ++i) add(f, "1", 50000 + i, i);
  svc::CopySteps steps;
  // The callback names the positions that stay in the source. With 2 and 4 kept, records 1, 3 and
  // 5 go to the archive, so it counts 3 and the source 2.
  steps.keep = [](std::vector<std::int64_t>& k) {
    k = {2, 4};
    return true;
  };
  bool copied = false;
  steps.copied = [&] { copied = true; };
  const svc::CopyResult r = svc::copy_file_consistent(path, arch, "VTIME", 5000, steps);
  ASSERT_EQ(r.code, 0) << r.text;
  EXPECT_TRUE(copied);
  EXPECT_TRUE(svc::file_exists(arch));

  RecFile<VtiRec> a;
  ASSERT_EQ(a.open(arch), svc::kOk) << a.error();
  EXPECT_EQ(a.records(), 3);
  EXPECT_EQ(a.get_pos(2), svc::kErrNoRecord) << "what stays is not in the copy";
  ASSERT_EQ(a.get_pos(5), svc::kOk);
  EXPECT_EQ(a.rec.DATE, 50005);
  // Builds the key of the record added with i = 3, one of those moved, from its field values
  // instead of its position.
  a.clear();
  a.rec.EMP = "1";
  a.rec.EMPNAME.LAST = "SMITH";
  a.rec.DATE = 50003;
  a.rec.ATIME = 3;
  EXPECT_EQ(a.get(VtiRec::EMP_KEY), svc::kOk) << "the copy has its keys";
  EXPECT_EQ(f.records(), 2);
  add(f, "1", 50010, 1);
  // The highest record left here is 4, yet the next is 6: position 5 now belongs to a record in
  // the archive and must not be given to another one.
  EXPECT_EQ(f.position(), 6) << "positions in the emptied file go on";
  add(a, "1", 50010, 1);
  EXPECT_EQ(a.position(), 6) << "and in the copy";

  EXPECT_EQ(svc::copy_file_consistent(path, arch).code, svc::kErrAccessDenied) << "never over another copy";
  EXPECT_EQ(svc::copy_file_consistent(dir.file("NONE.DAT"), dir.file("ARCH/NONE.DAT")).code, svc::kErrFileNotFound);
  EXPECT_EQ(svc::publish_copy(dir.file("ARCH/.tmp"), arch).code, 0) << "a named copy publishes again as done";
}
