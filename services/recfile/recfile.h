#pragma once
// Keyed record files.
//
// Each data file is one database file BASE.DAT holding one table whose
// columns are the record's fields in order. A RecFile<T> is one station's
// handle on such a file: a record buffer `rec` and the operations of the
// record-file services, every one of which leaves an error code and an
// error text (errcode(), error()) for the caller to test:
//
//    0  no error
//    2  file not found
//   32  file in use by another station (opened or locked for one station)
//   33  no more records in this direction (next/previous)
//   35  record not found
//   37  file not open
//   38  unlock() without a lock, or release() without a hold
//   40  duplicate key: an add or put would give a unique key a second entry
//   43  record held by another station
//   46  the file's keys must be built
//   47  the file's layout does not match its declaration
//   51  the file is already open
//   90  any other engine failure; error() carries the engine's message
//   91  the database server cannot be reached, or the connection was lost
//       (after one attempt to connect again)
//
// Codes 35 and 40 leave the buffer as it was. Nothing a program reads from a
// user or a file ever becomes part of a statement: every value is bound.
//
// Positioning: set() on a key at the buffer's key values (or with a record
// position as well) and then next()/previous() read along the key; set()
// without a key reads in record order. eof()/bof() tell whether a next() or
// previous() would find a record. A read along a key leaves out records
// whose key fields are all blank or zero.
//
// A scan keeps one statement running between reads for speed; while it runs
// it sees the file as it was when it started. Every other operation (get,
// a write, a hold or lock, a count) ends it first, and stop() ends it when a
// run of reads is over; the next read then goes on from the record last
// read and sees the file as it is now.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/core/cp437.h"
#include "services/recfile/decl.h"

struct sqlite3;

namespace svc {

class PgFile;

enum RecError : int {
  kOk = 0,
  kErrFileNotFound = 2,
  kErrAccessDenied = 5,
  kErrInUse = 32,
  kErrNoMore = 33,
  kErrNoRecord = 35,
  kErrNotOpen = 37,
  kErrNotLocked = 38,
  kErrDuplicate = 40,
  kErrHeld = 43,
  kErrBuildKeys = 46,
  kErrLayout = 47,
  kErrAlreadyOpen = 51,
  kErrDiskFull = 39,  // no room left where the file is
  kErrDamaged = 48,   // not a database, or damaged beyond a key rebuild
  kErrEngine = 90,
  kErrNoServer = 91,  // the site's database server cannot be reached
};

// The site's database server (a libpq connection string): every handle
// opened or created afterwards keeps its files there as tables; empty (the
// default) keeps them as SQLite files. Set once at start-up, before the
// first open.
void set_site_server(std::string conninfo);
const std::string& site_server();
// The program directory, on a server site: a file directly in it is named
// by its own name alone, since each machine keeps the programs elsewhere.
// (Other files go by their directory's name and their own: DATA/VTIME.DAT.)
void set_site_home(std::string dir);
// Why a connection string cannot be the site's setting ("" when it can): a
// password in it (it belongs in ~/.pgpass, PGPASSFILE or PGPASSWORD), or
// text the server library cannot read.
std::string server_setting_problem(const std::string& conninfo);

// Whether the data file `path` exists, and its removal (2 when there is
// none), on the backend a handle opened now would use: the file system, or
// the site's server.
bool file_exists(const std::string& path);
[[nodiscard]] int remove_file(const std::string& path);

// A file's write-ahead log stays under this while no reader keeps an old
// view of the file open for long: checkpoints start at 1,000 pages and catch
// up with the writers (see the checkpointer in recfile.cpp).
inline constexpr long long kWalBoundBytes = 8LL << 20;

// The standard text of an error code ("Record Not Found", ...).
std::string_view rec_error_text(int code);

// The HASH of a chained record (RecFile::add_chained): SHA-256 of `prev`
// (the record before's HASH, 64 hex digits) followed by `digest`, in
// lower-case hex. A server computes the same in the statement that writes
// the record.
std::string chain_link(std::string_view prev, std::string_view digest);
inline constexpr std::string_view kChainStart =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The two engine faults a user can act on: kErrDiskFull (the engine's
// "full" result, or an I/O error whose system error is ENOSPC or EDQUOT)
// and kErrDamaged (not a database; damaged, unless only an index is, which
// a key rebuild mends); 0 for any other result. `sys_errno` is the
// engine's last system error.
int engine_fault(int rc, int sys_errno);
// Their words, naming the directory (disk full) or the file (damaged) and
// what to do: "THE DISK IS FULL: ..." or "FILE IS DAMAGED: ...".
std::string fault_text(int code, const std::string& path, std::string_view engine_msg = {});

enum class OpenMode : std::uint8_t {
  Shared,     // every station at once
  Exclusive,  // this station alone; refused with 32 while others have it open
};

struct ColumnInfo {
  std::string name;
  FieldType type;
  int width;          // bytes in the record: text n, 1, 2, 4 or 6
  std::string group;  // the group the field belongs to, if any
};

struct ResolvedKey {
  const KeyDecl* decl = nullptr;
  std::vector<int> columns;  // column numbers of the components in order
  std::vector<int> covers;   // column numbers carried in the index after the position
};

// The engine-facing half of a record file. It knows columns and keys, never
// the record type; RecFile<T> moves values between its buffer and the
// statements through the small bind/column calls below.
class RecFileCore {
 public:
  RecFileCore(const FileDecl& decl, std::vector<ColumnInfo> columns);
  ~RecFileCore();
  RecFileCore(const RecFileCore&) = delete;
  RecFileCore& operator=(const RecFileCore&) = delete;

  const FileDecl& decl() const { return decl_; }
  const std::vector<ColumnInfo>& columns() const { return columns_; }
  const ResolvedKey& key(KeyId k) const { return keys_.at(static_cast<std::size_t>(k)); }
  const std::string& path() const { return path_; }
  bool is_open() const { return db_ != nullptr || pg_ != nullptr; }
  // The backend of the next open or create: a server (its connection
  // string) or the files, in place of the site's setting.
  void use_server(std::string conninfo) {
    backend_chosen_ = true;
    server_ = std::move(conninfo);
  }
  void use_files() {
    backend_chosen_ = true;
    server_.clear();
  }
  bool on_server() const { return pg_ != nullptr; }
  int busy_limit_ms() const { return busy_limit_ms_; }

  int errcode() const { return err_; }
  const std::string& error() const { return errtext_; }
  // Sets the error state; 0 clears it.
  void set_error(int code, std::string_view detail = {});
  // Puts back an error state saved earlier (code and full text).
  void restore_error(int code, std::string text) {
    err_ = code;
    errtext_ = std::move(text);
  }

  [[nodiscard]] int open(const std::string& path, OpenMode mode);
  void close();
  [[nodiscard]] int create(const std::string& path);
  // Opens this file's table inside the database of the open handle `host`
  // (made there, with its keys, when missing). The two then share one
  // connection: a write to each inside the host's lock or hold commits or
  // rolls back as one. Closing the host closes this handle too.
  [[nodiscard]] int open_within(RecFileCore& host);
  bool within() const { return borrowed_; }
  // Deletes the records up to and including position `last` of an
  // append-only file, in one transaction of its own.
  [[nodiscard]] int trim_through(RecPos last);
  // Undoes an unfinished lock or hold at once (the work inside is lost).
  void rollback();
  // Locks and holds are counted apart and share one transaction: it begins
  // with the first of either and commits when the last of both has ended,
  // so a hold taken inside a lock (or the other way round) never commits
  // the outer one's work. unlock() without a lock and release() without a
  // hold change nothing and give 38.
  [[nodiscard]] int lock(int wait_seconds);
  [[nodiscard]] int unlock();
  bool locked() const { return lock_depth_ > 0; }
  // A lock of one key's records (a punch locks its employee): ended by
  // unlock() and counted as a lock. Writers under locks of different keys
  // go side by side where the engine lets them (on a server); those of one
  // key wait for each other; a whole-file lock waits for every key lock and
  // keeps new ones out. On the files it is the whole-file lock.
  [[nodiscard]] int lock_key(std::string_view key, int wait_seconds);
  // Inside a transaction: makes the appends that read the file's last
  // record before adding (a chained journal) take turns until the
  // transaction ends. Outside one it does nothing. On a server the next
  // add() of this handle goes to the server with the commit, to keep the
  // turn short: its position() is 0, and a failure of it fails the commit
  // (the whole transaction is undone) with the add's code.
  [[nodiscard]] int lock_tail();
  void keep_next_add();  // see RecFile::add_kept
  [[nodiscard]] int empty();
  [[nodiscard]] int pack();
  [[nodiscard]] int build_index(KeyId k);
  [[nodiscard]] int build_keys();   // rebuilds every maintained key (damaged or missing)
  [[nodiscard]] int verify();       // full consistency check of the file and its keys: 0 or 46
  [[nodiscard]] int hold(int wait_seconds);
  [[nodiscard]] int release();
  bool held() const { return hold_depth_ > 0; }
  [[nodiscard]] std::int64_t records();
  // Waits up to this long for another station's write to finish before an
  // operation gives up (43 for holds, 32 for locks, 90 otherwise).
  void set_busy_limit_ms(int ms) { busy_limit_ms_ = busy_wait_ms_ = ms; }
  [[nodiscard]] int checkpoint();  // moves committed writes into the main file
  // A scratch file rebuilt every time needs no durable commits: false makes
  // the next create() and open() write it without waiting for the disk.
  void set_durable(bool durable) { durable_ = durable; }
  // Frames in the write-ahead log after this handle's last commit.
  int wal_frames() const { return wal_frames_; }

  // A read transaction: every read until end_read() sees the file as it was
  // at the first one (one snapshot for a long search instead of one each).
  // Inside a lock or hold it does nothing.
  [[nodiscard]] int begin_read();
  [[nodiscard]] int end_read();

  // What a copy of records read from the file is checked against: the same
  // stamp means no connection (this one or another station's) has changed
  // the file since it was taken, so the copy is still what is on file.
  struct ChangeStamp {
    std::int64_t version = -1;  // the engine's data version (others' commits)
    std::int64_t own = -1;      // this connection's changes
    std::int64_t opened = -1;   // which open of the file: stamps of two opens differ
    // The log index's header, which every commit changes (version is then
    // kFromLogIndex); read without a look at the file.
    std::array<unsigned char, 48> log{};
    bool operator==(const ChangeStamp&) const = default;
    static constexpr std::int64_t kFromLogIndex = -2;
  };
  // The file's stamp now: a short look at the file that reads no record. A
  // server gives a new stamp every time (copies are never kept).
  [[nodiscard]] int change_stamp(ChangeStamp& out);

  // ---- used by RecFile<T> ----
  struct Stmt;
  // lock_key(), and then `read` (a statement of this file, its values bound)
  // stepped by the caller: on a server outside a transaction the read goes
  // with the lock in one round trip. The lock's error, nothing held, when it
  // could not be taken.
  [[nodiscard]] int lock_key_then(std::string_view key, int wait_seconds, Stmt* read);
  enum class Op : std::uint8_t { Insert, Update, Delete, GetPos, InsertAt, InsertChained };
  // Statements that read a record return its position first: column 0 is
  // the position, column i+1 is field column i.
  Stmt* write_stmt(Op op);
  Stmt* get_key_stmt(KeyId k);
  // The last entry along key k among the records whose first `prefix` key
  // components equal the bound values, from the key's index alone: the
  // position, the key's columns, then the covered ones (KeyDecl::covers).
  Stmt* last_entry_stmt(KeyId k, int prefix);
  // The same record read whole (the position, then every field), on the
  // files only.
  Stmt* last_record_stmt(KeyId k, int prefix);
  // Starts a scan along key k (or record order for k < 0) from the bound
  // (key values, pos); `incl` takes the bound record itself. The caller binds
  // the key values as parameters 1..m; the position is bound here.
  Stmt* scan_open(KeyId k, bool forward, bool incl, RecPos pos);
  // The same from the first entry of key k (forward) or its last, with no
  // bound to compare each entry with; nothing to bind. Only on the files.
  Stmt* scan_open_edge(KeyId k, bool forward);
  [[nodiscard]] int scan_step();  // kOk with a row, kErrNoMore at the end, or an error
  void scan_close();
  Stmt* scan() const { return scan_; }
  // The columns scans fetch (1 each; empty for every one); the others come
  // back as NULL, unread. A change ends the running scan.
  void set_scan_columns(const std::vector<char>& cols);
  // Called as a scan on the files is about to end while it still holds its
  // view of the file (before the statement lets go of its row), so that the
  // owner can read what it needs to go on later from that same view.
  void set_scan_leave(void (*fn)(void*), void* owner) {
    scan_leave_ = fn;
    scan_leave_owner_ = owner;
  }
  [[nodiscard]] int step_write(Stmt* s);  // runs an insert/update/delete; maps errors
  [[nodiscard]] int step_read(Stmt* s);   // one row: kOk, kErrNoRecord or an error
  static void reset(Stmt* s);
  std::int64_t last_insert_pos() const;
  void set_current(RecPos p) { current_ = p; }
  RecPos current() const { return current_; }

  // A failed bind is kept and reported by the statement's next step (90),
  // so a statement never runs with a value missing.
  static void bind_int(Stmt* s, int i, std::int64_t v);
  static void bind_text(Stmt* s, int i, std::string_view cp437);
  // Binds the link of an InsertChained statement from parameter `at` on:
  // on the files the last record's HASH and the new one, on a server the
  // digest its statement links with.
  [[nodiscard]] int bind_chain(Stmt* s, int at, std::string_view digest);
  static std::int64_t column_int(Stmt* s, int i);
  // A bulk copy into this (server) handle, one record a row: the position,
  // then each field, as copy_records() lists them; copy_end() moves the
  // table's position sequence past the last. Only on a server.
  [[nodiscard]] int copy_begin();
  static void copy_int(std::string& row, std::int64_t v);
  static void copy_text(std::string& row, std::string_view cp437);
  [[nodiscard]] int copy_row(std::string& row);  // sends the row and clears it
  [[nodiscard]] int copy_end(bool keep = true);  // keep false: nothing of it stays
  // Copies column i as code page 437 into out[0..cap), blank-padded.
  static void column_text(Stmt* s, int i, char* out, std::size_t cap);

  // The engine's busy handler reads these.
  int busy_wait_ms_ = 0;
  long long busy_started_us_ = 0;
  // The engine's commit hook writes this.
  int wal_frames_ = 0;
  // Called by that hook: notes the log's length, lets go of the gate and
  // syncs the log. An engine result code.
  int after_commit(int frames);

 private:
  friend class PgFile;
  const std::string& chosen_server() const { return backend_chosen_ ? server_ : site_server(); }
  // The server halves of open, create and open_within (pg_file.cpp).
  [[nodiscard]] int pg_open(const std::string& path, OpenMode mode);
  [[nodiscard]] int pg_create(const std::string& path);
  [[nodiscard]] int pg_open_within(RecFileCore& host);
  int fail_from_engine(int rc, std::string_view what);  // returns the code it set
  [[nodiscard]] int prepare(Stmt*& s, const std::string& sql);
  [[nodiscard]] int exec(const std::string& sql);
  [[nodiscard]] int check_schema();
  // Fails with the bind error kept since the last step, if any.
  [[nodiscard]] int bind_failed(Stmt* s);
  bool in_transaction() const { return lock_depth_ > 0 || hold_depth_ > 0; }
  // Ends one level of a lock or hold: commits when none is left.
  [[nodiscard]] int end_level();
  std::string append_only_sql() const;
  std::string create_sql() const;
  std::string index_sql(const ResolvedKey& k) const;
  std::string index_name(const ResolvedKey& k) const;
  std::string not_blank_sql(const ResolvedKey& k) const;
  // last_entry_stmt (the key's columns) or last_record_stmt (`whole`).
  Stmt* last_along_stmt(std::vector<Stmt*>& stmts, KeyId k, int prefix, bool whole);
  std::string select_list(const std::vector<char>& only = {}) const;
  void finalize_all();
  // Runs one of the transaction statements, prepared on first use; the
  // engine's result code (SQLITE_OK when done).
  int run_control(Stmt*& s, const char* sql);
  [[nodiscard]] int begin_immediate(int wait_ms, int busy_code);
  [[nodiscard]] int commit();
  void end_write();
  // The write gate: a kernel lock on the sidecar taken before the engine's
  // write lock, so waiting stations sleep in the kernel and are woken in
  // turn instead of polling. False when the wait ran out.
  bool gate_take(int wait_ms);
  void gate_drop();
  void checkpoint_if_due();

  FileDecl decl_;
  std::vector<ColumnInfo> columns_;
  std::vector<ResolvedKey> keys_;
  std::string path_;
  ::sqlite3* db_ = nullptr;
  bool borrowed_ = false;  // db_ belongs to the host of open_within()
  RecFileCore* host_ = nullptr;        // while borrowed_
  std::vector<RecFileCore*> guests_;   // handles open within this one; closed with it
  int lock_fd_ = -1;
  int err_ = 0;
  std::string errtext_;
  int busy_limit_ms_ = 30000;
  int lock_depth_ = 0;
  int hold_depth_ = 0;
  bool gate_held_ = false;
  std::int64_t ticket_ = -1;  // this handle's place in the queue at the gate
  bool durable_ = true;
  bool in_read_ = false;
  int checkpointed_at_ = 0;  // wal_frames_ when a checkpoint was last started
  struct Checkpointer;
  std::unique_ptr<Checkpointer> checkpointer_;

  std::vector<Stmt*> write_stmts_;
  std::vector<Stmt*> get_key_stmts_;
  std::vector<Stmt*> scan_stmts_;  // 4 per key plus record order
  std::vector<Stmt*> edge_stmts_;  // 2 per key
  std::vector<Stmt*> last_entry_stmts_;
  std::vector<Stmt*> last_record_stmts_;
  Stmt* scan_ = nullptr;
  Stmt* version_stmt_ = nullptr;  // PRAGMA data_version
  Stmt* chain_tail_stmt_ = nullptr;  // the last record's HASH (bind_chain)
  // The transaction statements, parsed once: every punch begins and commits.
  Stmt* begin_write_stmt_ = nullptr;  // BEGIN IMMEDIATE
  Stmt* begin_read_stmt_ = nullptr;   // BEGIN
  Stmt* commit_stmt_ = nullptr;       // COMMIT
  std::int64_t server_stamps_ = 0;
  std::int64_t stamped_open_ = 0;  // this open's number for change_stamp (0: none yet)
  std::vector<char> scan_columns_;
  void (*scan_leave_)(void*) = nullptr;
  void* scan_leave_owner_ = nullptr;
  RecPos current_ = 0;
  bool backend_chosen_ = false;
  std::string server_;
  std::unique_ptr<PgFile> pg_;  // the server engine, while open on one
};

// ---- the visitors that move a record's fields ----
namespace detail {

template <class F>
struct ColumnVisitor {
  F& f;
  template <class M>
  void operator()(const char* name, M& m, FieldType t = default_type<M>()) {
    if constexpr (FieldGroup<M>) {
      m.fields(*this);
    } else {
      f(name, m, t);
    }
  }
};

// Calls f(name, member, type) for every field of the record in file order,
// with groups opened into their members.
template <class R, class F>
void each_column(R& rec, F&& f) {
  ColumnVisitor<std::remove_reference_t<F>> v{f};
  rec.fields(v);
}

struct Describer {
  std::vector<ColumnInfo> cols;
  const char* group = "";
  template <class M>
  void operator()(const char* name, M& m, FieldType t = default_type<M>());
};

template <class M>
constexpr int field_width() {
  if constexpr (requires { M::width; }) return static_cast<int>(M::width);
  else if constexpr (std::is_same_v<M, Decimal>) return 6;
  else return static_cast<int>(sizeof(M));
}

// Low and high values for positioning before the first or after the last
// entry of a key.
template <class M>
void set_extreme(M& m, bool high) {
  if constexpr (requires { M::width; }) m.fill(high ? '\xFF' : '\0');
  else if constexpr (std::is_same_v<M, Decimal>)
    m.raw = high ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  else m = high ? std::numeric_limits<M>::max() : std::numeric_limits<M>::min();
}

template <class M>
void Describer::operator()(const char* name, M& m, FieldType t) {
  if constexpr (FieldGroup<M>) {
    group = name;
    m.fields(*this);
    group = "";
  } else {
    (void)m;
    cols.push_back(ColumnInfo{name, t, field_width<M>(), group});
  }
}

}  // namespace detail

enum class Fill : std::uint8_t { Blank, Low, High };

template <class T>
class RecFile {
 public:
  T rec{};

  RecFile() : core_(T::decl(), describe()) { core_.set_scan_leave(&RecFile::scan_leaving, this); }
  ~RecFile() { core_.set_scan_leave(nullptr, nullptr); }  // the members it reads go first
  RecFile(const RecFile&) = delete;
  RecFile& operator=(const RecFile&) = delete;

  // ---- files ----
  [[nodiscard]] int open(const std::string& path, OpenMode mode = OpenMode::Shared) { return core_.open(path, mode); }
  // Closes the file. A lock or hold not yet unlocked or released is undone:
  // what was written under it since is rolled back.
  void close() { core_.close(); }
  [[nodiscard]] int create(const std::string& path) { return core_.create(path); }
  template <class H>
  [[nodiscard]] int open_within(RecFile<H>& host) { return core_.open_within(host.core()); }
  [[nodiscard]] int trim_through(RecPos last) { return core_.trim_through(last); }
  bool is_open() const { return core_.is_open(); }
  // Keeps this handle's file on a server (its connection string) or in the
  // file system, whatever the site's setting; before open or create.
  void use_server(std::string conninfo) { core_.use_server(std::move(conninfo)); }
  void use_files() { core_.use_files(); }
  bool on_server() const { return core_.on_server(); }
  const std::string& path() const { return core_.path(); }
  std::string_view base() const { return core_.decl().base; }
  [[nodiscard]] int lock(int wait_seconds) { return core_.lock(wait_seconds); }
  [[nodiscard]] int unlock() { return core_.unlock(); }
  [[nodiscard]] int lock_key(std::string_view key, int wait_seconds) { return core_.lock_key(key, wait_seconds); }
  [[nodiscard]] int empty() { return core_.empty(); }
  [[nodiscard]] int pack() { return core_.pack(); }
  [[nodiscard]] int build_index(KeyId k) { return core_.build_index(k); }
  [[nodiscard]] int build_keys() { return core_.build_keys(); }
  [[nodiscard]] int verify() { return core_.verify(); }
  [[nodiscard]] std::int64_t records() { return core_.records(); }
  [[nodiscard]] int checkpoint() { return core_.checkpoint(); }
  void set_durable(bool durable) { core_.set_durable(durable); }
  [[nodiscard]] int begin_read() { return core_.begin_read(); }
  [[nodiscard]] int end_read() { return core_.end_read(); }
  void set_busy_limit_ms(int ms) { core_.set_busy_limit_ms(ms); }

  int errcode() const { return core_.errcode(); }
  const std::string& error() const { return core_.error(); }

  // ---- the record buffer ----
  void clear(Fill f = Fill::Blank) {
    partial_ = false;
    if (f == Fill::Blank) {
      rec = T{};
      return;
    }
    detail::each_column(rec, [&](const char*, auto& m, FieldType) { detail::set_extreme(m, f == Fill::High); });
  }

  // ---- reading ----
  // The record whose key fields equal the buffer's; 35 when none.
  [[nodiscard]] int get(KeyId k) {
    core_.scan_close();  // a running scan would read from its old snapshot
    auto* s = core_.get_key_stmt(k);
    if (!s) return core_.errcode();
    bind_key(s, k, 1);
    return finish_read(s);
  }
  // The record at a position; 35 when there is none.
  [[nodiscard]] int get_pos(RecPos pos) {
    core_.scan_close();
    auto* s = core_.write_stmt(RecFileCore::Op::GetPos);
    if (!s) return core_.errcode();
    RecFileCore::bind_int(s, 1, pos);
    return finish_read(s);
  }
  // The record at a position as the running scan sees the file, every field
  // read, the scan left running (a look-up beside a long read, consistent
  // with it). Without a running scan, or on a server, the same as get_pos().
  [[nodiscard]] int get_pos_in_scan(RecPos pos) {
    if (!core_.scan() || core_.on_server()) return get_pos(pos);
    auto* s = core_.write_stmt(RecFileCore::Op::GetPos);
    if (!s) return core_.errcode();
    RecFileCore::bind_int(s, 1, pos);
    return finish_read(s);
  }
  // Positions along a key at the buffer's key values: next() reads the first
  // record at or after them, previous() the last at or before them.
  void set(KeyId k) { start(k, false, 0); }
  // The same, at the buffer's key values and a record position: the record
  // at (values, pos) itself is read first in either direction.
  void set(KeyId k, RecPos pos) { start(k, true, pos); }
  // Record order, from the first record (or from a position, inclusive).
  void set_order(RecPos from = 0) { start(-1, from != 0, from); }

  [[nodiscard]] int next() { return step(true); }
  [[nodiscard]] int previous() { return step(false); }
  // Ends a run of reads: the running scan lets go of its view of the file,
  // so other stations' later writes are seen. A next() or previous() after
  // it goes on from the record last read.
  void stop() { core_.scan_close(); }
  [[nodiscard]] bool eof() { return !peek(true); }
  [[nodiscard]] bool bof() { return !peek(false); }
  // Position of the record last read, added or written.
  RecPos position() const { return core_.current(); }

  // Long runs of reads that look at a few fields: next() and previous()
  // fill only the fields named here (a group's name stands for its members);
  // the other fields, the scan key's included, keep what the buffer held.
  // Each field left out is one column less to fetch and convert for every
  // record. To go on after the scan has ended (a stop(), a get, a turn) the
  // key values of the record last read are read once by its position, from
  // the scan's own view of the file (on a server they are read with every
  // record). A record read this way is not for writing back: put() refuses
  // it (std::logic_error) until clear(), get() or get_pos() fill the buffer
  // again. No names: every field again. An unknown name is a fault
  // (std::invalid_argument).
  void read_only(const std::vector<std::string_view>& fields) {
    wanted_.clear();
    if (!fields.empty()) {
      const auto& cols = core_.columns();
      wanted_.assign(cols.size(), 0);
      for (std::string_view f : fields) {
        bool found = false;
        for (std::size_t c = 0; c < cols.size(); ++c)
          if (cols[c].name == f || cols[c].group == f) wanted_[c] = found = true;
        if (!found) throw std::invalid_argument("no field " + std::string(f) + " in " + std::string(base()));
      }
    }
    scan_fields();
  }

  // The last record along key k among those whose first `prefix` key
  // components equal the buffer's, answered from the key's index alone: the
  // buffer gets the key's fields and the fields the key covers, the other
  // fields are left blank, and position() is the record's. 35 when none.
  [[nodiscard]] int last_entry(KeyId k, int prefix) {
    core_.scan_close();
    auto* s = core_.last_entry_stmt(k, prefix);
    if (!s) return core_.errcode();
    const T keys = rec;
    bind_key(s, k, 1, static_cast<std::size_t>(std::max(prefix, 1)));  // as the statement clamps it
    int rc = core_.step_read(s);
    if (rc == kOk) {
      rec = T{};
      read_key_row(s, k);
    } else {
      rec = keys;
    }
    core_.reset(s);
    return rc;
  }

  // The same record read whole, in one look (one round trip on a server),
  // where last_entry() and get_pos() make two.
  [[nodiscard]] int last_record(KeyId k, int prefix) {
    bool unused = false;
    return read_last_record(nullptr, 0, k, prefix, unused);
  }

  // The key lock (lock_key) and then last_record(k, prefix): on a server in
  // one round trip. `locked` says whether the lock was taken: when not, the
  // lock's error; otherwise the read's, with the lock held (35 when none).
  [[nodiscard]] int lock_key_and_last_record(std::string_view lock, int wait_seconds, KeyId k, int prefix,
                                             bool& locked) {
    locked = false;
    if (!core_.on_server()) {
      if (int rc = lock_key(lock, wait_seconds); rc != kOk) return rc;
      locked = true;
      return last_record(k, prefix);
    }
    return read_last_record(&lock, wait_seconds, k, prefix, locked);
  }

  // ---- writing ----
  [[nodiscard]] int add() {
    auto* s = core_.write_stmt(RecFileCore::Op::Insert);
    if (!s) return core_.errcode();
    bind_all(s, 1);
    int rc = core_.step_write(s);
    if (rc == kOk) core_.set_current(core_.last_insert_pos());
    return rc;
  }
  // add(), for a file no key can refuse an add of (no unique key): on a
  // server inside a transaction the add goes with the transaction's next
  // statement or its commit, a round trip fewer. Its position() is then 0
  // until it has gone, and the new record's from then on; a failure of it
  // fails that statement or the commit (the whole transaction is undone)
  // with its code.
  [[nodiscard]] int add_kept() {
    core_.keep_next_add();
    return add();
  }
  // Adds the buffer to a chained file (FileDecl::chain_prev, chain_hash):
  // its PREV becomes the last record's HASH (64 zeros for none) and its HASH
  // chain_link(PREV, digest), under the tail lock (lock_tail). On a server
  // both are made by the statement that writes the record, so appenders that
  // run side by side take turns only for that write and its commit, and no
  // round trip to this program falls inside a turn; on the files the write
  // lock is the turn, and they are read and made just before the insert.
  // The buffer's two chain fields are not filled in. Call it inside a lock
  // or hold; on a server the add goes with the commit, as any add under the
  // tail lock does.
  [[nodiscard]] int add_chained(std::string_view digest) {
    if (int rc = core_.lock_tail(); rc != kOk) return rc;
    auto* s = core_.write_stmt(RecFileCore::Op::InsertChained);
    if (!s) return core_.errcode();
    if (int rc = core_.bind_chain(s, bind_all(s, 1), digest); rc != kOk) return rc;
    int rc = core_.step_write(s);
    if (rc == kOk) core_.set_current(core_.last_insert_pos());
    return rc;
  }
  // Adds the buffer at position `pos` (a copy keeping positions): 40 when a
  // record has it; later adds are given positions after it.
  [[nodiscard]] int add_at(RecPos pos) {
    auto* s = core_.write_stmt(RecFileCore::Op::InsertAt);
    if (!s) return core_.errcode();
    RecFileCore::bind_int(s, 1, pos);
    bind_all(s, 2);
    int rc = core_.step_write(s);
    if (rc == kOk) core_.set_current(pos);
    return rc;
  }
  // Writes the buffer over the record at position() (the one last read).
  [[nodiscard]] int put() { return put_at(core_.current()); }
  [[nodiscard]] int put_at(RecPos pos) {
    if (partial_)
      throw std::logic_error("a record of " + std::string(base()) +
                             " read with read_only() holds stale fields; read it whole before writing it back");
    auto* s = core_.write_stmt(RecFileCore::Op::Update);
    if (!s) return core_.errcode();
    int n = bind_all(s, 1);
    RecFileCore::bind_int(s, n, pos);
    return core_.step_write(s);
  }
  // Deletes the record at position() (the one last read).
  [[nodiscard]] int del() { return del_at(core_.current()); }
  [[nodiscard]] int del_at(RecPos pos) {
    auto* s = core_.write_stmt(RecFileCore::Op::Delete);
    if (!s) return core_.errcode();
    RecFileCore::bind_int(s, 1, pos);
    return core_.step_write(s);
  }

  // ---- holds ----
  // Holds the file's records for this station until release(): other
  // stations' writes wait. 43 when another station holds it past the limit.
  [[nodiscard]] int hold(int wait_seconds) { return core_.hold(wait_seconds); }
  [[nodiscard]] int release() { return core_.release(); }
  bool held() const { return core_.held(); }

  RecFileCore& core() { return core_; }

 private:
  // last_record(), with `lock` (a key) first taken with the read's statement
  // (RecFileCore::lock_key_then); `locked` says whether it was.
  [[nodiscard]] int read_last_record(const std::string_view* lock, int wait_seconds, KeyId k, int prefix,
                                     bool& locked) {
    core_.scan_close();
    auto* s = core_.last_record_stmt(k, prefix);
    if (!s) return core_.errcode();
    const T keys = rec;
    bind_key(s, k, 1, static_cast<std::size_t>(std::max(prefix, 1)));  // as the statement clamps it
    if (lock) {
      if (int rc = core_.lock_key_then(*lock, wait_seconds, s); rc != kOk) {
        core_.reset(s);
        return rc;
      }
      locked = true;
    }
    const int rc = finish_read(s);
    if (rc != kOk) rec = keys;
    return rc;
  }

  static std::vector<ColumnInfo> describe() {
    detail::Describer v;
    T probe{};
    probe.fields(v);
    return std::move(v.cols);
  }

  template <class M>
  static void bind_one(RecFileCore::Stmt* s, int i, const M& m) {
    if constexpr (requires { M::width; }) RecFileCore::bind_text(s, i, m.view());
    else if constexpr (std::is_same_v<M, Decimal>) RecFileCore::bind_int(s, i, m.raw);
    else RecFileCore::bind_int(s, i, static_cast<std::int64_t>(m));
  }

  int bind_all(RecFileCore::Stmt* s, int first) {
    int i = first;
    detail::each_column(rec, [&](const char*, auto& m, FieldType) { bind_one(s, i++, m); });
    return i;
  }

  // Binds the key's components, in key order, from parameter `first` on.
  // Only the first `count` components when given (a statement on a prefix).
  int bind_key(RecFileCore::Stmt* s, KeyId k, int first, std::size_t count = SIZE_MAX) {
    const auto& cols = core_.key(k).columns;
    const std::size_t n = std::min(count, cols.size());
    int col = 0;
    detail::each_column(rec, [&](const char*, auto& m, FieldType) {
      for (std::size_t j = 0; j < n; ++j)
        if (cols[j] == col) bind_one(s, first + static_cast<int>(j), m);
      ++col;
    });
    return first + static_cast<int>(cols.size());
  }

  // `only`: the columns to read (read_only()); null for every one.
  void read_row(RecFileCore::Stmt* s, const char* only = nullptr) {
    core_.set_current(RecFileCore::column_int(s, 0));
    read_into(s, rec, only);
  }
  // A column of a scan that reads some only: where its field lies in the
  // record and how it is read, found once for the scan rather than by
  // visiting every field of every record.
  struct ColumnRead {
    int col;
    std::size_t offset;
    void (*read)(RecFileCore::Stmt*, int, void*);
  };
  template <class M>
  static void read_member(RecFileCore::Stmt* s, int i, void* at) {
    M& m = *static_cast<M*>(at);
    if constexpr (requires { M::width; }) RecFileCore::column_text(s, i, m.data(), M::width);
    else if constexpr (std::is_same_v<M, Decimal>) m.raw = RecFileCore::column_int(s, i);
    else m = static_cast<M>(RecFileCore::column_int(s, i));
  }
  void list_reads() {
    scan_reads_.clear();
    if (scan_cols_.empty()) return;
    std::size_t i = 0;
    detail::each_column(rec, [&](const char*, auto& m, FieldType) {
      using M = std::remove_reference_t<decltype(m)>;
      if (scan_cols_[i]) {
        const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&m) - reinterpret_cast<const char*>(&rec));
        scan_reads_.push_back({static_cast<int>(i + 1), offset, &read_member<M>});
      }
      ++i;
    });
  }
  void read_listed(RecFileCore::Stmt* s) {
    core_.set_current(RecFileCore::column_int(s, 0));
    char* base = reinterpret_cast<char*>(&rec);
    for (const ColumnRead& c : scan_reads_) c.read(s, c.col, base + c.offset);
  }

  static void read_into(RecFileCore::Stmt* s, T& into, const char* only) {
    int i = 1;
    detail::each_column(into, [&](const char*, auto& m, FieldType) {
      using M = std::remove_reference_t<decltype(m)>;
      if (only != nullptr && only[i - 1] == 0) {
        ++i;
        return;
      }
      if constexpr (requires { M::width; }) RecFileCore::column_text(s, i, m.data(), M::width);
      else if constexpr (std::is_same_v<M, Decimal>) m.raw = RecFileCore::column_int(s, i);
      else m = static_cast<M>(RecFileCore::column_int(s, i));
      ++i;
    });
  }

  // The columns a scan reads: those asked for, and on a server the scan
  // key's as well; on the files a key field not asked for is read only when
  // the scan must go on from the record last read (settle_keys()).
  void key_fields() {
    scan_cols_ = wanted_;
    lazy_keys_ = false;
    if (scan_cols_.empty() || start_key_ < 0) return;
    key_cols_.assign(scan_cols_.size(), 0);
    for (int c : core_.key(start_key_).columns) {
      const auto i = static_cast<std::size_t>(c);
      key_cols_[i] = 1;
      if (core_.on_server()) scan_cols_[i] = 1;
      else if (!wanted_[i]) lazy_keys_ = true;
    }
  }
  void scan_fields() {
    key_fields();
    list_reads();
    core_.set_scan_columns(scan_cols_);
  }

  // The row of last_entry(): position, then the key's columns, then the
  // covered ones, in the order the core lists them.
  void read_key_row(RecFileCore::Stmt* s, KeyId k) {
    core_.set_current(RecFileCore::column_int(s, 0));
    const auto& cols = core_.key(k).columns;
    const auto& cover = core_.key(k).covers;
    int col = 0;
    detail::each_column(rec, [&](const char*, auto& m, FieldType) {
      using M = std::remove_reference_t<decltype(m)>;
      auto take = [&](int i) {
        if constexpr (requires { M::width; }) RecFileCore::column_text(s, i, m.data(), M::width);
        else if constexpr (std::is_same_v<M, Decimal>) m.raw = RecFileCore::column_int(s, i);
        else m = static_cast<M>(RecFileCore::column_int(s, i));
      };
      for (std::size_t j = 0; j < cols.size(); ++j)
        if (cols[j] == col) take(1 + static_cast<int>(j));
      for (std::size_t j = 0; j < cover.size(); ++j)
        if (cover[j] == col) take(1 + static_cast<int>(cols.size() + j));
      ++col;
    });
  }

  int finish_read(RecFileCore::Stmt* s) {
    int rc = core_.step_read(s);
    if (rc == kOk) {
      read_row(s);
      partial_ = false;
    }
    core_.reset(s);
    return rc;
  }

  // The key values of the record last read by a lazy scan, into last_: read
  // by its position while the scan still holds the view it was read in (from
  // the core just before the scan ends, or before a turn), so the record is
  // there. After the scan has run to its end the view may be a later one, in
  // which the record can be gone (keys_lost_). The error state is kept.
  void settle_keys() {
    if (keys_fresh_) return;
    keys_fresh_ = true;
    keys_lost_ = true;
    const int code = core_.errcode();
    std::string text = core_.error();
    if (auto* s = core_.write_stmt(RecFileCore::Op::GetPos)) {
      RecFileCore::bind_int(s, 1, keys_at_);
      if (core_.step_read(s) == kOk) {
        read_into(s, last_, key_cols_.data());
        keys_lost_ = false;
      }
      core_.reset(s);
    }
    core_.restore_error(code, std::move(text));
  }
  static void scan_leaving(void* self) { static_cast<RecFile*>(self)->settle_keys(); }

  // A scan is described by where set() put it; the statement itself is
  // opened on the first read. After a record has been read, a change of
  // direction continues from that record; after the end was reached in one
  // direction, the other direction starts with the last record read.
  void start(KeyId k, bool with_pos, RecPos pos) {
    core_.scan_close();
    start_key_ = k;
    start_with_pos_ = with_pos;
    start_pos_ = pos;
    start_values_ = rec;
    scan_fields();
    state_ = State::Positioned;
    pending_ = false;
    read_since_set_ = false;
    keys_fresh_ = true;
    keys_lost_ = false;
  }

  bool reopen(bool forward) {
    pending_ = false;
    const T* values = &start_values_;
    bool incl = true;
    RecPos pos = start_with_pos_ ? start_pos_
                 : forward       ? std::numeric_limits<RecPos>::min()
                                 : std::numeric_limits<RecPos>::max();
    if (state_ == State::Unset) {
      core_.set_error(kErrNoMore, "not positioned");
      return false;
    }
    T end_values{};
    if (read_since_set_) {
      settle_keys();
      values = &last_;
      pos = core_.current();
      // Past the end in one direction, the last record read is next in the other.
      incl = state_ == State::AtEnd;
      if (keys_lost_) {
        if (state_ != State::AtEnd) {
          core_.set_error(kErrNoRecord, "the record last read is no longer on file");
          return false;
        }
        // Gone since the end was reached: the other direction starts at the
        // file's end of the key.
        detail::each_column(end_values, [&](const char*, auto& m, FieldType) { detail::set_extreme(m, !forward); });
        values = &end_values;
        pos = forward ? std::numeric_limits<RecPos>::min() : std::numeric_limits<RecPos>::max();
      }
    }
    state_ = read_since_set_ ? State::Reading : State::Positioned;
    // From the very end of a key every entry is taken: no bound to compare.
    const bool edge = start_key_ >= 0 && incl && !core_.on_server() &&
                      pos == (forward ? std::numeric_limits<RecPos>::min() : std::numeric_limits<RecPos>::max()) &&
                      at_extreme(*values, !forward);
    auto* s = edge ? core_.scan_open_edge(start_key_, forward) : core_.scan_open(start_key_, forward, incl, pos);
    if (!s) return false;
    if (start_key_ >= 0 && !edge) {
      T keep = rec;
      rec = *values;
      bind_key(s, start_key_, 1);
      rec = keep;
    }
    dir_ = forward;
    return true;
  }

  // Whether the key fields of `v` are all low values (high: all high), as
  // clear(Fill::Low) or clear(Fill::High) leave them.
  bool at_extreme(const T& v, bool high) const {
    const auto& cols = core_.key(start_key_).columns;
    bool all = true;
    int col = 0;
    detail::each_column(const_cast<T&>(v), [&](const char*, auto& m, FieldType) {
      using M = std::remove_reference_t<decltype(m)>;
      if (all && std::find(cols.begin(), cols.end(), col) != cols.end()) {
        if constexpr (requires { M::width; }) {
          for (std::size_t i = 0; i < M::width && all; ++i) all = m.view()[i] == (high ? '\xFF' : '\0');
        } else {
          M e{};
          detail::set_extreme(e, high);
          if constexpr (std::is_same_v<M, Decimal>) all = m.raw == e.raw;
          else all = m == e;
        }
      }
      ++col;
    });
    return all;
  }

  // Brings the scan to a row in this direction; false at the end.
  bool advance(bool forward, int& rc) {
    if (state_ == State::AtEnd && dir_ == forward) {
      rc = kErrNoMore;
      core_.set_error(rc);
      return false;
    }
    if (!core_.scan() || dir_ != forward) {
      if (!reopen(forward)) {
        rc = core_.errcode();
        return false;
      }
    }
    if (pending_) {
      rc = kOk;
      return true;
    }
    rc = core_.scan_step();
    if (rc == kOk) {
      pending_ = true;
      return true;
    }
    core_.scan_close();
    if (rc == kErrNoMore) {
      state_ = State::AtEnd;
      dir_ = forward;
    }
    return false;
  }

  int step(bool forward) {
    int rc = kOk;
    if (!advance(forward, rc)) return rc;
    pending_ = false;
    if (scan_cols_.empty()) read_row(core_.scan());
    else read_listed(core_.scan());
    partial_ = !scan_cols_.empty();
    if (lazy_keys_) {
      keys_at_ = core_.current();
      keys_fresh_ = false;
    } else {
      last_ = rec;
    }
    read_since_set_ = true;
    state_ = State::Reading;
    core_.set_error(kOk);
    return kOk;
  }

  bool peek(bool forward) {
    int rc = kOk;
    bool ok = advance(forward, rc);
    if (!ok && rc == kErrNoMore) core_.set_error(kOk);
    return ok;
  }

  enum class State : std::uint8_t { Unset, Positioned, Reading, AtEnd };

  RecFileCore core_;
  KeyId start_key_ = -1;
  bool start_with_pos_ = false;
  RecPos start_pos_ = 0;
  T start_values_{};
  T last_{};
  State state_ = State::Unset;
  bool dir_ = true;
  bool pending_ = false;
  bool read_since_set_ = false;
  std::vector<char> wanted_;     // read_only(); empty for every field
  std::vector<char> scan_cols_;  // the columns the scan reads (empty: all)
  std::vector<ColumnRead> scan_reads_;  // how, when not all
  std::vector<char> key_cols_;   // the scan key's columns
  bool lazy_keys_ = false;       // key fields left out of scan_cols_
  bool keys_fresh_ = true;       // last_ holds the key values of the record last read
  bool keys_lost_ = false;       // that record was gone when they were read
  RecPos keys_at_ = 0;           // its position
  bool partial_ = false;         // the buffer was filled by a read_only() scan
};

// Copies every record of `from` into `to` (open handles of one declaration,
// on either backend), positions kept; `to` is normally empty (a record
// already at a position gives 40). Into a server table it is one bulk copy,
// otherwise one transaction of adds. `from`'s error state on a failed read,
// `to`'s on a failed write; `copied` counts the records.
template <class T>
[[nodiscard]] int copy_records(RecFile<T>& from, RecFile<T>& to, std::int64_t* copied = nullptr) {
  std::int64_t n = 0;
  if (copied) *copied = 0;
  const bool bulk = to.on_server();
  int rc = bulk ? to.core().copy_begin() : to.lock(30);
  if (rc != kOk) return rc;
  std::string row;
  from.set_order();
  while ((rc = from.next()) == kOk) {
    if (bulk) {
      RecFileCore::copy_int(row, from.position());
      detail::each_column(from.rec, [&](const char*, auto& m, FieldType) {
        using M = std::remove_cvref_t<decltype(m)>;
        if constexpr (requires { M::width; }) RecFileCore::copy_text(row, m.view());
        else if constexpr (std::is_same_v<M, Decimal>) RecFileCore::copy_int(row, m.raw);
        else RecFileCore::copy_int(row, static_cast<std::int64_t>(m));
      });
      rc = to.core().copy_row(row);
    } else {
      to.rec = from.rec;
      rc = to.add_at(from.position());
    }
    if (rc != kOk) break;
    ++n;
  }
  from.stop();
  if (rc == kErrNoMore) rc = kOk;
  if (bulk) {
    const int end = to.core().copy_end(rc == kOk);
    if (rc == kOk) rc = end;
  } else if (rc == kOk) {
    rc = to.unlock();
  } else {
    to.core().rollback();
  }
  if (rc == kOk && copied) *copied = n;
  return rc;
}

}  // namespace svc
