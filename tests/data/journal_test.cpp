// The punch journal: written with its change in one transaction, append-only,
// and a hash chain that finds an entry changed outside the programs.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/punches.h"

#include "data/journal.h"
#include "data/records.h"
#include "services/recfile/checked_write.h"
#include "services/recfile/guard.h"
#include "services/recfile/recfile.h"
#include "tests/harness/pg_server.h"
#include "tests/harness/tempdir.h"

using data::JrnRec;
using data::VtiRec;
using svc::RecFile;
using testing_support::TempDir;

namespace {

struct Site {
  TempDir dir;
  std::string path = dir.file("VTIME.DAT");
  RecFile<VtiRec> vtime;
  RecFile<JrnRec> jrn;
  Site() {
    EXPECT_EQ(vtime.create(path), svc::kOk);
    EXPECT_EQ(vtime.open(path), svc::kOk) << vtime.error();
  }
};

JrnRec entry(std::string_view kind, svc::Date d, const char* emp = "100") {
  JrnRec e;
  e.KIND = kind;
  e.DATE = d;
  e.TIME = svc::time_of(8, 1, 17);
  e.USERID = "ADMIN";
  e.EMP = emp;
  return e;
}

bool punch(Site& s, svc::Date d, const char* io) {
  s.vtime.clear();
  s.vtime.rec.EMP = "100";
  s.vtime.rec.EMPNAME.LAST = "SMITH";
  s.vtime.rec.DATE = d;
  s.vtime.rec.ATIME = svc::time_of(8, 0);
  s.vtime.rec.PUNCH = io;
  return data::journaled(
             s.vtime, s.jrn, 5, [&] { return s.vtime.add() == svc::kOk; },
             [&] { return entry(data::journal_kind::kPunch, d); }) == svc::kOk;
}

int sql(const std::string& path, const std::string& statement) {
  std::string cmd = "sqlite3 '" + path + "' \"" + statement + "\" >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

std::int64_t count(RecFile<VtiRec>& f) { return f.records(); }

}  // namespace

TEST(Journal, EntriesChainAndVerify) {
  Site s;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(punch(s, 40000 + i, i % 2 ? "O" : "I")) << s.vtime.error() << s.jrn.error();
  EXPECT_EQ(count(s.vtime), 5);
  EXPECT_EQ(s.jrn.records(), 5);
  auto c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why;
  EXPECT_EQ(c.entries, 5);
}

TEST(Journal, EntriesAreNeverChangedOrDeletedThroughTheEngine) {
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "no sqlite3 tool";
  Site s;
  ASSERT_TRUE(punch(s, 40000, "I"));
  s.vtime.close();
  EXPECT_NE(sql(s.path, "UPDATE VJOURNAL SET USERID='EVE'"), 0);
  EXPECT_NE(sql(s.path, "DELETE FROM VJOURNAL"), 0);
  ASSERT_EQ(s.vtime.open(s.path), svc::kOk);
  ASSERT_EQ(data::open_journal(s.jrn, s.vtime), svc::kOk);
  EXPECT_EQ(s.jrn.records(), 1);
  EXPECT_TRUE(data::verify_chain(s.jrn).ok);
}

TEST(Journal, AChangeMadeOutsideTheProgramsBreaksTheChainAtThatEntry) {
  if (testing_support::on_server()) GTEST_SKIP() << "files only: a change made with the file engine itself";
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "no sqlite3 tool";
  struct Case {
    const char* what;
    const char* statement;
    svc::RecPos broken_at;
  };
  const Case cases[] = {
      {"a recorded time moved", "DROP TRIGGER JRN_NO_UPDATE; UPDATE VJOURNAL SET REC_TIME=1 WHERE POS=3", 3},
      {"an entry removed", "DROP TRIGGER JRN_NO_DELETE; DELETE FROM VJOURNAL WHERE POS=2", 3},
      {"the oldest entries removed", "DROP TRIGGER JRN_NO_DELETE; DELETE FROM VJOURNAL WHERE POS<=2", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Site s;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(punch(s, 40000 + i, i % 2 ? "O" : "I"));
    s.vtime.close();
    ASSERT_EQ(sql(s.path, c.statement), 0);
    ASSERT_EQ(s.vtime.open(s.path), svc::kOk);
    ASSERT_EQ(data::open_journal(s.jrn, s.vtime), svc::kOk);
    auto check = data::verify_chain(s.jrn);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.broken_at, c.broken_at) << check.why;
  }
}

// Journals written before the link was made by the engine hold one hash over
// PREV and the content: they verify as they are, new entries link on, and an
// entry changed under either rule does not fit its hash.
TEST(Journal, EntriesOfTheEarlierHashRuleVerifyAndTheChainGoesOnFromThem) {
  Site s;
  ASSERT_EQ(data::open_journal(s.jrn, s.vtime), svc::kOk);
  std::string prev(svc::kChainStart);
  {
    svc::Lock lock(s.vtime, 5);
    ASSERT_TRUE(lock);
    for (int i = 0; i < 3; ++i) {
      JrnRec e = entry(data::journal_kind::kChange, 40000 + i);
      e.PREV = prev;
      e.HASH = data::journal_hash(e);
      prev = e.HASH.str();
      s.jrn.rec = e;
      ASSERT_EQ(s.jrn.add(), svc::kOk) << s.jrn.error();
    }
    ASSERT_EQ(lock.commit(), svc::kOk);
  }
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(punch(s, 40010 + i, i % 2 ? "O" : "I")) << s.jrn.error();
  auto c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why << " at " << c.broken_at;
  EXPECT_EQ(c.entries, 5);

  for (svc::RecPos pos : {2, 5}) {  // one entry of each rule
    SCOPED_TRACE(pos);
    ASSERT_EQ(s.jrn.get_pos(pos), svc::kOk);
    JrnRec e = s.jrn.rec;
    EXPECT_TRUE(data::hash_fits(e));
    EXPECT_EQ(e.HASH.str() == data::journal_hash(e), pos == 2);
    e.REC_TIME = 1;
    EXPECT_FALSE(data::hash_fits(e));
    e = s.jrn.rec;
    e.PREV = std::string(svc::kChainStart);
    EXPECT_FALSE(data::hash_fits(e));
  }
}

// Appends inside one transaction link in order, also when another statement
// of the transaction comes between them (on a server the kept add and its
// lock then go first).
TEST(Journal, SeveralEntriesOfOneTransactionLinkInOrder) {
  Site s;
  ASSERT_TRUE(punch(s, 40000, "I"));
  {
    svc::Lock lock(s.vtime, 5);
    ASSERT_TRUE(lock);
    ASSERT_EQ(data::append_journal(s.jrn, entry(data::journal_kind::kChange, 40001)), svc::kOk) << s.jrn.error();
    ASSERT_EQ(data::append_journal(s.jrn, entry(data::journal_kind::kChange, 40002)), svc::kOk) << s.jrn.error();
    EXPECT_EQ(s.jrn.records(), 3);  // read inside the transaction
    ASSERT_EQ(data::append_journal(s.jrn, entry(data::journal_kind::kDelete, 40003)), svc::kOk) << s.jrn.error();
    ASSERT_EQ(lock.commit(), svc::kOk) << s.vtime.error();
  }
  auto c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why << " at " << c.broken_at;
  EXPECT_EQ(c.entries, 4);
  s.jrn.set_order(0);
  std::vector<svc::Date> dates;
  while (s.jrn.next() == svc::kOk) dates.push_back(s.jrn.rec.DATE);
  s.jrn.stop();
  EXPECT_EQ(dates, (std::vector<svc::Date>{40000, 40001, 40002, 40003}));
}

TEST(Journal, APurgeOfTheJournalKeepsTheChainWhole) {
  Site s;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(punch(s, 40000 + i, i % 2 ? "O" : "I"));
  std::int64_t n = 0;
  ASSERT_EQ(data::trim_journal(s.jrn, 40003, entry("", 40010), n), svc::kOk) << s.jrn.error();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s.jrn.records(), 4);  // three left and the purge's own entry
  auto c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why;
  EXPECT_EQ(count(s.vtime), 6);  // the time cards are not touched
  ASSERT_TRUE(punch(s, 40011, "I"));
  EXPECT_TRUE(data::verify_chain(s.jrn).ok);
}

// A station killed inside the transaction leaves neither the punch nor its
// entry; killed after the commit, both.
TEST(Journal, APunchAndItsEntryAreOneTransaction) {
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    Site s;
    s.vtime.close();
    pid_t pid = ::fork();
    if (pid == 0) {
      RecFile<VtiRec> v;
      RecFile<JrnRec> j;
      if (v.open(s.path) != svc::kOk || data::open_journal(j, v) != svc::kOk) ::_exit(3);
      v.clear();
      v.rec.EMP = "100";
      v.rec.DATE = 40000;
      v.rec.PUNCH = "I";
      (void)data::journaled(
          v, j, 5,
          [&] {
            bool ok = v.add() == svc::kOk;
            if (step == 0) ::kill(::getpid(), SIGKILL);  // after the punch, before its entry
            return ok;
          },
          [&] { return entry(data::journal_kind::kPunch, 40000); });
      if (step == 1) ::kill(::getpid(), SIGKILL);  // after the commit
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(s.vtime.open(s.path), svc::kOk);
    ASSERT_EQ(data::open_journal(s.jrn, s.vtime), svc::kOk);
    std::int64_t want = step == 0 ? 0 : 1;
    EXPECT_EQ(count(s.vtime), want);
    EXPECT_EQ(s.jrn.records(), want);
    EXPECT_EQ(s.vtime.verify(), svc::kOk);
  }
}

// Stations punching different employees at once (side by side on a server)
// still write one unbroken chain: each entry links to the one before it.
TEST(Journal, StationsPunchingAtOnceKeepOneChain) {
  Site s;
  ASSERT_EQ(data::open_journal(s.jrn, s.vtime), svc::kOk);
  constexpr int kStations = 4;
  constexpr int kPunches = 25;
  std::vector<std::thread> stations;
  std::vector<int> failed(kStations, 0);
  for (int k = 0; k < kStations; ++k)
    stations.emplace_back([&, k] {
      RecFile<VtiRec> v;
      RecFile<JrnRec> j;
      if (v.open(s.path) != svc::kOk || data::open_journal(j, v) != svc::kOk) {
        failed[k] = kPunches;
        return;
      }
      const std::string emp = std::to_string(200 + k);
      svc::RecPos last = 0;
      for (int i = 0; i < kPunches; ++i) {
        VtiRec p;
        p.EMP = emp;
        p.EMPNAME.LAST = "STATION";
        p.DATE = 40000;
        p.ATIME = svc::time_of(6, 0) + i * svc::kMinute;
        p.PUNCH = i % 2 ? "O" : "I";
        std::optional<VtiRec> on_file;
        const auto r = common::add_punch(v, p, last, on_file, [&] {
          return data::append_journal(j, entry(data::journal_kind::kPunch, 40000, emp.c_str()));
        });
        if (r != common::PunchAdd::Added) ++failed[k];
        last = v.position();
      }
    });
  for (auto& t : stations) t.join();
  for (int k = 0; k < kStations; ++k) EXPECT_EQ(failed[k], 0) << "station " << k;
  EXPECT_EQ(count(s.vtime), kStations * kPunches);
  const auto c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why << " at " << c.broken_at;
  EXPECT_EQ(c.entries, kStations * kPunches);
}

// On a server an entry is added pending and linked on after the commits of
// an adder now and then, by whichever adder finds the tail free. Entries
// left pending (their linker found another at work) are counted meanwhile,
// and the next reader links them before reading. A journal made before
// entries were linked this way gets its pending entries when it is opened.
TEST(Journal, EntriesLeftPendingAreCountedAndLinkedBeforeTheNextRead) {
  if (!testing_support::on_server()) GTEST_SKIP() << "server only: the files link each entry as it is written";
  Site s;
  ASSERT_TRUE(punch(s, 40000, "I"));
  const std::string tbl = testing_support::server_value(
      "SELECT tbl FROM vrl_catalog WHERE path LIKE '%VTIME.DAT:VJOURNAL' ORDER BY id DESC LIMIT 1");
  ASSERT_FALSE(tbl.empty());
  const std::string pend = "\"" + tbl + "_PEND\"";
  const std::string link = "\"" + tbl + "_LINK\"";
  auto pending = [&] { return std::stoi("0" + testing_support::server_value("SELECT count(*) FROM " + pend)); };

  // Another linker at work: the test holds the tail in a transaction of its own.
  PGconn* other = PQconnectdb(svc::site_server().c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  auto run = [&](const std::string& sql) {
    PGresult* r = PQexec(other, sql.c_str());
    const auto st = PQresultStatus(r);
    PQclear(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  };
  ASSERT_TRUE(run("BEGIN"));
  ASSERT_TRUE(run("SELECT " + link + "(true)"));
  constexpr int kMore = 12;  // enough for the adder to try linking at least once
  for (int i = 1; i <= kMore; ++i) ASSERT_TRUE(punch(s, 40000 + i, i % 2 ? "O" : "I"));
  EXPECT_GE(pending(), kMore) << "nothing linked while the tail was held";
  EXPECT_EQ(s.jrn.records(), 1 + kMore) << "a pending entry is one of the journal's";
  ASSERT_TRUE(run("COMMIT"));
  PQfinish(other);
  auto c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why << " at " << c.broken_at;
  EXPECT_EQ(c.entries, 1 + kMore);
  EXPECT_EQ(pending(), 0);
  std::vector<svc::Date> dates;
  s.jrn.set_order(0);
  while (s.jrn.next() == svc::kOk) dates.push_back(s.jrn.rec.DATE);
  s.jrn.stop();
  ASSERT_EQ(dates.size(), static_cast<std::size_t>(1 + kMore));
  for (int i = 0; i <= kMore; ++i) EXPECT_EQ(dates[static_cast<std::size_t>(i)], 40000 + i) << "in the order added";

  // A journal without its pending entries and their linker, as made before.
  s.jrn.close();
  s.vtime.close();
  testing_support::server_value("DROP TABLE " + pend);
  testing_support::server_value("DROP FUNCTION " + link + "(boolean)");
  ASSERT_EQ(s.vtime.open(s.path), svc::kOk) << s.vtime.error();
  ASSERT_TRUE(punch(s, 40100, "I")) << s.jrn.error();
  c = data::verify_chain(s.jrn);
  EXPECT_TRUE(c.ok) << c.why << " at " << c.broken_at;
  EXPECT_EQ(c.entries, 2 + kMore);
}

TEST(Journal, ClosingTheTimeCardFileClosesItsJournal) {
  Site s;
  ASSERT_TRUE(punch(s, 40000, "I"));
  ASSERT_TRUE(s.jrn.is_open());
  s.vtime.close();
  EXPECT_FALSE(s.jrn.is_open());
  ASSERT_EQ(s.vtime.open(s.path), svc::kOk);
  ASSERT_TRUE(punch(s, 40001, "O"));
  EXPECT_EQ(s.jrn.records(), 2);
}

// The time-card form's saves: the change and its entry in one transaction
// of the checked save, a kill between them leaving neither, and a journal
// that cannot be written failing the save with nothing of it in the file.
TEST(Journal, ACheckedSaveAndItsEntryAreOneTransaction) {
  for (auto action : {svc::WriteAction::Add, svc::WriteAction::Change, svc::WriteAction::Delete}) {
    SCOPED_TRACE(static_cast<int>(action));
    Site s;
    ASSERT_TRUE(punch(s, 40000, "I"));
    const VtiRec stored = s.vtime.rec;
    s.vtime.close();
    pid_t pid = ::fork();
    if (pid == 0) {
      RecFile<VtiRec> v;
      RecFile<JrnRec> j;
      if (v.open(s.path) != svc::kOk || data::open_journal(j, v) != svc::kOk) ::_exit(3);
      v.rec = stored;
      v.rec.ATIME = svc::time_of(9, 0);
      (void)svc::save_checked(v, action, 1, stored, 5, [&](svc::SaveOutcome, const VtiRec*) {
        int rc = data::append_journal(j, entry(data::journal_kind::kChange, 40000));
        ::kill(::getpid(), SIGKILL);  // the entry written, the commit not yet
        return rc;
      });
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(s.vtime.open(s.path), svc::kOk);
    ASSERT_EQ(data::open_journal(s.jrn, s.vtime), svc::kOk);
    EXPECT_EQ(count(s.vtime), 1);
    ASSERT_EQ(s.vtime.get_pos(1), svc::kOk);
    EXPECT_EQ(s.vtime.rec.ATIME, stored.ATIME);
    EXPECT_EQ(s.jrn.records(), 1);  // the first punch's own entry only
  }
}

TEST(Journal, AnEntryThatCannotBeWrittenFailsItsSave) {
  Site s;
  ASSERT_TRUE(punch(s, 40000, "I"));
  const VtiRec stored = s.vtime.rec;
  s.vtime.rec.ATIME = svc::time_of(9, 0);
  auto o = svc::save_checked(s.vtime, svc::WriteAction::Change, 1, stored, 5, [&](svc::SaveOutcome, const VtiRec*) {
    s.vtime.core().restore_error(svc::kErrEngine, "VJOURNAL: disk full");
    return svc::kErrEngine;
  });
  EXPECT_EQ(o, svc::SaveOutcome::Failed);
  EXPECT_EQ(s.vtime.error(), "VJOURNAL: disk full");
  EXPECT_FALSE(s.vtime.core().locked());
  ASSERT_EQ(s.vtime.get_pos(1), svc::kOk);
  EXPECT_EQ(s.vtime.rec.ATIME, stored.ATIME);  // rolled back
  s.vtime.clear();
  s.vtime.rec.EMP = "100";
  EXPECT_EQ(svc::save_checked(s.vtime, svc::WriteAction::Add, 0, stored, 5,
                              [&](svc::SaveOutcome, const VtiRec*) { return svc::kErrEngine; }),
            svc::SaveOutcome::Failed);
  EXPECT_EQ(count(s.vtime), 1);
}
