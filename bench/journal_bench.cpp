// What the punch journal costs and how fast it is read.
//
// 1. The punch: durable single-punch transactions (WAL, one sync each)
//    through the record layer, without and with the journal entry in the
//    same transaction, against raw SQLite inserts of the same row, in the
//    same run. The journal's cost is the rate with it against without.
// 2. `vrlaudit rounding` (the rounding summary) over a year of punches of
//    1,000 employees, against one raw SQL aggregate over the journal table.
//
// Each figure is measured several times; min and median are printed.
//
// Usage: bench_journal_bench [punches_per_run] [employees] [runs]

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/audit_report.h"
#include "data/journal.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "journal_bench: %s\n", what.c_str());
  std::exit(1);
}

// Holds the seconds of each run; both methods need at least one value, and the smallest time is
// the best run.
struct Figures {
  std::vector<double> v;
  double min() const { return *std::min_element(v.begin(), v.end()); }
  double median() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    // With an even count this takes the upper of the two middle values: the third of four.
    return s[s.size() / 2];
  }
};

// The row depends on `i` alone, so the raw and the record layer runs store identical data. Times
// count hundredths of a second, so 6000 is a minute: i = 123 gives employee 1023, date 82001, 23
// minutes past eight and an "O".
data::VtiRec punch_rec(int i) {
  data::VtiRec r;
  r.EMP = std::to_string(1000 + i % 50);
  r.EMPNAME.LAST = "Bench";
  r.EMPNAME.FIRST = "Person";
  r.DEPT = "SHOP";
  r.DATE = 82000 + i / 100;
  r.ATIME = svc::time_of(8, 0) + (i % 100) * 6000;
  r.PUNCH = i % 2 ? "O" : "I";
  return r;
}

// Builds the journal entry that goes with punch `i`. The raw time lies 0 to 60 seconds after the
// recorded one, in steps of ten seconds (i % 7 times 1000 hundredths), and the entry's own time
// 12.34 seconds after it.
data::JrnRec punch_entry(const data::VtiRec& r, int i) {
  data::JrnRec e;
  e.KIND = data::journal_kind::kPunch;
  e.DATE = r.DATE;
  e.TIME = r.ATIME + 1234;
  e.USERID = r.EMP.view();
  e.STATION = "pts/1";
  e.EMP = r.EMP;
  e.EMPNAME = r.EMPNAME;
  e.RAW_DATE = r.DATE;
  e.RAW_TIME = r.ATIME + (i % 7) * 1000;
  e.REC_DATE = r.DATE;
  e.REC_TIME = r.ATIME;
  e.PUNCH = r.PUNCH;
  return e;
}

std::string fresh(const std::string& dir, const char* name) {
  std::string p = dir + name;
  // The side files must go with the database: a -wal left from an earlier run could otherwise be
  // taken for part of the new file.
  for (const char* ext : {"", "-wal", "-shm", ".lck"}) fs::remove(p + ext);
  svc::RecFile<data::VtiRec> f;
  if (f.create(p) != svc::kOk) fail(f.error());
  return p;
}

// n punches, one transaction each, through the record layer; with the
// journal entry in the same transaction when `journal`.
double layer_punches(const std::string& path, int n, bool journal) {
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::JrnRec> j;
  if (vti.open(path) != svc::kOk) fail(vti.error());
  if (journal && data::open_journal(j, vti) != svc::kOk) fail(j.error());
  // The clock starts once the files are open, so only the transactions are measured.
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    data::VtiRec r = punch_rec(i);
    if (journal) {
      // The first callable stores the punch and reports whether that worked, the second supplies
      // the entry. Both work from the same `r`, so the punch and its entry agree.
      int rc = data::journaled(
          vti, j, 10,
          [&] {
            vti.rec = r;
            return vti.add() == svc::kOk;
          },
          [&] { return punch_entry(r, i); });
      if (rc != svc::kOk) fail(vti.error() + j.error());
    } else {
      // Without the journal, the lock and unlock around the add bound the transaction, which keeps
      // it at one per punch as in the other branch.
      if (vti.lock(10) != svc::kOk) fail(vti.error());
      vti.rec = r;
      if (vti.add() != svc::kOk || vti.unlock() != svc::kOk) fail(vti.error());
    }
  }
  return seconds_since(t);
}

// n raw inserts of the same row, WAL and a sync per commit.
double raw_punches(const std::string& path, int n) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("open");
  // FULL makes SQLite sync the WAL at each commit; under NORMAL it would leave that to the
  // checkpoints, and the inserts would no longer be durable one by one.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  // The table is already there because fresh() created the file through the record layer. MID is a
  // constant, which leaves seven values to bind, and the statement is prepared once, before the
  // clock starts.
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO VTIME (LAST, MID, FIRST, EMP, DEPT, DATE, ATIME, PUNCH) "
                         "VALUES (?, '', ?, ?, ?, ?, ?, ?)",
                         -1, &st, nullptr) != SQLITE_OK)
    fail(sqlite3_errmsg(db));
  auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    data::VtiRec r = punch_rec(i);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string last = r.EMPNAME.LAST.str(), first = r.EMPNAME.FIRST.str(), emp = r.EMP.str(), dept = r.DEPT.str(),
                io = r.PUNCH.str();
    // SQLITE_TRANSIENT has SQLite copy the text at once, so the bound values don't depend on how
    // long these strings live.
    sqlite3_bind_text(st, 1, last.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, emp.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, dept.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 5, r.DATE);
    sqlite3_bind_int(st, 6, r.ATIME);
    sqlite3_bind_text(st, 7, io.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
    // A statement that has been stepped must be reset before new values can be bound to it in the
    // next pass.
    sqlite3_reset(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  double s = seconds_since(t);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return s;
}

// A year of station punches (In and Out on each working day) of `people`.
void make_year(const std::string& path, int people) {
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::JrnRec> j;
  if (vti.open(path) != svc::kOk || data::open_journal(j, vti) != svc::kOk) fail("open the year");
  // One lock spans the whole year, so the entries don't each pay for a transaction of their own;
  // with 1,000 people there are 520,000 of them.
  if (vti.lock(10) != svc::kOk) fail(vti.error());
  const svc::Date first = svc::date_of(1, 1, 2026);
  int i = 0;
  // 364 days are exactly 52 weeks, which leaves 260 working days whatever weekday the year starts
  // on.
  for (svc::Date d = first; d < first + 364; ++d) {
    if (svc::weekday_of(d) == 0 || svc::weekday_of(d) == 6) continue;
    for (int p = 0; p < people; ++p) {
      for (int io = 0; io < 2; ++io, ++i) {
        data::JrnRec e;
        e.KIND = data::journal_kind::kPunch;
        e.DATE = e.RAW_DATE = e.REC_DATE = d;
        e.EMP = std::to_string(10000 + p);
        e.EMPNAME.LAST = "Person";
        e.EMPNAME.FIRST = std::to_string(p);
        e.PUNCH = io ? "O" : "I";
        e.REC_TIME = io ? svc::time_of(17, 0) : svc::time_of(8, 0);
        e.RAW_TIME = e.REC_TIME + ((i * 7919) % 1500 - 700) * 100;
        e.TIME = e.RAW_TIME;
        if (data::append_journal(j, e) != svc::kOk) fail(j.error());
      }
    }
  }
  if (vti.unlock() != svc::kOk) fail(vti.error());
}

// Times the raw aggregate and returns the total of its sums in `check`, which main compares with
// the total from the rounding summary.
double raw_rounding(const std::string& path, long long& check) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("open");
  // Date and time become whole seconds: times start at 1 and count hundredths, hence (time - 1) /
  // 100. Recorded minus raw is positive when a punch was moved later, so 07:55 recorded as 08:00
  // adds 300. Subtracting RAW_DATE % 7 gives all dates of a seven-day block one number: 82003
  // becomes 81998.
  const char* sql =
      "SELECT EMP, RAW_DATE - RAW_DATE % 7 AS WEEK, PUNCH, COUNT(*), "
      "SUM((REC_DATE * 86400 + (REC_TIME - 1) / 100) - (RAW_DATE * 86400 + (RAW_TIME - 1) / 100)) "
      "FROM VJOURNAL WHERE KIND = 'PUNCH' AND RAW_DATE <> 0 GROUP BY EMP, WEEK, PUNCH ORDER BY EMP, WEEK";
  sqlite3_stmt* st = nullptr;
  // Here the clock covers preparing the statement as well as stepping through it.
  auto t = Clock::now();
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  // Column 4, counted from zero, is the SUM; the rows are added up as they arrive.
  check = 0;
  while (sqlite3_step(st) == SQLITE_ROW) check += sqlite3_column_int64(st, 4);
  double s = seconds_since(t);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int punches = argc > 1 ? std::atoi(argv[1]) : 500;
  const int people = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  // On the disk of the work tree, not in memory: the syncs are the point.
  const std::string dir = (fs::current_path() / "journal_bench.tmp").string() + "/";
  fs::create_directories(dir);

  Figures without, with, raw;
  // The three variants take turns within each run, so a slow spell of the disk tends to touch them
  // all, and each starts on an empty file made before its clock starts.
  for (int r = 0; r < runs; ++r) {
    raw.v.push_back(raw_punches(fresh(dir, "RAW.DAT"), punches));
    without.v.push_back(layer_punches(fresh(dir, "PLAIN.DAT"), punches, false));
    with.v.push_back(layer_punches(fresh(dir, "JOURNAL.DAT"), punches, true));
  }
  // Turns seconds into punches per second, so the smallest time gives the best rate.
  auto rate = [&](double s) { return punches / s; };
  std::printf("punch: %d durable transactions a run, %d runs\n", punches, runs);
  std::printf("  raw insert            %8.0f punches/s (best), %8.0f (median)\n", rate(raw.min()), rate(raw.median()));
  std::printf("  record layer          %8.0f punches/s (best), %8.0f (median)\n", rate(without.min()),
              rate(without.median()));
  std::printf("  record layer+journal  %8.0f punches/s (best), %8.0f (median)\n", rate(with.min()),
              rate(with.median()));
  // Rates are inverse to times, so the rate with over without is the time without over the time
  // with: 0.5 s against 0.6 s prints 0.83.
  std::printf("  journal's cost: rate with / without = %.2f (best), %.2f (median); with / raw = %.2f (median)\n",
              without.min() / with.min(), without.median() / with.median(), raw.median() / with.median());

  const std::string year = fresh(dir, "YEAR.DAT");
  auto t = Clock::now();
  make_year(year, people);
  std::printf("rounding: a year of %d employees made in %.1f s\n", people, seconds_since(t));
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::JrnRec> j;
  if (vti.open(year) != svc::kOk || data::open_journal(j, vti) != svc::kOk) fail("open the year");
  std::printf("  %lld journal entries\n", static_cast<long long>(j.records()));
  Figures ours, sql;
  long long want = 0, got = 0;
  for (int r = 0; r < runs; ++r) {
    sql.v.push_back(raw_rounding(year, want));
    std::vector<common::RoundingRow> rows;
    auto t0 = Clock::now();
    if (!common::rounding_rows(j, {}, rows)) fail(j.error());
    ours.v.push_back(seconds_since(t0));
    // Starts again from zero in each run, as raw_rounding() does with `want`; the adding up is
    // outside the timed stretch.
    got = 0;
    for (const auto& row : rows) got += row.in_seconds + row.out_seconds;
  }
  // The ratio means something only if both sides covered the same entries, so differing totals end
  // the program before any rounding times are printed.
  if (got != want) fail("the rounding sums differ from the raw aggregate");
  std::printf("  rounding summary %.3f s (best) %.3f s (median); raw aggregate %.3f s (best) %.3f s (median)\n",
              ours.min(), ours.median(), sql.min(), sql.median());
  std::printf("  ratio rounding / raw = %.2f (best), %.2f (median)\n", ours.min() / sql.min(),
              ours.median() / sql.median());
  fs::remove_all(dir);
  return 0;
}
