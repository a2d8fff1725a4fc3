#include "services/recfile/wal_batch.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// The engine writes each page of a commit to the log as two writes (the
// frame's header, then the page), every one a system call made while the
// write gate is held. Here a log file collects the frames of a transaction
// and writes them at once: when the page of the commit frame comes (so a
// failed write is the commit's own failure, reported before the engine
// publishes the commit in the log's index), when the next write is not
// contiguous, when a lot has gathered, and before any other use of the log
// (read, sync, size, lock, close...). As a last guard the database file's
// memory barrier, which the engine calls just before it publishes a commit,
// writes whatever this thread still holds.

namespace svc::detail {
namespace {

constexpr std::size_t kFrameHeader = 24;
constexpr std::size_t kMaxGather = 256 * 1024;
// The most the system's layer takes in one write (it cuts a larger one).
constexpr std::size_t kMaxWrite = 64 * 1024;

struct BatchFile {
  sqlite3_file base;
  sqlite3_file* real = nullptr;
  bool log = false;
  bool after_commit_header = false;
  sqlite3_int64 at = 0;
  std::vector<char> gathered;
  int failed = SQLITE_OK;  // a write that failed where it could not be reported
  const volatile unsigned char* shm = nullptr;  // the log index's first page, once mapped
};

thread_local BatchFile* t_pending = nullptr;

sqlite3_vfs* root() { return sqlite3_vfs_find(nullptr); }

int flush(BatchFile* f) {
  if (t_pending == f) t_pending = nullptr;
  if (f->gathered.empty()) return SQLITE_OK;
  int rc = SQLITE_OK;
  for (std::size_t done = 0; rc == SQLITE_OK && done < f->gathered.size(); done += kMaxWrite) {
    const std::size_t n = std::min(kMaxWrite, f->gathered.size() - done);
    rc = f->real->pMethods->xWrite(f->real, f->gathered.data() + done, static_cast<int>(n),
                                   f->at + static_cast<sqlite3_int64>(done));
  }
  f->gathered.clear();
  return rc;
}

// A failure of a write made in the barrier, where nothing can be reported,
// fails the log's next write, so the transaction can never commit over it.
int take_failure(BatchFile* f) {
  int rc = f->failed;
  f->failed = SQLITE_OK;
  return rc;
}

BatchFile* of(sqlite3_file* p) { return reinterpret_cast<BatchFile*>(p); }

int x_close(sqlite3_file* p) {
  BatchFile* f = of(p);
  int rc = flush(f);
  int rc2 = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  sqlite3_free(f->real);
  f->~BatchFile();
  return rc != SQLITE_OK ? rc : rc2;
}

int x_read(sqlite3_file* p, void* out, int n, sqlite3_int64 off) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xRead(f->real, out, n, off);
}

int x_write(sqlite3_file* p, const void* data, int n, sqlite3_int64 off) {
  BatchFile* f = of(p);
  if (!f->log) return f->real->pMethods->xWrite(f->real, data, n, off);
  if (int rc = take_failure(f); rc != SQLITE_OK) return rc;
  if (!f->gathered.empty() && off != f->at + static_cast<sqlite3_int64>(f->gathered.size())) {
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
  }
  if (f->gathered.empty()) f->at = off;
  const char* bytes = static_cast<const char*>(data);
  f->gathered.insert(f->gathered.end(), bytes, bytes + n);
  t_pending = f;
  if (static_cast<std::size_t>(n) == kFrameHeader) {
    // A frame's header: bytes 4-7 hold the database's size after a commit
    // frame and zero for any other frame.
    f->after_commit_header = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    return SQLITE_OK;
  }
  if (f->after_commit_header || f->gathered.size() >= kMaxGather) return flush(f);
  return SQLITE_OK;
}

int x_truncate(sqlite3_file* p, sqlite3_int64 size) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xTruncate(f->real, size);
}

int x_sync(sqlite3_file* p, int flags) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  if (int rc = take_failure(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xSync(f->real, flags);
}

int x_file_size(sqlite3_file* p, sqlite3_int64* size) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFileSize(f->real, size);
}

int x_lock(sqlite3_file* p, int level) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xLock(f->real, level);
}

int x_unlock(sqlite3_file* p, int level) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xUnlock(f->real, level);
}

int x_check_reserved(sqlite3_file* p, int* out) {
  BatchFile* f = of(p);
  return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int x_file_control(sqlite3_file* p, int op, void* arg) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFileControl(f->real, op, arg);
}

int x_sector_size(sqlite3_file* p) { return of(p)->real->pMethods->xSectorSize(of(p)->real); }

int x_device(sqlite3_file* p) { return of(p)->real->pMethods->xDeviceCharacteristics(of(p)->real); }

int x_shm_map(sqlite3_file* p, int page, int size, int extend, void volatile** out) {
  BatchFile* f = of(p);
  const int rc = f->real->pMethods->xShmMap(f->real, page, size, extend, out);
  if (rc == SQLITE_OK && page == 0 && *out) f->shm = static_cast<const volatile unsigned char*>(*out);
  return rc;
}

int x_shm_lock(sqlite3_file* p, int offset, int n, int flags) {
  BatchFile* f = of(p);
  return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

void x_shm_barrier(sqlite3_file* p) {
  // A commit is published in the index right after this: its frames must
  // be in the log by then (they are, unless a write was left gathering).
  if (BatchFile* pending = t_pending) {
    if (int rc = flush(pending); rc != SQLITE_OK) pending->failed = rc;
  }
  BatchFile* f = of(p);
  f->real->pMethods->xShmBarrier(f->real);
}

int x_shm_unmap(sqlite3_file* p, int drop) {
  BatchFile* f = of(p);
  f->shm = nullptr;
  return f->real->pMethods->xShmUnmap(f->real, drop);
}

int x_fetch(sqlite3_file* p, sqlite3_int64 off, int n, void** out) {
  BatchFile* f = of(p);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFetch(f->real, off, n, out);
}

int x_unfetch(sqlite3_file* p, sqlite3_int64 off, void* page) {
  BatchFile* f = of(p);
  return f->real->pMethods->xUnfetch(f->real, off, page);
}

const sqlite3_io_methods kMethods = {
    3,           x_close,          x_read,        x_write,  x_truncate,       x_sync,      x_file_size,
    x_lock,      x_unlock,         x_check_reserved,        x_file_control,   x_sector_size, x_device,
    x_shm_map,   x_shm_lock,       x_shm_barrier, x_shm_unmap, x_fetch,        x_unfetch};

// The system's file layer as the engine has it now: the default one.
int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* p, int flags, int* out_flags) {
  sqlite3_vfs* r = root();
  auto* f = new (p) BatchFile();
  p->pMethods = nullptr;
  f->log = (flags & SQLITE_OPEN_WAL) != 0;
  f->real = static_cast<sqlite3_file*>(sqlite3_malloc(r->szOsFile));
  if (!f->real) {
    f->~BatchFile();
    return SQLITE_NOMEM;
  }
  std::memset(f->real, 0, static_cast<std::size_t>(r->szOsFile));
  int rc = r->xOpen(r, name, f->real, flags, out_flags);
  if (rc != SQLITE_OK || !f->real->pMethods || f->real->pMethods->iVersion < 3) {
    if (f->real->pMethods) f->real->pMethods->xClose(f->real);
    if (rc == SQLITE_OK) rc = SQLITE_CANTOPEN;
    sqlite3_free(f->real);
    f->~BatchFile();
    return rc;
  }
  p->pMethods = &kMethods;
  return SQLITE_OK;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) { return root()->xDelete(root(), name, sync_dir); }
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) { return root()->xAccess(root(), name, flags, out); }
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return root()->xFullPathname(root(), name, n, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) { return root()->xDlOpen(root(), name); }
void x_dl_error(sqlite3_vfs*, int n, char* out) { root()->xDlError(root(), n, out); }
void (*x_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void) { return root()->xDlSym(root(), h, sym); }
void x_dl_close(sqlite3_vfs*, void* h) { root()->xDlClose(root(), h); }
int x_randomness(sqlite3_vfs*, int n, char* out) { return root()->xRandomness(root(), n, out); }
int x_sleep(sqlite3_vfs*, int us) { return root()->xSleep(root(), us); }
int x_current_time(sqlite3_vfs*, double* out) { return root()->xCurrentTime(root(), out); }
int x_last_error(sqlite3_vfs*, int n, char* out) { return root()->xGetLastError(root(), n, out); }
int x_current_time64(sqlite3_vfs*, sqlite3_int64* out) { return root()->xCurrentTimeInt64(root(), out); }

}  // namespace

bool log_index_header(sqlite3* db, LogIndexHeader& out) {
  sqlite3_file* p = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &p) != SQLITE_OK || !p || p->pMethods != &kMethods)
    return false;
  const volatile unsigned char* h = of(p)->shm;
  if (!h) return false;
  // The engine writes the second copy, then the first; read in the other
  // order, two equal copies are one whole header.
  LogIndexHeader second;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = h[i];
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = h[out.size() + i];
  constexpr std::size_t kIsInit = 12;
  return out == second && out[kIsInit] != 0;
}

const char* batched_log_vfs() {
  static const char* name = [] {
    static sqlite3_vfs vfs{};
    sqlite3_vfs* r = root();
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(BatchFile));
    vfs.mxPathname = r->mxPathname;
    vfs.zName = "vrl-batched-log";
    vfs.xOpen = x_open;
    vfs.xDelete = x_delete;
    vfs.xAccess = x_access;
    vfs.xFullPathname = x_full_pathname;
    vfs.xDlOpen = x_dl_open;
    vfs.xDlError = x_dl_error;
    vfs.xDlSym = x_dl_sym;
    vfs.xDlClose = x_dl_close;
    vfs.xRandomness = x_randomness;
    vfs.xSleep = x_sleep;
    vfs.xCurrentTime = x_current_time;
    vfs.xGetLastError = x_last_error;
    vfs.xCurrentTimeInt64 = x_current_time64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return static_cast<const char*>(nullptr);
    return vfs.zName;
  }();
  return name;
}

}  // namespace svc::detail
