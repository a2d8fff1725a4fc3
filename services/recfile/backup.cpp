#include "services/recfile/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>
#include <cstring>

#include "services/recfile/pg_file.h"
#include "services/recfile/recfile.h"

namespace svc {
namespace {

CopyResult fail(int code, std::string text) { return CopyResult{code, std::move(text)}; }

std::string quote(std::string_view id) {
  std::string r = "\"";
  for (char c : id) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + '"';
}

std::string dir_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An open file descriptor, closed on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// An engine connection, closed on every way out (a transaction still open
// is rolled back by the close).
bool run_for_each(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Runs a statement of one bound position for each of `positions`.
bool delete_each(sqlite3* db, const std::string& sql, const std::vector<std::int64_t>& positions) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  for (std::int64_t pos : positions) {
    sqlite3_bind_int64(st, 1, pos);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    if (!ok) break;
  }
  sqlite3_finalize(st);
  return ok;
}

// Runs a statement of two bound positions for each run between the sorted
// `kept` positions (from before the first to after the last).
bool delete_between(sqlite3* db, const std::string& sql, const std::vector<std::int64_t>& kept) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i <= kept.size() && ok; ++i) {
    const std::int64_t high = i < kept.size() ? kept[i] : std::numeric_limits<std::int64_t>::max();
    sqlite3_bind_int64(st, 1, low);
    sqlite3_bind_int64(st, 2, high);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    low = high;
  }
  sqlite3_finalize(st);
  return ok;
}

struct Db {
  sqlite3* db = nullptr;
  ~Db() {
    if (db) sqlite3_close_v2(db);
  }
  std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

// The temporary copy: removed unless it was given its own name.
struct TempCopy {
  std::string path;
  ~TempCopy() {
    if (path.empty()) return;
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
  }
};

int code_of(int rc) {
  int prim = rc & 0xFF;
  if (prim == SQLITE_FULL) return kErrDiskFull;
  if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED) return kErrInUse;
  if (prim == SQLITE_READONLY || prim == SQLITE_PERM || prim == SQLITE_CANTOPEN) return kErrAccessDenied;
  return kErrEngine;
}

void sync_dir(const std::string& dir) {
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) ::fsync(d.fd);
}

// Gives the finished copy its name without ever replacing a file there.
int publish(const std::string& tmp, const std::string& to, std::string& why) {
  if (::link(tmp.c_str(), to.c_str()) == 0) return kOk;
  int e = errno;
  if (e == EEXIST) {
    why = to + " already exists";
    return kErrAccessDenied;
  }
  // File systems without hard links: a rename, after making sure nothing
  // is there.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    why = to + " already exists";
    return kErrAccessDenied;
  }
  if (::rename(tmp.c_str(), to.c_str()) == 0) return kOk;
  why = to + ": " + std::strerror(errno);
  return errno == EACCES || errno == EPERM || errno == EROFS ? kErrAccessDenied : kErrEngine;
}

}  // namespace

CopyResult copy_file_consistent(const std::string& from, const std::string& to, std::string_view empty_table,
                                int wait_ms, const CopySteps& steps) {
  if (!site_server().empty()) return pg_copy_file(from, to, empty_table, wait_ms, steps);
  struct stat src_st {};
  if (::stat(from.c_str(), &src_st) != 0 || !S_ISREG(src_st.st_mode))
    return fail(kErrFileNotFound, std::string(rec_error_text(kErrFileNotFound)) + ": " + from);
  struct stat to_st {};
  if (::lstat(to.c_str(), &to_st) == 0) return fail(kErrAccessDenied, to + " already exists");

  // Every open of a record file holds its sidecar lock shared; a file open
  // for one station alone (a pack) holds it exclusively and is not copied.
  Fd lck{::open((from + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
  if (lck.fd < 0) lck.fd = ::open((from + ".lck").c_str(), O_RDONLY | O_CLOEXEC);
  if (lck.fd < 0) return fail(kErrAccessDenied, from + ".lck: " + std::strerror(errno));
  if (::flock(lck.fd, LOCK_SH | LOCK_NB) != 0) return fail(kErrInUse, from + " is open for one station alone");

  // The copy is read through one connection; emptying writes through a
  // second one that takes the write lock before the copy's snapshot is
  // taken, so that no station's write falls between the records copied
  // and the records deleted. (The engine copies only from a connection
  // that is not writing.)
  const bool emptying = !empty_table.empty();
  Db writer;
  if (emptying) {
    int rc = sqlite3_open_v2(from.c_str(), &writer.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(code_of(rc), from + ": " + writer.message());
    sqlite3_busy_timeout(writer.db, wait_ms);
    rc = sqlite3_exec(writer.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(code_of(rc), from + ": " + writer.message());
  }
  std::vector<std::int64_t> kept;
  if (emptying && steps.keep) {
    if (!steps.keep(kept)) return fail(kErrEngine, from + ": the records that stay could not be read");
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  }
  Db src;
  int rc = sqlite3_open_v2(from.c_str(), &src.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(code_of(rc), from + ": " + src.message());
  sqlite3_busy_timeout(src.db, wait_ms);

  TempCopy tmp;
  {
    Fd t;
    if (steps.temp.empty()) {
      std::string tmpl = dir_of(to) + "." + name_of(to) + ".XXXXXX";
      t.fd = ::mkstemp(tmpl.data());
      if (t.fd >= 0) tmp.path = tmpl;
    } else {
      t.fd = ::open(steps.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (t.fd >= 0) tmp.path = steps.temp;
    }
    if (t.fd < 0) return fail(kErrAccessDenied, dir_of(to) + ": " + std::strerror(errno));
    // The copy is shared like the file it copies.
    ::fchmod(t.fd, src_st.st_mode & 0666);
  }

  {
    Db dst;
    rc = sqlite3_open_v2(tmp.path.c_str(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(code_of(rc), to + ": " + dst.message());
    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b) return fail(kErrEngine, to + ": " + dst.message());
    // One step copies every page from one read snapshot of the file.
    rc = sqlite3_backup_step(b, -1);
    const int dst_errno = sqlite3_system_errno(dst.db);
    int fin = sqlite3_backup_finish(b);
    // A full disk is the copy's disk: the words name where it goes.
    if (rc != SQLITE_DONE && engine_fault(rc, dst_errno) == kErrDiskFull)
      return fail(kErrDiskFull, fault_text(kErrDiskFull, to));
    if (rc != SQLITE_DONE && engine_fault(rc, 0) == kErrDamaged)
      return fail(kErrDamaged, fault_text(kErrDamaged, from, sqlite3_errstr(rc)));
    if (rc != SQLITE_DONE) return fail(code_of(rc), from + ": " + std::string(sqlite3_errstr(rc)));
    if (fin != SQLITE_OK) return fail(code_of(fin), to + ": " + dst.message());
    // The records that stay in the file are not the copy's.
    if (!kept.empty()) {
      std::string sql = "DELETE FROM " + quote(empty_table) + " WHERE POS = ?1";
      if (!run_for_each(dst.db, "BEGIN IMMEDIATE") || !delete_each(dst.db, sql, kept) || !run_for_each(dst.db, "COMMIT"))
        return fail(kErrEngine, to + ": " + dst.message());
    }
    rc = sqlite3_close(dst.db);
    if (rc != SQLITE_OK) return fail(kErrEngine, to + ": " + dst.message());
    dst.db = nullptr;
  }
  sync_dir(dir_of(to));
  if (steps.copied) steps.copied();

  if (emptying) {
    // Every record but the ones that stay: the runs between them.
    std::string sql = "DELETE FROM " + quote(empty_table) + " WHERE POS > ?1 AND POS < ?2";
    rc = delete_between(writer.db, sql, kept) ? SQLITE_OK : SQLITE_ERROR;
    if (rc == SQLITE_OK) rc = sqlite3_exec(writer.db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      // Nothing half-made: the file keeps its records and the copy goes.
      std::string msg = from + ": " + writer.message();
      sqlite3_exec(writer.db, "ROLLBACK", nullptr, nullptr, nullptr);
      return fail(code_of(rc), msg);
    }
  }

  // From here on the records may be in the temporary copy alone: it stays
  // until it has its name.
  const std::string temp = tmp.path;
  tmp.path.clear();
  CopyResult named = publish_copy(temp, to);
  if (named.code != 0 && !emptying) remove_copy(temp);
  if (named.code != 0 && emptying) named.text += " (the records are in " + temp + ")";
  return named;
}

CopyResult publish_copy(const std::string& temp, const std::string& to) {
  if (!site_server().empty()) return pg_publish_copy(to);  // made and named in one transaction
  struct stat t {}, n {};
  const bool have_temp = ::stat(temp.c_str(), &t) == 0;
  const bool have_to = ::lstat(to.c_str(), &n) == 0;
  if (!have_temp) return have_to ? CopyResult{} : fail(kErrFileNotFound, temp + ": the copy is missing");
  if (have_to && !(t.st_dev == n.st_dev && t.st_ino == n.st_ino)) return fail(kErrAccessDenied, to + " already exists");
  if (!have_to) {
    std::string why;
    if (int e = publish(temp, to, why); e != kOk) return fail(e, why);
  }
  // Named now: the temporary name goes.
  ::unlink(temp.c_str());
  sync_dir(dir_of(to));
  return CopyResult{};
}

void remove_copy(const std::string& temp) {
  if (!site_server().empty()) return;  // the server makes no temporary copy
  ::unlink(temp.c_str());
  ::unlink((temp + "-journal").c_str());
  ::unlink((temp + "-wal").c_str());
  ::unlink((temp + "-shm").c_str());
  sync_dir(dir_of(temp));
}

EmptyResult empty_copied(const std::string& file, const std::string& copy, std::string_view table, int wait_ms) {
  if (!site_server().empty()) return pg_empty_copied(file, copy, wait_ms);
  EmptyResult r;
  auto failed = [&](int code, std::string text) {
    r.code = code;
    r.text = std::move(text);
    return r;
  };
  Db db;
  int rc = sqlite3_open_v2(file.c_str(), &db.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return failed(code_of(rc), file + ": " + db.message());
  sqlite3_busy_timeout(db.db, wait_ms);
  // The copy's name is bound as a value, never spliced into the statement.
  sqlite3_stmt* att = nullptr;
  rc = sqlite3_prepare_v2(db.db, "ATTACH DATABASE ?1 AS copy", -1, &att, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(att, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(att);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  sqlite3_finalize(att);
  if (rc != SQLITE_OK) return failed(code_of(rc), copy + ": " + db.message());
  const std::string t = quote(table);
  const std::string del = "DELETE FROM main." + t + " WHERE POS IN (SELECT POS FROM (SELECT * FROM main." + t +
                          " INTERSECT SELECT * FROM copy." + t + "))";
  const std::string left =
      "SELECT count(*) FROM main." + t + " WHERE POS IN (SELECT POS FROM copy." + t + ")";
  rc = sqlite3_exec(db.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db.db, del.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    r.deleted = sqlite3_changes64(db.db);
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(db.db, left.c_str(), -1, &q, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) r.kept = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db.db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = file + ": " + db.message();
    sqlite3_exec(db.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failed(code_of(rc), msg);
  }
  sqlite3_exec(db.db, "DETACH DATABASE copy", nullptr, nullptr, nullptr);
  return r;
}

}  // namespace svc
