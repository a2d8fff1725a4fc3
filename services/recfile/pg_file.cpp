#include "services/recfile/pg_file.h"

#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "services/core/cp437.h"
#include "services/recfile/sql_names.h"

namespace svc {

// A connection links the pending entries on after every this many commits
// that added some: each link then moves several entries, and most commits
// need no statement more. Readers link before they read, whatever is left.
constexpr int kLinkEvery = 8;

// One connection to the server: a handle's own, shared with the handles
// opened within it.
struct PgConn {
  PGconn* c = nullptr;
  std::string schema;  // the site's schema, quoted
  std::string schema_name;
  int gen = 0;  // counts connections made: statements are prepared once per connection
  int next_handle = 0;
  int timeout_ms = -1;  // the session's lock_timeout
  struct OpenLock {
    int id;
    bool exclusive;
  };
  std::vector<OpenLock> open_locks;  // taken again after a reconnect
  // The transaction holds a tail lock: its commit lets the lock go without
  // waiting for the disk, and the disk is waited for after it.
  bool tail_locked = false;
  // The tail lock's statement already let the commit go without waiting
  // for the disk (one statement fewer while the tail is held).
  bool tail_fast = false;
  // A tail lock asked for and not yet sent: it goes to the server with the
  // handle's next statement (the read of the last record), one round trip.
  PgFile* tail_pending = nullptr;
  PgFile* tail_owner = nullptr;
  // The tail owner's add, kept to go to the server with the commit (one
  // round trip); any other statement sends it first.
  PgStmt* deferred = nullptr;
  std::vector<std::string> deferred_vals;
  // The tail owner's adds are pending entries of a chained table: kept for
  // the commit like the add under a tail lock, with no lock to take.
  bool pend_kept = false;
  // The chained table whose pending entries this transaction added: they
  // are linked after its commit, in the same round trip, every
  // kLinkEvery commits of such entries (see link_pending).
  PgFile* link_after = nullptr;
  // Adds kept to go to the server with the transaction's next statement or
  // its commit (RecFile::add_kept), in order, before the tail owner's add.
  std::vector<PgKeptAdd> kept_adds;
  int unlinked = 0;  // commits of pending entries since this connection last linked
  bool linked_soon() {
    if (++unlinked < kLinkEvery) return false;
    unlinked = 0;
    return true;
  }
  void end_tail() {
    tail_locked = false;
    tail_fast = false;
    tail_pending = nullptr;
    tail_owner = nullptr;
    deferred = nullptr;
    pend_kept = false;
    link_after = nullptr;
    kept_adds.clear();
  }
  bool flush_works = true;  // the server lets us wait for its log
  ~PgConn() {
    if (c) PQfinish(c);
  }
};

struct PgStmt : RecFileCore::Stmt {
  std::string name;
  std::string sql;
  std::vector<Oid> types;
  std::vector<std::string> vals;
  int gen = -1;
  PGresult* res = nullptr;
  int row = -1;
  // A scan's statement: its key, direction, whether it starts at its
  // values or after them, and its LIMIT; and the size of the page it holds.
  KeyId key = -1;
  bool forward = true;
  bool incl = true;
  int page = 0;
  int limit = 0;
  // Its result came with the statements before it (a key lock's round
  // trip): the next step takes it rather than running it.
  bool ready = false;
  ~PgStmt() {
    if (res) PQclear(res);
  }
  void clear_result() {
    if (res) PQclear(res);
    res = nullptr;
    row = -1;
    ready = false;
  }
};

namespace {

constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;
// The first number of the two-number advisory locks of this system: the
// second is the catalog number of the table ("VRL").
constexpr int kLockClass = 0x56524C;
// The class of the transaction-scoped locks on one key of a table (a punch's
// employee; the empty key is the table's tail): the second number is the
// server's hash of the qualified table name and the key.
constexpr int kKeyLockClass = kLockClass + 1;
constexpr int kFirstPage = 32;  // a screen table's page in one round trip
constexpr std::size_t kChainedSlot = 6;  // write_: the chained add
// A one-statement transaction that writes to the server's log: when it
// returns, everything committed before it is on disk.
constexpr const char* kWaitForLog = "SELECT pg_logical_emit_message(true, 'vrl', 'sync')";
constexpr int kMaxPage = 1024;
// The sizes a scan's pages take: one record in a hold, else doubling.
constexpr std::array<int, 7> kPageSizes{1, kFirstPage, 64, 128, 256, 512, kMaxPage};
// The largest code point: positions after every stored text.
constexpr std::string_view kHighText = "\xF4\x8F\xBF\xBF";

PgStmt* pg(RecFileCore::Stmt* s) { return static_cast<PgStmt*>(s); }

using detail::is_text;
using detail::quote;

std::string sqlstate(const PGresult* r) {
  const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return s ? s : "";
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string holder_name() {
  char host[256] = {0};
  ::gethostname(host, sizeof host - 1);
  return "vrl " + std::string(host) + " pid " + std::to_string(::getpid());
}

// The first schema of a search_path setting, unquoted; "" for "$user"
// (the server shows its default as "\"$user\", public", quoted).
std::string first_schema(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size() && path[i] == ' ') ++i;
  if (i < path.size() && path[i] == '"') {
    for (++i; i < path.size(); ++i) {
      if (path[i] == '"') {
        if (i + 1 < path.size() && path[i + 1] == '"') {
          out += '"';
          ++i;
          continue;
        }
        break;
      }
      out += path[i];
    }
    return out == "$user" ? "" : out;
  }
  while (i < path.size() && path[i] != ',') out += path[i++];
  out = trim(out);
  return out == "$user" ? "" : out;
}

// The catalog's name of a file: the last two parts of its path (its
// directory's name and its own), so stations that keep the data directory
// at different places name the same table.
std::string& site_home() {
  static std::string h;
  return h;
}

std::string catalog_key(const std::string& path) {
  // A file of the program directory itself goes by its name alone.
  if (const std::string& home = site_home(); !home.empty()) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && path.compare(0, slash + 1, home) == 0) return path.substr(slash + 1);
  }
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty() && cur != ".") parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  if (parts.empty()) return path;
  if (parts.size() == 1) return parts.back();
  return parts[parts.size() - 2] + "/" + parts.back();
}

// Connects; kOk, kErrNoServer (with the library's message) or another code.
int pg_connect(const std::string& conninfo, PgConn& pc, std::string& msg) {
  if (std::string why = server_setting_problem(conninfo); !why.empty()) {
    msg = why;
    return why.find("password") != std::string::npos ? kErrAccessDenied : kErrEngine;
  }
  const std::string app = holder_name();
  const char* keys[] = {"connect_timeout", "dbname", "application_name", "client_encoding", nullptr};
  const char* vals[] = {"10", conninfo.c_str(), app.c_str(), "UTF8", nullptr};
  pc.c = PQconnectdbParams(keys, vals, 1);
  if (!pc.c || PQstatus(pc.c) != CONNECTION_OK) {
    msg = pc.c ? trim(PQerrorMessage(pc.c)) : "out of memory";
    if (pc.c) PQfinish(pc.c);
    pc.c = nullptr;
    return kErrNoServer;
  }
  // The server's notices ("already exists, skipping", ...) would go to
  // standard error, over the screen; every failure comes back as an error.
  PQsetNoticeProcessor(pc.c, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(pc.c, "SELECT current_setting('search_path'), coalesce(current_schema(), 'public')");
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    msg = trim(PQerrorMessage(pc.c));
    PQclear(r);
    return kErrEngine;
  }
  std::string name = first_schema(PQgetvalue(r, 0, 0));
  if (name.empty()) name = PQgetvalue(r, 0, 1);
  PQclear(r);
  pc.schema_name = name;
  pc.schema = quote(name);
  // A commit that lets the journal's tail go early waits for the server's
  // log afterwards (wait_for_log); where the server refuses that wait, every
  // commit waits at the commit itself, so no commit is confirmed undurable.
  r = PQexec(pc.c, "SELECT pg_logical_emit_message(false, 'vrl', 'connected')");
  pc.flush_works = PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  ++pc.gen;
  return kOk;
}

// Runs SQL without parameters on a connection; the result or nullptr with
// the message.
bool simple(PGconn* c, const std::string& sql, std::string& msg, std::string* state = nullptr) {
  PGresult* r = PQexec(c, sql.c_str());
  const auto st = PQresultStatus(r);
  const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  if (!ok) {
    msg = trim(PQerrorMessage(c));
    if (state) *state = sqlstate(r);
  }
  PQclear(r);
  return ok;
}

// The site's schema, the catalog and the append-only trigger's function,
// made once per site (one station at a time).
int ensure_site(PgConn& pc, std::string& msg) {
  const std::string cat = pc.schema + ".vrl_catalog";
  {
    const char* v[] = {cat.c_str()};
    PGresult* r = PQexecParams(pc.c, "SELECT to_regclass($1) IS NOT NULL", 1, nullptr, v, nullptr, nullptr, 0);
    const bool there = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
    if (there) return kOk;
  }
  const std::string sql =
      "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kLockClass) + ", 0); CREATE SCHEMA IF NOT EXISTS " +
      pc.schema + "; CREATE TABLE IF NOT EXISTS " + cat +
      " (id serial PRIMARY KEY, path text COLLATE \"C\" NOT NULL UNIQUE, tbl text NOT NULL UNIQUE, host text);"
      " CREATE OR REPLACE FUNCTION " + pc.schema +
      ".vrl_append_only() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN"
      " IF TG_OP = 'DELETE' AND current_setting('vrl.trim', true) = 'on' THEN RETURN OLD; END IF;"
      " RAISE EXCEPTION 'records of this file are never changed'; END $f$; COMMIT";
  if (!simple(pc.c, sql, msg)) {
    std::string ignore;
    (void)simple(pc.c, "ROLLBACK", ignore);
    return PQstatus(pc.c) == CONNECTION_OK ? kErrEngine : kErrNoServer;
  }
  return kOk;
}

// The end of a pipeline whose results have all been read: its sync point
// (when everything was sent), then back to one statement at a time. False
// when the pipeline did not come back whole.
bool end_pipeline(PGconn* c, bool sent) {
  if (sent) {
    PGresult* sync = PQgetResult(c);
    sent = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
  }
  (void)PQexitPipelineMode(c);
  return sent;
}

}  // namespace

// ---- the handle ----

PgFile::PgFile(RecFileCore& core, std::string conninfo) : core_(core), conninfo_(std::move(conninfo)) {}

PgFile::~PgFile() = default;

int PgFile::fail(int code, std::string_view detail) {
  core_.set_error(code, detail);
  return code;
}

bool PgFile::not_open() {
  if (conn_ && conn_->c) return false;
  core_.set_error(kErrNotOpen, core_.decl_.base);
  return true;
}

int PgFile::connect() {
  conn_ = std::make_shared<PgConn>();
  std::string msg;
  int rc = pg_connect(conninfo_, *conn_, msg);
  if (rc != kOk) {
    conn_.reset();
    return fail(rc, msg);
  }
  prefix_ = "h" + std::to_string(conn_->next_handle++) + "_";
  return set_timeout(core_.busy_limit_ms_);
}

int PgFile::set_timeout(int ms) {
  ms = std::max(ms, 1);  // 0 would mean no limit at all
  if (conn_->timeout_ms == ms) return kOk;
  if (exec("SET lock_timeout = " + std::to_string(ms)) != kOk) return core_.err_;
  conn_->timeout_ms = ms;
  return kOk;
}

bool PgFile::conn_in_tx() const {
  const auto t = PQtransactionStatus(conn_->c);
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool PgFile::reconnect() {
  PQreset(conn_->c);
  if (PQstatus(conn_->c) != CONNECTION_OK) return false;
  ++conn_->gen;
  conn_->timeout_ms = -1;
  std::string msg;
  for (const auto& l : conn_->open_locks) {
    const std::string sql = std::string("SELECT ") +
                            (l.exclusive ? "pg_try_advisory_lock(" : "pg_try_advisory_lock_shared(") +
                            std::to_string(kLockClass) + ", " + std::to_string(l.id) + ")";
    PGresult* r = PQexec(conn_->c, sql.c_str());
    const bool got = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
    if (!got) return false;
  }
  return set_timeout(core_.busy_limit_ms_) == kOk;
}

// The connection is gone: what a lock or hold did is undone by the server.
int PgFile::lost(std::string_view what) {
  const std::string msg = trim(PQerrorMessage(conn_->c));
  core_.lock_depth_ = 0;
  core_.hold_depth_ = 0;
  began_ = false;
  reading_ = false;
  copying_ = false;
  conn_->end_tail();
  (void)reconnect();  // ready for the next call, should the server be back
  return fail(kErrNoServer, std::string(what) + (what.empty() ? "" : ": ") + msg);
}

int PgFile::fail_result(const void* res, std::string_view what, int busy_code) {
  const auto* r = static_cast<const PGresult*>(res);
  const std::string st = sqlstate(r);
  std::string msg = r ? trim(PQresultErrorMessage(r)) : trim(PQerrorMessage(conn_->c));
  if (!what.empty()) msg = std::string(what) + ": " + msg;
  if (st == "23505") return fail(kErrDuplicate, {});
  if (st == "55P03" || st == "40P01") return fail(busy_code, core_.path_);
  if (st == "53100") {
    core_.err_ = kErrDiskFull;
    core_.errtext_ = "THE DISK IS FULL: the database server has no room left for " + core_.path_ +
                     ". Ask its administrator to make room, then try again.";
    return kErrDiskFull;
  }
  if (st == "42501") return fail(kErrAccessDenied, msg);
  if (st == "42P01") return fail(kErrFileNotFound, core_.path_);
  if (st.rfind("08", 0) == 0 || st.rfind("57P", 0) == 0) return fail(kErrNoServer, msg);
  core_.err_ = kErrEngine;
  core_.errtext_ = msg;
  return kErrEngine;
}

int PgFile::exec(const std::string& sql, std::string_view what) {
  if (conn_ && !conn_->kept_adds.empty() && send_kept_adds() != kOk) return core_.err_;
  if (conn_ && conn_->tail_pending && send_tail_lock() != kOk) return core_.err_;
  if (conn_ && conn_->deferred && send_deferred() != kOk) return core_.err_;
  for (int attempt = 0;; ++attempt) {
    const bool in = conn_in_tx();
    PGresult* r = PQexec(conn_->c, sql.c_str());
    const auto st = PQresultStatus(r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      PQclear(r);
      return kOk;
    }
    if (PQstatus(conn_->c) == CONNECTION_BAD) {
      PQclear(r);
      if (in || attempt > 0 || !reconnect()) return lost(what);
      continue;
    }
    int rc = fail_result(r, what, core_.hold_depth_ > 0 ? kErrHeld : kErrInUse);
    PQclear(r);
    return rc;
  }
}

int PgFile::run(PgStmt& s, bool saved) {
  s.clear_result();
  if (!conn_->kept_adds.empty() && send_kept_adds() != kOk) return core_.err_;
  if (conn_->deferred && send_deferred() != kOk) return core_.err_;
  const bool key_lock = std::find(key_lock_.begin(), key_lock_.end(), &s) != key_lock_.end();
  const bool after_tail_lock = conn_->tail_pending == this && !saved && !key_lock;
  if (conn_->tail_pending && !after_tail_lock && !key_lock && send_tail_lock() != kOk) return core_.err_;
  for (int attempt = 0;; ++attempt) {
    const bool in = conn_in_tx();
    // (In a savepoint the statement is prepared there too: preparing a
    // locking read takes its lock on the table already.)
    if (s.gen != conn_->gen && !saved) {
      PGresult* p = PQprepare(conn_->c, s.name.c_str(), s.sql.c_str(), static_cast<int>(s.types.size()),
                              s.types.data());
      const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
      if (!ok) {
        if (PQstatus(conn_->c) == CONNECTION_BAD) {
          PQclear(p);
          if (in || attempt > 0 || !reconnect()) return lost("prepare");
          continue;
        }
        int rc = fail_result(p, "prepare", kErrInUse);
        PQclear(p);
        return rc;
      }
      PQclear(p);
      s.gen = conn_->gen;
    }
    const char* params[64];
    std::vector<const char*> more;
    const char** pv = params;
    if (s.vals.size() > 64) {
      more.resize(s.vals.size());
      pv = more.data();
    }
    for (std::size_t i = 0; i < s.vals.size(); ++i) pv[i] = s.vals[i].c_str();
    if (saved) return run_saved(s, pv);
    if (after_tail_lock) return run_after_tail_lock(s, pv);
    PGresult* r = PQexecPrepared(conn_->c, s.name.c_str(), static_cast<int>(s.vals.size()), pv, nullptr, nullptr, 0);
    const auto st = PQresultStatus(r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      s.res = r;
      return kOk;
    }
    if (PQstatus(conn_->c) == CONNECTION_BAD) {
      PQclear(r);
      if (in || attempt > 0 || !reconnect()) return lost({});
      continue;
    }
    int rc = fail_result(r, {}, core_.hold_depth_ > 0 ? kErrHeld : kErrInUse);
    PQclear(r);
    return rc;
  }
}

// Inside a transaction a failed statement would undo all of it: the
// statement runs inside a savepoint, so a failure costs only itself, as on
// the files. The three go to the server in one round trip (a pipeline).
int PgFile::run_saved(PgStmt& s, const char* const* pv) {
  PGconn* c = conn_->c;
  const int n = static_cast<int>(s.vals.size());
  const bool prepare = s.gen != conn_->gen;
  bool sent = PQenterPipelineMode(c) == 1 &&
              PQsendQueryParams(c, "SAVEPOINT vrl_s", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
              (!prepare || PQsendPrepare(c, s.name.c_str(), s.sql.c_str(), static_cast<int>(s.types.size()),
                                         s.types.data()) == 1) &&
              PQsendQueryPrepared(c, s.name.c_str(), n, pv, nullptr, nullptr, 0) == 1 &&
              PQsendQueryParams(c, "RELEASE SAVEPOINT vrl_s", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
              PQpipelineSync(c) == 1;
  // SAVEPOINT, the statement, RELEASE; a PREPARE before the statement.
  PGresult* all[4] = {nullptr, nullptr, nullptr, nullptr};
  const int count = prepare ? 4 : 3;
  for (int q = 0; sent && q < count; ++q) {
    all[q] = PQgetResult(c);
    if (!all[q]) {
      sent = false;
      break;
    }
    while (PGresult* extra = PQgetResult(c)) PQclear(extra);  // up to the end of this query
  }
  sent = end_pipeline(c, sent);
  PGresult* res[3] = {all[0], all[prepare ? 2 : 1], all[prepare ? 3 : 2]};
  PGresult* prep = prepare ? all[1] : nullptr;
  auto clear = [&] {
    PQclear(prep);
    prep = nullptr;
    for (auto*& r : res) {
      PQclear(r);
      r = nullptr;
    }
  };
  if (!sent || PQstatus(c) == CONNECTION_BAD) {
    clear();
    return lost({});
  }
  const auto ok = [](PGresult* r) {
    const auto st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  };
  if (prepare && ok(res[0]) && ok(prep)) s.gen = conn_->gen;
  if (ok(res[0]) && ok(res[1]) && ok(res[2])) {
    s.res = res[1];
    res[1] = nullptr;
    clear();
    return kOk;
  }
  PGresult* failed = !ok(res[0]) ? res[0] : prep && !ok(prep) ? prep : !ok(res[1]) ? res[1] : res[2];
  int rc = fail_result(failed, {}, core_.hold_depth_ > 0 ? kErrHeld : kErrInUse);
  const bool saved = ok(res[0]);
  clear();
  if (saved) {
    const int keep = core_.err_;
    std::string text = core_.errtext_;
    std::string ignore;
    (void)simple(c, "ROLLBACK TO SAVEPOINT vrl_s; RELEASE SAVEPOINT vrl_s", ignore);
    core_.restore_error(keep, text);
  }
  return rc;
}

PgStmt* PgFile::stmt(std::vector<PgStmt*>& slots, std::size_t slot, std::string sql, std::vector<unsigned> types) {
  if (slot >= slots.size()) slots.resize(slot + 1, nullptr);
  if (slots[slot]) return slots[slot];
  auto s = std::make_unique<PgStmt>();
  s->pg = true;
  s->name = prefix_ + std::to_string(owned_.size());
  s->sql = std::move(sql);
  s->types.assign(types.begin(), types.end());
  s->vals.assign(s->types.size(), std::string());
  slots[slot] = s.get();
  owned_.push_back(std::move(s));
  return slots[slot];
}

std::string PgFile::col(int i) const { return quote(core_.columns_[static_cast<std::size_t>(i)].name); }

std::string PgFile::select_list(const std::vector<char>& only) const {
  std::string s = "\"POS\"";
  for (std::size_t i = 0; i < core_.columns_.size(); ++i)
    s += only.empty() || only[i] ? "," + quote(core_.columns_[i].name) : std::string(",NULL");
  return s;
}

std::string PgFile::not_blank(const ResolvedKey& k) const {
  std::string s = "NOT (";
  for (std::size_t i = 0; i < k.columns.size(); ++i) {
    const auto& c = core_.columns_[static_cast<std::size_t>(k.columns[i])];
    if (i) s += " AND ";
    s += quote(c.name) + (is_text(c.type) ? "=''" : "=0");
  }
  return s + ")";
}

std::string PgFile::index_name(const ResolvedKey& k) const { return tbl_ + "_" + std::string(k.decl->name); }

std::string PgFile::index_sql(const ResolvedKey& k) const {
  std::string s = std::string("CREATE ") + (k.decl->unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                  quote(index_name(k)) + " ON " + table_ + " (";
  for (std::size_t i = 0; i < k.columns.size(); ++i) s += (i ? "," : "") + col(k.columns[i]);
  // Covered fields follow the position, so the index keeps the key's order.
  if (!k.covers.empty()) {
    s += ",\"POS\"";
    for (int c : k.covers) s += "," + col(c);
  }
  return s + ") WHERE " + not_blank(k);
}

std::vector<unsigned> PgFile::key_types(const ResolvedKey& k, std::size_t n) const {
  std::vector<unsigned> t;
  for (std::size_t i = 0; i < n && i < k.columns.size(); ++i)
    t.push_back(is_text(core_.columns_[static_cast<std::size_t>(k.columns[i])].type) ? kText : kInt8);
  return t;
}

int PgFile::lookup(const std::string& key) {
  const std::string sql = "SELECT id, tbl FROM " + conn_->schema + ".vrl_catalog WHERE path = $1";
  const char* v[] = {key.c_str()};
  // A file opened within another whose connection was lost meanwhile: the
  // connection is made again once, as for any statement.
  const bool in = conn_in_tx();
  PGresult* r = PQexecParams(conn_->c, sql.c_str(), 1, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK && PQstatus(conn_->c) == CONNECTION_BAD && !in && reconnect()) {
    PQclear(r);
    r = PQexecParams(conn_->c, sql.c_str(), 1, nullptr, v, nullptr, nullptr, 0);
  }
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    const std::string st = sqlstate(r);
    if (PQstatus(conn_->c) == CONNECTION_BAD) {
      PQclear(r);
      return lost("open");
    }
    int rc = st == "42P01" || st == "3F000" ? fail(kErrFileNotFound, core_.path_) : fail_result(r, "catalog", kErrInUse);
    PQclear(r);
    return rc;
  }
  if (PQntuples(r) == 0) {
    PQclear(r);
    return fail(kErrFileNotFound, core_.path_);
  }
  id_ = std::atoi(PQgetvalue(r, 0, 0));
  tbl_ = PQgetvalue(r, 0, 1);
  PQclear(r);
  key_ = key;
  table_ = conn_->schema + "." + quote(tbl_);
  seq_ = conn_->schema + "." + quote(tbl_ + "_POS_seq");
  return kOk;
}

int PgFile::take_open_lock(OpenMode mode) {
  const std::string sql = std::string("SELECT ") +
                          (mode == OpenMode::Exclusive ? "pg_try_advisory_lock($1::int, $2::int)"
                                                       : "pg_try_advisory_lock_shared($1::int, $2::int)");
  // The lock's second number is the table's own number in the database
  // (its oid moved into the int range), so sites of other schemas in the
  // same database never share it.
  std::string b;
  {
    const char* t[] = {table_.c_str()};
    PGresult* q = PQexecParams(conn_->c, "SELECT (to_regclass($1)::oid::bigint - 2147483648)::int", 1, nullptr, t,
                               nullptr, nullptr, 0);
    if (PQresultStatus(q) != PGRES_TUPLES_OK || PQgetisnull(q, 0, 0)) {
      int rc = fail_result(q, "open", kErrInUse);
      PQclear(q);
      return rc == kErrEngine || rc == kErrFileNotFound ? fail(kErrLayout, std::string(core_.decl_.base) + " table missing") : rc;
    }
    b = PQgetvalue(q, 0, 0);
    PQclear(q);
  }
  const std::string a = std::to_string(kLockClass);
  const char* v[] = {a.c_str(), b.c_str()};
  PGresult* r = PQexecParams(conn_->c, sql.c_str(), 2, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    int rc = fail_result(r, "open", kErrInUse);
    PQclear(r);
    return rc;
  }
  const bool got = std::string(PQgetvalue(r, 0, 0)) == "t";
  PQclear(r);
  if (got) {
    conn_->open_locks.push_back({std::atoi(b.c_str()), mode == OpenMode::Exclusive});
    mode_ = mode;
    return kOk;
  }
  // Who has it for one station alone, for the message.
  const char* who_sql =
      "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
      " WHERE l.locktype = 'advisory' AND l.classid = $1::oid AND l.objid = ($2::bigint & 4294967295)::oid"
      " AND l.objsubid = 2"
      " AND l.granted AND l.mode = 'ExclusiveLock' LIMIT 1";
  r = PQexecParams(conn_->c, who_sql, 2, nullptr, v, nullptr, nullptr, 0);
  std::string who;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) who = PQgetvalue(r, 0, 0);
  PQclear(r);
  return fail(kErrInUse, who.empty() ? core_.path_ : "open for one station at " + who);
}

int PgFile::check_layout() {
  const char* v[] = {table_.c_str()};
  PGresult* r = PQexecParams(conn_->c,
                             "SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0"
                             " AND NOT attisdropped ORDER BY attnum",
                             1, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    int rc = fail_result(r, "layout", kErrInUse);
    PQclear(r);
    return rc;
  }
  const int n = PQntuples(r);
  bool match = n == static_cast<int>(core_.columns_.size()) + 1 && std::string(PQgetvalue(r, 0, 0)) == "POS";
  for (int i = 1; match && i < n; ++i)
    if (core_.columns_[static_cast<std::size_t>(i - 1)].name != PQgetvalue(r, i, 0)) match = false;
  PQclear(r);
  if (!match)
    return fail(kErrLayout, std::string(core_.decl_.base) + (n == 0 ? " table missing" : " columns differ"));
  // A maintained key that is missing is made: the server builds it at once
  // and keeps it from then on.
  r = PQexecParams(conn_->c,
                   "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
                   " WHERE i.indrelid = to_regclass($1)",
                   1, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    int rc = fail_result(r, "layout", kErrInUse);
    PQclear(r);
    return rc;
  }
  std::vector<std::string> have;
  for (int i = 0; i < PQntuples(r); ++i) have.emplace_back(PQgetvalue(r, i, 0));
  PQclear(r);
  for (const auto& k : core_.keys_)
    if (k.decl->kind == KeyKind::Maintained && std::find(have.begin(), have.end(), index_name(k)) == have.end() &&
        exec(index_sql(k), "key") != kOk)
      return core_.err_;
  return kOk;
}

int PgFile::make_table(const std::string& key, const std::string& host_key) {
  const std::string cat = conn_->schema + ".vrl_catalog";
  const std::string base(core_.decl_.base);
  const std::string sql = "WITH n AS (SELECT nextval(pg_get_serial_sequence($1, 'id')) AS id) INSERT INTO " + cat +
                          " (id, path, tbl, host) SELECT id, $2, $3 || '_' || id, $4 FROM n RETURNING id, tbl";
  const char* v[] = {cat.c_str(), key.c_str(), base.c_str(), host_key.empty() ? nullptr : host_key.c_str()};
  PGresult* r = PQexecParams(conn_->c, sql.c_str(), 4, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    const std::string st = sqlstate(r);
    int rc = st == "23505" ? fail(kErrAccessDenied, core_.path_ + " already exists") : fail_result(r, "create", kErrInUse);
    PQclear(r);
    return rc;
  }
  id_ = std::atoi(PQgetvalue(r, 0, 0));
  tbl_ = PQgetvalue(r, 0, 1);
  PQclear(r);
  key_ = key;
  table_ = conn_->schema + "." + quote(tbl_);
  seq_ = conn_->schema + "." + quote(tbl_ + "_POS_seq");
  std::string ddl = "CREATE TABLE " + table_ + " (\"POS\" bigint NOT NULL PRIMARY KEY";
  for (const auto& c : core_.columns_)
    ddl += ", " + quote(c.name) + (is_text(c.type) ? " text COLLATE \"C\" NOT NULL DEFAULT ''" : " bigint NOT NULL DEFAULT 0");
  ddl += "); CREATE SEQUENCE " + seq_ + " OWNED BY " + table_ + ".\"POS\"; ALTER TABLE " + table_ +
         " ALTER \"POS\" SET DEFAULT nextval(" + "'" + seq_ + "'::regclass);";
  for (const auto& k : core_.keys_)
    if (k.decl->kind == KeyKind::Maintained) ddl += index_sql(k) + ";";
  if (core_.decl_.append_only)
    ddl += "CREATE TRIGGER " + quote(tbl_ + "_NO_CHANGE") + " BEFORE UPDATE OR DELETE ON " + table_ +
           " FOR EACH ROW EXECUTE FUNCTION " + conn_->schema + ".vrl_append_only();";
  if (chained()) ddl += linking_ddl();
  return exec(ddl, "create");
}

bool PgFile::chained() const { return !core_.decl_.chain_hash.empty(); }
void PgFile::keep_next_add() { keep_next_ = true; }
bool PgFile::has_unique_key() const {
  for (const auto& k : core_.keys_)
    if (k.decl->unique) return true;
  return false;
}
std::string PgFile::pend_table() const { return conn_->schema + "." + quote(tbl_ + "_PEND"); }
std::string PgFile::link_function() const { return conn_->schema + "." + quote(tbl_ + "_LINK"); }

// The pending entries (each with its digest, in the order added) and the
// function that links them on: under the table's tail lock, taken at once
// or waited for, it moves every pending entry it sees into the table in
// that order, each linked to the one before; it gives how many it moved,
// -1 when another linker was at work. Taken at once (an adder's), its
// transaction's commit does not wait for the disk: the entries it moves
// are on disk as pending ones, and a move lost with the server is made
// again by the next linker. A reader's waits, so that what it reads stays
// as it read it. Entries committed while it runs are
// left to the next one; every adder runs it after its commit and every
// reader before its scan, so none stays pending long.
std::string PgFile::linking_ddl() const {
  std::string cols;
  std::string ins;
  std::string vals;
  for (const auto& c : core_.columns_) {
    cols += ", " + quote(c.name) + (is_text(c.type) ? " text COLLATE \"C\" NOT NULL DEFAULT ''" : " bigint NOT NULL DEFAULT 0");
    ins += (ins.empty() ? "" : ",") + quote(c.name);
    vals += vals.empty() ? "" : ",";
    if (c.name == core_.decl_.chain_prev) vals += "p";
    else if (c.name == core_.decl_.chain_hash) vals += "h";
    else vals += "r." + quote(c.name);
  }
  // The tail lock's key is the one key_lock_stmt() gives the empty key.
  std::string key;
  for (char ch : table_ + '\x1f') key += ch == '\'' ? std::string("''") : std::string(1, ch);
  const std::string lock_args = std::to_string(kKeyLockClass) + ", hashtext('" + key + "')";
  return "CREATE TABLE IF NOT EXISTS " + pend_table() + " (\"SEQ\" bigserial PRIMARY KEY" + cols +
         ", \"DIGEST\" text NOT NULL); CREATE OR REPLACE FUNCTION " + link_function() +
         "(wait boolean) RETURNS integer LANGUAGE plpgsql AS $vrl$ DECLARE p text; h text; n integer := 0; m integer; r record; BEGIN"
         " IF wait THEN PERFORM pg_advisory_xact_lock(" + lock_args + ");"
         " ELSIF NOT pg_try_advisory_xact_lock(" + lock_args + ") THEN RETURN -1;"
         " ELSE PERFORM set_config('synchronous_commit', 'off', true); END IF;"
         " p := coalesce((SELECT " + quote(core_.decl_.chain_hash) + " FROM " + table_ +
         " ORDER BY \"POS\" DESC LIMIT 1), '" + std::string(kChainStart) + "');"
         " LOOP m := 0;"
         " FOR r IN WITH d AS (DELETE FROM " + pend_table() + " WHERE \"SEQ\" IN (SELECT \"SEQ\" FROM " + pend_table() +
         " ORDER BY \"SEQ\" LIMIT 256) RETURNING *) SELECT * FROM d ORDER BY \"SEQ\" LOOP"
         " h := encode(sha256(convert_to(p || r.\"DIGEST\", 'UTF8')), 'hex');"
         " INSERT INTO " + table_ + " (" + ins + ") VALUES (" + vals + ");"
         " p := h; m := m + 1; END LOOP; n := n + m; EXIT WHEN m < 256; END LOOP; RETURN n; END $vrl$;";
}

// A chained table made before its entries were linked after the commit
// gets its pending entries and their linker now.
int PgFile::ensure_linking() {
  if (!chained()) return kOk;
  const std::string fn = link_function() + "(boolean)";
  const std::string pend = pend_table();
  const char* v[] = {pend.c_str(), fn.c_str()};
  PGresult* r = PQexecParams(conn_->c, "SELECT to_regclass($1) IS NOT NULL AND to_regprocedure($2) IS NOT NULL", 2,
                             nullptr, v, nullptr, nullptr, 0);
  const bool there = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "t";
  const bool asked = PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  if (there) return kOk;
  if (!asked) return fail(kErrEngine, "the journal's pending entries could not be looked for");
  const bool outer = conn_in_tx();
  if (exec(std::string(outer ? "SAVEPOINT vrl_link" : "BEGIN") + "; SELECT pg_advisory_xact_lock(" +
               std::to_string(kLockClass) + ", 0); " + linking_ddl() + (outer ? " RELEASE vrl_link" : " COMMIT"),
           "open") != kOk) {
    const int keep = core_.err_;
    std::string text = core_.errtext_;
    std::string ignore;
    (void)simple(conn_->c, outer ? "ROLLBACK TO vrl_link; RELEASE vrl_link" : "ROLLBACK", ignore);
    core_.restore_error(keep, text);
    return keep;
  }
  return kOk;
}

void PgFile::link_pending(bool wait) {
  if (!conn_ || !conn_->c || conn_in_tx()) return;
  const int keep = core_.err_;
  const std::string text = core_.errtext_;
  std::string ignore;
  // A transaction of its own (see linking_ddl).
  (void)simple(conn_->c, "SELECT " + link_function() + "(" + (wait ? "true" : "false") + ")", ignore);
  if (conn_in_tx()) (void)simple(conn_->c, "ROLLBACK", ignore);
  core_.restore_error(keep, text);
}

int RecFileCore::pg_open(const std::string& path, OpenMode mode) {
  if (is_open()) {
    set_error(kErrAlreadyOpen, path);
    return err_;
  }
  path_ = path;
  pg_ = std::make_unique<PgFile>(*this, chosen_server());
  int rc = pg_->open(path, mode);
  if (rc != kOk) {
    std::string text = errtext_;
    pg_->close();
    pg_.reset();
    restore_error(rc, text);
    return rc;
  }
  set_error(kOk);
  return kOk;
}

int RecFileCore::pg_create(const std::string& path) {
  if (is_open()) {
    set_error(kErrAlreadyOpen, path);
    return err_;
  }
  path_ = path;
  pg_ = std::make_unique<PgFile>(*this, chosen_server());
  int rc = pg_->create(path);
  std::string text = errtext_;
  pg_->close();
  pg_.reset();
  restore_error(rc, rc == kOk ? std::string() : text);
  return rc;
}

int RecFileCore::pg_open_within(RecFileCore& host) {
  if (is_open()) {
    set_error(kErrAlreadyOpen, decl_.base);
    return err_;
  }
  if (!host.pg_) {
    set_error(kErrNotOpen, host.decl_.base);
    return err_;
  }
  pg_ = std::make_unique<PgFile>(*this, host.pg_->conninfo());
  int rc = pg_->open_within(host);
  if (rc != kOk) {
    std::string text = errtext_;
    pg_->close();
    pg_.reset();
    restore_error(rc, path_ + ": " + text);
    return rc;
  }
  set_error(kOk);
  return kOk;
}

int PgFile::open(const std::string& path, OpenMode mode) {
  if (connect() != kOk) return core_.err_;
  if (lookup(catalog_key(path)) != kOk) return core_.err_;
  if (take_open_lock(mode) != kOk) return core_.err_;
  if (check_layout() != kOk) return core_.err_;
  if (ensure_linking() != kOk) return core_.err_;
  if (!core_.durable_ && exec("SET synchronous_commit = off") != kOk) return core_.err_;
  return kOk;
}

int PgFile::create(const std::string& path) {
  if (connect() != kOk) return core_.err_;
  std::string msg;
  if (int rc = ensure_site(*conn_, msg); rc != kOk) return fail(rc, msg);
  if (exec("BEGIN") != kOk) return core_.err_;
  if (make_table(catalog_key(path), {}) != kOk || exec("COMMIT", "create") != kOk) {
    const int keep = core_.err_;
    std::string text = core_.errtext_;
    std::string ignore;
    (void)simple(conn_->c, "ROLLBACK", ignore);
    core_.restore_error(keep, text);
    return keep;
  }
  return kOk;
}

int PgFile::open_within(RecFileCore& host) {
  PgFile& h = *host.pg_;
  conn_ = h.conn_;
  prefix_ = "h" + std::to_string(conn_->next_handle++) + "_";
  core_.borrowed_ = true;
  core_.host_ = &host;
  host.guests_.push_back(&core_);
  core_.path_ = host.path_;
  const std::string key = h.key_ + ":" + std::string(core_.decl_.base);
  int rc = lookup(key);
  if (rc == kErrFileNotFound) {
    // Made when missing; inside the host's transaction when it has one.
    const bool outer = conn_in_tx();
    if (exec(outer ? "SAVEPOINT vrl_within" : "BEGIN") != kOk) return core_.err_;
    rc = make_table(key, h.key_);
    if (rc == kOk) rc = exec(outer ? "RELEASE vrl_within" : "COMMIT");
    if (rc != kOk) {
      const int keep = core_.err_;
      std::string text = core_.errtext_;
      std::string ignore;
      (void)simple(conn_->c, outer ? "ROLLBACK TO vrl_within; RELEASE vrl_within" : "ROLLBACK", ignore);
      core_.restore_error(keep, text);
      return keep;
    }
  } else if (rc != kOk) {
    return rc;
  }
  if (check_layout() != kOk) return core_.err_;
  return ensure_linking();
}

void PgFile::close() {
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  if (copying_ && conn_ && conn_->c) (void)copy_end(false);
  // An add kept for the commit is sent now: the host's commit must carry it.
  if (conn_ && std::any_of(conn_->kept_adds.begin(), conn_->kept_adds.end(),
                           [this](const PgKeptAdd& k) { return k.owner == this; }))
    (void)send_kept_adds();
  if (conn_ && conn_->deferred && conn_->tail_owner == this) (void)send_deferred();
  // This station's entries still pending are linked on as it goes.
  if (chained() && conn_ && conn_->c && conn_->unlinked > 0 && !conn_in_tx()) {
    link_pending(false);
    conn_->unlinked = 0;
  }
  if (core_.borrowed_) {
    if (core_.host_) std::erase(core_.host_->guests_, &core_);
    core_.host_ = nullptr;
    core_.borrowed_ = false;
    // Its statements go; the connection stays the host's.
    if (conn_ && conn_->c && PQstatus(conn_->c) == CONNECTION_OK)
      for (const auto& s : owned_)
        if (s->gen == conn_->gen) {
          std::string ignore;
          (void)simple(conn_->c, "DEALLOCATE " + quote(s->name), ignore);
        }
  } else {
    while (!core_.guests_.empty()) core_.guests_.back()->close();
    // An unfinished lock or hold is undone and the open's advisory lock let
    // go before close returns: the server would do both on its own once it
    // notices the connection is gone, but only some time later.
    if (conn_ && conn_->c && PQstatus(conn_->c) == CONNECTION_OK) {
      std::string ignore;
      (void)simple(conn_->c, std::string(conn_in_tx() ? "ROLLBACK; " : "") + "SELECT pg_advisory_unlock_all()", ignore);
    }
  }
  owned_.clear();
  write_.clear();
  get_key_.clear();
  scans_.clear();
  last_entry_.clear();
  last_record_.clear();
  key_lock_.clear();
  if (conn_ && conn_->tail_pending == this) conn_->tail_pending = nullptr;
  if (conn_ && !core_.borrowed_) conn_->end_tail();
  conn_.reset();
  core_.lock_depth_ = 0;
  core_.hold_depth_ = 0;
  began_ = false;
  reading_ = false;
  core_.set_error(kOk);
}

void PgFile::rollback() {
  if (conn_ && conn_->c && began_) {
    scan_close(core_.scan_);
    core_.scan_ = nullptr;
    std::string ignore;
    (void)simple(conn_->c, "ROLLBACK", ignore);
    conn_->end_tail();
  }
  began_ = false;
  core_.lock_depth_ = 0;
  core_.hold_depth_ = 0;
}

// ---- transactions ----

int PgFile::begin_read() {
  if (not_open()) return core_.err_;
  core_.set_error(kOk);
  if (in_tx() || reading_ || conn_in_tx()) return kOk;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  if (exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") != kOk) return core_.err_;
  reading_ = true;
  return kOk;
}

int PgFile::end_read() {
  if (!conn_ || !reading_) {
    core_.set_error(kOk);
    return kOk;
  }
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  reading_ = false;
  if (exec("COMMIT") != kOk) return core_.err_;
  core_.set_error(kOk);
  return kOk;
}

// The end of a whole-file or key lock: counted when taken; otherwise undone
// as far as it went (the transaction it began, or its savepoint), keeping
// the lock's own error.
int PgFile::lock_taken(int rc, bool first) {
  if (rc != kOk) {
    const int keep = core_.err_;
    std::string text = core_.errtext_;
    if (keep != kErrNoServer) {
      std::string ignore;
      (void)simple(conn_->c, first ? "ROLLBACK" : "ROLLBACK TO vrl_lock; RELEASE vrl_lock", ignore);
    }
    core_.restore_error(keep, text);
    return keep;
  }
  if (first) began_ = true;
  ++core_.lock_depth_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::lock(int wait_seconds) {
  if (not_open()) return core_.err_;
  if (reading_) (void)end_read();
  const bool first = !in_tx() && !conn_in_tx();
  const std::string wait = std::to_string(std::max(1, wait_seconds * 1000));
  std::string sql = first ? "BEGIN; " : "SAVEPOINT vrl_lock; ";
  sql += "SET LOCAL lock_timeout = " + wait + "; LOCK TABLE " + table_ + " IN EXCLUSIVE MODE; SET LOCAL lock_timeout = " +
         std::to_string(std::max(1, core_.busy_limit_ms_));
  if (!first) sql += "; RELEASE vrl_lock";
  const int saved_hold = core_.hold_depth_;
  core_.hold_depth_ = 0;  // a wait here is for the file: 32
  int rc = exec(sql, "lock");
  core_.hold_depth_ = saved_hold;
  return lock_taken(rc, first);
}

// A punch's lock: the table in ROW EXCLUSIVE mode, which every writer takes
// anyway and which a whole-file lock (EXCLUSIVE) waits for and keeps out,
// then the advisory lock of the key, both until the transaction ends.
PgStmt* PgFile::as_pg(RecFileCore::Stmt* s) { return static_cast<PgStmt*>(s); }

int PgFile::lock_key(std::string_view key, int wait_seconds, PgStmt* then) {
  if (not_open()) return core_.err_;
  if (reading_) (void)end_read();
  const bool first = !in_tx() && !conn_in_tx();
  const int wait_ms = std::max(1, wait_seconds * 1000);
  const int saved_hold = core_.hold_depth_;
  core_.hold_depth_ = 0;  // a wait here is for the file: 32
  int rc;
  if (first) {
    rc = begin_with_key_lock(key, wait_ms, then);
  } else {
    rc = exec("SAVEPOINT vrl_lock; SET LOCAL lock_timeout = " + std::to_string(wait_ms) + "; LOCK TABLE " + table_ +
                  " IN ROW EXCLUSIVE MODE",
              "lock");
    if (rc == kOk) rc = take_key_lock(key, false);
    if (rc == kOk) rc = exec("RELEASE vrl_lock", "lock");
  }
  core_.hold_depth_ = saved_hold;
  return lock_taken(rc, first);
}

// The transaction's start and both locks in one round trip (a pipeline),
// with `then` (a read, its values bound) after them: its result is kept
// for its step.
int PgFile::begin_with_key_lock(std::string_view key, int wait_ms, PgStmt* then) {
  if (conn_->tail_pending && send_tail_lock() != kOk) return core_.err_;
  PgStmt& l = key_lock_stmt(key);
  if (then) then->clear_result();
  const std::string wait = std::to_string(wait_ms);
  const std::string lock_table = "LOCK TABLE " + table_ + " IN ROW EXCLUSIVE MODE";
  for (int attempt = 0;; ++attempt) {
    PGconn* c = conn_->c;
    // Prepares what this connection has not yet: false when that failed,
    // with the failure in `refused` unless the connection went (then tried
    // once more below).
    int refused = kOk;
    const auto prepared = [&](PgStmt& q, std::string_view what) {
      if (q.gen == conn_->gen) return true;
      PGresult* p = PQprepare(c, q.name.c_str(), q.sql.c_str(), static_cast<int>(q.types.size()), q.types.data());
      const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
      if (!ok && PQstatus(c) != CONNECTION_BAD) refused = fail_result(p, what, kErrInUse);
      PQclear(p);
      if (ok) q.gen = conn_->gen;
      return ok;
    };
    bool sent = prepared(l, "lock") && (!then || prepared(*then, "read"));
    if (refused != kOk) return refused;
    const char* wv[] = {wait.c_str()};
    const char* lv[4];
    for (std::size_t i = 0; i < 4; ++i) lv[i] = l.vals[i].c_str();
    std::vector<const char*> tv;
    if (then)
      for (const auto& v : then->vals) tv.push_back(v.c_str());
    sent = sent && PQenterPipelineMode(c) == 1 &&
           PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
           PQsendQueryParams(c, "SELECT set_config('lock_timeout', $1, true)", 1, nullptr, wv, nullptr, nullptr, 0) ==
               1 &&
           PQsendQueryParams(c, lock_table.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
           PQsendQueryPrepared(c, l.name.c_str(), 4, lv, nullptr, nullptr, 0) == 1 &&
           (!then || PQsendQueryPrepared(c, then->name.c_str(), static_cast<int>(tv.size()), tv.data(), nullptr,
                                         nullptr, 0) == 1) &&
           PQpipelineSync(c) == 1;
    PGresult* failed = nullptr;
    const int results = then ? 5 : 4;
    for (int q = 0; sent && q < results; ++q) {
      PGresult* r = PQgetResult(c);
      if (!r) {
        sent = false;
        break;
      }
      const auto st = PQresultStatus(r);
      const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
      if (!failed && !ok && st != PGRES_PIPELINE_ABORTED) {
        failed = r;
      } else if (q == 4 && ok && !failed) {
        then->res = r;
        then->ready = true;
      } else {
        PQclear(r);
      }
      while (PGresult* extra = PQgetResult(c)) PQclear(extra);
    }
    sent = end_pipeline(c, sent);
    if (!sent || PQstatus(c) == CONNECTION_BAD) {
      PQclear(failed);
      if (then) then->clear_result();
      if (attempt == 0 && reconnect()) continue;  // outside a transaction: once more
      return lost("lock");
    }
    if (failed) {
      if (then) then->clear_result();
      int rc = fail_result(failed, "lock", kErrInUse);
      PQclear(failed);
      return rc;
    }
    return kOk;
  }
}

int PgFile::lock_tail() {
  if (not_open()) return core_.err_;
  core_.set_error(kOk);
  if (!conn_in_tx() || conn_->tail_locked || conn_->tail_pending) return kOk;
  if (chained()) {
    // No turn to take: the entries are linked after the commit.
    if (!conn_->tail_owner) {
      conn_->tail_owner = this;
      conn_->pend_kept = true;
    }
    return kOk;
  }
  conn_->tail_pending = this;
  conn_->tail_owner = this;
  return kOk;
}

// Sends a tail lock still pending on its own (before any other statement
// but the handle's next read).
int PgFile::send_tail_lock() {
  PgFile* owner = conn_->tail_pending;
  conn_->tail_pending = nullptr;
  const bool fast = owner->tail_fast();
  PgStmt& l = owner->key_lock_stmt({}, fast);
  const int rc = owner->run(l, false);
  l.clear_result();
  if (rc != kOk) {
    if (owner != this) core_.restore_error(owner->core_.err_, owner->core_.errtext_);
    return core_.err_;
  }
  conn_->tail_locked = true;
  conn_->tail_fast = fast;
  return kOk;
}

// The tail lock and the statement in one round trip (a pipeline). A lock
// that runs out of time fails the transaction, as a write would.
int PgFile::run_after_tail_lock(PgStmt& s, const char* const* pv) {
  conn_->tail_pending = nullptr;
  const bool fast = tail_fast();
  PgStmt& l = key_lock_stmt({}, fast);
  PGconn* c = conn_->c;
  const char* lv[4];
  for (std::size_t i = 0; i < 4; ++i) lv[i] = l.vals[i].c_str();
  bool sent = true;
  if (l.gen != conn_->gen) {
    PGresult* p = PQprepare(c, l.name.c_str(), l.sql.c_str(), static_cast<int>(l.types.size()), l.types.data());
    sent = PQresultStatus(p) == PGRES_COMMAND_OK;
    if (!sent && PQstatus(c) != CONNECTION_BAD) {
      int rc = fail_result(p, "journal", kErrInUse);
      PQclear(p);
      return rc;
    }
    PQclear(p);
    if (sent) l.gen = conn_->gen;
  }
  sent = sent && PQenterPipelineMode(c) == 1 &&
         PQsendQueryPrepared(c, l.name.c_str(), 4, lv, nullptr, nullptr, 0) == 1 &&
         PQsendQueryPrepared(c, s.name.c_str(), static_cast<int>(s.vals.size()), pv, nullptr, nullptr, 0) == 1 &&
         PQpipelineSync(c) == 1;
  PGresult* res[2] = {nullptr, nullptr};
  for (int q = 0; sent && q < 2; ++q) {
    res[q] = PQgetResult(c);
    if (!res[q]) {
      sent = false;
      break;
    }
    while (PGresult* extra = PQgetResult(c)) PQclear(extra);
  }
  sent = end_pipeline(c, sent);
  const auto ok = [](PGresult* r) {
    const auto st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  };
  int rc = kOk;
  if (!sent || PQstatus(c) == CONNECTION_BAD) {
    rc = lost({});
  } else if (!ok(res[0])) {
    rc = fail_result(res[0], "journal", core_.hold_depth_ > 0 ? kErrHeld : kErrInUse);
  } else if (!ok(res[1])) {
    conn_->tail_locked = true;
    conn_->tail_fast = fast;
    rc = fail_result(res[1], {}, core_.hold_depth_ > 0 ? kErrHeld : kErrInUse);
  } else {
    conn_->tail_locked = true;
    conn_->tail_fast = fast;
    s.res = res[1];
    res[1] = nullptr;
  }
  PQclear(res[0]);
  PQclear(res[1]);
  return rc;
}

// The key lock waits as long as the handle's writes do; the statement also
// puts the transaction's lock_timeout back to that (a lock_key() set its
// own wait first). With `commit_fast` (the tail's lock) it also lets the
// commit go without waiting for the disk, so no statement more runs while
// the tail is held; the disk is waited for after the commit.
PgStmt& PgFile::key_lock_stmt(std::string_view key, bool commit_fast) {
  PgStmt* s = stmt(key_lock_, commit_fast ? 1 : 0,
                   std::string("SELECT pg_advisory_xact_lock($1::int, hashtext($2::text || chr(31) || $3::text)),"
                               " set_config('lock_timeout', $4::text, true)") +
                       (commit_fast ? ", set_config('synchronous_commit', 'off', true)" : ""),
                   {kInt8, kText, kText, kText});
  s->vals[0] = std::to_string(kKeyLockClass);
  s->vals[1] = table_;
  bind_text(s, 3, key);
  s->vals[3] = std::to_string(std::max(1, core_.busy_limit_ms_));
  return *s;
}

bool PgFile::tail_fast() const { return core_.durable_ && conn_->flush_works; }

int PgFile::take_key_lock(std::string_view key, bool saved) {
  PgStmt& s = key_lock_stmt(key);
  const int rc = run(s, saved);
  s.clear_result();
  return rc;
}

int PgFile::hold(int wait_seconds) {
  if (not_open()) return core_.err_;
  if (reading_) (void)end_read();
  const bool first = !in_tx() && !conn_in_tx();
  std::string sql = first ? "BEGIN; " : "";
  sql += "SET LOCAL lock_timeout = " + std::to_string(std::max(1, wait_seconds * 1000));
  if (exec(sql, "hold") != kOk) {
    const int keep = core_.err_;
    std::string text = core_.errtext_;
    std::string ignore;
    if (first && keep != kErrNoServer) (void)simple(conn_->c, "ROLLBACK", ignore);
    core_.restore_error(keep, text);
    return keep;
  }
  if (first) began_ = true;
  ++core_.hold_depth_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::end_level() {
  if (in_tx() || !began_) {
    core_.set_error(kOk);
    return kOk;
  }
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  began_ = false;
  // A tail lock is let go without waiting for the disk, so the next
  // appender need not wait for this one's sync; the wait follows (with a
  // kept add in the same round trip), beside everyone else's (the server
  // syncs them together). (A tail lock that set it already is waited for
  // in any case.)
  PgStmt* kept = conn_->deferred;
  // A chained add's tail lock goes with it and the commit: the lock, the
  // add that reads and links the last record, and the commit, one after
  // another on the server with no round trip between them.
  PgFile* tail = kept ? conn_->tail_pending : nullptr;
  PgStmt* lock = tail ? &tail->key_lock_stmt({}, tail->tail_fast()) : nullptr;
  const bool tail_held = conn_->tail_locked || tail;
  const bool set_fast = (conn_->tail_locked && conn_->tail_fast) || (tail && tail->tail_fast());
  const bool fast = tail_held && (set_fast || (core_.durable_ && conn_->flush_works));
  const std::vector<std::string> kept_vals = kept ? std::move(conn_->deferred_vals) : std::vector<std::string>{};
  PgFile* link = conn_->link_after && conn_->linked_soon() ? conn_->link_after : nullptr;
  std::vector<PgKeptAdd> adds = std::move(conn_->kept_adds);
  conn_->end_tail();  // any other pending lock was never sent: nothing was read under it
  PGresult* r = nullptr;
  bool log_waited = false;
  if (kept || !adds.empty()) {
    PGresult* failed = nullptr;
    // The link goes in the same round trip, unless the log is waited for
    // there (it then follows).
    const bool wait_log = fast && conn_->flush_works;
    r = commit_with(lock, kept, kept_vals, fast && !set_fast, wait_log, log_waited, failed, wait_log ? nullptr : link,
                    adds);
    if (!wait_log) link = nullptr;
    if (failed) {
      PQclear(r);
      int rc = fail_result(failed, {}, kErrInUse);
      PQclear(failed);
      std::string ignore;
      (void)simple(conn_->c, "ROLLBACK", ignore);
      return rc;
    }
    if (!r) return lost("commit");
  } else {
    r = PQexec(conn_->c, fast && !set_fast ? "SET LOCAL synchronous_commit = off; COMMIT" : "COMMIT");
  }
  const auto st = PQresultStatus(r);
  const bool undone = st == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
  if (st != PGRES_COMMAND_OK) {
    if (PQstatus(conn_->c) == CONNECTION_BAD) {
      PQclear(r);
      return lost("commit");
    }
    int rc = fail_result(r, "commit", kErrInUse);
    PQclear(r);
    std::string ignore;
    (void)simple(conn_->c, "ROLLBACK", ignore);
    return rc;
  }
  PQclear(r);
  // The server ends a transaction with a failed statement in it by undoing it.
  if (undone) return fail(kErrEngine, "commit: an earlier failure undid the transaction");
  for (const auto& k : adds) k.owner->core_.set_current(k.owner->last_pos_);
  if (link) link->link_pending(false);
  if (fast && !log_waited) return wait_for_log();
  core_.set_error(kOk);
  return kOk;
}

// Sends the add kept for the commit on its own (another statement comes first).
// Sends the adds kept for the commit on their own (another statement
// comes first), in order.
int PgFile::send_kept_adds() {
  std::vector<PgKeptAdd> kept = std::move(conn_->kept_adds);
  conn_->kept_adds.clear();
  for (auto& k : kept) {
    std::vector<std::string> later = std::move(k.s->vals);
    k.s->vals = std::move(k.vals);
    const int rc = k.owner->run(*k.s, false);
    if (rc == kOk && PQresultStatus(k.s->res) == PGRES_TUPLES_OK && PQntuples(k.s->res) > 0) {
      // Its position is known now.
      k.owner->last_pos_ = std::strtoll(PQgetvalue(k.s->res, 0, 0), nullptr, 10);
      k.owner->core_.set_current(k.owner->last_pos_);
    }
    k.s->clear_result();
    k.s->vals = std::move(later);
    if (rc != kOk) {
      if (k.owner != this) core_.restore_error(k.owner->core_.err_, k.owner->core_.errtext_);
      return rc;
    }
  }
  return kOk;
}

int PgFile::send_deferred() {
  PgStmt* s = conn_->deferred;
  PgFile* owner = conn_->tail_owner;
  conn_->deferred = nullptr;
  std::vector<std::string> later = std::move(s->vals);
  s->vals = std::move(conn_->deferred_vals);
  const int rc = owner->run(*s, true);
  s->clear_result();
  s->vals = std::move(later);
  if (rc != kOk && owner != this) core_.restore_error(owner->core_.err_, owner->core_.errtext_);
  return rc;
}

// The tail lock (when `lock`), the kept add, the commit (set not to wait
// for the disk when `fast`), with `wait_log` the wait for the server's log,
// and the end of the pipeline, in one round trip. Gives the commit's
// result, nullptr when the connection was lost, the lock's or the add's
// failure in `failed`, and in `log_waited` whether the log was waited for.
PGresult* PgFile::commit_with(PgStmt* lock, PgStmt* s, const std::vector<std::string>& vals, bool fast,
                              bool wait_log, bool& log_waited, PGresult*& failed, PgFile* link,
                              const std::vector<PgKeptAdd>& adds) {
  PGconn* c = conn_->c;
  bool sent = PQenterPipelineMode(c) == 1;
  int count = 0;
  // Each statement, prepared first where this connection has not yet
  // (with the number of the preparation's result).
  std::vector<std::pair<int, PgStmt*>> prepared;
  const auto send = [&](PgStmt& q, const std::vector<std::string>& v) {
    std::vector<const char*> pv;
    for (const auto& x : v) pv.push_back(x.c_str());
    if (q.gen != conn_->gen) {
      sent = sent && PQsendPrepare(c, q.name.c_str(), q.sql.c_str(), static_cast<int>(q.types.size()),
                                   q.types.data()) == 1;
      prepared.emplace_back(count++, &q);
    }
    sent = sent &&
           PQsendQueryPrepared(c, q.name.c_str(), static_cast<int>(pv.size()), pv.data(), nullptr, nullptr, 0) == 1;
    ++count;
  };
  // The kept adds first, each giving its position.
  std::vector<int> add_at;
  for (const auto& k : adds) {
    // A statement of another handle is prepared on this connection the same way.
    add_at.push_back(count + (k.s->gen != conn_->gen ? 1 : 0));
    send(*k.s, k.vals);
  }
  if (lock) send(*lock, lock->vals);
  if (s) send(*s, vals);
  sent = sent && (!fast || PQsendQueryParams(c, "SELECT set_config('synchronous_commit', 'off', true)", 0, nullptr,
                                             nullptr, nullptr, nullptr, 0) == 1);
  count += fast ? 1 : 0;
  sent = sent && PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  const int commit_at = count++;
  // The wait for the server's log, a transaction of its own after the
  // commit, in the same round trip (see wait_for_log).
  const int log_at = wait_log ? count++ : -1;
  sent = sent && (!wait_log || PQsendQueryParams(c, kWaitForLog, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1);
  // The pending entries linked on, a transaction of its own after the
  // commit (see link_pending): its result is not looked at.
  const int link_from = count;
  if (link) {
    const std::string call = "SELECT " + link->link_function() + "(false)";
    sent = sent && PQsendQueryParams(c, call.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    ++count;
  }
  sent = sent && PQpipelineSync(c) == 1;
  log_waited = false;
  PGresult* commit = nullptr;
  for (int q = 0; sent && q < count; ++q) {
    PGresult* r = PQgetResult(c);
    if (!r) {
      sent = false;
      break;
    }
    const auto st = PQresultStatus(r);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    for (auto& [at, stmt] : prepared)
      if (at == q && ok) stmt->gen = conn_->gen;
    const auto add = std::find(add_at.begin(), add_at.end(), q);
    if (q >= link_from) {
      PQclear(r);
    } else if (add != add_at.end() && ok && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
      // The kept add's position, for after the commit.
      const auto& k = adds[static_cast<std::size_t>(add - add_at.begin())];
      k.owner->last_pos_ = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
      PQclear(r);
    } else if (q == log_at) {
      log_waited = ok && !failed;
      PQclear(r);
    } else if (q == commit_at && !failed) {
      commit = r;
    } else if (!ok && st != PGRES_PIPELINE_ABORTED && !failed) {
      failed = r;
    } else {
      PQclear(r);
    }
    while (PGresult* extra = PQgetResult(c)) PQclear(extra);
  }
  sent = end_pipeline(c, sent);
  if (!sent || PQstatus(c) == CONNECTION_BAD) {
    PQclear(commit);
    PQclear(failed);
    failed = nullptr;
    return nullptr;
  }
  return commit;
}

// After a commit that did not wait for the disk: a one-statement transaction
// that writes to the server's log and waits for it, so everything committed
// before it (that commit too) is on disk when it returns.
int PgFile::wait_for_log() {
  PGresult* r = PQexec(conn_->c, kWaitForLog);
  const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  if (!ok) {
    // Lost now, the commit may or may not be on disk: as a commit lost.
    if (PQstatus(conn_->c) == CONNECTION_BAD) return lost("commit");
    // Refused since the connection was made (the probe there passed): later
    // commits wait at the commit, and this one waits on a write of its own
    // that the server syncs before it answers.
    conn_->flush_works = false;
    const std::string sql = "UPDATE " + conn_->schema + ".vrl_catalog SET host = host WHERE id = (SELECT min(id) FROM " +
                            conn_->schema + ".vrl_catalog)";
    std::string msg;
    if (!simple(conn_->c, sql, msg)) {
      if (PQstatus(conn_->c) == CONNECTION_BAD) return lost("commit");
      return fail(kErrEngine, "commit: the server's log could not be waited for: " + msg);
    }
  }
  core_.set_error(kOk);
  return kOk;
}

int PgFile::unlock() {
  return leave_level(core_.lock_depth_, " unlocked without a lock");
}

int PgFile::release() {
  return leave_level(core_.hold_depth_, " released without a hold");
}

// One level of a lock or a hold let go; the last level ends the transaction.
int PgFile::leave_level(int& depth, std::string_view without) {
  if (not_open()) return core_.err_;
  if (depth == 0) return fail(kErrNotLocked, std::string(core_.decl_.base) + std::string(without));
  --depth;
  return end_level();
}

// ---- whole-file work ----

int PgFile::empty() {
  if (not_open()) return core_.err_;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  if (exec("DELETE FROM " + table_, "empty") != kOk) return core_.err_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::pack() {
  if (not_open()) return core_.err_;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  // The server gives space back on its own; a pack asks it now (outside a
  // transaction only).
  if (!conn_in_tx() && exec("VACUUM ANALYZE " + table_, "pack") != kOk) return core_.err_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::build_index(KeyId k) {
  if (not_open()) return core_.err_;
  if (exec(index_sql(core_.key(k)), "index") != kOk) return core_.err_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::build_keys() {
  if (not_open()) return core_.err_;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  std::string sql;
  for (const auto& k : core_.keys_)
    if (k.decl->kind == KeyKind::Maintained) sql += index_sql(k) + ";";
  sql += "REINDEX TABLE " + table_;
  if (exec(sql, "keys") != kOk) return core_.err_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::verify() {
  if (not_open()) return core_.err_;
  const char* v[] = {table_.c_str(), conn_->schema_name.c_str()};
  PGresult* r = PQexecParams(conn_->c,
                             "SELECT c.relname, i.indisvalid FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
                             " WHERE i.indrelid = to_regclass($1)",
                             1, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    int rc = fail_result(r, "verify", kErrInUse);
    PQclear(r);
    return rc;
  }
  std::vector<std::string> valid;
  std::string bad;
  for (int i = 0; i < PQntuples(r); ++i) {
    if (std::string(PQgetvalue(r, i, 1)) == "t") valid.emplace_back(PQgetvalue(r, i, 0));
    else bad = PQgetvalue(r, i, 0);
  }
  PQclear(r);
  if (!bad.empty()) return fail(kErrBuildKeys, bad + " not valid");
  for (const auto& k : core_.keys_)
    if (k.decl->kind == KeyKind::Maintained && std::find(valid.begin(), valid.end(), index_name(k)) == valid.end())
      return fail(kErrBuildKeys, index_name(k) + " missing");
  core_.set_error(kOk);
  return kOk;
}

std::int64_t PgFile::records() {
  if (not_open()) return 0;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  // A chained table's pending entries are its records too.
  PgStmt* s = stmt(write_, 8,
                   chained() ? "SELECT (SELECT count(*) FROM " + table_ + ") + (SELECT count(*) FROM " + pend_table() + ")"
                             : "SELECT count(*) FROM " + table_,
                   {});
  if (run(*s) != kOk) return 0;
  std::int64_t n = std::strtoll(PQgetvalue(s->res, 0, 0), nullptr, 10);
  s->clear_result();
  core_.set_error(kOk);
  return n;
}

int PgFile::checkpoint() {
  if (not_open()) return core_.err_;
  core_.set_error(kOk);
  return kOk;
}

int PgFile::trim_through(RecPos last) {
  if (not_open()) return core_.err_;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  const bool outer = conn_in_tx();
  if (exec(std::string(outer ? "SAVEPOINT vrl_trim" : "BEGIN") + "; SELECT set_config('vrl.trim', 'on', true)",
           "trim") != kOk)
    return core_.err_;
  PgStmt* s = stmt(write_, 9, "DELETE FROM " + table_ + " WHERE \"POS\" <= $1", {kInt8});
  s->vals[0] = std::to_string(last);
  int rc = run(*s);
  s->clear_result();
  if (rc == kOk)
    rc = exec(std::string("SELECT set_config('vrl.trim', 'off', true); ") + (outer ? "RELEASE vrl_trim" : "COMMIT"),
              "trim");
  if (rc != kOk) {
    const int keep = core_.err_;
    std::string text = core_.errtext_;
    std::string ignore;
    if (keep != kErrNoServer)
      (void)simple(conn_->c, outer ? "ROLLBACK TO vrl_trim; RELEASE vrl_trim" : "ROLLBACK", ignore);
    core_.restore_error(keep, text);
    return keep;
  }
  core_.set_error(kOk);
  return kOk;
}

// ---- statements ----

RecFileCore::Stmt* PgFile::write_stmt(RecFileCore::Op op) {
  if (not_open()) return nullptr;
  const bool locking = core_.hold_depth_ > 0;
  std::size_t slot = static_cast<std::size_t>(op);
  if (op == RecFileCore::Op::GetPos && locking) slot = 5;
  if (op == RecFileCore::Op::InsertChained) slot = kChainedSlot;
  if (slot < write_.size() && write_[slot]) return write_[slot];
  std::string sql;
  std::vector<unsigned> types;
  std::vector<unsigned> fields;
  for (const auto& c : core_.columns_) fields.push_back(is_text(c.type) ? kText : kInt8);
  switch (op) {
    case RecFileCore::Op::Insert:
    case RecFileCore::Op::InsertAt: {
      const bool at = op == RecFileCore::Op::InsertAt;
      std::string cols = at ? "\"POS\"" : "";
      std::string vals = at ? "$1" : "";
      int n = at ? 1 : 0;
      for (const auto& c : core_.columns_) {
        cols += (cols.empty() ? "" : ",") + quote(c.name);
        vals += (vals.empty() ? "$" : ",$") + std::to_string(++n);
      }
      sql = "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + vals + ") RETURNING \"POS\"";
      if (at) types.push_back(kInt8);
      types.insert(types.end(), fields.begin(), fields.end());
      break;
    }
    case RecFileCore::Op::InsertChained: {
      // A pending entry with its digest: linked after the commit, so
      // appenders side by side take no turns for their writes.
      std::string cols;
      std::string vals;
      int n = 0;
      for (const auto& c : core_.columns_) {
        cols += (cols.empty() ? "" : ",") + quote(c.name);
        vals += (vals.empty() ? "$" : ",$") + std::to_string(++n);
      }
      sql = "INSERT INTO " + pend_table() + " (" + cols + ",\"DIGEST\") VALUES (" + vals + ",$" +
            std::to_string(n + 1) + ")";
      types = fields;
      types.push_back(kText);
      break;
    }
    case RecFileCore::Op::Update: {
      sql = "UPDATE " + table_ + " SET ";
      for (std::size_t i = 0; i < core_.columns_.size(); ++i)
        sql += (i ? "," : "") + quote(core_.columns_[i].name) + "=$" + std::to_string(i + 1);
      sql += " WHERE \"POS\"=$" + std::to_string(core_.columns_.size() + 1);
      types = fields;
      types.push_back(kInt8);
      break;
    }
    case RecFileCore::Op::Delete:
      sql = "DELETE FROM " + table_ + " WHERE \"POS\"=$1";
      types = {kInt8};
      break;
    case RecFileCore::Op::GetPos:
      sql = "SELECT " + select_list() + " FROM " + table_ + " WHERE \"POS\"=$1" + (locking ? " FOR UPDATE" : "");
      types = {kInt8};
      break;
  }
  return stmt(write_, slot, std::move(sql), std::move(types));
}

RecFileCore::Stmt* PgFile::get_key_stmt(KeyId k) {
  if (not_open()) return nullptr;
  const bool locking = core_.hold_depth_ > 0;
  const std::size_t slot = static_cast<std::size_t>(k) * 2 + (locking ? 1 : 0);
  if (slot < get_key_.size() && get_key_[slot]) return get_key_[slot];
  const auto& rk = core_.key(k);
  std::string where;
  std::string order;
  for (std::size_t i = 0; i < rk.columns.size(); ++i) {
    where += (i ? " AND " : "") + col(rk.columns[i]) + "=$" + std::to_string(i + 1);
    order += col(rk.columns[i]) + ",";
  }
  std::string sql = "SELECT " + select_list() + " FROM " + table_ + " WHERE " + where + " AND " + not_blank(rk) +
                    " ORDER BY " + order + "\"POS\" LIMIT 1" + (locking ? " FOR UPDATE" : "");
  return stmt(get_key_, slot, std::move(sql), key_types(rk, rk.columns.size()));
}

RecFileCore::Stmt* PgFile::last_entry_stmt(KeyId k, int prefix) {
  if (not_open()) return nullptr;
  const auto& rk = core_.key(k);
  prefix = std::clamp(prefix, 1, static_cast<int>(rk.columns.size()));
  const std::size_t slot = static_cast<std::size_t>(k) * 8 + static_cast<std::size_t>(std::min(prefix, 8) - 1);
  if (slot < last_entry_.size() && last_entry_[slot]) return last_entry_[slot];
  std::string cols = "\"POS\"";
  std::string where;
  std::string order;
  for (std::size_t i = 0; i < rk.columns.size(); ++i) {
    cols += "," + col(rk.columns[i]);
    if (static_cast<int>(i) < prefix) where += col(rk.columns[i]) + "=$" + std::to_string(i + 1) + " AND ";
    order += col(rk.columns[i]) + " DESC,";
  }
  for (int c : rk.covers) cols += "," + col(c);
  std::string sql = "SELECT " + cols + " FROM " + table_ + " WHERE " + where + not_blank(rk) + " ORDER BY " + order +
                    "\"POS\" DESC LIMIT 1";
  return stmt(last_entry_, slot, std::move(sql), key_types(rk, static_cast<std::size_t>(prefix)));
}

// The same look along the key for the whole record, in one round trip;
// inside a hold the record is held, as get_pos() would hold it.
RecFileCore::Stmt* PgFile::last_record_stmt(KeyId k, int prefix) {
  if (not_open()) return nullptr;
  const auto& rk = core_.key(k);
  prefix = std::clamp(prefix, 1, static_cast<int>(rk.columns.size()));
  const bool locking = core_.hold_depth_ > 0;
  const std::size_t slot =
      (static_cast<std::size_t>(k) * 8 + static_cast<std::size_t>(std::min(prefix, 8) - 1)) * 2 + (locking ? 1 : 0);
  if (slot < last_record_.size() && last_record_[slot]) return last_record_[slot];
  std::string where;
  std::string order;
  for (std::size_t i = 0; i < rk.columns.size(); ++i) {
    if (static_cast<int>(i) < prefix) where += col(rk.columns[i]) + "=$" + std::to_string(i + 1) + " AND ";
    order += col(rk.columns[i]) + " DESC,";
  }
  std::string sql = "SELECT " + select_list() + " FROM " + table_ + " WHERE " + where + not_blank(rk) + " ORDER BY " +
                    order + "\"POS\" DESC LIMIT 1" + (locking ? " FOR UPDATE" : "");
  return stmt(last_record_, slot, std::move(sql), key_types(rk, static_cast<std::size_t>(prefix)));
}

RecFileCore::Stmt* PgFile::scan_open(KeyId k, bool forward, bool incl, RecPos pos) {
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  if (not_open()) return nullptr;
  // A reader sees every entry committed before it, linked (inside a
  // transaction it sees what that transaction can).
  if (chained() && !conn_in_tx()) link_pending(true);
  // Scans fetch only the columns asked for (RecFile::read_only): other
  // columns give other statements.
  if (scan_columns_ != core_.scan_columns_) {
    for (PgStmt*& st : scans_) {
      if (st && st->gen == conn_->gen) {
        std::string ignore;
        (void)simple(conn_->c, "DEALLOCATE " + quote(st->name), ignore);
      }
      if (st) st->gen = -1;
      st = nullptr;
    }
    scan_columns_ = core_.scan_columns_;
  }
  // Inside a hold every record read is held: pages of one record, so only
  // the records read are.
  const bool locking = core_.hold_depth_ > 0;
  PgStmt* s = scan_stmt(k, forward, incl, locking ? 1 : kFirstPage, locking);
  s->clear_result();
  s->limit = 0;
  const std::size_t pos_param = k < 0 ? 0 : core_.key(k).columns.size();
  s->vals[pos_param] = std::to_string(pos);
  return s;
}

// The statement of a scan's page of `limit` rows. The limit is part of the
// statement, not a parameter: with it known, the server plans the
// statement once and keeps the plan, where an unknown limit made it plan
// every page again.
PgStmt* PgFile::scan_stmt(KeyId k, bool forward, bool incl, int limit, bool locking) {
  std::size_t size = 0;
  while (size + 1 < kPageSizes.size() && kPageSizes[size] != limit) ++size;
  const std::size_t slot =
      ((((static_cast<std::size_t>(k + 1) * 4 + (forward ? 0 : 2) + (incl ? 0 : 1)) * 2) + (locking ? 1 : 0)) *
       kPageSizes.size()) +
      size;
  if (slot < scans_.size() && scans_[slot]) return scans_[slot];
  const std::string op = forward ? (incl ? ">=" : ">") : (incl ? "<=" : "<");
  const std::string dir = forward ? "" : " DESC";
  const std::string page = " LIMIT " + std::to_string(limit);
  std::string sql = "SELECT " + select_list(scan_columns_) + " FROM " + table_ + " WHERE ";
  std::vector<unsigned> types;
  if (k < 0) {
    sql += "\"POS\"" + op + "$1 ORDER BY \"POS\"" + dir + page;
    types = {kInt8};
  } else {
    const auto& rk = core_.key(k);
    std::string lhs = "(";
    std::string rhs = "(";
    std::string order;
    for (std::size_t i = 0; i < rk.columns.size(); ++i) {
      lhs += col(rk.columns[i]) + ",";
      rhs += "$" + std::to_string(i + 1) + ",";
      order += col(rk.columns[i]) + dir + ",";
    }
    const std::size_t m = rk.columns.size();
    lhs += "\"POS\")";
    rhs += "$" + std::to_string(m + 1) + ")";
    sql += lhs + op + rhs + " AND " + not_blank(rk) + " ORDER BY " + order + "\"POS\"" + dir + page;
    types = key_types(rk, m);
    types.push_back(kInt8);
  }
  if (locking) sql += " FOR UPDATE";
  PgStmt* st = stmt(scans_, slot, std::move(sql), std::move(types));
  st->key = k;
  st->forward = forward;
  st->incl = incl;
  st->page = limit;
  return st;
}

int PgFile::fetch_page(PgStmt& s) {
  const std::size_t m = s.key < 0 ? 0 : core_.key(s.key).columns.size();
  const bool locking = core_.hold_depth_ > 0;
  if (s.limit == 0) {
    // Under a tail lock the read is of the last record alone, and short.
    const int first = locking || conn_->tail_pending == this ? 1 : kFirstPage;
    PgStmt& f = first == s.page ? s : *scan_stmt(s.key, s.forward, s.incl, first, locking);
    if (&f != &s) f.vals = s.vals;  // the same key values and position
    int rc = run(f, locking && conn_in_tx());
    if (rc != kOk) return rc;
    if (&f != &s) {
      s.clear_result();
      s.res = f.res;
      f.res = nullptr;
    }
    s.limit = first;
    s.row = -1;
    return kOk;
  }
  // The next page starts after the last row of this one.
  // (After a short first page the pages start again at a table's page.)
  const int limit = locking ? 1 : std::clamp(s.limit * 2, kFirstPage, kMaxPage);
  PgStmt& c = *scan_stmt(s.key, s.forward, false, limit, locking);
  const int last = PQntuples(s.res) - 1;
  if (s.key < 0) {
    c.vals[0] = PQgetvalue(s.res, last, 0);
  } else {
    const auto& rk = core_.key(s.key);
    for (std::size_t i = 0; i < m; ++i) c.vals[i] = PQgetvalue(s.res, last, 1 + rk.columns[i]);
    c.vals[m] = PQgetvalue(s.res, last, 0);
  }
  int rc = run(c, locking && conn_in_tx());
  if (rc != kOk) return rc;
  if (&c != &s) {
    s.clear_result();
    s.res = c.res;
    c.res = nullptr;
  }
  s.limit = limit;
  s.row = -1;
  return kOk;
}

int PgFile::scan_step(RecFileCore::Stmt* st) {
  if (!st) return fail(kErrNoMore, {});
  PgStmt& s = *pg(st);
  if (!s.res) {
    if (fetch_page(s) != kOk) return core_.err_;
  } else if (s.row + 1 >= PQntuples(s.res)) {
    if (PQntuples(s.res) < s.limit) return fail(kErrNoMore, {});
    if (fetch_page(s) != kOk) return core_.err_;
  }
  if (s.row + 1 >= PQntuples(s.res)) {
    s.row = PQntuples(s.res);
    return fail(kErrNoMore, {});
  }
  ++s.row;
  core_.set_error(kOk);
  return kOk;
}

void PgFile::scan_close(RecFileCore::Stmt* st) {
  if (!st) return;
  pg(st)->clear_result();
  pg(st)->limit = 0;
}

int PgFile::step_write(RecFileCore::Stmt* st) {
  PgStmt& s = *pg(st);
  if (not_open()) return core_.err_;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  if (reading_) (void)end_read();
  const bool inside = conn_in_tx();
  const bool chained = write_.size() > kChainedSlot && write_[kChainedSlot] == &s;
  if (inside && (conn_->tail_locked || conn_->tail_pending == this || conn_->pend_kept) &&
      conn_->tail_owner == this && !conn_->deferred && !write_.empty() && (write_[0] == &s || chained)) {
    // The append under the tail lock goes with the commit (see end_level);
    // a chained one reads nothing before, so its lock goes there too.
    if (conn_->tail_pending && !chained && send_tail_lock() != kOk) return core_.err_;
    conn_->deferred = &s;
    conn_->deferred_vals = s.vals;
    if (chained) conn_->link_after = this;
    last_pos_ = 0;
    core_.set_error(kOk);
    return kOk;
  }
  if (keep_next_ && inside && !write_.empty() && &s == write_[0] && !has_unique_key() && !conn_->deferred) {
    keep_next_ = false;
    conn_->kept_adds.push_back({this, &s, s.vals});
    last_pos_ = 0;
    core_.set_error(kOk);
    return kOk;
  }
  keep_next_ = false;
  if (!inside && set_timeout(core_.busy_limit_ms_) != kOk) return core_.err_;
  // Inside a transaction: in a savepoint, so that a refused write costs
  // only itself, as on the files. An add that no key can refuse (and the
  // journal's pending entry) needs none: it fails only when the server
  // does, which ends the transaction in any case.
  const bool refusable = !(chained || (!write_.empty() && &s == write_[0] && !has_unique_key()));
  int rc = run(s, inside && refusable);
  if (rc != kOk) return rc;
  if (chained) {
    // A pending entry: linked after the commit, now when it was its own.
    s.clear_result();
    last_pos_ = 0;
    if (inside) conn_->link_after = this;
    else if (conn_->linked_soon()) link_pending(false);
    core_.set_error(kOk);
    return kOk;
  }
  const bool returns = PQresultStatus(s.res) == PGRES_TUPLES_OK;
  const bool none = returns ? PQntuples(s.res) == 0 : std::strcmp(PQcmdTuples(s.res), "0") == 0;
  if (returns && !none) last_pos_ = std::strtoll(PQgetvalue(s.res, 0, 0), nullptr, 10);
  const bool at = &s == (write_.size() > 4 ? write_[4] : nullptr);
  s.clear_result();
  if (none) return fail(kErrNoRecord, {});
  if (at) {
    // The sequence moves past a position given by the caller, never back.
    PgStmt* q = stmt(write_, 10,
                     "SELECT setval($1::regclass, $2) WHERE coalesce(pg_sequence_last_value($1::regclass), 0) < $2",
                     {kText, kInt8});
    q->vals[0] = seq_;
    q->vals[1] = std::to_string(last_pos_);
    rc = run(*q);
    q->clear_result();
    if (rc != kOk) return rc;
  }
  core_.set_error(kOk);
  return kOk;
}

int PgFile::step_read(RecFileCore::Stmt* st) {
  PgStmt& s = *pg(st);
  if (not_open()) return core_.err_;
  int rc = kOk;
  if (s.ready) s.ready = false;
  else rc = run(s, core_.hold_depth_ > 0 && conn_in_tx());  // a held read: in a savepoint
  if (rc != kOk) {
    if (rc == kErrInUse && core_.hold_depth_ > 0) return fail(kErrHeld, core_.path_);
    return rc;
  }
  if (PQntuples(s.res) == 0) {
    s.clear_result();
    return fail(kErrNoRecord, {});
  }
  s.row = 0;
  core_.set_error(kOk);
  return kOk;
}

void PgFile::reset(RecFileCore::Stmt* s) { pg(s)->clear_result(); }

void PgFile::bind_int(RecFileCore::Stmt* st, int i, std::int64_t v) {
  auto& s = *pg(st);
  if (i >= 1 && static_cast<std::size_t>(i) <= s.vals.size()) s.vals[static_cast<std::size_t>(i - 1)] = std::to_string(v);
}

void PgFile::bind_text(RecFileCore::Stmt* st, int i, std::string_view t) {
  auto& s = *pg(st);
  if (i < 1 || static_cast<std::size_t>(i) > s.vals.size()) return;
  std::string& out = s.vals[static_cast<std::size_t>(i - 1)];
  const std::size_t n = clipped_size(t);
  // Low values bind as the empty text, high values as the largest code
  // point, so they position before the first and after the last entry.
  bool low = true;
  bool high = n == t.size() && n > 0;
  for (std::size_t k = 0; k < n && (low || high); ++k) {
    if (t[k] != '\0') low = false;
    if (t[k] != '\xFF') high = false;
  }
  if (low) {
    out.clear();
    return;
  }
  if (high) {
    out = kHighText;
    return;
  }
  cp437_to_utf8(t.substr(0, n), out);
  // The server keeps no NUL in a text; one inside a field ends it there.
  if (auto z = out.find('\0'); z != std::string::npos) out.resize(z);
}

std::int64_t PgFile::column_int(RecFileCore::Stmt* st, int i) {
  auto& s = *pg(st);
  if (!s.res || s.row < 0) return 0;
  return std::strtoll(PQgetvalue(s.res, s.row, i), nullptr, 10);
}

void PgFile::column_text(RecFileCore::Stmt* st, int i, char* out, std::size_t cap) {
  auto& s = *pg(st);
  std::size_t w = 0;
  if (s.res && s.row >= 0) {
    const char* p = PQgetvalue(s.res, s.row, i);
    const auto n = static_cast<std::size_t>(PQgetlength(s.res, s.row, i));
    w = utf8_to_cp437(std::string_view(p, n), out, cap);
  }
  if (w < cap) std::memset(out + w, ' ', cap - w);
}

// ---- bulk copy ----

namespace {
thread_local std::string g_copy_buf;
}

int PgFile::copy_begin() {
  if (not_open()) return core_.err_;
  scan_close(core_.scan_);
  core_.scan_ = nullptr;
  if (reading_) (void)end_read();
  std::string cols = "\"POS\"";
  for (const auto& c : core_.columns_) cols += "," + quote(c.name);
  const std::string sql = "COPY " + table_ + " (" + cols + ") FROM STDIN";
  PGresult* r = PQexec(conn_->c, sql.c_str());
  if (PQresultStatus(r) != PGRES_COPY_IN) {
    if (PQstatus(conn_->c) == CONNECTION_BAD) {
      PQclear(r);
      return lost("copy");
    }
    int rc = fail_result(r, "copy", kErrInUse);
    PQclear(r);
    return rc;
  }
  PQclear(r);
  copying_ = true;
  g_copy_buf.clear();
  core_.set_error(kOk);
  return kOk;
}

int PgFile::copy_row(std::string& row) {
  if (!copying_) return fail(kErrEngine, "copy not begun");
  g_copy_buf += row;
  g_copy_buf += '\n';
  row.clear();
  if (g_copy_buf.size() >= (256u << 10)) {
    if (PQputCopyData(conn_->c, g_copy_buf.data(), static_cast<int>(g_copy_buf.size())) != 1) {
      copying_ = false;
      return lost("copy");
    }
    g_copy_buf.clear();
  }
  return kOk;
}

int PgFile::copy_end(bool keep) {
  if (!copying_) return fail(kErrEngine, "copy not begun");
  copying_ = false;
  bool sent = true;
  if (keep && !g_copy_buf.empty())
    sent = PQputCopyData(conn_->c, g_copy_buf.data(), static_cast<int>(g_copy_buf.size())) == 1;
  g_copy_buf.clear();
  if (PQputCopyEnd(conn_->c, keep && sent ? nullptr : "copy abandoned") != 1) return lost("copy");
  int rc = kOk;
  while (PGresult* r = PQgetResult(conn_->c)) {
    if (rc == kOk && PQresultStatus(r) != PGRES_COMMAND_OK && keep) rc = fail_result(r, "copy", kErrInUse);
    PQclear(r);
  }
  if (PQstatus(conn_->c) == CONNECTION_BAD) return lost("copy");
  if (rc != kOk || !keep) return keep ? rc : kOk;
  // The sequence moves past the last position copied.
  PgStmt* q = stmt(write_, 11,
                   "SELECT setval($1::regclass, m) FROM (SELECT max(\"POS\") AS m FROM " + table_ +
                       ") x WHERE m IS NOT NULL AND coalesce(pg_sequence_last_value($1::regclass), 0) < m",
                   {kText});
  q->vals[0] = seq_;
  rc = run(*q);
  q->clear_result();
  if (rc != kOk) return rc;
  core_.set_error(kOk);
  return kOk;
}

int RecFileCore::copy_begin() {
  if (!pg_) {
    set_error(kErrEngine, "a bulk copy goes only into a server table");
    return err_;
  }
  return pg_->copy_begin();
}

int RecFileCore::copy_row(std::string& row) {
  if (!pg_) {
    set_error(kErrEngine, "a bulk copy goes only into a server table");
    return err_;
  }
  return pg_->copy_row(row);
}

int RecFileCore::copy_end(bool keep) {
  if (!pg_) {
    set_error(kErrEngine, "a bulk copy goes only into a server table");
    return err_;
  }
  return pg_->copy_end(keep);
}

void RecFileCore::copy_int(std::string& row, std::int64_t v) {
  if (!row.empty()) row += '\t';
  row += std::to_string(v);
}

void RecFileCore::copy_text(std::string& row, std::string_view cp437) {
  row += '\t';
  thread_local std::string u;
  cp437_to_utf8(clip_view(cp437), u);
  for (char c : u) {
    switch (c) {
      case '\\': row += "\\\\"; break;
      case '\t': row += "\\t"; break;
      case '\n': row += "\\n"; break;
      case '\r': row += "\\r"; break;
      case '\0': break;
      default: row += c;
    }
  }
}

// ---- the site's choice and its files ----

namespace {
std::string& site_setting() {
  static std::string s;
  return s;
}
}  // namespace

std::string server_setting_problem(const std::string& conninfo) {
  char* perr = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &perr);
  if (!opts) {
    std::string msg = "the connection string cannot be read: " + trim(perr ? perr : "not valid");
    PQfreemem(perr);
    return msg;
  }
  bool has_password = false;
  for (auto* o = opts; o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has_password = true;
  PQconninfoFree(opts);
  if (has_password)
    return "a password in the connection string is refused: put it in a password file (~/.pgpass or "
           "PGPASSFILE) or PGPASSWORD";
  return {};
}

void set_site_home(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  site_home() = std::move(dir);
}

void set_site_server(std::string conninfo) { site_setting() = std::move(conninfo); }
const std::string& site_server() { return site_setting(); }

namespace {
bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

bool file_exists(const std::string& path) {
  if (site_server().empty()) return regular_file(path);
  PgConn pc;
  std::string msg;
  if (pg_connect(site_server(), pc, msg) != kOk) return false;
  const std::string sql = "SELECT 1 FROM " + pc.schema + ".vrl_catalog WHERE path = $1";
  const std::string key = catalog_key(path);
  const char* v[] = {key.c_str()};
  PGresult* r = PQexecParams(pc.c, sql.c_str(), 1, nullptr, v, nullptr, nullptr, 0);
  const bool there = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
  PQclear(r);
  return there;
}

int remove_file(const std::string& path) {
  if (site_server().empty()) {
    if (!regular_file(path)) return kErrFileNotFound;
    if (::unlink(path.c_str()) != 0) return kErrAccessDenied;
    for (const char* end : {"-wal", "-shm", ".lck"}) ::unlink((path + end).c_str());
    return kOk;
  }
  PgConn pc;
  std::string msg;
  if (int rc = pg_connect(site_server(), pc, msg); rc != kOk) return rc;
  const std::string key = catalog_key(path);
  const std::string cat = pc.schema + ".vrl_catalog";
  if (!simple(pc.c, "BEGIN; SET LOCAL lock_timeout = 30000", msg)) return kErrEngine;
  // The file and the tables opened within it go together.
  const std::string sql = "DELETE FROM " + cat + " WHERE path = $1 OR host = $1 RETURNING tbl";
  const char* v[] = {key.c_str()};
  PGresult* r = PQexecParams(pc.c, sql.c_str(), 1, nullptr, v, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    const std::string st = sqlstate(r);
    PQclear(r);
    return st == "42P01" || st == "3F000" ? kErrFileNotFound : kErrEngine;
  }
  std::string drop;
  for (int i = 0; i < PQntuples(r); ++i) {
    const std::string t = PQgetvalue(r, i, 0);
    drop += "DROP TABLE IF EXISTS " + pc.schema + "." + quote(t) + "; DROP TABLE IF EXISTS " + pc.schema + "." +
            quote(t + "_PEND") + "; DROP FUNCTION IF EXISTS " + pc.schema + "." + quote(t + "_LINK") + "(boolean);";
  }
  const bool none = PQntuples(r) == 0;
  PQclear(r);
  if (none) return kErrFileNotFound;
  std::string state;
  if (!simple(pc.c, drop + "COMMIT", msg, &state)) return state == "55P03" ? kErrInUse : kErrEngine;
  return kOk;
}

// ---- archive copies inside the server ----

namespace {

CopyResult copy_fail(int code, std::string text) { return CopyResult{code, std::move(text)}; }

int code_of_state(const std::string& st, PGconn* c) {
  if (PQstatus(c) != CONNECTION_OK) return kErrNoServer;
  if (st == "55P03" || st == "40P01") return kErrInUse;
  if (st == "53100") return kErrDiskFull;
  if (st == "42501") return kErrAccessDenied;
  return kErrEngine;
}

struct Tx {
  PGconn* c;
  bool open = false;
  ~Tx() {
    if (open) {
      std::string ignore;
      (void)simple(c, "ROLLBACK", ignore);
    }
  }
};

// One row of the catalog: its number and table, or id 0.
struct CatRow {
  int id = 0;
  std::string tbl;
};

bool cat_rows(PGconn* c, const std::string& sql, const std::vector<std::string>& params, std::vector<CatRow>& out,
              std::string& msg, std::string& state) {
  std::vector<const char*> v;
  for (const auto& p : params) v.push_back(p.c_str());
  PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    msg = trim(PQresultErrorMessage(r));
    state = sqlstate(r);
    PQclear(r);
    return false;
  }
  for (int i = 0; i < PQntuples(r); ++i) out.push_back({std::atoi(PQgetvalue(r, i, 0)), PQgetvalue(r, i, 1)});
  PQclear(r);
  return true;
}

}  // namespace

CopyResult pg_copy_file(const std::string& from, const std::string& to, std::string_view empty_table, int wait_ms,
                        const CopySteps& steps) {
  PgConn pc;
  std::string msg;
  if (int rc = pg_connect(site_server(), pc, msg); rc != kOk) return copy_fail(rc, msg);
  const std::string cat = pc.schema + ".vrl_catalog";
  const std::string from_key = catalog_key(from);
  const std::string to_key = catalog_key(to);
  std::string state;
  Tx tx{pc.c};
  if (!simple(pc.c, "BEGIN; SET LOCAL lock_timeout = " + std::to_string(std::max(1, wait_ms)), msg))
    return copy_fail(code_of_state("", pc.c), msg);
  tx.open = true;
  // The file and the tables opened within it, host first.
  std::vector<CatRow> src;
  std::vector<std::string> src_keys;
  {
    const std::string sql = "SELECT id, tbl, path FROM " + cat + " WHERE path = $1 OR host = $1 ORDER BY host NULLS FIRST";
    const char* v[] = {from_key.c_str()};
    PGresult* r = PQexecParams(pc.c, sql.c_str(), 1, nullptr, v, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      const std::string st = sqlstate(r);
      msg = trim(PQresultErrorMessage(r));
      PQclear(r);
      if (st == "42P01" || st == "3F000") return copy_fail(kErrFileNotFound, "File Not Found: " + from);
      return copy_fail(code_of_state(st, pc.c), from + ": " + msg);
    }
    for (int i = 0; i < PQntuples(r); ++i) {
      src.push_back({std::atoi(PQgetvalue(r, i, 0)), PQgetvalue(r, i, 1)});
      src_keys.emplace_back(PQgetvalue(r, i, 2));
    }
    PQclear(r);
  }
  if (src.empty() || src_keys[0] != from_key) return copy_fail(kErrFileNotFound, "File Not Found: " + from);
  {
    std::vector<CatRow> there;
    if (!cat_rows(pc.c, "SELECT id, tbl FROM " + cat + " WHERE path = $1", {to_key}, there, msg, state))
      return copy_fail(code_of_state(state, pc.c), to + ": " + msg);
    if (!there.empty()) return copy_fail(kErrAccessDenied, to + " already exists");
  }
  // A file open for one station alone (a pack) is not copied.
  {
    const std::string sql = "SELECT pg_try_advisory_xact_lock_shared(" + std::to_string(kLockClass) +
                            ", (to_regclass('" + pc.schema + "." + quote(src[0].tbl) +
                            "')::oid::bigint - 2147483648)::int)";
    PGresult* r = PQexec(pc.c, sql.c_str());
    const bool got = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
    if (!got) return copy_fail(kErrInUse, from + " is open for one station alone");
  }
  const bool emptying = !empty_table.empty();
  const std::string src_table = pc.schema + "." + quote(src[0].tbl);
  // Emptying: the stations' writes wait from here until the commit, so
  // every record is in the copy or stays in the file, never in neither.
  if (emptying && !simple(pc.c, "LOCK TABLE " + src_table + " IN EXCLUSIVE MODE", msg, &state))
    return copy_fail(code_of_state(state, pc.c), from + ": " + msg);
  std::vector<std::int64_t> kept;
  if (emptying && steps.keep && !steps.keep(kept))
    return copy_fail(kErrEngine, from + ": the records that stay could not be read");
  std::string kept_list;
  for (auto p : kept) kept_list += (kept_list.empty() ? "" : ",") + std::to_string(p);

  // A journal's pending entries are linked on first, so the copy holds them.
  for (const auto& t : src) {
    const std::string fn = pc.schema + "." + quote(t.tbl + "_LINK");
    const std::string sig = fn + "(boolean)";
    const char* v[] = {sig.c_str()};
    PGresult* r = PQexecParams(pc.c, "SELECT to_regprocedure($1) IS NOT NULL", 1, nullptr, v, nullptr, nullptr, 0);
    const bool linked = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
    if (linked && !simple(pc.c, "SELECT " + fn + "(true)", msg, &state))
      return copy_fail(code_of_state(state, pc.c), from + ": " + msg);
  }
  std::string new_host_table;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const std::string& old_tbl = src[i].tbl;
    const std::string base = old_tbl.substr(0, old_tbl.rfind('_'));
    const std::string key = i == 0 ? to_key : to_key + src_keys[i].substr(from_key.size());
    std::vector<CatRow> made;
    const std::string ins = "WITH n AS (SELECT nextval(pg_get_serial_sequence($1, 'id')) AS id) INSERT INTO " + cat +
                            " (id, path, tbl, host) SELECT id, $2, $3 || '_' || id, NULLIF($4, '') FROM n RETURNING id, tbl";
    if (!cat_rows(pc.c, ins, {cat, key, base, i == 0 ? std::string() : to_key}, made, msg, state) || made.empty())
      return copy_fail(state == "23505" ? kErrAccessDenied : code_of_state(state, pc.c), to + ": " + msg);
    const std::string& new_tbl = made[0].tbl;
    const std::string ot = pc.schema + "." + quote(old_tbl);
    const std::string nt = pc.schema + "." + quote(new_tbl);
    const std::string oseq = pc.schema + "." + quote(old_tbl + "_POS_seq");
    const std::string nseq = pc.schema + "." + quote(new_tbl + "_POS_seq");
    if (i == 0) new_host_table = nt;
    // The same columns, its own positions, the same keys under its own names.
    std::string ddl = "CREATE TABLE " + nt + " (LIKE " + ot + " INCLUDING DEFAULTS); CREATE SEQUENCE " + nseq +
                      " OWNED BY " + nt + ".\"POS\"; ALTER TABLE " + nt + " ALTER \"POS\" SET DEFAULT nextval('" + nseq +
                      "'::regclass), ADD PRIMARY KEY (\"POS\");";
    {
      const char* v[] = {ot.c_str()};
      PGresult* r = PQexecParams(pc.c,
                                 "SELECT pg_get_indexdef(indexrelid) FROM pg_index WHERE indrelid = to_regclass($1)"
                                 " AND NOT indisprimary",
                                 1, nullptr, v, nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        msg = trim(PQresultErrorMessage(r));
        PQclear(r);
        return copy_fail(code_of_state("", pc.c), from + ": " + msg);
      }
      for (int k = 0; k < PQntuples(r); ++k) {
        std::string def = PQgetvalue(r, k, 0);
        // Our names only: "OLD_n_KEY" and "OLD_n" become the copy's.
        const std::string from_q = "\"" + old_tbl;
        const std::string to_q = "\"" + new_tbl;
        for (std::size_t at = def.find(from_q); at != std::string::npos; at = def.find(from_q, at + to_q.size())) {
          const char next = at + from_q.size() < def.size() ? def[at + from_q.size()] : '\0';
          if (next == '"' || next == '_') def.replace(at, from_q.size(), to_q);
        }
        ddl += def + ";";
      }
      PQclear(r);
    }
    {
      const char* v[] = {ot.c_str(), (old_tbl + "_NO_CHANGE").c_str()};
      const std::string trig = old_tbl + "_NO_CHANGE";
      v[1] = trig.c_str();
      PGresult* r = PQexecParams(pc.c, "SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass($1) AND tgname = $2", 2,
                                 nullptr, v, nullptr, nullptr, 0);
      const bool append_only = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
      PQclear(r);
      if (append_only)
        ddl += "CREATE TRIGGER " + quote(new_tbl + "_NO_CHANGE") + " BEFORE UPDATE OR DELETE ON " + nt +
               " FOR EACH ROW EXECUTE FUNCTION " + pc.schema + ".vrl_append_only();";
    }
    ddl += "INSERT INTO " + nt + " SELECT * FROM " + ot;
    if (i == 0 && !kept_list.empty()) ddl += " WHERE \"POS\" NOT IN (" + kept_list + ")";
    // Positions in the copy stay never given again: its sequence goes on
    // from the file's.
    ddl += "; SELECT setval('" + nseq + "'::regclass, coalesce(pg_sequence_last_value('" + oseq +
           "'::regclass), 1), pg_sequence_last_value('" + oseq + "'::regclass) IS NOT NULL)";
    if (!simple(pc.c, ddl, msg, &state)) return copy_fail(code_of_state(state, pc.c), to + ": " + msg);
  }
  if (emptying) {
    std::string del = "DELETE FROM " + src_table;
    if (!kept_list.empty()) del += " WHERE \"POS\" NOT IN (" + kept_list + ")";
    if (!simple(pc.c, del, msg, &state)) return copy_fail(code_of_state(state, pc.c), from + ": " + msg);
  }
  if (!simple(pc.c, "COMMIT", msg, &state)) return copy_fail(code_of_state(state, pc.c), to + ": " + msg);
  tx.open = false;
  // One transaction: the copy is complete and named (and the file emptied)
  // or nothing happened.
  if (steps.copied) steps.copied();
  return {};
}

CopyResult pg_publish_copy(const std::string& to) {
  return file_exists(to) ? CopyResult{} : copy_fail(kErrFileNotFound, to + ": the copy is missing");
}

EmptyResult pg_empty_copied(const std::string& file, const std::string& copy, int wait_ms) {
  EmptyResult r;
  PgConn pc;
  std::string msg;
  if (int rc = pg_connect(site_server(), pc, msg); rc != kOk) {
    r.code = rc;
    r.text = msg;
    return r;
  }
  const std::string cat = pc.schema + ".vrl_catalog";
  std::vector<CatRow> f;
  std::vector<CatRow> c;
  std::string state;
  if (!cat_rows(pc.c, "SELECT id, tbl FROM " + cat + " WHERE path = $1", {catalog_key(file)}, f, msg, state) ||
      !cat_rows(pc.c, "SELECT id, tbl FROM " + cat + " WHERE path = $1", {catalog_key(copy)}, c, msg, state)) {
    r.code = code_of_state(state, pc.c);
    r.text = msg;
    return r;
  }
  // A copy is made in one transaction with its emptying: without the copy
  // nothing was emptied either.
  if (f.empty() || c.empty()) return r;
  const std::string ft = pc.schema + "." + quote(f[0].tbl);
  const std::string ct = pc.schema + "." + quote(c[0].tbl);
  const std::string sql = "BEGIN; SET LOCAL lock_timeout = " + std::to_string(std::max(1, wait_ms)) +
                          "; DELETE FROM " + ft + " o USING " + ct + " n WHERE o.\"POS\" = n.\"POS\" AND o = n";
  PGresult* res = PQexec(pc.c, sql.c_str());
  if (PQresultStatus(res) != PGRES_COMMAND_OK) {
    r.code = code_of_state(sqlstate(res), pc.c);
    r.text = file + ": " + trim(PQresultErrorMessage(res));
    PQclear(res);
    (void)simple(pc.c, "ROLLBACK", msg);
    return r;
  }
  r.deleted = std::strtoll(PQcmdTuples(res), nullptr, 10);
  PQclear(res);
  res = PQexec(pc.c, ("SELECT count(*) FROM " + ft + " WHERE \"POS\" IN (SELECT \"POS\" FROM " + ct + ")").c_str());
  if (PQresultStatus(res) == PGRES_TUPLES_OK) r.kept = std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10);
  PQclear(res);
  if (!simple(pc.c, "COMMIT", msg, &state)) {
    r.code = code_of_state(state, pc.c);
    r.text = file + ": " + msg;
  }
  return r;
}

}  // namespace svc
