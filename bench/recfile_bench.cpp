// The record layer against the raw engine, in the same run on the same file:
//   - a keyed read of one 20-row page on a 1,000,000-record VTIME;
//   - a sequential scan through the whole file in key order.
// Prints each as a ratio (record layer time / raw time). Goals: the page
// within 2x, the scan within 1.5x.
//
// Usage: bench_recfile_bench [records] [directory]

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace {

using Clock = std::chrono::steady_clock;
// Times the same two reads twice, once through a prepared SQLite statement and once through
// RecFile on the same path. main fills the file with build() when it is absent, then opens it both
// ways, so the raw connection and the record layer see the same rows. name_of() serves both the
// filling and the lookups, which is what makes the keys looked up match keys that were written.
// The page loops seed their generator alike, and each leg adds what it reads to one sink.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kEmployees = 1000;

// Derives the whole name key from e, so equal numbers give equal keys: 5 becomes LAST0005, Q,
// FIRST005 and 000100005. First names wrap at 997, so 998 gets FIRST001, but the last name and
// number still differ for each e below kEmployees.
void name_of(int e, data::NameGroup& n, svc::Text<9>& emp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "LAST%04d", e);
  n.LAST = buf;
  n.MID = "Q";
  std::snprintf(buf, sizeof buf, "FIRST%03d", e % 997);
  n.FIRST = buf;
  std::snprintf(buf, sizeof buf, "%09d", 100000 + e);
  emp = buf;
}

void build(const std::string& path, long n) {
  svc::RecFile<data::VtiRec> f;
  if (f.create(path) != svc::kOk || f.open(path) != svc::kOk) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), f.error().c_str());
    std::exit(1);
  }
  // A fixed seed makes a rebuild with the same n draw the same employees and times.
  std::mt19937 rng(7);
  if (f.lock(10) != svc::kOk) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    std::exit(1);
  }
  for (long i = 0; i < n; ++i) {
    int e = static_cast<int>(rng() % kEmployees);
    f.clear();
    name_of(e, f.rec.EMPNAME, f.rec.EMP);
    f.rec.DEPT = "SHOP";
    // Moves on one day per 3000 records: 1,000,000 records cover dates 80000 to 80333, since
    // 999999 / 3000 is 333.
    f.rec.DATE = 80000 + static_cast<int>(i / 3000);
    f.rec.ATIME = svc::cut_to_minute(static_cast<svc::Time>(rng() % svc::kDay));
    f.rec.PUNCH = (i & 1) ? "O" : "I";
    f.rec.ACCOUNT = "ACCT1";
    if (f.add() != svc::kOk) {
      std::fprintf(stderr, "add: %s\n", f.error().c_str());
      std::exit(1);
    }
    // Gives up the lock and takes it again after each 100,000 records (i = 99999, 199999 and so
    // on), so it is not held for the whole load.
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
  if (f.unlock() != svc::kOk) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    std::exit(1);
  }
}

const char* kRawCols =
    "rowid,EMP,LAST,MID,FIRST,DEPT,DATE,ATIME,PUNCH,ABS_CODE,ACCOUNT,SPARE1,SPARE2";
const char* kNotBlank = "NOT (LAST='' AND MID='' AND FIRST='' AND EMP='' AND DATE=0 AND ATIME=0)";

// Reads every column of the current row, as a program reading records would.
long long consume(sqlite3_stmt* st) {
  // Columns follow kRawCols: 6, 7 and 12 are DATE, ATIME and SPARE2, read as integers, and the
  // other nine after rowid are read as text. A change to that list must be carried over to these
  // indexes.
  long long sum = sqlite3_column_int64(st, 0);
  for (int c = 1; c <= 12; ++c) {
    if (c == 6 || c == 7 || c == 12) sum += sqlite3_column_int64(st, c);
    else sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string() + "/vrlbench";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/VTIME.DAT";
  // A file already there is used as it stands; n sizes a new one.
  if (!std::filesystem::exists(path)) {
    std::printf("building %ld punches in %s ...\n", n, path.c_str());
    auto t = Clock::now();
    build(path, n);
    std::printf("  built in %.1f s\n", seconds_since(t));
  }

  svc::RecFile<data::VtiRec> f;
  if (f.open(path) != svc::kOk) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    return 1;
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);

  // ---- one 20-row page at an employee's first punch ----
  const int pages = 20000;
  std::mt19937 rng(11);
  // The row values compare column by column from the left, in the order of the ORDER BY, so the
  // WHERE gives a starting point in the key and the rows follow on from there.
  std::string sql = std::string("SELECT ") + kRawCols +
                    " FROM VTIME WHERE (LAST,MID,FIRST,EMP,DATE,ATIME,rowid) >= (?,?,?,?,?,?,?) AND " + kNotBlank +
                    " ORDER BY LAST,MID,FIRST,EMP,DATE,ATIME,rowid";
  sqlite3_stmt* page = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &page, nullptr);
  long long sink = 0;
  auto t = Clock::now();
  for (int i = 0; i < pages; ++i) {
    data::NameGroup ng;
    svc::Text<9> emp;
    name_of(static_cast<int>(rng() % kEmployees), ng, emp);
    // Binds the clipped length. SQLITE_TRANSIENT makes SQLite take its own copy, needed because ng
    // and emp end with this pass while the statement lives on.
    sqlite3_bind_text(page, 1, ng.LAST.data(), static_cast<int>(ng.LAST.clipped().size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(page, 2, ng.MID.data(), static_cast<int>(ng.MID.clipped().size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(page, 3, ng.FIRST.data(), static_cast<int>(ng.FIRST.clipped().size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(page, 4, emp.data(), static_cast<int>(emp.clipped().size()), SQLITE_TRANSIENT);
    // The lowest possible date, time and rowid put the start before any punch of the employee.
    sqlite3_bind_int64(page, 5, INT32_MIN);
    sqlite3_bind_int64(page, 6, INT32_MIN);
    sqlite3_bind_int64(page, 7, INT64_MIN);
    for (int r = 0; r < 20 && sqlite3_step(page) == SQLITE_ROW; ++r) sink += consume(page);
    sqlite3_reset(page);
  }
  double raw_page = seconds_since(t);

  // Seeding again with 11 repeats the employees of the raw loop, so both legs look up the same
  // 20,000 pages.
  rng.seed(11);
  t = Clock::now();
  for (int i = 0; i < pages; ++i) {
    f.clear(svc::Fill::Low);
    name_of(static_cast<int>(rng() % kEmployees), f.rec.EMPNAME, f.rec.EMP);
    f.set(data::VtiRec::EMP_KEY);
    // The count is tested first, so next() is not called a 21st time.
    for (int r = 0; r < 20 && f.next() == svc::kOk; ++r) sink += f.rec.ATIME + static_cast<long long>(f.position());
  }
  double layer_page = seconds_since(t);

  // ---- the whole file in key order ----
  t = Clock::now();
  // Binds just the four text parameters: sqlite3_reset keeps bindings, so 5 to 7 still hold the
  // minimum values from the page loop.
  sqlite3_bind_text(page, 1, "", 0, SQLITE_STATIC);
  sqlite3_bind_text(page, 2, "", 0, SQLITE_STATIC);
  sqlite3_bind_text(page, 3, "", 0, SQLITE_STATIC);
  sqlite3_bind_text(page, 4, "", 0, SQLITE_STATIC);
  long raw_rows = 0;
  while (sqlite3_step(page) == SQLITE_ROW) {
    sink += consume(page);
    ++raw_rows;
  }
  sqlite3_reset(page);
  double raw_scan = seconds_since(t);

  t = Clock::now();
  f.clear(svc::Fill::Low);
  f.set(data::VtiRec::EMP_KEY);
  long rows = 0;
  while (f.next() == svc::kOk) {
    sink += f.rec.ATIME;
    ++rows;
  }
  double layer_scan = seconds_since(t);

  sqlite3_finalize(page);
  sqlite3_close(db);
  std::printf("records: %ld (raw scan %ld, layer scan %ld)\n", n, raw_rows, rows);
  std::printf("page of 20 rows x %d: raw %.3f s, record layer %.3f s, ratio %.2f (goal <= 2.0)\n", pages, raw_page,
              layer_page, layer_page / raw_page);
  std::printf("sequential scan:      raw %.3f s, record layer %.3f s, ratio %.2f (goal <= 1.5)\n", raw_scan,
              layer_scan, layer_scan / raw_scan);
  // Using sink in the exit code keeps the compiler from dropping the reads as unused.
  return sink == 42 ? 1 : 0;
}
