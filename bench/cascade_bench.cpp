// The maintenance runs against the raw engine, in the same run on the same
// data:
//   - CHG_NAME for one employee with 10,000 punches in a 1,000,000-punch
//     VTIME, against one UPDATE statement making the same change;
//   - the purge of the older half of that VTIME, against one DELETE
//     statement on a copy of the same file.
// Prints each as a ratio (procedure time / raw time).
//
// Usage: bench_cascade_bench [punches] [directory]

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "admin/cascades.h"
#include "admin/context.h"
#include "admin/maintenance.h"
#include "common/dos.h"
#include "data/records.h"
#include "services/core/clock.h"
#include "services/recfile/recfile.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Also the divisor for the expected rename count checked at the end of main.
constexpr int kEmployees = 100;
constexpr int kDays = 1000;
constexpr svc::Date kFirstDay = 80000;

// Everything derives from e alone, so main can name an employee without reading the file: 42 gives
// LAST0042, Q, FIRST042 and number 000100042.
void name_of(int e, data::NameGroup& n, svc::Text<9>& emp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "LAST%04d", e);
  n.LAST = buf;
  n.MID = "Q";
  std::snprintf(buf, sizeof buf, "FIRST%03d", e);
  n.FIRST = buf;
  std::snprintf(buf, sizeof buf, "%09d", 100000 + e);
  emp = buf;
}

template <class T>
void create(const std::string& path) {
  svc::RecFile<T> f;
  if (f.create(path) != svc::kOk) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), f.error().c_str());
    std::exit(1);
  }
}

// n punches, the employees taking turns, the days in order: every employee
// has n / 100 punches spread over the whole file.
void build(const std::string& dir, long n) {
  // Only VTIME receives records. The other three stay empty, but must exist because main copies
  // all four and gives their names to the context.
  create<data::VtiRec>(dir + "VTIME.DAT");
  create<data::TrxRec>(dir + "TIMETRX.DAT");
  create<data::VrlRec>(dir + "VCOMM.DAT");
  create<data::VtoRec>(dir + "VTODO.DAT");
  svc::RecFile<data::VtiRec> f;
  if (f.open(dir + "VTIME.DAT") != svc::kOk) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    std::exit(1);
  }
  if (f.lock(10) != svc::kOk) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    std::exit(1);
  }
  for (long i = 0; i < n; ++i) {
    f.clear();
    name_of(static_cast<int>(i % kEmployees), f.rec.EMPNAME, f.rec.EMP);
    f.rec.DEPT = "SHOP";
    // Integer division keeps the days in file order. With 1,000,000 punches, record 499,999 falls
    // on day 80499, record 500,000 on day 80500 and the last one on day 80999.
    f.rec.DATE = kFirstDay + static_cast<svc::Date>(i * kDays / n);
    // The minutes run from 8:00 to 15:59 and then start over.
    f.rec.ATIME = svc::time_of(8, 0) + static_cast<svc::Time>(i % 480) * svc::kMinute;
    f.rec.PUNCH = (i & 1) ? "O" : "I";
    f.rec.ACCOUNT = "ACCT1";
    if (f.add() != svc::kOk) {
      std::fprintf(stderr, "add: %s\n", f.error().c_str());
      std::exit(1);
    }
    // True after record 100,000, 200,000 and so on. Releasing the lock and taking it again splits
    // the load into batches instead of holding one lock over all of it.
    if (i % 100000 == 99999) {
      if (f.unlock() != svc::kOk) {
        std::fprintf(stderr, "%s\n", f.error().c_str());
        std::exit(1);
      }
      if (f.lock(10) != svc::kOk) {
        std::fprintf(stderr, "%s\n", f.error().c_str());
        std::exit(1);
      }
    }
  }
  // Ends the last batch. With 1,000,000 punches the loop has just closed the tenth one, so this
  // batch is empty.
  if (f.unlock() != svc::kOk) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    std::exit(1);
  }
  (void)f.checkpoint();  // only moves the log into the file; the next open does it otherwise
}

sqlite3* open_raw(const std::string& path) {
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error, not a new empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  // With a write-ahead log and full synchronization each commit syncs the log, so the raw times
  // include that cost.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  return db;
}

// The length is passed because a view need not end in a zero byte, and SQLITE_TRANSIENT makes
// SQLite take its own copy, so the text need not outlive the call.
void bind(sqlite3_stmt* st, int i, std::string_view clipped) {
  sqlite3_bind_text(st, i, clipped.data(), static_cast<int>(clipped.size()), SQLITE_TRANSIENT);
}

// Runs the statement to its end and uses it up. Outside an explicit transaction the step also
// commits, so the callers' timing covers the commit. A statement that failed to prepare is null
// and ends in the error branch. Finalizing here lets the caller close the connection afterwards.
long changes_of(sqlite3* db, sqlite3_stmt* st) {
  if (sqlite3_step(st) != SQLITE_DONE) {
    std::fprintf(stderr, "raw statement: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  sqlite3_finalize(st);
  return sqlite3_changes(db);
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = (argc > 2 ? argv[2] : fs::temp_directory_path().string() + "/vrlcascade") + "/";
  std::string master = dir + "master/";
  // The master is built once and used again by later runs in the same directory. The punch count
  // given must be the one it was built with, since n also feeds the final check.
  if (!fs::exists(master + "VTIME.DAT")) {
    fs::create_directories(master);
    std::printf("building %ld punches in %s ...\n", n, master.c_str());
    auto t = Clock::now();
    build(master, n);
    std::printf("  built in %.1f s\n", seconds_since(t));
  }
  // Two working copies: one for the procedures, one for the raw purge.
  std::string work = dir + "work/";
  std::string raw_copy = dir + "raw/";
  // Both copies are made afresh on each run, because the rename and the purges change them while
  // the master has to stay as built.
  for (const auto& d : {work, raw_copy}) {
    fs::remove_all(d);
    fs::create_directories(d);
    for (const char* base : {"VTIME.DAT", "TIMETRX.DAT", "VCOMM.DAT", "VTODO.DAT"})
      fs::copy_file(master + base, d + base);
  }

  // The clock stands at day 81000, the day after the last punch.
  svc::FixedClock clock(kFirstDay + kDays, svc::time_of(9, 0));
  svc::Console con(std::make_unique<svc::HeadlessBackend>(clock), clock);
  common::DosServices dos("");
  admin::Context ctx(con, clock, dos);
  ctx.names.VTIME = work + "VTIME.DAT";
  ctx.names.TIMETRX = work + "TIMETRX.DAT";
  ctx.names.VCOMM = work + "VCOMM.DAT";
  ctx.names.VTODO = work + "VTODO.DAT";
  if (ctx.VTI.open(ctx.names.VTIME) != svc::kOk || ctx.TRX.open(ctx.names.TIMETRX) != svc::kOk) {
    std::fprintf(stderr, "cannot open the working copy: %s\n", ctx.VTI.error().c_str());
    return 1;
  }

  // ---- one employee's new name and number ----
  data::NameGroup old_name, new_name;
  svc::Text<9> old_emp, new_emp;
  name_of(42, old_name, old_emp);
  new_name = old_name;
  new_name.LAST = "RENAMED";
  new_emp = "999999999";
  ctx.EMP.rec.EMPNAME = old_name;
  ctx.EMP.rec.EMP = old_emp;
  auto t = Clock::now();
  admin::CHG_NAME(ctx, old_name, old_emp.view(), new_name, new_emp.view(), "PLANT");
  double layer_rename = seconds_since(t);

  // The same change back, by one statement.
  sqlite3* db = open_raw(ctx.names.VTIME);
  sqlite3_stmt* up = nullptr;
  // The condition looks for the new name and number, so it finds the rows CHG_NAME has changed and
  // its row count shows how many there were. Parameters 1 to 4 are the old values to restore, 5 to
  // 8 the new ones to match; SHOP is the department build gave every punch.
  sqlite3_prepare_v2(db,
                     "UPDATE VTIME SET LAST=?1, MID=?2, FIRST=?3, EMP=?4, DEPT='SHOP' "
                     "WHERE LAST=?5 AND MID=?6 AND FIRST=?7 AND EMP=?8",
                     -1, &up, nullptr);
  bind(up, 1, old_name.LAST.clipped());
  bind(up, 2, old_name.MID.clipped());
  bind(up, 3, old_name.FIRST.clipped());
  bind(up, 4, old_emp.clipped());
  bind(up, 5, new_name.LAST.clipped());
  bind(up, 6, new_name.MID.clipped());
  bind(up, 7, new_name.FIRST.clipped());
  bind(up, 8, new_emp.clipped());
  // The clock starts after preparing and binding, so only execution is timed.
  t = Clock::now();
  long renamed = changes_of(db, up);
  double raw_rename = seconds_since(t);
  // Closed before the purge, which works on this same file through the context.
  sqlite3_close(db);

  // ---- the older half of the file ----
  admin::PurgeRange older{0, kFirstDay + kDays / 2 - 1};
  // The range ends at 80000 + 500 - 1 = 80499, which is 500 of the 1000 days, or 500,000 of
  // 1,000,000 punches.
  t = Clock::now();
  long purged = admin::purge_records(ctx, admin::kPurgeTimeCards, older);
  double layer_purge = seconds_since(t);

  // The working file has lost its older half by now, so the raw delete needs the second copy. That
  // copy was never renamed, but the dates are the same and so are the rows that match.
  db = open_raw(raw_copy + "VTIME.DAT");
  sqlite3_stmt* del = nullptr;
  sqlite3_prepare_v2(db, "DELETE FROM VTIME WHERE DATE <= ?1", -1, &del, nullptr);
  sqlite3_bind_int64(del, 1, older.end);
  t = Clock::now();
  long raw_purged = changes_of(db, del);
  double raw_purge = seconds_since(t);
  sqlite3_close(db);

  std::printf("records: %ld\n", n);
  std::printf("CHG_NAME of %ld punches: raw %.3f s, procedure %.3f s, ratio %.2f\n", renamed, raw_rename,
              layer_rename, layer_rename / raw_rename);
  std::printf("purge of %ld punches (raw %ld): raw %.3f s, procedure %.3f s, ratio %.2f\n", purged, raw_purged,
              raw_purge, layer_purge, layer_purge / raw_purge);
  // Succeeds only if both sides did the same work: 1,000,000 punches must give 10,000 renamed
  // rows, and the two purges must remove equally many. A punch count that is a multiple of 100
  // gives each employee exactly n / kEmployees.
  return renamed == n / kEmployees && purged == raw_purged ? 0 : 1;
}
