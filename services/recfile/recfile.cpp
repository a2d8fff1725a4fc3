#include "services/recfile/recfile.h"

#include "services/recfile/pg_file.h"
#include "services/recfile/sql_names.h"
#include "services/recfile/wal_batch.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/syscall.h>
#include <csignal>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace svc {
namespace {

sqlite3_stmt* raw(RecFileCore::Stmt* s) { return s ? s->lite : nullptr; }
RecFileCore::Stmt* wrap(sqlite3_stmt* s) { return new RecFileCore::Stmt{s}; }

long long now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Polls in short steps: the default handler sleeps up to 100 ms at a time,
// which lets a punching station wait far longer than the write it waits for.
int busy_handler(void* p, int count) {
  auto* c = static_cast<RecFileCore*>(p);
  long long now = now_us();
  if (count == 0) c->busy_started_us_ = now;
  if ((now - c->busy_started_us_) / 1000 >= c->busy_wait_ms_) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(count < 100 ? 200 : 1000));
  return 1;
}

// The write-ahead log is moved into the main file once it holds this many
// frames (pages), and on disk it is cut back to kWalKeepBytes when it
// starts over. With 4 KiB pages that bounds it near 4 MiB plus what the
// stations commit while one checkpoint runs (kWalBoundBytes in all).
constexpr int kCheckpointFrames = 1000;
constexpr long long kWalKeepBytes = 4LL << 20;
// How long the checkpointer queues at the write gate for its catch-up, and
// how much it leaves for that step (copy passes beside the stations first).
constexpr int kCatchUpWaitMs = 250;
constexpr int kCatchUpFrames = 64;
constexpr int kCopyPasses = 3;

// Bytes of the sidecar used as kernel locks (flock() on the whole file
// marks who has it open; these byte locks are separate from it).
constexpr off_t kGateByte = 1 << 30;        // the write gate
constexpr off_t kCheckpointByte = kGateByte + 1;  // one checkpoint at a time per file
constexpr off_t kTicketByte = kGateByte + 2;      // guards the queue's ticket counter
// The queue at the gate: ticket t holds the byte of place t % kQueuePlaces
// while it waits and writes, and waits for the byte of place t - 1.
constexpr off_t kQueueBase = kGateByte + 4096;
constexpr std::uint64_t kQueuePlaces = 4096;
// Where the sidecar keeps the next ticket: past the name an exclusive open
// writes at its start.
constexpr off_t kTicketAt = 4096;
// How long the next in line tries the gate in short steps before it sleeps
// on it: about a commit's time on a busy site.
constexpr long long kNextPollUs = 200;

// Runs after every commit that wrote to the log, once the engine has let go
// of its write lock (the engine's synchronous=NORMAL leaves the log unsynced
// at commit). The gate is let go here too, then the log is synced: the next
// station's transaction runs while this one waits for the disk, and the
// syncs of stations committing close together are served by one flush of
// the device. A commit returns only once its log frames are on disk, so it
// is as durable as with the engine's synchronous=FULL, which syncs the same
// file in the same way but holding the write lock.
int commit_hook(void* p, sqlite3*, const char*, int frames) {
  return static_cast<RecFileCore*>(p)->after_commit(frames);
}

extern "C" void on_gate_timer(int) {}

// The signal a timer sends to end a wait for the gate; its handler does
// nothing, so the wait returns with EINTR.
int gate_signal() {
  static const int sig = [] {
    struct sigaction sa {};
    sa.sa_handler = on_gate_timer;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGRTMIN + 3, &sa, nullptr);
    return SIGRTMIN + 3;
  }();
  return sig;
}

struct flock byte_lock(short type, off_t at) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  return fl;
}

// The timer that ends this thread's waits for a byte lock: made at its
// first wait and kept, so a wait costs arming and disarming it, not making
// and deleting one each time.
class WaitTimer {
 public:
  ~WaitTimer() {
    if (made_) ::timer_delete(timer_);
  }
  bool arm(long long ns) {
    if (!made_) {
      sigevent sev{};
      sev.sigev_notify = SIGEV_THREAD_ID;
      sev.sigev_signo = gate_signal();
      sev._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
      if (::timer_create(CLOCK_MONOTONIC, &sev, &timer_) != 0) return false;
      made_ = true;
    }
    itimerspec its{};
    its.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    its.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    return ::timer_settime(timer_, 0, &its, nullptr) == 0;
  }
  // A timer left armed would interrupt some later call of this thread.
  void disarm() {
    itimerspec its{};
    if (made_) ::timer_settime(timer_, 0, &its, nullptr);
  }

 private:
  timer_t timer_{};
  bool made_ = false;
};

// Waits for the byte lock: at once, or in the kernel's queue for up to
// wait_ms. 1 taken, 0 the wait ran out, -1 the lock cannot be used here.
int take_byte_lock(int fd, off_t at, int wait_ms) {
  struct flock fl = byte_lock(F_WRLCK, at);
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 1;
  if (errno != EAGAIN && errno != EACCES) return -1;
  if (wait_ms <= 0) return 0;
  thread_local WaitTimer timer;
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(wait_ms);
  int result = 0;
  for (;;) {
    auto left = duration_cast<nanoseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) break;
    if (!timer.arm(left)) {
      result = -1;
      break;
    }
    fl = byte_lock(F_WRLCK, at);
    if (::fcntl(fd, F_OFD_SETLKW, &fl) == 0) {
      result = 1;
      break;
    }
    if (errno != EINTR) {
      result = -1;
      break;
    }
  }
  timer.disarm();
  return result;
}

void drop_byte_lock(int fd, off_t at) {
  struct flock fl = byte_lock(F_UNLCK, at);
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

// Tries the byte lock in short steps for up to `us`: 1 taken, 0 not within
// the time, -1 the lock cannot be used here.
int poll_byte_lock(int fd, off_t at, long long us) {
  using namespace std::chrono;
  const auto until = steady_clock::now() + microseconds(us);
  for (;;) {
    struct flock fl = byte_lock(F_WRLCK, at);
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 1;
    if (errno != EAGAIN && errno != EACCES) return -1;
    const auto next = steady_clock::now() + microseconds(2);
    if (next >= until) return 0;
    while (steady_clock::now() < next) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
}

off_t queue_place(std::uint64_t ticket) { return kQueueBase + static_cast<off_t>(ticket % kQueuePlaces); }

int ms_left(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  return static_cast<int>(std::max<long long>(0, duration_cast<milliseconds>(deadline - steady_clock::now()).count()));
}

// Leaves the queue: the station behind may go on to the gate.
void leave_queue(int fd, std::int64_t& ticket) {
  if (ticket < 0) return;
  drop_byte_lock(fd, queue_place(static_cast<std::uint64_t>(ticket)));
  ticket = -1;
}

// The gate when no station is in line: it is free, and no byte from the
// ticket counter's to the last place is held (a station drawing a ticket
// or waiting holds one). Two calls instead of a ticket's eight. A station
// that finds someone in line lets the gate go again and queues.
bool gate_alone(int fd) {
  struct flock gate = byte_lock(F_WRLCK, kGateByte);
  if (::fcntl(fd, F_OFD_SETLK, &gate) != 0) return false;
  struct flock line = byte_lock(F_WRLCK, kTicketByte);
  line.l_len = kQueueBase + static_cast<off_t>(kQueuePlaces) - kTicketByte;
  if (::fcntl(fd, F_OFD_GETLK, &line) == 0 && line.l_type == F_UNLCK) return true;
  drop_byte_lock(fd, kGateByte);
  return false;
}

// The write gate, taken in the order of arrival. The kernel wakes the
// waiters of a byte lock all at once and lets whichever runs first have it,
// so a station that has waited long can keep losing. Here each comes for a
// ticket (a counter in the sidecar), holds its own place's byte and sleeps
// in the kernel on the byte of the one before, which is let go only when
// that one has had its turn: each wake-up hands the gate to exactly one
// station, the next in line. The gate byte itself still decides who writes
// (a station that gave up its wait leaves the line unbroken behind it, and a
// sidecar that cannot keep the counter leaves the gate's own wait alone). A
// dead process's bytes are let go by the kernel. 1 taken (`ticket` kept
// until the gate is let go), 0 the wait ran out, -1 the gate cannot be used.
int take_gate(int fd, int wait_ms, std::int64_t& ticket) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, wait_ms));
  ticket = -1;
  if (gate_alone(fd)) return 1;
  int r = take_byte_lock(fd, kTicketByte, wait_ms);
  if (r == 0) return 0;
  if (r == 1) {
    std::uint64_t next = 0;
    if (::pread(fd, &next, sizeof next, kTicketAt) != static_cast<ssize_t>(sizeof next)) next = 0;
    const std::uint64_t mine = next++;
    struct flock own = byte_lock(F_WRLCK, queue_place(mine));
    // A sidecar this station may not write, or a place still held (more
    // stations in line than places): the gate's own wait alone.
    if (::pwrite(fd, &next, sizeof next, kTicketAt) == static_cast<ssize_t>(sizeof next) &&
        ::fcntl(fd, F_OFD_SETLK, &own) == 0)
      ticket = static_cast<std::int64_t>(mine);
    drop_byte_lock(fd, kTicketByte);
    if (ticket >= 0) {
      const off_t before = queue_place(mine + kQueuePlaces - 1);
      r = take_byte_lock(fd, before, ms_left(deadline));
      if (r == 0) {
        leave_queue(fd, ticket);
        return 0;
      }
      if (r == 1) drop_byte_lock(fd, before);
    }
  }
  // The one before lets go of its place as its commit begins (commit()), so
  // this station is awake and on its way while that commit runs; it tries
  // the gate in short steps for a moment before it sleeps on it, so the
  // gate passes on without a wake-up of the next in line.
  if (ticket >= 0) r = poll_byte_lock(fd, kGateByte, std::min<long long>(kNextPollUs, ms_left(deadline) * 1000LL));
  if (r != 1) r = take_byte_lock(fd, kGateByte, ms_left(deadline));
  if (r != 1) leave_queue(fd, ticket);
  return r;
}

void drop_gate(int fd, std::int64_t& ticket) {
  drop_byte_lock(fd, kGateByte);
  leave_queue(fd, ticket);
}

// The first bind failure since the last step. Binds and the step that runs
// them follow each other on one thread, and the bind calls are static, so
// the failure waits here for the step to report it.
thread_local int g_bind_rc = SQLITE_OK;

void note_bind(int rc) {
  if (rc != SQLITE_OK && g_bind_rc == SQLITE_OK) g_bind_rc = rc;
}

using detail::is_text;
using detail::quote;

bool regular_file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string holder_id() {
  char host[256] = {0};
  ::gethostname(host, sizeof host - 1);
  const char* user = ::getenv("USER");
  return std::string(host) + " pid " + std::to_string(::getpid()) + (user ? std::string(" user ") + user : "");
}

}  // namespace

std::string chain_link(std::string_view prev, std::string_view digest) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(prev.data()), prev.size());
  crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&st, h);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof h);
  for (unsigned char b : h) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string_view rec_error_text(int code) {
  switch (code) {
    case kOk: return "No Error";
    case kErrFileNotFound: return "File Not Found";
    case kErrAccessDenied: return "Access Denied";
    case kErrInUse: return "File Is In Use by Another Station";
    case kErrNoMore: return "Record Not Available";
    case kErrNoRecord: return "Record Not Found";
    case kErrNotOpen: return "File Not Open";
    case kErrDuplicate: return "Creates Duplicate Key";
    case kErrHeld: return "Record Is Held by Another Station";
    case kErrBuildKeys: return "Keys Must Be Rebuilt";
    case kErrLayout: return "File Layout Does Not Match";
    case kErrAlreadyOpen: return "File Already Open";
    case kErrDiskFull: return "THE DISK IS FULL";
    case kErrDamaged: return "FILE IS DAMAGED";
    case kErrNoServer: return "Server Not Reachable";
    default: return "Data File Error";
  }
}

int engine_fault(int rc, int sys_errno) {
  const int prim = rc & 0xFF;
  if (prim == SQLITE_FULL) return kErrDiskFull;
  if (prim == SQLITE_IOERR && (sys_errno == ENOSPC || sys_errno == EDQUOT)) return kErrDiskFull;
  if (prim == SQLITE_NOTADB) return kErrDamaged;
  if (prim == SQLITE_CORRUPT && rc != SQLITE_CORRUPT_INDEX) return kErrDamaged;
  return 0;
}

std::string fault_text(int code, const std::string& path, std::string_view engine_msg) {
  std::string text(rec_error_text(code));
  if (code == kErrDiskFull) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "the current directory" : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return text + ": there is no room left in " + dir + " for " + file +
           ". Make room on that disk, then try again.";
  }
  if (code == kErrDamaged) {
    text += ": " + path;
    if (!engine_msg.empty()) text += " (" + std::string(engine_msg) + ")";
    return text + ". Restore it from a backup (vrlbackup --restore).";
  }
  return text;
}

RecFileCore::RecFileCore(const FileDecl& decl, std::vector<ColumnInfo> columns)
    : decl_(decl), columns_(std::move(columns)) {
  for (const auto& k : decl_.keys) {
    ResolvedKey rk;
    rk.decl = &k;
    for (auto comp : k.components) {
      bool found = false;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name == comp || columns_[i].group == comp) {
          rk.columns.push_back(static_cast<int>(i));
          found = true;
        }
      }
      if (!found) throw std::logic_error("key component " + std::string(comp) + " not in " + std::string(decl_.base));
    }
    for (auto comp : k.covers) {
      bool found = false;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name == comp) {
          rk.covers.push_back(static_cast<int>(i));
          found = true;
        }
      }
      if (!found) throw std::logic_error("covered field " + std::string(comp) + " not in " + std::string(decl_.base));
    }
    keys_.push_back(std::move(rk));
  }
  last_entry_stmts_.assign(keys_.size() * 8, nullptr);
  last_record_stmts_.assign(keys_.size() * 8, nullptr);
  write_stmts_.assign(6, nullptr);
  get_key_stmts_.assign(keys_.size(), nullptr);
  scan_stmts_.assign((keys_.size() + 1) * 4, nullptr);
  edge_stmts_.assign(keys_.size() * 2, nullptr);
}

RecFileCore::~RecFileCore() { close(); }

void RecFileCore::set_error(int code, std::string_view detail) {
  err_ = code;
  if (code == kOk) {
    errtext_.clear();
    return;
  }
  errtext_ = std::string(rec_error_text(code));
  if (!detail.empty()) errtext_ += std::string(": ") + std::string(detail);
}

int RecFileCore::fail_from_engine(int rc, std::string_view what) {
  int prim = rc & 0xFF;
  std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (!what.empty()) msg = std::string(what) + ": " + msg;
  int code = kErrEngine;
  if (int fault = engine_fault(rc, db_ ? sqlite3_system_errno(db_) : 0); fault != 0) {
    err_ = fault;
    errtext_ = fault_text(fault, path_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    return fault;
  }
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) code = kErrDuplicate;
  else if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED) code = kErrInUse;
  else if (prim == SQLITE_CORRUPT) code = kErrBuildKeys;
  else if (prim == SQLITE_READONLY || prim == SQLITE_PERM) code = kErrAccessDenied;
  else if (prim == SQLITE_CANTOPEN) code = kErrFileNotFound;
  if (code == kErrEngine) {
    err_ = code;
    errtext_ = msg;
  } else {
    set_error(code, code == kErrDuplicate ? std::string_view{} : std::string_view(msg));
  }
  return code;
}

int RecFileCore::prepare(Stmt*& s, const std::string& sql) {
  if (s) return kOk;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                              nullptr);
  if (rc != SQLITE_OK) return fail_from_engine(rc, "prepare");
  s = wrap(st);
  return kOk;
}

int RecFileCore::exec(const std::string& sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
  sqlite3_free(msg);
  if (rc != SQLITE_OK) return fail_from_engine(rc, {});
  return kOk;
}

std::string RecFileCore::select_list(const std::vector<char>& only) const {
  std::string s = "rowid";
  for (std::size_t i = 0; i < columns_.size(); ++i)
    s += only.empty() || only[i] ? "," + quote(columns_[i].name) : std::string(",NULL");
  return s;
}

std::string RecFileCore::create_sql() const {
  // POS names the record position. AUTOINCREMENT keeps a position from ever
  // being given to another record after a delete, so a form that saves by
  // position can never overwrite a stranger's record.
  std::string s = "CREATE TABLE " + quote(decl_.base) + " (POS INTEGER PRIMARY KEY AUTOINCREMENT";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    s += ", ";
    s += quote(columns_[i].name);
    s += is_text(columns_[i].type) ? " TEXT NOT NULL DEFAULT ''" : " INTEGER NOT NULL DEFAULT 0";
  }
  return s + ")";
}

std::string RecFileCore::index_name(const ResolvedKey& k) const {
  return std::string(decl_.prefix) + "_" + std::string(k.decl->name);
}

std::string RecFileCore::not_blank_sql(const ResolvedKey& k) const {
  std::string s = "NOT (";
  for (std::size_t i = 0; i < k.columns.size(); ++i) {
    const auto& c = columns_[static_cast<std::size_t>(k.columns[i])];
    if (i) s += " AND ";
    s += quote(c.name) + (is_text(c.type) ? "=''" : "=0");
  }
  return s + ")";
}

std::string RecFileCore::index_sql(const ResolvedKey& k) const {
  std::string s = std::string("CREATE ") + (k.decl->unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                  quote(index_name(k)) + " ON " + quote(decl_.base) + " (";
  for (std::size_t i = 0; i < k.columns.size(); ++i) {
    if (i) s += ",";
    s += quote(columns_[static_cast<std::size_t>(k.columns[i])].name);
  }
  // Covered fields follow the position, so the index keeps the key's order.
  if (!k.covers.empty()) {
    s += ",POS";
    for (int c : k.covers) s += "," + quote(columns_[static_cast<std::size_t>(c)].name);
  }
  return s + ") WHERE " + not_blank_sql(k);
}

void RecFileCore::finalize_all() {
  auto fin = [](std::vector<Stmt*>& v) {
    for (auto*& s : v) {
      if (s) sqlite3_finalize(raw(s));
      delete s;
      s = nullptr;
    }
  };
  fin(write_stmts_);
  fin(get_key_stmts_);
  fin(scan_stmts_);
  fin(edge_stmts_);
  fin(last_entry_stmts_);
  fin(last_record_stmts_);
  for (Stmt** one : {&version_stmt_, &begin_write_stmt_, &begin_read_stmt_, &commit_stmt_, &chain_tail_stmt_}) {
    if (*one) sqlite3_finalize(raw(*one));
    delete *one;
    *one = nullptr;
  }
  scan_ = nullptr;
}

int RecFileCore::run_control(Stmt*& s, const char* sql) {
  if (!s) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    s = wrap(st);
  }
  sqlite3_stmt* st = raw(s);
  const int rc = sqlite3_step(st);
  // The reset repeats a failed step's code and message; a finished
  // statement must not stay active (it would keep the transaction busy).
  sqlite3_reset(st);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int RecFileCore::open(const std::string& path, OpenMode mode) {
  if (pg_ || (!db_ && !chosen_server().empty())) return pg_open(path, mode);
  if (db_) {
    set_error(kErrAlreadyOpen, path);
    return err_;
  }
  path_ = path;
  if (!regular_file_exists(path)) {
    set_error(kErrFileNotFound, path);
    return err_;
  }
  // Every open holds the sidecar lock shared; an open for one station alone
  // takes it exclusively, so the two exclude each other across processes.
  std::string lck = path + ".lck";
  int fd = ::open(lck.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(lck.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_error(errno == EACCES ? kErrAccessDenied : kErrFileNotFound, lck);
    return err_;
  }
  int how = (mode == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (::flock(fd, how) != 0) {
    char who[200] = {0};
    ssize_t n = ::pread(fd, who, sizeof who - 1, 0);
    ::close(fd);
    std::string detail = n > 0 ? "open for one station at " + std::string(who, static_cast<std::size_t>(n)) : path;
    set_error(kErrInUse, detail);
    return err_;
  }
  if (mode == OpenMode::Exclusive) {
    std::string id = holder_id();
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, id.data(), id.size(), 0);
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, detail::batched_log_vfs());
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int fault = engine_fault(rc, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close_v2(db);
    ::close(fd);
    if (fault != 0) {
      err_ = fault;
      errtext_ = fault_text(fault, path, msg);
      return err_;
    }
    set_error((rc & 0xFF) == SQLITE_CANTOPEN ? kErrFileNotFound : kErrEngine, path + ": " + msg);
    if (err_ == kErrEngine) errtext_ = path + ": " + msg;
    return err_;
  }
  db_ = db;
  lock_fd_ = fd;
  path_ = path;
  sqlite3_extended_result_codes(db_, 1);
  busy_wait_ms_ = busy_limit_ms_;
  sqlite3_busy_handler(db_, busy_handler, this);
  // NORMAL: the log is synced after the commit, outside the write lock
  // (after_commit), not by the engine inside it.
  int e = exec(std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + (durable_ ? "NORMAL" : "OFF") +
               "; PRAGMA journal_size_limit=" + std::to_string(kWalKeepBytes) + ";");
  // No checkpoint runs inside a commit: the committing handle hands it to
  // its checkpointer thread once the log is long (checkpoint_if_due). The
  // hook takes the place of the engine's own automatic checkpoints.
  sqlite3_wal_hook(db_, commit_hook, this);
  if (e == kOk) e = check_schema();
  if (e != kOk) {
    int keep = err_;
    std::string text = errtext_;
    close();
    err_ = keep;
    errtext_ = text;
    if (err_ == kErrEngine || err_ == kErrBuildKeys) errtext_ = path + ": " + errtext_;
    return err_;
  }
  set_error(kOk);
  return kOk;
}

int RecFileCore::check_schema() {
  sqlite3_stmt* st = nullptr;
  std::string sql = "SELECT name FROM pragma_table_info(?1)";
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail_from_engine(rc, "not a data file");
  rc = sqlite3_bind_text(st, 1, decl_.base.data(), static_cast<int>(decl_.base.size()), SQLITE_STATIC);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    return fail_from_engine(rc, "schema");
  }
  std::size_t i = 0;
  bool match = true;
  bool first = true;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::string_view n = name ? name : "";
    if (first) {
      first = false;
      if (n != "POS") match = false;
      continue;
    }
    if (i >= columns_.size() || columns_[i].name != n) match = false;
    ++i;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail_from_engine(rc, "not a data file");
  if (!match || i != columns_.size()) {
    set_error(kErrLayout, std::string(decl_.base) + (i == 0 ? " table missing" : " columns differ"));
    return err_;
  }
  // A maintained key that is missing must be built before the file is used.
  for (const auto& k : keys_) {
    if (k.decl->kind != KeyKind::Maintained) continue;
    sqlite3_stmt* q = nullptr;
    int r = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1", -1, &q, nullptr);
    if (r != SQLITE_OK) return fail_from_engine(r, "schema");
    std::string n = index_name(k);
    r = sqlite3_bind_text(q, 1, n.c_str(), -1, SQLITE_TRANSIENT);
    if (r == SQLITE_OK) r = sqlite3_step(q);
    sqlite3_finalize(q);
    if (r != SQLITE_ROW) {
      if (r != SQLITE_DONE) return fail_from_engine(r, "schema");
      if (k.decl->made_on_open && exec(index_sql(k)) == kOk) continue;
      set_error(kErrBuildKeys, n + " missing");
      return err_;
    }
  }
  return kOk;
}

void RecFileCore::close() {
  if (pg_) {
    pg_->close();
    pg_.reset();
    return;
  }
  if (!db_) return;
  stamped_open_ = 0;
  checkpointer_.reset();  // waits for a checkpoint under way
  scan_close();
  finalize_all();
  if (borrowed_) {
    // The connection and its transaction are the host's.
    if (host_) std::erase(host_->guests_, this);
    host_ = nullptr;
    db_ = nullptr;
    borrowed_ = false;
    set_error(kOk);
    return;
  }
  while (!guests_.empty()) guests_.back()->close();
  // A lock or hold still open here means its work was never finished (the
  // program is ending on an error): undo it, so the file is as it was.
  // Closing the connection undoes it as well should the ROLLBACK fail.
  if (in_transaction() || in_read_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  lock_depth_ = 0;
  hold_depth_ = 0;
  in_read_ = false;
  gate_drop();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  set_error(kOk);
}

int RecFileCore::create(const std::string& path) {
  if (pg_ || (!db_ && !chosen_server().empty())) return pg_create(path);
  if (db_) {
    set_error(kErrAlreadyOpen, path);
    return err_;
  }
  if (regular_file_exists(path)) {
    set_error(kErrAccessDenied, path + " already exists");
    return err_;
  }
  path_ = path;
  // Made under a temporary name and linked into place once complete: a
  // stop halfway never leaves a file without its table under the real name
  // (which would refuse every later open). The file is made here so that
  // the umask decides its mode (the engine's own default would keep the
  // group from writing); the engine takes an empty file as a new database
  // and gives its -wal and -shm files the same mode.
  const std::size_t slash = path.rfind('/');
  const std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." +
                           std::to_string(::getpid()) + ".new";
  auto remove_temp = [&] {
    for (const char* end : {"", "-wal", "-shm", "-journal"}) ::unlink((temp + end).c_str());
  };
  remove_temp();
  if (int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int fault = engine_fault(rc, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close_v2(db);
    remove_temp();
    if (fault != 0) {
      err_ = fault;
      errtext_ = fault_text(fault, path, msg);
      return err_;
    }
    set_error((rc & 0xFF) == SQLITE_CANTOPEN ? kErrFileNotFound : kErrEngine, path + ": " + msg);
    return err_;
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  // Incremental vacuum lets a pack give space back without renumbering
  // records, whose positions other files and programs keep.
  std::string sql = std::string(durable_ ? "" : "PRAGMA synchronous=OFF; ") +
                    "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL; BEGIN; " + create_sql() + ";";
  for (const auto& k : keys_)
    if (k.decl->kind == KeyKind::Maintained) sql += index_sql(k) + ";";
  sql += append_only_sql() + "COMMIT;";
  int e = exec(sql);
  std::string text = errtext_;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (e != kOk) {
    remove_temp();
    err_ = e;
    errtext_ = text;
    return e;
  }
  // Complete: it gets its name, never replacing a file made meanwhile.
  bool named = ::link(temp.c_str(), path.c_str()) == 0;
  int why = named ? 0 : errno;
  // A file system without hard links: a rename, once nothing is there.
  if (!named && (why == EPERM || why == EOPNOTSUPP) && !regular_file_exists(path)) {
    named = ::rename(temp.c_str(), path.c_str()) == 0;
    why = named ? 0 : errno;
  }
  if (!named) {
    remove_temp();
    if (why == EEXIST) set_error(kErrAccessDenied, path + " already exists");
    else if (why == ENOSPC || why == EDQUOT) {
      err_ = kErrDiskFull;
      errtext_ = fault_text(kErrDiskFull, path);
    } else set_error(kErrAccessDenied, path + ": " + std::strerror(why));
    return err_;
  }
  remove_temp();
  set_error(kOk);
  return kOk;
}

std::string RecFileCore::append_only_sql() const {
  if (!decl_.append_only) return {};
  std::string t = quote(decl_.base);
  std::string p(decl_.prefix);
  return "CREATE TRIGGER IF NOT EXISTS " + quote(p + "_NO_UPDATE") + " BEFORE UPDATE ON " + t +
         " BEGIN SELECT RAISE(ABORT, 'records of this file are never changed'); END;" +
         "CREATE TRIGGER IF NOT EXISTS " + quote(p + "_NO_DELETE") + " BEFORE DELETE ON " + t +
         " BEGIN SELECT RAISE(ABORT, 'records of this file are never deleted'); END;";
}

int RecFileCore::open_within(RecFileCore& host) {
  if (pg_ || (!db_ && host.pg_)) return pg_open_within(host);
  if (db_) {
    set_error(kErrAlreadyOpen, decl_.base);
    return err_;
  }
  if (!host.db_) {
    set_error(kErrNotOpen, host.decl_.base);
    return err_;
  }
  db_ = host.db_;
  borrowed_ = true;
  host_ = &host;
  host.guests_.push_back(this);
  path_ = host.path_;
  // Made when missing; inside the host's transaction when it has one.
  std::string sql = "SAVEPOINT open_within; " + create_sql();
  sql.insert(sql.find("CREATE TABLE ") + 13, "IF NOT EXISTS ");
  sql += ";";
  for (const auto& k : keys_)
    if (k.decl->kind == KeyKind::Maintained) sql += index_sql(k) + ";";
  sql += append_only_sql() + "RELEASE open_within;";
  int e = exec(sql);
  if (e == kOk) e = check_schema();
  if (e != kOk) {
    int keep = err_;
    std::string text = errtext_;
    sqlite3_exec(db_, "ROLLBACK TO open_within; RELEASE open_within;", nullptr, nullptr, nullptr);
    close();
    restore_error(keep, path_ + ": " + text);
    return err_;
  }
  set_error(kOk);
  return kOk;
}

void RecFileCore::rollback() {
  if (pg_) return pg_->rollback();
  if (db_ && in_transaction()) {
    scan_close();
    // A failed ROLLBACK leaves no transaction behind that could commit: the
    // engine ends it on its own when it cannot undo it.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  lock_depth_ = 0;
  hold_depth_ = 0;
  gate_drop();
}

int RecFileCore::trim_through(RecPos last) {
  if (pg_) return pg_->trim_through(last);
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  scan_close();
  std::string p(decl_.prefix);
  int e = exec("SAVEPOINT trim; DROP TRIGGER IF EXISTS " + quote(p + "_NO_DELETE") + ";");
  if (e == kOk) {
    sqlite3_stmt* st = nullptr;
    std::string del = "DELETE FROM " + quote(decl_.base) + " WHERE POS <= ?1";
    int rc = sqlite3_prepare_v2(db_, del.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, 1, last);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    e = rc == SQLITE_DONE ? kOk : fail_from_engine(rc, "trim");
  }
  if (e == kOk) e = exec(append_only_sql() + "RELEASE trim;");
  if (e != kOk) {
    int keep = err_;
    std::string text = errtext_;
    sqlite3_exec(db_, "ROLLBACK TO trim; RELEASE trim;", nullptr, nullptr, nullptr);
    restore_error(keep, text);
    return err_;
  }
  set_error(kOk);
  return kOk;
}

int RecFileCore::begin_immediate(int wait_ms, int busy_code) {
  // A scan left running keeps its read snapshot; once another station has
  // written, that snapshot can never become a write (SQLITE_BUSY_SNAPSHOT).
  // The scan resumes from its last record when it is read again.
  scan_close();
  if (in_read_) (void)end_read();  // a failed end of a read leaves nothing to undo
  // Stations queue at the gate in the order they came; the engine's own
  // wait below is then short (a writer that does not use the gate).
  const auto started = std::chrono::steady_clock::now();
  if (!gate_take(wait_ms)) {
    set_error(busy_code, path_);
    return err_;
  }
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  busy_wait_ms_ = std::max(0, wait_ms - static_cast<int>(waited));
  int rc = run_control(begin_write_stmt_, "BEGIN IMMEDIATE");
  busy_wait_ms_ = busy_limit_ms_;
  if (rc == SQLITE_OK) return kOk;
  gate_drop();
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
    set_error(busy_code, path_);
    return err_;
  }
  return fail_from_engine(rc, "begin");
}

int RecFileCore::commit() {
  // The next in line wakes now, while this commit runs, and takes the gate
  // the moment it is let go; the gate byte still keeps it out until then.
  if (gate_held_ && lock_fd_ >= 0) leave_queue(lock_fd_, ticket_);
  int rc = run_control(commit_stmt_, "COMMIT");
  if (rc != SQLITE_OK) {
    int e = fail_from_engine(rc, "commit");
    // The commit's error is the one to report; the rollback only makes sure
    // nothing of the failed transaction stays open.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    end_write();
    return e;
  }
  end_write();
  return kOk;
}

void RecFileCore::end_write() {
  gate_drop();
  checkpoint_if_due();
}

bool RecFileCore::gate_take(int wait_ms) {
  if (gate_held_ || lock_fd_ < 0) return true;
  int r = take_gate(lock_fd_, wait_ms, ticket_);
  if (r == 0) return false;
  gate_held_ = r == 1;  // -1: a sidecar without the lock; the engine's wait alone
  return true;
}

int RecFileCore::after_commit(int frames) {
  wal_frames_ = frames;
  gate_drop();
  if (!durable_) return SQLITE_OK;
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
    return SQLITE_IOERR_FSYNC;
  // The flags the engine itself syncs the log with at a commit.
  return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
}

void RecFileCore::gate_drop() {
  if (!gate_held_) return;
  gate_held_ = false;
  if (lock_fd_ >= 0) drop_gate(lock_fd_, ticket_);
}

// The checkpointer: a thread with a connection of its own that moves the
// log into the main file while this handle goes on, so no station ever
// waits for a checkpoint in the middle of its work. One runs at a time for
// a file (the sidecar's checkpoint byte); a station that finds one running
// leaves it to that one.
//
// It works in two steps: first it copies the log into the main file while
// the stations go on committing; then it queues at the write gate like a
// station and, while no station writes, copies the little committed since
// and marks the log done, so the next commit starts it from the top.
// Without the second step a busy site never lets a checkpoint catch up and
// the log only grows. The sidecar is opened again for the thread: kernel
// locks belong to an open file, and the gate must exclude this process's
// own station as well.
struct RecFileCore::Checkpointer {
  explicit Checkpointer(std::string path)
      : path_(std::move(path)),
        fd_(::open((path_ + ".lck").c_str(), O_RDWR | O_CLOEXEC)),
        thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
    if (db_) sqlite3_close_v2(db_);
    if (fd_ >= 0) ::close(fd_);
  }
  void request() {
    {
      std::lock_guard<std::mutex> g(m_);
      due_ = true;
    }
    cv_.notify_one();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      cv_.wait(lk, [this] { return stop_ || due_; });
      if (stop_) return;
      due_ = false;
      lk.unlock();
      once();
      lk.lock();
    }
  }
  void once() {
    if (fd_ < 0) return;
    if (take_byte_lock(fd_, kCheckpointByte, 0) != 1) return;  // another station's runs
    if (!db_) {
      // A checkpoint does nothing on a connection that has not yet seen
      // the file is in WAL mode: the pragma reads that first.
      if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
          sqlite3_exec(db_, "PRAGMA journal_mode", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
      }
    }
    if (db_) {
      // Copy while the stations go on until little is left, so the part
      // done at the gate (where they wait) is short.
      for (int pass = 0; pass < kCopyPasses; ++pass) {
        int log = 0;
        int copied = 0;
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK) break;
        if (log - copied <= kCatchUpFrames) break;
      }
      std::int64_t ticket = -1;
      if (take_gate(fd_, kCatchUpWaitMs, ticket) == 1) {
        // No busy handler: with a reader still on the log this does what
        // it can at once and leaves the rest to the next round. The log is
        // started over from its top, not cut: a commit that overwrites the
        // log's blocks syncs its data alone, one that makes the file longer
        // syncs its size as well; journal_size_limit keeps it at
        // kWalKeepBytes when it starts over.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        drop_gate(fd_, ticket);
      }
    }
    drop_byte_lock(fd_, kCheckpointByte);
  }

  std::string path_;
  int fd_;
  sqlite3* db_ = nullptr;
  std::mutex m_;
  std::condition_variable cv_;
  bool due_ = false;
  bool stop_ = false;
  std::thread thread_;
};

void RecFileCore::checkpoint_if_due() {
  if (wal_frames_ < checkpointed_at_) checkpointed_at_ = 0;  // the log started over
  if (wal_frames_ < kCheckpointFrames || wal_frames_ - checkpointed_at_ < kCheckpointFrames / 4) return;
  checkpointed_at_ = wal_frames_;
  if (!checkpointer_) checkpointer_ = std::make_unique<Checkpointer>(path_);
  checkpointer_->request();
}

int RecFileCore::begin_read() {
  if (pg_) return pg_->begin_read();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  set_error(kOk);
  if (in_transaction() || in_read_) return kOk;
  scan_close();
  if (int rc = run_control(begin_read_stmt_, "BEGIN"); rc != SQLITE_OK) return fail_from_engine(rc, {});
  in_read_ = true;
  return kOk;
}

int RecFileCore::end_read() {
  if (pg_) return pg_->end_read();
  if (!db_ || !in_read_) {
    set_error(kOk);
    return kOk;
  }
  scan_close();
  in_read_ = false;
  if (int rc = run_control(commit_stmt_, "COMMIT"); rc != SQLITE_OK) return fail_from_engine(rc, {});
  return kOk;
}

int RecFileCore::change_stamp(ChangeStamp& out) {
  out = ChangeStamp{};
  if (pg_) {
    out.version = ++server_stamps_;
    set_error(kOk);
    return kOk;
  }
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  static std::atomic<std::int64_t> opens{0};
  if (stamped_open_ == 0) stamped_open_ = ++opens;
  out.opened = stamped_open_;
  out.own = sqlite3_total_changes64(db_);
  // Outside a transaction the engine's data version costs a read
  // transaction (its locks are system calls); the index header in memory
  // moves with every commit as well.
  if (!in_transaction() && detail::log_index_header(db_, out.log)) {
    out.version = ChangeStamp::kFromLogIndex;
    set_error(kOk);
    return kOk;
  }
  out.log = {};
  if (prepare(version_stmt_, "PRAGMA data_version") != kOk) return err_;
  sqlite3_stmt* st = raw(version_stmt_);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) out.version = sqlite3_column_int64(st, 0);
  sqlite3_reset(st);
  if (rc != SQLITE_ROW) return fail_from_engine(rc, "read");
  set_error(kOk);
  return kOk;
}

int RecFileCore::lock(int wait_seconds) {
  if (pg_) return pg_->lock(wait_seconds);
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  if (!in_transaction() && begin_immediate(wait_seconds * 1000, kErrInUse) != kOk) return err_;
  ++lock_depth_;
  set_error(kOk);
  return kOk;
}

int RecFileCore::lock_key(std::string_view key, int wait_seconds) {
  if (pg_) return pg_->lock_key(key, wait_seconds);
  // The engine takes one writer at a time: a key lock is the file's lock.
  return lock(wait_seconds);
}

int RecFileCore::lock_key_then(std::string_view key, int wait_seconds, Stmt* read) {
  if (pg_) return pg_->lock_key_then(key, wait_seconds, read);
  return lock_key(key, wait_seconds);
}

void RecFileCore::keep_next_add() {
  if (pg_) pg_->keep_next_add();
}

int RecFileCore::lock_tail() {
  if (pg_) return pg_->lock_tail();
  // Every write transaction of the files excludes the others already.
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  set_error(kOk);
  return kOk;
}

int RecFileCore::end_level() {
  if (in_transaction()) {
    set_error(kOk);
    return kOk;
  }
  if (commit() != kOk) return err_;
  set_error(kOk);
  return kOk;
}

int RecFileCore::unlock() {
  if (pg_) return pg_->unlock();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  if (lock_depth_ == 0) {
    set_error(kErrNotLocked, std::string(decl_.base) + " unlocked without a lock");
    return err_;
  }
  --lock_depth_;
  return end_level();
}

int RecFileCore::hold(int wait_seconds) {
  if (pg_) return pg_->hold(wait_seconds);
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  if (!in_transaction() && begin_immediate(wait_seconds * 1000, kErrHeld) != kOk) return err_;
  ++hold_depth_;
  set_error(kOk);
  return kOk;
}

int RecFileCore::release() {
  if (pg_) return pg_->release();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  if (hold_depth_ == 0) {
    set_error(kErrNotLocked, std::string(decl_.base) + " released without a hold");
    return err_;
  }
  --hold_depth_;
  return end_level();
}

int RecFileCore::empty() {
  if (pg_) return pg_->empty();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  scan_close();
  if (exec("DELETE FROM " + quote(decl_.base)) != kOk) return err_;
  set_error(kOk);
  return kOk;
}

int RecFileCore::pack() {
  if (pg_) return pg_->pack();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  scan_close();
  if (exec("REINDEX " + quote(decl_.base) + "; PRAGMA incremental_vacuum;") != kOk) return err_;
  // The pack itself is committed; a log that another station's reading keeps
  // from being cut (busy) is cut by a later checkpoint.
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY) return fail_from_engine(rc, "pack");
  set_error(kOk);
  return kOk;
}

int RecFileCore::build_index(KeyId k) {
  if (pg_) return pg_->build_index(k);
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  // Once made, the engine keeps the index up to date with every write, so an
  // index that exists is current: building it again would only double the
  // time of the first report that asks for it.
  const auto& rk = key(k);
  if (exec(index_sql(rk)) != kOk) return err_;
  set_error(kOk);
  return kOk;
}

int RecFileCore::build_keys() {
  if (pg_) return pg_->build_keys();
  std::string sql;
  for (const auto& k : keys_)
    if (k.decl->kind == KeyKind::Maintained) sql += index_sql(k) + ";";
  sql += "REINDEX " + quote(decl_.base) + ";";
  if (db_) {
    scan_close();
    if (exec(sql) != kOk) return err_;
    set_error(kOk);
    return kOk;
  }
  // The keys of a file that could not be opened for use (46): open it just
  // for the rebuild, then close it again.
  if (path_.empty()) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    set_error(kErrEngine, path_ + ": " + msg);
    errtext_ = path_ + ": " + msg;
    return err_;
  }
  db_ = db;
  busy_wait_ms_ = busy_limit_ms_;
  sqlite3_busy_handler(db_, busy_handler, this);
  int e = exec(sql);
  std::string text = errtext_;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (e != kOk) {
    err_ = e;
    errtext_ = text;
    return e;
  }
  set_error(kOk);
  return kOk;
}

int RecFileCore::verify() {
  if (pg_) return pg_->verify();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail_from_engine(rc, "verify");
  rc = sqlite3_step(st);
  std::string res = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail_from_engine(rc, "verify");
  if (res != "ok") {
    // Only an index out of step is mended by a key rebuild; anything else
    // is damage to the records themselves.
    if (res.find("index") != std::string::npos) {
      set_error(kErrBuildKeys, res);
    } else {
      err_ = kErrDamaged;
      errtext_ = fault_text(kErrDamaged, path_, res);
    }
    return err_;
  }
  set_error(kOk);
  return kOk;
}

std::int64_t RecFileCore::records() {
  if (pg_) return pg_->records();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return 0;
  }
  scan_close();
  sqlite3_stmt* st = nullptr;
  std::string sql = "SELECT count(*) FROM " + quote(decl_.base);
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    fail_from_engine(rc, "count");
    return 0;
  }
  rc = sqlite3_step(st);
  std::int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) fail_from_engine(rc, "count");
  else set_error(kOk);
  return n;
}

int RecFileCore::checkpoint() {
  if (pg_) return pg_->checkpoint();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return err_;
  }
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail_from_engine(rc, "checkpoint");
  set_error(kOk);
  return kOk;
}

RecFileCore::Stmt* RecFileCore::write_stmt(Op op) {
  if (pg_) return pg_->write_stmt(op);
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return nullptr;
  }
  Stmt*& s = write_stmts_[static_cast<std::size_t>(op)];
  if (s) return s;
  std::string t = quote(decl_.base);
  std::string sql;
  switch (op) {
    case Op::Insert: {
      std::string cols;
      std::string vals;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        cols += (i ? "," : "") + quote(columns_[i].name);
        vals += (i ? ",?" : "?");
      }
      sql = "INSERT INTO " + t + " (" + cols + ") VALUES (" + vals + ")";
      break;
    }
    case Op::InsertChained: {
      // The link is bound after the fields (bind_chain): the write lock is
      // held, so the last record read just before stays the last. An insert
      // that read its own table would copy the row through a scratch table
      // first.
      std::string cols;
      std::string vals;
      const std::size_t n = columns_.size();
      for (std::size_t i = 0; i < n; ++i) {
        const std::string_view name = columns_[i].name;
        cols += (i ? "," : "") + quote(columns_[i].name);
        vals += i ? ",?" : "?";
        vals += std::to_string(name == decl_.chain_prev ? n + 1 : name == decl_.chain_hash ? n + 2 : i + 1);
      }
      sql = "INSERT INTO " + t + " (" + cols + ") VALUES (" + vals + ")";
      break;
    }
    case Op::Update: {
      sql = "UPDATE " + t + " SET ";
      for (std::size_t i = 0; i < columns_.size(); ++i) sql += (i ? "," : "") + quote(columns_[i].name) + "=?";
      sql += " WHERE rowid=?";
      break;
    }
    case Op::Delete:
      sql = "DELETE FROM " + t + " WHERE rowid=?";
      break;
    case Op::GetPos:
      sql = "SELECT " + select_list() + " FROM " + t + " WHERE rowid=?";
      break;
    case Op::InsertAt: {
      std::string cols = "POS";
      std::string vals = "?";
      for (const auto& c : columns_) {
        cols += "," + quote(c.name);
        vals += ",?";
      }
      sql = "INSERT INTO " + t + " (" + cols + ") VALUES (" + vals + ")";
      break;
    }
  }
  if (prepare(s, sql) != kOk) return nullptr;
  return s;
}

RecFileCore::Stmt* RecFileCore::get_key_stmt(KeyId k) {
  if (pg_) return pg_->get_key_stmt(k);
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return nullptr;
  }
  Stmt*& s = get_key_stmts_.at(static_cast<std::size_t>(k));
  if (s) return s;
  const auto& rk = key(k);
  std::string where;
  std::string order;
  for (std::size_t i = 0; i < rk.columns.size(); ++i) {
    const auto& name = quote(columns_[static_cast<std::size_t>(rk.columns[i])].name);
    where += (i ? " AND " : "") + name + "=?" + std::to_string(i + 1);
    order += name + ",";
  }
  std::string sql = "SELECT " + select_list() + " FROM " + quote(decl_.base) + " WHERE " + where + " AND " +
                    not_blank_sql(rk) + " ORDER BY " + order + "rowid LIMIT 1";
  if (prepare(s, sql) != kOk) return nullptr;
  return s;
}

RecFileCore::Stmt* RecFileCore::last_entry_stmt(KeyId k, int prefix) {
  if (pg_) return pg_->last_entry_stmt(k, prefix);
  return last_along_stmt(last_entry_stmts_, k, prefix, false);
}

RecFileCore::Stmt* RecFileCore::last_record_stmt(KeyId k, int prefix) {
  if (pg_) return pg_->last_record_stmt(k, prefix);
  return last_along_stmt(last_record_stmts_, k, prefix, true);
}

RecFileCore::Stmt* RecFileCore::last_along_stmt(std::vector<Stmt*>& stmts, KeyId k, int prefix, bool whole) {
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return nullptr;
  }
  const auto& rk = key(k);
  prefix = std::clamp(prefix, 1, static_cast<int>(rk.columns.size()));
  std::size_t slot = static_cast<std::size_t>(k) * 8 + static_cast<std::size_t>(std::min(prefix, 8) - 1);
  if (slot >= stmts.size()) {
    set_error(kErrEngine, "key too long");
    return nullptr;
  }
  Stmt*& s = stmts[slot];
  if (s) return s;
  std::string cols = "rowid";
  std::string where;
  std::string order;
  for (std::size_t i = 0; i < rk.columns.size(); ++i) {
    const auto& name = quote(columns_[static_cast<std::size_t>(rk.columns[i])].name);
    cols += "," + name;
    if (static_cast<int>(i) < prefix) where += name + "=?" + std::to_string(i + 1) + " AND ";
    order += name + " DESC,";
  }
  for (int c : rk.covers) cols += "," + quote(columns_[static_cast<std::size_t>(c)].name);
  std::string sql = "SELECT " + (whole ? select_list() : cols) + " FROM " + quote(decl_.base) + " WHERE " + where +
                    not_blank_sql(rk) + " ORDER BY " + order + "rowid DESC LIMIT 1";
  if (prepare(s, sql) != kOk) return nullptr;
  return s;
}

RecFileCore::Stmt* RecFileCore::scan_open(KeyId k, bool forward, bool incl, RecPos pos) {
  if (pg_) return scan_ = pg_->scan_open(k, forward, incl, pos);
  scan_close();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return nullptr;
  }
  std::size_t slot = static_cast<std::size_t>(k + 1) * 4 + (forward ? 0 : 2) + (incl ? 0 : 1);
  Stmt*& s = scan_stmts_.at(slot);
  if (!s) {
    std::string op = forward ? (incl ? ">=" : ">") : (incl ? "<=" : "<");
    std::string dir = forward ? "" : " DESC";
    std::string sql = "SELECT " + select_list(scan_columns_) + " FROM " + quote(decl_.base) + " WHERE ";
    if (k < 0) {
      sql += "rowid" + op + "?1 ORDER BY rowid" + dir;
    } else {
      // A row-value comparison over the key and the position, which the
      // engine answers from the key's index.
      const auto& rk = key(k);
      std::string lhs = "(";
      std::string rhs = "(";
      std::string order;
      for (std::size_t i = 0; i < rk.columns.size(); ++i) {
        const auto& name = quote(columns_[static_cast<std::size_t>(rk.columns[i])].name);
        lhs += name + ",";
        rhs += "?" + std::to_string(i + 1) + ",";
        order += name + dir + ",";
      }
      lhs += "rowid)";
      rhs += "?" + std::to_string(rk.columns.size() + 1) + ")";
      sql += lhs + op + rhs + " AND " + not_blank_sql(rk) + " ORDER BY " + order + "rowid" + dir;
    }
    if (prepare(s, sql) != kOk) return nullptr;
  }
  int pos_param = k < 0 ? 1 : static_cast<int>(key(k).columns.size()) + 1;
  note_bind(sqlite3_bind_int64(raw(s), pos_param, pos));
  scan_ = s;
  return s;
}

RecFileCore::Stmt* RecFileCore::scan_open_edge(KeyId k, bool forward) {
  scan_close();
  if (!db_) {
    set_error(kErrNotOpen, decl_.base);
    return nullptr;
  }
  Stmt*& s = edge_stmts_.at(static_cast<std::size_t>(k) * 2 + (forward ? 0 : 1));
  if (!s) {
    const std::string dir = forward ? "" : " DESC";
    const auto& rk = key(k);
    std::string order;
    for (int c : rk.columns) order += quote(columns_[static_cast<std::size_t>(c)].name) + dir + ",";
    std::string sql = "SELECT " + select_list(scan_columns_) + " FROM " + quote(decl_.base) + " WHERE " +
                      not_blank_sql(rk) + " ORDER BY " + order + "rowid" + dir;
    if (prepare(s, sql) != kOk) return nullptr;
  }
  scan_ = s;
  return s;
}

int RecFileCore::scan_step() {
  if (pg_) return pg_->scan_step(scan_);
  if (!scan_) {
    set_error(kErrNoMore);
    return err_;
  }
  if (bind_failed(scan_) != kOk) {
    scan_close();
    return err_;
  }
  int rc = sqlite3_step(raw(scan_));
  if (rc == SQLITE_ROW) {
    set_error(kOk);
    return kOk;
  }
  if (rc == SQLITE_DONE) {
    set_error(kErrNoMore);
    return err_;
  }
  return fail_from_engine(rc, "read");
}

void RecFileCore::set_scan_columns(const std::vector<char>& cols) {
  if (cols == scan_columns_) return;
  // Columns left out cost nothing to fetch; a scan on the key's index alone
  // does not visit the records at all.
  scan_close();
  finalize_all();
  scan_columns_ = cols;
}

void RecFileCore::scan_close() {
  if (pg_) {
    pg_->scan_close(scan_);
    scan_ = nullptr;
    return;
  }
  if (!scan_) return;
  Stmt* s = scan_;
  scan_ = nullptr;  // the owner's reads in the call below must not end it again
  if (scan_leave_) scan_leave_(scan_leave_owner_);
  sqlite3_reset(raw(s));
}

int RecFileCore::step_write(Stmt* s) {
  if (s->pg) return pg_->step_write(s);
  if (bind_failed(s) != kOk) return err_;
  // A write of its own (no lock or hold) is a transaction of its own and
  // queues at the gate like one.
  const bool alone = !in_transaction();
  if (alone) {
    scan_close();  // as in begin_immediate
    if (in_read_) (void)end_read();  // a failed end of a read leaves nothing to undo
    if (!gate_take(busy_wait_ms_)) {
      set_error(kErrInUse, path_);
      return err_;
    }
  }
  int rc = sqlite3_step(raw(s));
  sqlite3_reset(raw(s));
  if (alone) end_write();
  if (rc != SQLITE_DONE) return fail_from_engine(rc, {});
  if (sqlite3_changes(db_) == 0) {
    set_error(kErrNoRecord);
    return err_;
  }
  set_error(kOk);
  return kOk;
}

int RecFileCore::step_read(Stmt* s) {
  if (s->pg) return pg_->step_read(s);
  if (bind_failed(s) != kOk) return err_;
  int rc = sqlite3_step(raw(s));
  if (rc == SQLITE_ROW) {
    set_error(kOk);
    return kOk;
  }
  if (rc == SQLITE_DONE) {
    set_error(kErrNoRecord);
    return err_;
  }
  sqlite3_reset(raw(s));
  return fail_from_engine(rc, "read");
}

int RecFileCore::bind_failed(Stmt* s) {
  int rc = g_bind_rc;
  if (rc == SQLITE_OK) return kOk;
  g_bind_rc = SQLITE_OK;
  sqlite3_reset(raw(s));
  return fail_from_engine(rc, "bind");
}

// A reset reports the error of the step before it, which that step has
// reported already.
void RecFileCore::reset(Stmt* s) {
  if (s->pg) return PgFile::reset(s);
  sqlite3_reset(raw(s));
}

std::int64_t RecFileCore::last_insert_pos() const {
  if (pg_) return pg_->last_insert_pos();
  return sqlite3_last_insert_rowid(db_);
}

void RecFileCore::bind_int(Stmt* s, int i, std::int64_t v) {
  if (s->pg) return PgFile::bind_int(s, i, v);
  note_bind(sqlite3_bind_int64(raw(s), i, v));
}

int RecFileCore::bind_chain(Stmt* s, int at, std::string_view digest) {
  if (s->pg) {
    bind_text(s, at, digest);
    return kOk;
  }
  const std::string sql = "SELECT " + quote(decl_.chain_hash) + " FROM " + quote(decl_.base) + " ORDER BY rowid DESC LIMIT 1";
  if (prepare(chain_tail_stmt_, sql) != kOk) return err_;
  sqlite3_stmt* st = raw(chain_tail_stmt_);
  const int rc = sqlite3_step(st);
  std::string prev(kChainStart);
  if (rc == SQLITE_ROW) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    prev.assign(p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(st, 0)) : 0);
  }
  sqlite3_reset(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_from_engine(rc, "read");
  const std::string hash = chain_link(prev, digest);
  bind_text(s, at, prev);
  bind_text(s, at + 1, hash);
  return kOk;
}

void RecFileCore::bind_text(Stmt* s, int i, std::string_view t) {
  if (s->pg) return PgFile::bind_text(s, i, t);
  std::size_t n = clipped_size(t);
  // Low values bind as the empty text, high values as a byte above every
  // UTF-8 text, so they position before the first and after the last entry.
  bool low = true;
  bool high = n == t.size() && n > 0;
  for (std::size_t k = 0; k < n && (low || high); ++k) {
    if (t[k] != '\0') low = false;
    if (t[k] != '\xFF') high = false;
  }
  if (low) {
    note_bind(sqlite3_bind_text(raw(s), i, "", 0, SQLITE_STATIC));
    return;
  }
  if (high) {
    note_bind(sqlite3_bind_text(raw(s), i, "\xFF", 1, SQLITE_STATIC));
    return;
  }
  thread_local std::string buf;
  cp437_to_utf8(t.substr(0, n), buf);
  note_bind(sqlite3_bind_text(raw(s), i, buf.data(), static_cast<int>(buf.size()), SQLITE_TRANSIENT));
}

std::int64_t RecFileCore::column_int(Stmt* s, int i) {
  if (s->pg) return PgFile::column_int(s, i);
  return sqlite3_column_int64(raw(s), i);
}

void RecFileCore::column_text(Stmt* s, int i, char* out, std::size_t cap) {
  if (s->pg) return PgFile::column_text(s, i, out, cap);
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw(s), i));
  auto n = static_cast<std::size_t>(sqlite3_column_bytes(raw(s), i));
  std::size_t w = 0;
  if (p != nullptr) {
    // Most stored text is plain ASCII, the same bytes in both character sets:
    // copied as it is, without the character-by-character decoding.
    w = std::min(n, cap);
    unsigned char high = 0;
    for (std::size_t k = 0; k < w; ++k) high |= static_cast<unsigned char>(p[k]);
    if (high < 0x80) std::memcpy(out, p, w);
    else w = utf8_to_cp437(std::string_view(p, n), out, cap);
  }
  if (w < cap) std::memset(out + w, ' ', cap - w);
}

}  // namespace svc
