// A site on a database server against the server library used raw, in the
// same run on one private server (scripts/pg-cluster in a temporary
// directory, started and stopped here), each as a ratio over several runs
// (min and median):
//
//   1. punches: eight processes x 2,000 punches through the product's punch
//      path (common::add_punch with its journal entry, as a station files
//      it) against eight raw clients inserting the same rows (the punch and
//      its journal entry, one transaction a punch) with the same durability
//      (the server's synchronous commit). Ratio: product rate / raw rate,
//      goal >= 0.8. Beside it, what a chain made in turns would bound it
//      to: eight raw clients also file the same rows with the chain in the
//      shortest turn there is (the lock, the entry linked by the statement
//      that writes it, a commit that does not wait for the disk and then the
//      wait for the disk, in one round trip). Ratio: product rate / that
//      rate. (The product links its entries after their commit, several at
//      a time, and takes no such turn.)
//   2. a table page: a 20-row page along the time cards' employee key on a
//      time-card table of 1,000,000 punches, through the record layer
//      against one raw prepared keyed read of the same rows. Ratio: record
//      layer / raw, goal <= 2.
//   3. vrlmigrate --to-server of a 1,000,000-punch site (vrlinit --size)
//      against COPY of the same rows into tables of the same layout. Ratio:
//      vrlmigrate / COPY, goal <= 2.
//
// Usage: bench_pg_site_bench [runs] [punches_of_the_large_site] [parts]
// (parts: the digits of the parts to run, all by default; without 3 the
// large site is moved to the server once, untimed, for 2.)

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/punches.h"
#include "data/journal.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kStations = 8;
constexpr int kPunches = 2000;  // each station
constexpr int kPageRows = 20;
constexpr int kPages = 5000;
constexpr int kEmployees = 1000;

// The private server's directory, stopped and removed however the run ends
// (by the process that started it, never by a punching child).
std::string g_cluster_dir;
pid_t g_cluster_owner = 0;
void stop_cluster() {
  if (g_cluster_dir.empty() || ::getpid() != g_cluster_owner) return;
  svc::RunOptions quiet;
  quiet.capture_output = true;
  (void)svc::run_program(VRL_SOURCE_DIR "/scripts/pg-cluster", {"stop", g_cluster_dir}, quiet);
  std::error_code ec;
  std::filesystem::remove_all(g_cluster_dir, ec);
  g_cluster_dir.clear();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "pg_site_bench: %s\n", what.c_str());
  if (g_cluster_owner != 0 && ::getpid() != g_cluster_owner) ::_exit(1);  // a child: the parent's buffers stay its own
  stop_cluster();
  std::exit(1);
}

fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
std::string tool(const char* name) { return (build_dir() / "tools" / name).string(); }

std::string run(const std::string& exe, const std::vector<std::string>& args) {
  svc::RunOptions quiet;
  quiet.capture_output = true;
  auto r = svc::run_program(exe, args, quiet);
  if (!r.ok()) die(exe + " failed: " + r.error + r.output);
  return r.output;
}

// The private server, stopped and removed when the run ends.
struct Cluster {
  std::string dir;
  std::string conninfo;
  Cluster() {
    char tmpl[] = "/tmp/vrlbench_pg.XXXXXX";
    if (!::mkdtemp(tmpl)) die("mkdtemp");
    dir = tmpl;
    g_cluster_dir = dir;
    g_cluster_owner = ::getpid();
    conninfo = run(VRL_SOURCE_DIR "/scripts/pg-cluster", {"start", dir});
    while (!conninfo.empty() && (conninfo.back() == '\n' || conninfo.back() == ' ')) conninfo.pop_back();
    if (auto nl = conninfo.rfind('\n'); nl != std::string::npos) conninfo = conninfo.substr(nl + 1);
    // The site's schema, for the product and the raw clients alike.
    conninfo += " options='-c search_path=bench'";
  }
  ~Cluster() { stop_cluster(); }
};

// ---- the server library, raw ----

struct Pg {
  PGconn* c = nullptr;
  explicit Pg(const std::string& conninfo) {
    c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) die(std::string("connect: ") + PQerrorMessage(c));
    // The server's notices ("does not exist, skipping") are not figures.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  }
  ~Pg() { PQfinish(c); }
  Pg(const Pg&) = delete;
  Pg& operator=(const Pg&) = delete;

  void exec(const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) die(sql + ": " + PQerrorMessage(c));
    PQclear(r);
  }
  std::vector<std::vector<std::string>> rows(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> v;
    for (const auto& p : params) v.push_back(p.c_str());
    PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) die(sql + ": " + PQerrorMessage(c));
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < PQntuples(r); ++i) {
      out.emplace_back();
      for (int j = 0; j < PQnfields(r); ++j) out.back().push_back(PQgetvalue(r, i, j));
    }
    PQclear(r);
    return out;
  }
  void prepare(const std::string& name, const std::string& sql) {
    PGresult* r = PQprepare(c, name.c_str(), sql.c_str(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) die(sql + ": " + PQerrorMessage(c));
    PQclear(r);
  }
  // Runs a prepared statement; the number of rows it returned.
  int run(const std::string& name, const std::vector<const char*>& params) {
    PGresult* r = PQexecPrepared(c, name.c_str(), static_cast<int>(params.size()), params.data(), nullptr, nullptr, 0);
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) die(name + ": " + PQerrorMessage(c));
    int n = PQntuples(r);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < PQnfields(r); ++j) sink += PQgetlength(r, i, j);
    PQclear(r);
    return n;
  }
  long long sink = 0;
};

std::string ident(const std::string& id) { return "\"" + id + "\""; }

// A raw table of the same layout and keys as `of`, with positions of its own
// (numbered by a sequence of its own, or given by the rows), so that it
// never holds on to the record layer's sequence.
void like(Pg& pg, const std::string& name, const std::string& of, bool numbered) {
  pg.exec("CREATE TABLE " + ident(name) + " (LIKE " + ident(of) + " INCLUDING ALL)");
  pg.exec("ALTER TABLE " + ident(name) + " ALTER COLUMN \"POS\" DROP DEFAULT");
  if (numbered) {
    pg.exec("CREATE SEQUENCE " + ident(name + "_seq") + " OWNED BY " + ident(name) + ".\"POS\"");
    pg.exec("ALTER TABLE " + ident(name) + " ALTER COLUMN \"POS\" SET DEFAULT nextval('" + name + "_seq')");
  }
}

// The server table of a file, from the record layer's catalog.
std::string table_of(Pg& pg, const std::string& key) {
  auto r = pg.rows("SELECT tbl FROM vrl_catalog WHERE path = $1", {key});
  if (r.empty()) die("no table for " + key);
  return r[0][0];
}

struct Column {
  std::string name;
  bool text;
};
std::vector<Column> columns_of(Pg& pg, const std::string& table) {
  std::vector<Column> cols;
  for (auto& r : pg.rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = $1 "
                         "AND table_schema = current_schema() ORDER BY ordinal_position",
                         {table}))
    if (r[0] != "POS") cols.push_back({r[0], r[1] == "text" || r[1].starts_with("character")});
  return cols;
}

// An insert of the given values by column name; the other columns blank or 0.
struct RawInsert {
  std::string name;
  std::vector<Column> cols;
  void prepare(Pg& pg, const std::string& table, const std::string& stmt) {
    name = stmt;
    cols = columns_of(pg, table);
    std::string names, params;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      names += (i ? "," : "") + ident(cols[i].name);
      params += (i ? ",$" : "$") + std::to_string(i + 1);
    }
    pg.prepare(name, "INSERT INTO " + ident(table) + " (" + names + ") VALUES (" + params + ")");
  }
  std::vector<std::string> params(const std::map<std::string, std::string>& values) const {
    std::vector<std::string> v;
    for (const auto& c : cols) {
      auto it = values.find(c.name);
      v.push_back(it != values.end() ? it->second : (c.text ? "" : "0"));
    }
    return v;
  }
  void run(Pg& pg, const std::map<std::string, std::string>& values) {
    const std::vector<std::string> v = params(values);
    std::vector<const char*> p;
    for (const auto& s : v) p.push_back(s.c_str());
    (void)pg.run(name, p);
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
void print_ratio(const char* what, const std::vector<double>& r, const char* goal) {
  std::printf("%s: min %.2f, median %.2f over %zu runs%s%s%s\n", what, *std::min_element(r.begin(), r.end()),
              median(r), r.size(), goal ? " (goal " : "", goal ? goal : "", goal ? ")" : "");
}

// ---- 1. punches ----

data::VtiRec punch_of(int station, int i) {
  data::VtiRec p;
  p.EMP = std::to_string(700000 + station);
  p.EMPNAME.LAST = "BENCH" + std::to_string(station + 1);
  p.EMPNAME.FIRST = "Station";
  p.DEPT = "SHOP";
  p.DATE = 90000 + i / 400;
  p.ATIME = svc::time_of(6, 0) + (i % 400) * svc::kMinute;
  p.PUNCH = (i & 1) ? "O" : "I";
  p.ABS_CODE = "W";
  p.ACCOUNT = "GENERAL";
  return p;
}

data::JrnRec entry_of(const data::VtiRec& p, int station) {
  data::JrnRec e;
  e.KIND = data::journal_kind::kPunch;
  e.DATE = p.DATE;
  e.TIME = p.ATIME;
  e.USERID = "B" + std::to_string(station + 1);
  e.STATION = "bench";
  e.EMP = p.EMP;
  e.EMPNAME = p.EMPNAME;
  e.RAW_DATE = e.REC_DATE = p.DATE;
  e.RAW_TIME = e.REC_TIME = p.ATIME;
  e.PUNCH = p.PUNCH;
  e.ABS_CODE = p.ABS_CODE;
  e.ACCOUNT = p.ACCOUNT;
  return e;
}

// One station's punches through the product; 0 when all were filed.
int product_station(const std::string& conninfo, const std::string& vtime, int station) {
  svc::set_site_server(conninfo);
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::JrnRec> j;
  if (vti.open(vtime) != svc::kOk || data::open_journal(j, vti) != svc::kOk) return 2;
  svc::RecPos last = 0;
  for (int i = 0; i < kPunches; ++i) {
    const data::VtiRec p = punch_of(station, i);
    std::optional<data::VtiRec> on_file;
    auto r = common::add_punch(vti, p, last, on_file, [&] { return data::append_journal(j, entry_of(p, station)); });
    if (r != common::PunchAdd::Added) {
      std::fprintf(stderr, "station %d: %s\n", station + 1, vti.error().c_str());
      return 3;
    }
    last = vti.position();
  }
  return 0;
}

std::map<std::string, std::string> values_of(const data::VtiRec& p) {
  return {{"EMP", p.EMP.str()},      {"LAST", p.EMPNAME.LAST.str()},   {"FIRST", p.EMPNAME.FIRST.str()},
          {"DEPT", p.DEPT.str()},    {"DATE", std::to_string(p.DATE)}, {"ATIME", std::to_string(p.ATIME)},
          {"PUNCH", p.PUNCH.str()},  {"ABS_CODE", p.ABS_CODE.str()},   {"ACCOUNT", p.ACCOUNT.str()}};
}

std::map<std::string, std::string> values_of(const data::JrnRec& e) {
  const std::string hash(64, 'a');
  return {{"KIND", e.KIND.str()},
          {"DATE", std::to_string(e.DATE)},
          {"TIME", std::to_string(e.TIME)},
          {"USERID", e.USERID.str()},
          {"STATION", e.STATION.str()},
          {"EMP", e.EMP.str()},
          {"LAST", e.EMPNAME.LAST.str()},
          {"FIRST", e.EMPNAME.FIRST.str()},
          {"RAW_DATE", std::to_string(e.RAW_DATE)},
          {"RAW_TIME", std::to_string(e.RAW_TIME)},
          {"REC_DATE", std::to_string(e.REC_DATE)},
          {"REC_TIME", std::to_string(e.REC_TIME)},
          {"PUNCH", e.PUNCH.str()},
          {"ABS_CODE", e.ABS_CODE.str()},
          {"ACCOUNT", e.ACCOUNT.str()},
          {"PREV", hash},
          {"HASH", hash}};
}

// One raw client: the same rows, one transaction a punch.
int raw_station(const std::string& conninfo, const std::string& vtime_tbl, const std::string& jrn_tbl, int station) {
  Pg pg(conninfo);
  RawInsert punch, entry;
  punch.prepare(pg, vtime_tbl, "punch");
  entry.prepare(pg, jrn_tbl, "entry");
  for (int i = 0; i < kPunches; ++i) {
    const data::VtiRec p = punch_of(station, i);
    pg.exec("BEGIN");
    punch.run(pg, values_of(p));
    entry.run(pg, values_of(entry_of(p, station)));
    pg.exec("COMMIT");
  }
  return 0;
}

// Runs prepared statements (name and values) in one round trip; gives the
// first column of the first row of the one numbered `want`.
std::string pipeline(Pg& pg, const std::vector<std::pair<std::string, std::vector<std::string>>>& queries,
                     std::size_t want = 0) {
  PGconn* c = pg.c;
  if (PQenterPipelineMode(c) != 1) die("pipeline mode");
  for (const auto& [name, vals] : queries) {
    std::vector<const char*> pv;
    for (const auto& v : vals) pv.push_back(v.c_str());
    if (PQsendQueryPrepared(c, name.c_str(), static_cast<int>(pv.size()), pv.data(), nullptr, nullptr, 0) != 1)
      die(std::string("send: ") + PQerrorMessage(c));
  }
  if (PQpipelineSync(c) != 1) die("sync");
  std::string out;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    PGresult* r = PQgetResult(c);
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) die(queries[q].first + ": " + PQerrorMessage(c));
    if (q == want && st == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
    PQclear(r);
    while (PGresult* extra = PQgetResult(c)) PQclear(extra);
  }
  PGresult* sync = PQgetResult(c);
  if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC) die("pipeline sync");
  PQclear(sync);
  (void)PQexitPipelineMode(c);
  return out;
}

// One raw client filing the same rows with the journal's chain, its turn as
// short as a chained append can make it: the lock, the entry linked by the
// statement that writes it, and a commit that does not wait for the disk,
// in one round trip, then the wait for the disk outside the turn.
int chain_station(const std::string& conninfo, const std::string& vtime_tbl, const std::string& jrn_tbl, int station) {
  Pg pg(conninfo);
  RawInsert punch;
  punch.prepare(pg, vtime_tbl, "punch");
  const std::vector<Column> cols = columns_of(pg, jrn_tbl);
  std::string names, values;
  std::vector<Column> given;  // every column but the two the statement makes
  for (const auto& c : cols)
    if (c.name != "PREV" && c.name != "HASH") given.push_back(c);
  RawInsert shape;  // the entry's values in the order of `given`
  shape.cols = given;
  for (std::size_t i = 0, n = 0; i < cols.size(); ++i) {
    names += (i ? "," : "") + ident(cols[i].name);
    values += i ? "," : "";
    if (cols[i].name == "PREV") values += "l.p";
    else if (cols[i].name == "HASH")
      values += "encode(sha256(convert_to(l.p || $" + std::to_string(given.size() + 1) + ", 'UTF8')), 'hex')";
    else values += "$" + std::to_string(++n);
  }
  pg.prepare("entry", "INSERT INTO " + ident(jrn_tbl) + " (" + names + ") SELECT " + values +
                          " FROM (SELECT coalesce((SELECT \"HASH\" FROM " + ident(jrn_tbl) +
                          " ORDER BY \"POS\" DESC LIMIT 1), repeat('0', 64)) AS p OFFSET 0) AS l");
  pg.prepare("turn", "SELECT pg_advisory_xact_lock(1, 2), set_config('synchronous_commit', 'off', true)");
  pg.prepare("commit", "COMMIT");
  pg.prepare("sync", "SELECT pg_logical_emit_message(true, 'bench', 'sync')");
  for (int i = 0; i < kPunches; ++i) {
    const data::VtiRec p = punch_of(station, i);
    pg.exec("BEGIN");
    punch.run(pg, values_of(p));
    const data::JrnRec e = entry_of(p, station);
    std::vector<std::string> v = shape.params(values_of(e));
    v.push_back(data::journal_digest(e));
    (void)pipeline(pg, {{"turn", {}}, {"entry", v}, {"commit", {}}, {"sync", {}}});
  }
  return 0;
}

template <class F>
double in_processes(F&& body) {
  std::vector<pid_t> kids;
  auto t = Clock::now();
  for (int k = 0; k < kStations; ++k) {
    pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0) ::_exit(body(k));
    kids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!ok) die("a punching process failed");
  return seconds_since(t);
}

void punches(const Cluster& c, const std::string& root, int runs) {
  std::vector<double> ratios, bounds;
  Pg pg(c.conninfo);
  for (int r = 0; r < runs; ++r) {
    // A fresh time-card file (and journal) each run, and raw tables of the
    // same layout, keys included.
    const std::string dir = root + "/punch" + std::to_string(r) + "/";
    fs::create_directories(dir);
    const std::string vtime = dir + "VTIME.DAT";
    {
      svc::RecFile<data::VtiRec> vti;
      svc::RecFile<data::JrnRec> j;
      if (vti.create(vtime) != svc::kOk || vti.open(vtime) != svc::kOk || data::open_journal(j, vti) != svc::kOk)
        die(vtime + ": " + vti.error() + j.error());
    }
    const std::string key = fs::path(vtime).parent_path().filename().string() + "/VTIME.DAT";
    const std::string vt = table_of(pg, key), jt = table_of(pg, key + ":VJOURNAL");
    const std::string rv = "raw_vtime_" + std::to_string(r), rj = "raw_jrn_" + std::to_string(r);
    like(pg, rv, vt, true);
    like(pg, rj, jt, true);
    const std::string cv = "raw_chain_vtime_" + std::to_string(r), cj = "raw_chain_jrn_" + std::to_string(r);
    like(pg, cv, vt, true);
    like(pg, cj, jt, true);

    const double raw = in_processes([&](int k) { return raw_station(c.conninfo, rv, rj, k); });
    const double product = in_processes([&](int k) { return product_station(c.conninfo, vtime, k); });
    const double chain = in_processes([&](int k) { return chain_station(c.conninfo, cv, cj, k); });
    svc::RecFile<data::VtiRec> vti;
    if (vti.open(vtime) != svc::kOk || vti.records() != kStations * kPunches) die("punches missing in " + vtime);
    const double n = kStations * kPunches;
    std::printf("  run %d: product %.0f punches/s, raw %.0f punches/s, raw with the chain %.0f punches/s\n", r + 1,
                n / product, n / raw, n / chain);
    ratios.push_back(raw / product);
    bounds.push_back(chain / product);
  }
  print_ratio("eight stations x 2,000 punches, product rate / raw rate", ratios, ">= 0.8");
  print_ratio("  what bounds it: product rate / raw rate with the chain", bounds, nullptr);
}

// ---- 3. vrlmigrate against COPY (also makes the large table for 2.) ----

void migration(const Cluster& c, const std::string& site, int runs) {
  const std::string cfg = site + "VRL.CFG";
  std::string before;
  {
    std::ifstream in(cfg, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<double> ratios;
  Pg pg(c.conninfo);
  for (int r = 0; r < runs; ++r) {
    {
      std::ofstream out(cfg, std::ios::binary | std::ios::trunc);
      out << before;
    }
    auto t = Clock::now();
    (void)run(tool("vrlmigrate"), {"--to-server", c.conninfo, site});
    const double product = seconds_since(t);

    // The same rows, as COPY text, from every table vrlmigrate made, into
    // fresh tables of the same layout.
    std::vector<std::pair<std::string, std::string>> tables;
    for (auto& row : pg.rows("SELECT tbl FROM vrl_catalog ORDER BY tbl"))
      if (!row[0].starts_with("raw_")) tables.push_back({row[0], ""});
    long long rows = 0;
    for (auto& [tbl, text] : tables) {
      PGresult* res = PQexec(pg.c, ("COPY " + ident(tbl) + " TO STDOUT").c_str());
      if (PQresultStatus(res) != PGRES_COPY_OUT) die("COPY TO: " + std::string(PQerrorMessage(pg.c)));
      PQclear(res);
      char* buf = nullptr;
      int n;
      while ((n = PQgetCopyData(pg.c, &buf, 0)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        PQfreemem(buf);
        ++rows;
      }
      PQclear(PQgetResult(pg.c));
    }
    // Only tables of this run's migration count.
    for (auto& [tbl, text] : tables) pg.exec("DROP TABLE IF EXISTS " + ident("raw_" + tbl));
    for (auto& [tbl, text] : tables) like(pg, "raw_" + tbl, tbl, false);
    t = Clock::now();
    for (auto& [tbl, text] : tables) {
      PGresult* res = PQexec(pg.c, ("COPY " + ident("raw_" + tbl) + " FROM STDIN").c_str());
      if (PQresultStatus(res) != PGRES_COPY_IN) die("COPY FROM: " + std::string(PQerrorMessage(pg.c)));
      PQclear(res);
      if (PQputCopyData(pg.c, text.data(), static_cast<int>(text.size())) != 1 || PQputCopyEnd(pg.c, nullptr) != 1)
        die("COPY data: " + std::string(PQerrorMessage(pg.c)));
      res = PQgetResult(pg.c);
      if (PQresultStatus(res) != PGRES_COMMAND_OK) die("COPY: " + std::string(PQerrorMessage(pg.c)));
      PQclear(res);
    }
    const double raw = seconds_since(t);
    std::printf("  run %d: vrlmigrate %.2f s, COPY of the same %lld rows %.2f s\n", r + 1, product, rows, raw);
    ratios.push_back(product / raw);
  }
  print_ratio("vrlmigrate --to-server / COPY", ratios, "<= 2");
}

// ---- 2. a table page ----

void table_page(const Cluster& c, const std::string& site, int runs) {
  svc::set_site_server(c.conninfo);
  const std::string data = site + "DATA/";
  std::vector<data::EmpRec> staff;
  {
    svc::RecFile<data::EmpRec> emp;
    if (emp.open(data + "EMPWIN.DAT") != svc::kOk) die("EMPWIN: " + emp.error());
    emp.set_order();
    while (emp.next() == svc::kOk) staff.push_back(emp.rec);
  }
  svc::RecFile<data::VtiRec> vti;
  if (vti.open(data + "VTIME.DAT") != svc::kOk) die("VTIME: " + vti.error());
  const long records = static_cast<long>(vti.records());

  Pg pg(c.conninfo);
  const std::string t = table_of(pg, "DATA/VTIME.DAT");
  const std::string cols = "\"POS\",\"EMP\",\"LAST\",\"MID\",\"FIRST\",\"DEPT\",\"DATE\",\"ATIME\",\"PUNCH\",\"ABS_CODE\",\"ACCOUNT\",\"SPARE1\",\"SPARE2\"";
  const std::string key = "\"LAST\",\"MID\",\"FIRST\",\"EMP\",\"DATE\",\"ATIME\",\"POS\"";
  pg.prepare("page", "SELECT " + cols + " FROM " + ident(t) + " WHERE (" + key +
                         ") >= ($1,$2,$3,$4,$5,$6,$7) AND NOT (\"LAST\"='' AND \"MID\"='' AND \"FIRST\"='' AND "
                         "\"EMP\"='' AND \"DATE\"=0 AND \"ATIME\"=0) ORDER BY " + key + " LIMIT " +
                         std::to_string(kPageRows));
  std::vector<double> ratios;
  long long sink = 0;
  for (int r = 0; r < runs; ++r) {
    std::mt19937 rng(11 + r);
    std::vector<int> picks(kPages);
    for (int& p : picks) p = static_cast<int>(rng() % staff.size());
    auto t0 = Clock::now();
    for (int p : picks) {
      const data::EmpRec& e = staff[static_cast<std::size_t>(p)];
      const std::string last = e.EMPNAME.LAST.str(), mid = e.EMPNAME.MID.str(), first = e.EMPNAME.FIRST.str(),
                        emp = e.EMP.str(), low = std::to_string(INT32_MIN), lowpos = std::to_string(INT64_MIN);
      (void)pg.run("page", {last.c_str(), mid.c_str(), first.c_str(), emp.c_str(), low.c_str(), low.c_str(),
                            lowpos.c_str()});
    }
    const double raw = seconds_since(t0);
    t0 = Clock::now();
    for (int p : picks) {
      const data::EmpRec& e = staff[static_cast<std::size_t>(p)];
      vti.clear(svc::Fill::Low);
      vti.rec.EMPNAME = e.EMPNAME;
      vti.rec.EMP = e.EMP;
      vti.set(data::VtiRec::EMP_KEY);
      for (int i = 0; i < kPageRows && vti.next() == svc::kOk; ++i) sink += vti.rec.ATIME;
      vti.stop();
    }
    const double product = seconds_since(t0);
    std::printf("  run %d: %d pages of %d rows on %ld punches: record layer %.3f s, raw %.3f s\n", r + 1, kPages,
                kPageRows, records, product, raw);
    ratios.push_back(product / raw);
  }
  print_ratio("a 20-row table page, record layer / raw keyed read", ratios, "<= 2");
  if (sink == 42) std::printf("\n");
  svc::set_site_server({});
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress as it comes, also into a pipe
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const long large = argc > 2 ? std::atol(argv[2]) : 1000000;
  const std::string parts = argc > 3 ? argv[3] : "123";
  auto part = [&](char n) { return parts.find(n) != std::string::npos; };
  Cluster c;
  std::printf("private server in %s\n", c.dir.c_str());
  const std::string root = c.dir + "/sites";
  fs::create_directories(root);

  svc::set_site_server(c.conninfo);
  if (part('1')) punches(c, root, runs);
  svc::set_site_server({});
  if (!part('2') && !part('3')) return 0;

  // The large site on SQLite files, then moved to the server by each run.
  const std::string site = root + "/large/";
  std::printf("making a site of %d employees and %ld punches ...\n", kEmployees, large);
  auto t = Clock::now();
  (void)run(tool("vrlinit"), {"--size", std::to_string(kEmployees) + ":" + std::to_string(large), "--admin-user",
                              "BENCHADM", "--admin-password", "bench1", site});
  std::printf("  made in %.1f s\n", seconds_since(t));
  if (part('3')) migration(c, site, runs);
  else (void)run(tool("vrlmigrate"), {"--to-server", c.conninfo, site});
  if (part('2')) table_page(c, site, runs);
  return 0;
}
