#pragma once
// The server engine of a record file: one table of the site's schema on a
// database server, reached through libpq. RecFileCore hands it every
// operation of a handle opened on a server; it keeps the same codes and the
// same rules as the SQLite engine (see "The record layer on a server" in
// docs/ARCHITECTURE.md). Private to the record layer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/recfile/backup.h"
#include "services/recfile/recfile.h"

struct sqlite3_stmt;
struct pg_result;

namespace svc {

// A statement of either engine, as RecFile<T> sees it.
struct RecFileCore::Stmt {
  sqlite3_stmt* lite = nullptr;
  bool pg = false;
};

struct PgConn;
struct PgStmt;
class PgFile;

// An add kept to go to the server with its transaction's commit.
struct PgKeptAdd {
  PgFile* owner;
  PgStmt* s;
  std::vector<std::string> vals;
};

// The archive copy of backup.h on the server: one transaction inside it.
CopyResult pg_copy_file(const std::string& from, const std::string& to, std::string_view empty_table, int wait_ms,
                        const CopySteps& steps);
CopyResult pg_publish_copy(const std::string& to);
EmptyResult pg_empty_copied(const std::string& file, const std::string& copy, int wait_ms);

class PgFile {
 public:
  PgFile(RecFileCore& core, std::string conninfo);
  ~PgFile();
  PgFile(const PgFile&) = delete;
  PgFile& operator=(const PgFile&) = delete;

  [[nodiscard]] int open(const std::string& path, OpenMode mode);
  [[nodiscard]] int create(const std::string& path);
  [[nodiscard]] int open_within(RecFileCore& host);
  void close();
  void rollback();
  [[nodiscard]] int trim_through(RecPos last);
  [[nodiscard]] int begin_read();
  [[nodiscard]] int end_read();
  [[nodiscard]] int lock(int wait_seconds);
  [[nodiscard]] int unlock();
  // With `then` (a read): outside a transaction it goes to the server with
  // the lock, in the same round trip, and its step takes the result.
  [[nodiscard]] int lock_key(std::string_view key, int wait_seconds, PgStmt* then = nullptr);
  [[nodiscard]] int lock_key_then(std::string_view key, int wait_seconds, RecFileCore::Stmt* read) {
    return lock_key(key, wait_seconds, as_pg(read));
  }
  static PgStmt* as_pg(RecFileCore::Stmt* s);
  [[nodiscard]] int lock_tail();
  [[nodiscard]] int hold(int wait_seconds);
  [[nodiscard]] int release();
  [[nodiscard]] int empty();
  [[nodiscard]] int pack();
  [[nodiscard]] int build_index(KeyId k);
  [[nodiscard]] int build_keys();
  [[nodiscard]] int verify();
  [[nodiscard]] std::int64_t records();
  [[nodiscard]] int checkpoint();

  RecFileCore::Stmt* write_stmt(RecFileCore::Op op);
  RecFileCore::Stmt* get_key_stmt(KeyId k);
  RecFileCore::Stmt* last_entry_stmt(KeyId k, int prefix);
  RecFileCore::Stmt* last_record_stmt(KeyId k, int prefix);
  RecFileCore::Stmt* scan_open(KeyId k, bool forward, bool incl, RecPos pos);
  [[nodiscard]] int scan_step(RecFileCore::Stmt* s);
  void scan_close(RecFileCore::Stmt* s);
  [[nodiscard]] int step_write(RecFileCore::Stmt* s);
  [[nodiscard]] int step_read(RecFileCore::Stmt* s);
  std::int64_t last_insert_pos() const { return last_pos_; }
  const std::string& conninfo() const { return conninfo_; }

  static void reset(RecFileCore::Stmt* s);
  static void bind_int(RecFileCore::Stmt* s, int i, std::int64_t v);
  static void bind_text(RecFileCore::Stmt* s, int i, std::string_view cp437);
  static std::int64_t column_int(RecFileCore::Stmt* s, int i);
  static void column_text(RecFileCore::Stmt* s, int i, char* out, std::size_t cap);

  [[nodiscard]] int copy_begin();
  [[nodiscard]] int copy_row(std::string& row);
  [[nodiscard]] int copy_end(bool keep);

 private:
  // Runs a prepared statement; on success the statement holds the result.
  // A lost connection outside a transaction is made again once.
  [[nodiscard]] int run(PgStmt& s, bool saved = false);
  [[nodiscard]] int run_saved(PgStmt& s, const char* const* params);
  // Runs SQL without parameters (identifiers from declarations only).
  [[nodiscard]] int exec(const std::string& sql, std::string_view what = {});
  [[nodiscard]] int fail(int code, std::string_view detail);
  [[nodiscard]] int fail_result(const void* res, std::string_view what, int busy_code);
  [[nodiscard]] int lost(std::string_view what);
  [[nodiscard]] bool reconnect();
  [[nodiscard]] int connect();
  [[nodiscard]] int check_layout();
  [[nodiscard]] int make_table(const std::string& key, const std::string& host_key);
  [[nodiscard]] int lookup(const std::string& key);  // kOk, kErrFileNotFound or an error
  [[nodiscard]] int take_open_lock(OpenMode mode);
  [[nodiscard]] int end_level();
  [[nodiscard]] int leave_level(int& depth, std::string_view without);
  [[nodiscard]] int set_timeout(int ms);
  bool conn_in_tx() const;
  bool in_tx() const { return core_.lock_depth_ > 0 || core_.hold_depth_ > 0; }
  bool not_open();
  PgStmt* stmt(std::vector<PgStmt*>& slots, std::size_t slot, std::string sql, std::vector<unsigned> types);
  std::string col(int i) const;
  std::string not_blank(const ResolvedKey& k) const;
  std::string index_sql(const ResolvedKey& k) const;
  std::string index_name(const ResolvedKey& k) const;
  std::string select_list(const std::vector<char>& only = {}) const;
  std::vector<unsigned> key_types(const ResolvedKey& k, std::size_t n) const;
  PgStmt* scan_stmt(KeyId k, bool forward, bool incl, int limit, bool locking);
  [[nodiscard]] int fetch_page(PgStmt& s);
  // The transaction's advisory lock on one key of this table.
  [[nodiscard]] int take_key_lock(std::string_view key, bool saved);
  [[nodiscard]] int wait_for_log();
  PgStmt& key_lock_stmt(std::string_view key, bool commit_fast = false);
  // Whether this handle's tail lock lets its commit go before the disk.
  bool tail_fast() const;
  [[nodiscard]] int send_tail_lock();
  [[nodiscard]] int send_deferred();
  ::pg_result* commit_with(PgStmt* lock, PgStmt* s, const std::vector<std::string>& vals, bool fast, bool wait_log,
                           bool& log_waited, ::pg_result*& failed, PgFile* link, const std::vector<PgKeptAdd>& adds);
  [[nodiscard]] int send_kept_adds();
  // A chained table's entries are added to its pending entries without a
  // turn and linked on after their commit (see link_pending).
  bool chained() const;
 public:
  // The next add() of a file no key can refuse an add of, inside a
  // transaction, goes to the server with the transaction's next statement
  // or its commit (RecFile::add_kept).
  void keep_next_add();
 private:
  bool has_unique_key() const;
  std::string pend_table() const;   // qualified and quoted
  std::string link_function() const;  // qualified and quoted, without its argument
  std::string linking_ddl() const;  // makes (or makes again) both
  [[nodiscard]] int ensure_linking();
  // Links the pending entries committed so far onto the chain: waiting for
  // the linker at work with `wait`, else only when none is. Its own
  // transaction; the handle's error state is left as it was.
  void link_pending(bool wait);
  [[nodiscard]] int begin_with_key_lock(std::string_view key, int wait_ms, PgStmt* then = nullptr);
  [[nodiscard]] int lock_taken(int rc, bool first);
  [[nodiscard]] int run_after_tail_lock(PgStmt& s, const char* const* pv);

  RecFileCore& core_;
  std::string conninfo_;
  std::shared_ptr<PgConn> conn_;
  std::string key_;    // the catalog's name of the file
  std::string tbl_;    // the table's own name
  std::string table_;  // schema-qualified and quoted
  std::string seq_;    // the position sequence, qualified
  int id_ = 0;         // catalog number
  OpenMode mode_ = OpenMode::Shared;
  bool began_ = false;    // this handle began the connection's transaction
  bool reading_ = false;  // a read transaction of begin_read()
  bool copying_ = false;
  bool keep_next_ = false;  // keep_next_add()
  std::int64_t last_pos_ = 0;
  std::string prefix_;    // statement names of this handle
  std::vector<std::unique_ptr<PgStmt>> owned_;
  std::vector<PgStmt*> write_;
  std::vector<PgStmt*> get_key_;
  std::vector<PgStmt*> scans_;
  std::vector<char> scan_columns_;  // the columns of the statements in scans_
  std::vector<PgStmt*> last_entry_;
  std::vector<PgStmt*> last_record_;
  std::vector<PgStmt*> key_lock_;
};

}  // namespace svc
