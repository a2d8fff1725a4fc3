// Stations punching at once: real vrlcard processes, each on a terminal of
// its own (a pseudo-terminal this program drives), punch by badge into one
// VTIME that already holds a large background of other employees' punches.
// Each station reads a badge, waits for its confirmation, then reads the
// next, as at a clock; the time from the badge to the confirmation is the
// punch's latency. Afterwards every punch must be there exactly once,
// alternating In and Out for each employee, and every station must have
// ended normally. Rates and latencies are printed against raw SQLite
// inserts (WAL, synchronous=FULL, one row a transaction) made in the same
// run by as many processes into a copy of the same file: with one station
// and with eight, over several runs (min and median of each ratio), with
// the size of the write-ahead log at the end.
//
// A second phase times the latest-punch search: one station punches
// employees who have no punch yet against employees who have one. A third
// watches an idle station's processor time for `idle_seconds`.
//
// Usage: bench_punch_bench [background_records] [path_to_vrlcard] [runs] [idle_seconds]

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kStations = 8;
constexpr int kPunches = 2000;  // each of eight stations
constexpr int kSolo = 2000;     // the one station
constexpr int kFresh = 200;
constexpr int kBackgroundPeople = 1000;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "punch_bench: %s\n", what.c_str());
  std::exit(1);
}

template <class T>
void create(const std::string& path) {
  svc::RecFile<T> f;
  if (f.create(path) != svc::kOk) die(path + ": " + f.error());
}

template <class T>
void must(svc::RecFile<T>& f, int rc, const char* what) {
  if (rc != svc::kOk) die(std::string(what) + ": " + f.error());
}

std::string bench_id(int i) { return "B" + std::to_string(i + 1); }
std::string fresh_id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "F%04d", i + 1);
  return b;
}

struct Site {
  std::string program_dir;
  std::string data_dir;
  std::string vtime() const { return data_dir + "VTIME.DAT"; }
};

// A station site: the setup, the station's files, the bench employees and
// the background punches.
Site make_site(const std::string& root, long background) {
  Site s{root + "/prog/", root + "/prog/DATA/"};
  fs::remove_all(root);
  fs::create_directories(s.data_dir);
  create<data::VtsRec>(s.program_dir + "VRLSET.DAT");
  create<data::EmpRec>(s.data_dir + "EMPWIN.DAT");
  create<data::VtiRec>(s.vtime());
  create<data::VrlRec>(s.data_dir + "VCOMM.DAT");
  create<data::VtoRec>(s.data_dir + "VTODO.DAT");
  create<data::MesRec>(s.data_dir + "MESYS.DAT");
  create<data::CodRec>(s.data_dir + "CODES.DAT");
  create<data::Cm2Rec>(s.data_dir + "CODES2.DAT");
  create<data::TrxRec>(s.data_dir + "TIMETRX.DAT");
  create<data::DbfRec>(s.data_dir + "DBFILES.DAT");

  svc::RecFile<data::VtsRec> vts;
  must(vts, vts.open(s.program_dir + "VRLSET.DAT"), "VRLSET");
  vts.rec.COMPANY = "Bench Company";
  vts.rec.BEEPS = "N";
  vts.rec.OP_MODE = "S";
  vts.rec.ACCT_CODES = "G";
  vts.rec.GLOBAL_CODE = "GENERAL";
  vts.rec.DEF_WCODE = "W";
  vts.rec.TICKLER = "N";
  vts.rec.BC_DELAY = 0;
  vts.rec.DATA_PATH = s.data_dir;
  must(vts, vts.add(), "VRLSET add");

  svc::RecFile<data::EmpRec> emp;
  must(emp, emp.open(s.data_dir + "EMPWIN.DAT"), "EMPWIN");
  must(emp, emp.lock(10), "EMPWIN lock");
  auto person = [&](const std::string& last, const std::string& id, int number) {
    emp.clear();
    emp.rec.EMPNAME.LAST = last;
    emp.rec.EMPNAME.FIRST = "Bench";
    emp.rec.EMP = std::to_string(number);
    emp.rec.USERID = id;
    emp.rec.LEVEL = 3;
    emp.rec.DEPT = "SHOP";
    must(emp, emp.add(), "EMPWIN add");
  };
  for (int i = 0; i < kStations; ++i) person("BENCH" + std::to_string(i + 1), bench_id(i), 900000 + i);
  // The fresh employees sort after every background name, so a backward
  // read from their place meets the whole file.
  for (int i = 0; i < kFresh; ++i) person("ZZFRESH" + std::to_string(i + 1), fresh_id(i), 800000 + i);
  must(emp, emp.unlock(), "EMPWIN commit");

  svc::RecFile<data::VtiRec> vti;
  must(vti, vti.open(s.vtime()), "VTIME");
  must(vti, vti.lock(10), "VTIME lock");
  std::mt19937 rng(5);
  for (long i = 0; i < background; ++i) {
    int e = static_cast<int>(rng() % kBackgroundPeople);
    vti.clear();
    char b[16];
    std::snprintf(b, sizeof b, "LAST%04d", e);
    vti.rec.EMPNAME.LAST = b;
    vti.rec.EMPNAME.FIRST = "Background";
    vti.rec.EMP = std::to_string(100000 + e);
    vti.rec.DEPT = "SHOP";
    vti.rec.DATE = 80000 + static_cast<int>(i / 2000);
    vti.rec.ATIME = svc::cut_to_minute(static_cast<svc::Time>(rng() % svc::kDay));
    vti.rec.PUNCH = (i & 1) ? "O" : "I";
    vti.rec.ABS_CODE = "W";
    vti.rec.ACCOUNT = "GENERAL";
    must(vti, vti.add(), "VTIME add");
    if (i % 100000 == 99999) {
      must(vti, vti.unlock(), "VTIME commit");
      must(vti, vti.lock(10), "VTIME lock");
    }
  }
  must(vti, vti.unlock(), "VTIME commit");
  (void)vti.checkpoint();  // only moves the log into the file; the next open does it otherwise
  return s;
}

// ---- the raw engine: processes inserting single durable rows ----

struct Run {
  double seconds = 0;
  std::vector<double> latency_ms;  // of every row or punch
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  return v[i];
}

Run raw_inserts(const std::string& path, int processes, int rows, const std::string& scratch) {
  std::vector<pid_t> kids;
  auto t = Clock::now();
  for (int k = 0; k < processes; ++k) {
    pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(2);
      sqlite3_busy_timeout(db, 30000);
      sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
      sqlite3_stmt* st = nullptr;
      const char* sql =
          "INSERT INTO VTIME(EMP,LAST,MID,FIRST,DEPT,DATE,ATIME,PUNCH,ABS_CODE,ACCOUNT,SPARE1,SPARE2) "
          "VALUES(?,?,'','Raw','SHOP',90000,?,?,'W','GENERAL','',0)";
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) ::_exit(3);
      std::string emp = std::to_string(700000 + k);
      std::string last = "RAW" + std::to_string(k);
      std::vector<double> lat;
      lat.reserve(static_cast<std::size_t>(rows));
      for (int i = 0; i < rows; ++i) {
        auto t0 = Clock::now();
        sqlite3_bind_text(st, 1, emp.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, last.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, svc::time_of(8, 0) + i * svc::kMinute);
        sqlite3_bind_text(st, 4, (i & 1) ? "O" : "I", 1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) ::_exit(4);
        sqlite3_reset(st);
        lat.push_back(seconds_since(t0) * 1000);
      }
      sqlite3_finalize(st);
      sqlite3_close(db);
      std::ofstream out(scratch + std::to_string(k), std::ios::binary);
      out.write(reinterpret_cast<const char*>(lat.data()), static_cast<std::streamsize>(lat.size() * sizeof(double)));
      ::_exit(out ? 0 : 5);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("a raw insert process failed");
  }
  Run r;
  r.seconds = seconds_since(t);
  for (int k = 0; k < processes; ++k) {
    std::ifstream in(scratch + std::to_string(k), std::ios::binary);
    double v = 0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) r.latency_ms.push_back(v);
    fs::remove(scratch + std::to_string(k));
  }
  return r;
}

// ---- stations on pseudo-terminals ----

struct Station {
  pid_t pid = -1;
  int fd = -1;
  std::string input;      // keys still to type
  std::size_t sent = 0;
  std::vector<std::size_t> badge_ends;  // where each badge read ends in `input`
  std::size_t next_badge = 0;           // the badge read to type next
  bool waiting = false;                 // a badge typed, its confirmation not yet seen
  Clock::time_point typed_at;
  std::vector<double> latency_ms;
  std::string tail;       // the end of the output so far, to find texts split across reads
  bool ready = false;     // the sign-on screen has shown
  bool halted = false;    // the fatal error window has shown
  int exit_code = -1;
};

Station start_station(const std::string& vrlcard, const std::string& dir, std::string input) {
  Station s;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  s.pid = ::forkpty(&s.fd, nullptr, nullptr, &ws);
  if (s.pid < 0) die("forkpty");
  if (s.pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::execl(vrlcard.c_str(), vrlcard.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);
  s.input = std::move(input);
  return s;
}

// Badge reads for a list of user ids, then Alt+E (Esc e) to end the station.
std::string badge_keys(const std::vector<std::string>& ids, std::vector<std::size_t>* ends = nullptr) {
  std::string keys;
  for (const auto& id : ids) {
    keys += ".." + id + "\r";
    if (ends) ends->push_back(keys.size());
  }
  keys += "\x1b" "e";
  return keys;
}

Station start_badges(const std::string& vrlcard, const std::string& dir, const std::vector<std::string>& ids) {
  std::vector<std::size_t> ends;
  std::string keys = badge_keys(ids, &ends);
  Station s = start_station(vrlcard, dir, std::move(keys));
  s.badge_ends = std::move(ends);
  return s;
}

// Runs the stations to their end; returns the seconds from the moment all
// showed their sign-on screen to the moment the last one ended.
double run_stations(std::vector<Station>& st) {
  std::size_t running = st.size();
  bool all_ready = false;
  Clock::time_point t0 = Clock::now();
  char buf[65536];
  while (running > 0) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < st.size(); ++i) {
      if (st[i].fd < 0) continue;
      short ev = POLLIN;
      if (st[i].ready && all_ready && !st[i].waiting && st[i].sent < st[i].input.size()) ev |= POLLOUT;
      fds.push_back({st[i].fd, ev, 0});
      which.push_back(i);
    }
    ::poll(fds.data(), fds.size(), 100);
    for (std::size_t j = 0; j < fds.size(); ++j) {
      Station& s = st[which[j]];
      if (fds[j].revents & POLLOUT) {
        // One badge read, then its confirmation; the end key after the last.
        const std::size_t upto =
            s.next_badge < s.badge_ends.size() ? s.badge_ends[s.next_badge] : s.input.size();
        ssize_t w = ::write(s.fd, s.input.data() + s.sent, upto - s.sent);
        if (w > 0) s.sent += static_cast<std::size_t>(w);
        if (s.sent == upto && s.next_badge < s.badge_ends.size()) {
          ++s.next_badge;
          s.waiting = true;
          s.typed_at = Clock::now();
        }
      }
      if (fds[j].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t r = ::read(s.fd, buf, sizeof buf);
        if (r > 0) {
          s.tail.append(buf, static_cast<std::size_t>(r));
          if (!s.ready && s.tail.find("Enter UserId") != std::string::npos) s.ready = true;
          if (s.tail.find("Program Halt") != std::string::npos) s.halted = true;
          if (s.waiting) {
            if (auto at = s.tail.find("has Punched "); at != std::string::npos) {
              s.latency_ms.push_back(seconds_since(s.typed_at) * 1000);
              s.waiting = false;
              s.tail.erase(0, at + 12);
            }
          }
          if (s.tail.size() > 64) s.tail.erase(0, s.tail.size() - 64);
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          ::close(s.fd);
          s.fd = -1;
        }
      }
    }
    if (!all_ready) {
      all_ready = true;
      for (const auto& s : st) all_ready = all_ready && s.ready;
      if (all_ready) t0 = Clock::now();
    }
    for (auto& s : st) {
      if (s.pid < 0) continue;
      int status = 0;
      if (::waitpid(s.pid, &status, WNOHANG) == s.pid) {
        s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        s.pid = -1;
        --running;
      }
    }
  }
  for (auto& s : st)
    if (s.fd >= 0) ::close(s.fd);
  return seconds_since(t0);
}

// Every bench employee's punches in the order they were added: all there,
// none twice, In and Out taking turns.
bool check_punches(const std::string& vtime, const std::vector<std::string>& emps, std::size_t each) {
  svc::RecFile<data::VtiRec> vti;
  if (vti.open(vtime) != svc::kOk) die("VTIME: " + vti.error());
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& e : emps) seen[e];
  vti.set_order();
  while (vti.next() == svc::kOk) {
    auto it = seen.find(vti.rec.EMP.str());
    if (it != seen.end()) it->second.push_back(vti.rec.PUNCH.str());
  }
  bool ok = true;
  for (const auto& [emp, punches] : seen) {
    bool alternates = true;
    for (std::size_t i = 0; i < punches.size(); ++i) alternates = alternates && punches[i] == (i % 2 ? "O" : "I");
    if (punches.size() != each || !alternates) {
      std::printf("  employee %s: %zu punches (want %zu)%s\n", emp.c_str(), punches.size(), each,
                  alternates ? "" : ", not alternating In and Out");
      ok = false;
    }
  }
  return ok;
}

bool stations_ok(const std::vector<Station>& st) {
  bool ok = true;
  for (std::size_t i = 0; i < st.size(); ++i) {
    if (st[i].exit_code != 0 || st[i].halted || st[i].sent != st[i].input.size()) {
      std::printf("  station %zu: exit %d%s, %zu of %zu keys typed\n", i + 1, st[i].exit_code,
                  st[i].halted ? ", stopped with the error window" : "", st[i].sent, st[i].input.size());
      ok = false;
    }
  }
  return ok;
}

// The read the latest-punch search would make for an employee with no
// punch of his own: backwards from his place to the start of the file.
double full_backward_read(const std::string& vtime, long& records) {
  svc::RecFile<data::VtiRec> vti;
  if (vti.open(vtime) != svc::kOk) die("VTIME: " + vti.error());
  auto t = Clock::now();
  vti.clear(svc::Fill::High);
  vti.rec.EMPNAME.LAST = "ZZNOBODY";
  vti.rec.EMP = "999999";
  vti.set(data::VtiRec::EMP_KEY);
  records = 0;
  while (vti.previous() == svc::kOk) {
    if (vti.rec.EMP == "999999") break;
    ++records;
  }
  return seconds_since(t);
}

long long wal_bytes(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path + "-wal", ec);
  return ec ? 0 : static_cast<long long>(n);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Ratios {
  std::vector<double> rate, p99, worst_ms, wal_mb;
  void print(const char* what) const {
    auto mn = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); };
    auto mx = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    std::printf("%s over %zu runs:\n", what, rate.size());
    std::printf("  punch rate / raw rate:   min %.2fx  median %.2fx\n", mn(rate), median(rate));
    std::printf("  p99 punch / p99 raw:     median %.2fx  max %.2fx\n", median(p99), mx(p99));
    std::printf("  worst punch latency:     median %.1f ms  max %.1f ms\n", median(worst_ms), mx(worst_ms));
    std::printf("  log at the end:          max %.2f MB (bound %.0f MB)\n", mx(wal_mb),
                static_cast<double>(svc::kWalBoundBytes) / (1 << 20));
  }
};

// One run of `n` stations against `n` raw processes on copies of the site's VTIME.
bool one_run(const Site& site, const std::string& root, const std::string& vrlcard, int n, int each, int run,
             Ratios& out) {
  std::string raw_copy = root + "/RAW" + std::to_string(run) + ".DAT";
  fs::copy_file(site.vtime(), raw_copy, fs::copy_options::overwrite_existing);
  Run raw = raw_inserts(raw_copy, n, each, root + "/lat");
  fs::remove(raw_copy);
  fs::remove(raw_copy + "-wal");
  fs::remove(raw_copy + "-shm");

  std::vector<Station> stations;
  std::vector<std::string> emps;
  for (int k = 0; k < n; ++k) {
    const int who = (run * kStations + k) % kStations;
    stations.push_back(start_badges(vrlcard, site.program_dir, std::vector<std::string>(static_cast<std::size_t>(each), bench_id(who))));
    emps.push_back(std::to_string(900000 + who));
  }
  double station_s = run_stations(stations);
  bool ok = stations_ok(stations);
  std::vector<double> lat;
  for (auto& st : stations) lat.insert(lat.end(), st.latency_ms.begin(), st.latency_ms.end());
  const long long wal = wal_bytes(site.vtime());
  const double total = static_cast<double>(n) * each;
  const double raw_rate = total / raw.seconds;
  const double station_rate = total / station_s;
  out.rate.push_back(station_rate / raw_rate);
  out.p99.push_back(percentile(lat, 0.99) / percentile(raw.latency_ms, 0.99));
  out.worst_ms.push_back(percentile(lat, 1.0));
  out.wal_mb.push_back(static_cast<double>(wal) / (1 << 20));
  std::printf("  run %d, %d station(s) x %d: raw %.0f rows/s (p99 %.2f ms), vrlcard %.0f punches/s (p99 %.2f ms, worst %.1f ms), "
              "ratio %.2fx, log %.2f MB, %zu confirmations\n",
              run + 1, n, each, raw_rate, percentile(raw.latency_ms, 0.99), station_rate, percentile(lat, 0.99),
              percentile(lat, 1.0), station_rate / raw_rate, static_cast<double>(wal) / (1 << 20), lat.size());
  std::fflush(stdout);
  return ok;
}

// Processor seconds (user + system) a process has used, from /proc.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> f;
  std::size_t i = close + 2;
  while (i < stat.size()) {
    auto j = stat.find(' ', i);
    if (j == std::string::npos) j = stat.size();
    f.push_back(stat.substr(i, j - i));
    i = j + 1;
  }
  if (f.size() < 13) return 0;
  return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  long background = argc > 1 ? std::atol(argv[1]) : 200000;
  std::string vrlcard = argc > 2 && argv[2][0] ? argv[2] : svc::executable_directory() + "../vrlcard";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const int idle_seconds = argc > 4 ? std::atoi(argv[4]) : 60;
  if (::access(vrlcard.c_str(), X_OK) != 0) die("no vrlcard at " + vrlcard + " (give its path)");
  std::string root = fs::temp_directory_path().string() + "/vrl-punch-bench-" + std::to_string(::getpid());

  std::printf("site with %ld background punches ...\n", background);
  auto t = Clock::now();
  Site site = make_site(root, background);
  std::printf("  made in %.1f s\n", seconds_since(t));

  bool ok = true;
  Ratios solo, eight;
  for (int r = 0; r < runs; ++r) {
    ok = one_run(site, root, vrlcard, 1, kSolo, r, solo) && ok;
    ok = one_run(site, root, vrlcard, kStations, kPunches, r, eight) && ok;
  }
  solo.print("one station");
  eight.print("eight stations");
  // Each employee alternates In and Out however his punches fell across runs.
  std::map<std::string, std::size_t> want;
  for (int r = 0; r < runs; ++r) {
    want[std::to_string(900000 + (r * kStations) % kStations)] += kSolo;
    for (int k = 0; k < kStations; ++k) want[std::to_string(900000 + (r * kStations + k) % kStations)] += kPunches;
  }
  bool exact = true;
  for (const auto& [emp, n] : want) exact = check_punches(site.vtime(), {emp}, n) && exact;
  std::printf("  every punch present once (0 lost, 0 doubled), In and Out alternating, no station stopped: %s\n",
              ok && exact ? "yes" : "NO");
  ok = ok && exact;

  // ---- the latest-punch search ----
  std::vector<std::string> fresh;
  for (int i = 0; i < kFresh; ++i) fresh.push_back(fresh_id(i));
  std::vector<Station> one;
  one.push_back(start_badges(vrlcard, site.program_dir, fresh));
  run_stations(one);
  bool fresh_ok = stations_ok(one);
  const double fresh_ms = median(one[0].latency_ms);
  one.clear();
  one.push_back(start_badges(vrlcard, site.program_dir, std::vector<std::string>(kFresh, bench_id(1))));
  run_stations(one);
  fresh_ok = stations_ok(one) && fresh_ok;
  const double known_ms = median(one[0].latency_ms);
  std::vector<std::string> fresh_emps;
  for (int i = 0; i < kFresh; ++i) fresh_emps.push_back(std::to_string(800000 + i));
  fresh_ok = check_punches(site.vtime(), fresh_emps, 1) && fresh_ok;
  long scanned = 0;
  double scan_s = full_backward_read(site.vtime(), scanned);
  std::printf("latest-punch search on %ld records, one station, %d badge punches each (median latency):\n",
              background, kFresh);
  std::printf("  employees with a punch on file: %.2f ms a punch\n", known_ms);
  std::printf("  employees with none yet:        %.2f ms a punch, ratio %.2fx\n", fresh_ms, fresh_ms / known_ms);
  std::printf("  a backward read to the start of the file instead: %.1f ms (%ld records)\n", scan_s * 1000, scanned);
  std::printf("  first punches all present, stations ended normally: %s\n", fresh_ok ? "yes" : "NO");

  // ---- an idle station ----
  if (idle_seconds > 0) {
    std::vector<Station> idle;
    idle.push_back(start_station(vrlcard, site.program_dir, ""));
    // Read its output until the sign-on shows, then leave it alone.
    char buf[65536];
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!idle[0].ready && Clock::now() < until) {
      pollfd p{idle[0].fd, POLLIN, 0};
      ::poll(&p, 1, 100);
      ssize_t r = ::read(idle[0].fd, buf, sizeof buf);
      if (r > 0) idle[0].tail.append(buf, static_cast<std::size_t>(r));
      if (idle[0].tail.find("Enter UserId") != std::string::npos) idle[0].ready = true;
    }
    const double c0 = cpu_seconds(idle[0].pid);
    auto w0 = Clock::now();
    while (seconds_since(w0) < idle_seconds) {
      pollfd p{idle[0].fd, POLLIN, 0};
      ::poll(&p, 1, 1000);
      while (::read(idle[0].fd, buf, sizeof buf) > 0) {
      }
    }
    const double used = cpu_seconds(idle[0].pid) - c0;
    const double wall = seconds_since(w0);
    ::kill(idle[0].pid, SIGTERM);
    ::waitpid(idle[0].pid, nullptr, 0);
    ::close(idle[0].fd);
    std::printf("idle station: %.3f s of processor in %.0f s = %.3f%% of a CPU\n", used, wall, 100 * used / wall);
  }

  fs::remove_all(root);
  return ok && fresh_ok ? 0 : 1;
}
