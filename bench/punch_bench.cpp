// Stations punching at once: real vrlcard processes, each on a terminal of
// its own (a pseudo-terminal this program drives), punch by badge into one
// VTIME that already holds a large background of other employees' punches.
// Each station reads a badge, waits for its confirmation on the screen,
// then reads the next, as at a clock; the time from the badge to the
// confirmation is the punch's latency. After each run every punch must be
// there exactly once, alternating In and Out for each employee, and every
// station must have ended normally. Rates and latencies are set against raw
// SQLite inserts (WAL, synchronous=FULL, one row a transaction) made in the
// same run by as many processes into a copy of the same file, with one
// station ("one") and with eight ("eight"); a thread samples the size of
// the write-ahead log while the stations run.
//
// The "first" phase times the latest-punch search: one station punches
// employees who have no punch yet, then one who has punches.
//
// Each figure is printed with its min, median and max over the runs and
// whether it meets its goal. An idle station's processor time is watched
// for `idle_seconds` when asked (bench_idle_bench measures it in full).
//
// Usage: bench_punch_bench [background_records] [path_to_vrlcard] [runs] [idle_seconds] [phases]
// Defaults: 200000 records, the build tree's vrlcard, 3 runs, 0 s, "one,eight,first".

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
#include <string_view>
#include <thread>
#include <vector>

#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/permissions.h"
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
constexpr int kStallSeconds = 20;  // a station silent this long has stopped: it is ended and shown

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
Site make_site(const std::string& root, long background, int runs) {
  Site s{root + "/prog/", root + "/prog/DATA/"};
  fs::remove_all(root);
  // Made as vrlinit makes a site: for its owner and group alone, or every
  // station stops at its start to say the files are open to all users.
  svc::use_site_umask();
  for (const std::string& dir : {root, s.program_dir, s.data_dir})
    if (std::string e = svc::make_site_dir(dir, static_cast<gid_t>(-1)); !e.empty()) die(e);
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
  for (int i = 0; i < kFresh * runs; ++i) person("ZZFRESH" + std::to_string(i + 1), fresh_id(i), 800000 + i);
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

// What a station's terminal shows. The console sends only the cells that
// change, so a confirmation that differs from the one before in a single
// letter arrives as that letter: texts are looked for on the screen, never
// in the stream. And with no badge delay the confirmation is erased in the
// next frame, often in the same read: the watched text is looked for after
// every run of characters, not once a read. Knows what the console sends
// an xterm; a cell holds '#' for any character outside ASCII.
class Terminal {
 public:
  static constexpr int kRows = 25, kCols = 80;
  Terminal() { clear(); }
  void feed(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) step(static_cast<unsigned char>(p[i]));
    look();
  }
  // From now on, whether `text` has shown on some line.
  void watch(std::string text) {
    watched_ = std::move(text);
    seen_ = false;
  }
  bool seen() const { return seen_; }
  bool shows(std::string_view text) const {
    for (const auto& r : rows_)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::string dump() const {
    std::string out;
    for (const auto& r : rows_) out += "  |" + r + "|\n";
    return out;
  }

 private:
  void clear() {
    for (auto& r : rows_) r.assign(kCols, ' ');
  }
  void look() {
    if (!changed_ || watched_.empty()) return;
    changed_ = false;
    seen_ = seen_ || shows(watched_);
  }
  void put(char c) {
    changed_ = true;
    if (row_ >= 0 && row_ < kRows && col_ >= 0 && col_ < kCols) rows_[row_][col_] = c;
    last_ = c;
    if (col_ < kCols) ++col_;
  }
  int arg(std::size_t i, int def) const { return i < args_.size() && args_[i] > 0 ? args_[i] : def; }
  void csi(char final) {
    look();  // a run of characters ends here
    changed_ = true;
    const int n = arg(0, 1);
    auto clamp = [](int v, int hi) { return std::max(0, std::min(v, hi - 1)); };
    switch (final) {
      case 'H': case 'f': row_ = clamp(arg(0, 1) - 1, kRows); col_ = clamp(arg(1, 1) - 1, kCols); break;
      case 'G': case '`': col_ = clamp(n - 1, kCols); break;
      case 'd': row_ = clamp(n - 1, kRows); break;
      case 'A': row_ = clamp(row_ - n, kRows); break;
      case 'B': row_ = clamp(row_ + n, kRows); break;
      case 'C': col_ = clamp(col_ + n, kCols); break;
      case 'D': col_ = clamp(col_ - n, kCols); break;
      case 'X': for (int i = 0; i < n && col_ + i < kCols; ++i) rows_[row_][col_ + i] = ' '; break;
      case 'b': for (int i = 0; i < n; ++i) put(last_); break;
      case 'P': rows_[row_].erase(col_, std::min(n, kCols - col_)); rows_[row_].resize(kCols, ' '); break;
      case '@': rows_[row_].insert(col_, std::min(n, kCols - col_), ' '); rows_[row_].resize(kCols); break;
      case 'K': {
        const int m = args_.empty() ? 0 : args_[0];
        const int from = m == 0 ? col_ : 0, to = m == 1 ? col_ + 1 : kCols;
        for (int i = from; i < to && i < kCols; ++i) rows_[row_][i] = ' ';
        break;
      }
      case 'J':
        if (!args_.empty() && args_[0] == 2) clear();
        else if (args_.empty() || args_[0] == 0) {
          for (int i = col_; i < kCols; ++i) rows_[row_][i] = ' ';
          for (int r = row_ + 1; r < kRows; ++r) rows_[r].assign(kCols, ' ');
        }
        break;
      case 'L': case 'M':
        for (int i = 0; i < n; ++i) {
          if (final == 'L') { rows_.insert(rows_.begin() + row_, std::string(kCols, ' ')); rows_.pop_back(); }
          else { rows_.erase(rows_.begin() + row_); rows_.emplace_back(kCols, ' '); }
        }
        break;
      default: break;  // colours, modes, the scroll region: nothing a test reads
    }
  }
  void step(unsigned char c) {
    switch (state_) {
      case State::Text:
        if (c == 0x1b) state_ = State::Esc;
        else if (c == '\r') col_ = 0;
        else if (c == '\n') row_ = std::min(row_ + 1, kRows - 1);
        else if (c == '\b') col_ = std::max(0, col_ - 1);
        else if (c >= 0x80 && c < 0xc0) {}  // the rest of a character outside ASCII
        else if (c >= 0xc0) put('#');
        else if (c >= 32) put(static_cast<char>(c));
        return;
      case State::Esc:
        if (c == '[') { state_ = State::Csi; args_.clear(); args_.push_back(0); fresh_ = true; }
        else if (c == '(' || c == ')') state_ = State::Charset;
        else if (c == '7') { saved_row_ = row_; saved_col_ = col_; state_ = State::Text; }
        else if (c == '8') { row_ = saved_row_; col_ = saved_col_; state_ = State::Text; }
        else state_ = State::Text;
        return;
      case State::Charset: state_ = State::Text; return;
      case State::Csi:
        if (c >= '0' && c <= '9') { args_.back() = args_.back() * 10 + (c - '0'); fresh_ = false; }
        else if (c == ';') args_.push_back(0);
        else if (c >= 0x40 && c <= 0x7e) {
          if (fresh_ && args_.size() == 1) args_.clear();
          if (!private_) csi(static_cast<char>(c));
          private_ = false;
          state_ = State::Text;
        } else if (c == '?' || c == '>' || c == '=') private_ = true;
        return;
    }
  }

  enum class State { Text, Esc, Charset, Csi } state_ = State::Text;
  std::vector<std::string> rows_ = std::vector<std::string>(kRows);
  int row_ = 0, col_ = 0, saved_row_ = 0, saved_col_ = 0;
  char last_ = ' ';
  std::vector<int> args_;
  bool fresh_ = true, private_ = false;
  std::string watched_;
  bool seen_ = false, changed_ = false;
};

struct Station {
  pid_t pid = -1;
  int fd = -1;
  std::string input;      // keys still to type
  std::size_t sent = 0;
  std::vector<std::size_t> badge_ends;  // where each badge read ends in `input`
  std::vector<std::string> expect;      // each badge read's confirmation, up to its time
  std::size_t next_badge = 0;           // the badge read to type next
  bool waiting = false;                 // a badge typed, its confirmation not yet seen
  Clock::time_point typed_at;
  std::vector<double> latency_ms;
  Terminal screen;
  Clock::time_point moved_at = Clock::now();  // its last output
  bool ready = false;     // the sign-on screen has shown
  bool halted = false;    // the fatal error window has shown
  bool stalled = false;   // silent for kStallSeconds: ended by the bench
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

// Badge reads, then Alt+E (Esc e) to end the station.
std::string badge_keys(const std::vector<std::string>& ids, std::vector<std::size_t>* ends = nullptr) {
  std::string keys;
  for (const auto& id : ids) {
    keys += ".." + id + "\r";
    if (ends) ends->push_back(keys.size());
  }
  keys += "\x1b" "e";
  return keys;
}

// A badge read and the confirmation it must bring: "Bench BENCH2 has
// Punched Out at " (the time is not known before).
struct Badge {
  std::string id;
  std::string expect;
};

Badge badge(const std::string& id, const std::string& last, bool in) {
  return {id, "Bench " + last + " has Punched " + (in ? "In" : "Out") + " at "};
}

Station start_badges(const std::string& vrlcard, const std::string& dir, const std::vector<Badge>& badges) {
  std::vector<std::string> ids;
  for (const auto& b : badges) ids.push_back(b.id);
  std::vector<std::size_t> ends;
  std::string keys = badge_keys(ids, &ends);
  Station s = start_station(vrlcard, dir, std::move(keys));
  s.badge_ends = std::move(ends);
  for (const auto& b : badges) s.expect.push_back(b.expect);
  return s;
}

// `n` punches of bench employee `who` (BENCH<who+1>), who has `before` on file.
std::vector<Badge> bench_badges(int who, std::size_t before, int n) {
  std::vector<Badge> out;
  for (int i = 0; i < n; ++i)
    out.push_back(badge(bench_id(who), "BENCH" + std::to_string(who + 1), (before + static_cast<std::size_t>(i)) % 2 == 0));
  return out;
}

// The largest size the file's write-ahead log reaches while it runs,
// sampled every millisecond by a thread of its own.
class LogSampler {
 public:
  explicit LogSampler(std::string wal) : wal_(std::move(wal)), thread_([this] { run(); }) {}
  ~LogSampler() { stop(); }
  long long stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return largest_;
  }

 private:
  void run() {
    while (!stop_) {
      struct stat st {};
      if (::stat(wal_.c_str(), &st) == 0) largest_ = std::max<long long>(largest_, st.st_size);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string wal_;
  std::atomic<bool> stop_{false};
  long long largest_ = 0;
  std::thread thread_;
};

// Shows a station's screen and ends it: it has been silent too long.
void end_stalled(Station& s) {
  std::printf("  a station stalled %d s (%zu of %zu keys typed, %s); its screen:\n%s", kStallSeconds, s.sent,
              s.input.size(), s.waiting ? "waiting for a confirmation" : "not waiting", s.screen.dump().c_str());
  s.stalled = true;
  ::kill(s.pid, SIGKILL);
  s.moved_at = Clock::now();
}

// Runs the stations to their end; returns the seconds from the moment all
// showed their sign-on screen to the moment the last one ended.
double run_stations(std::vector<Station>& st) {
  std::size_t running = st.size();
  bool all_ready = false;
  Clock::time_point t0 = Clock::now();
  char buf[65536];
  // One badge read, then its confirmation; the end key after the last.
  auto type_next = [](Station& s) {
    const std::size_t upto = s.next_badge < s.badge_ends.size() ? s.badge_ends[s.next_badge] : s.input.size();
    ssize_t w = ::write(s.fd, s.input.data() + s.sent, upto - s.sent);
    if (w > 0) s.sent += static_cast<std::size_t>(w);
    if (s.sent == upto && s.next_badge < s.badge_ends.size()) {
      s.screen.watch(s.expect[s.next_badge]);
      ++s.next_badge;
      s.waiting = true;
      s.typed_at = Clock::now();
    }
  };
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
      if (fds[j].revents & POLLOUT) type_next(s);
      if (fds[j].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t r = ::read(s.fd, buf, sizeof buf);
        if (r > 0) {
          s.screen.feed(buf, static_cast<std::size_t>(r));
          s.moved_at = Clock::now();
          if (!s.ready && s.screen.shows("Enter UserId")) s.ready = true;
          if (s.screen.shows("Program Halt")) s.halted = true;
          if (s.waiting && s.screen.seen()) {
            s.latency_ms.push_back(seconds_since(s.typed_at) * 1000);
            s.waiting = false;
            // The next badge at once, as the next employee at a clock, not
            // a turn of this loop later.
            if (all_ready && s.sent < s.input.size()) type_next(s);
          }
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
      if (seconds_since(s.moved_at) > kStallSeconds) end_stalled(s);
      int status = 0;
      // A station whose terminal has closed is ending: waited for at once,
      // not on the next turn of the poll's timeout, which would count up
      // to 100 ms against its rate.
      if (::waitpid(s.pid, &status, s.fd < 0 ? 0 : WNOHANG) == s.pid) {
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

// How many punches each bench employee should have by now, and the check
// that he has exactly those, In and Out taking turns in the order added.
struct Ledger {
  std::map<std::string, std::size_t> want;
  struct Count {
    std::size_t lost = 0, doubled = 0, out_of_turn = 0;
  };
  Count check(const std::string& vtime, const std::vector<std::string>& emps) const {
    svc::RecFile<data::VtiRec> vti;
    if (vti.open(vtime) != svc::kOk) die("VTIME: " + vti.error());
    std::map<std::string, std::vector<char>> seen;
    for (const auto& e : emps) seen[e];
    vti.set_order();
    while (vti.next() == svc::kOk) {
      auto it = seen.find(vti.rec.EMP.str());
      if (it != seen.end()) it->second.push_back(vti.rec.PUNCH.view().empty() ? ' ' : vti.rec.PUNCH.view()[0]);
    }
    Count c;
    for (const auto& [emp, punches] : seen) {
      const std::size_t w = want.count(emp) ? want.at(emp) : 0;
      std::size_t turns = 0;
      for (std::size_t i = 0; i < punches.size(); ++i) turns += punches[i] != (i % 2 ? 'O' : 'I');
      if (punches.size() < w) c.lost += w - punches.size();
      if (punches.size() > w) c.doubled += punches.size() - w;
      c.out_of_turn += turns;
      if (punches.size() != w || turns)
        std::printf("  employee %s: %zu punches (want %zu), %zu out of turn\n", emp.c_str(), punches.size(), w, turns);
    }
    return c;
  }
};

// Stations that did not end normally, each told.
int station_errors(const std::vector<Station>& st) {
  int errors = 0;
  for (std::size_t i = 0; i < st.size(); ++i) {
    const bool all_confirmed = st[i].latency_ms.size() == st[i].badge_ends.size();
    if (st[i].exit_code != 0 || st[i].halted || st[i].stalled || st[i].sent != st[i].input.size() || !all_confirmed) {
      std::printf("  station %zu: exit %d%s%s, %zu of %zu keys typed, %zu of %zu punches confirmed\n", i + 1,
                  st[i].exit_code, st[i].halted ? ", stopped with the error window" : "",
                  st[i].stalled ? ", stalled" : "", st[i].sent, st[i].input.size(), st[i].latency_ms.size(),
                  st[i].badge_ends.size());
      ++errors;
    }
  }
  return errors;
}

// The read the latest-punch search would make for an employee with no
// punch of his own if it went by name: backwards from his place to the
// start of the file.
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

// ---- the figures and their goals ----

struct Figure {
  std::vector<double> v;
  double min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
  double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
  double median() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    if (s.empty()) return 0;
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

enum class Goal { AtLeast, AtMost, Below, None };

// One line: the figure's min, median and max over the runs and whether it
// meets its goal. Ratios are judged on the median; a worst case (`on_max`)
// on the worst run.
bool report(const char* what, const Figure& f, const char* unit, Goal goal, double limit, bool on_max = false) {
  if (goal == Goal::None) {
    std::printf("  %-30s min %8.2f%-2s median %8.2f%-2s max %8.2f%-2s  (no goal)\n", what, f.min(), unit, f.median(),
                unit, f.max(), unit);
    return true;
  }
  const double judged = on_max ? f.max() : f.median();
  const bool met = goal == Goal::AtLeast ? judged >= limit : goal == Goal::AtMost ? judged <= limit : judged < limit;
  const char* sign = goal == Goal::AtLeast ? ">=" : goal == Goal::AtMost ? "<=" : "<";
  std::printf("  %-30s min %8.2f%-2s median %8.2f%-2s max %8.2f%-2s  goal %s %.2f%s (%s): %s\n", what, f.min(), unit,
              f.median(), unit, f.max(), unit, sign, limit, unit, on_max ? "worst run" : "median",
              met ? "met" : "MISSED");
  return met;
}

struct LoadFigures {
  Figure rate, p99, worst_ms, raw_worst_ms, wal_mb;
  Figure lost, doubled, errors;
};

// One run of `n` stations against `n` raw processes on copies of the site's VTIME.
void one_run(const Site& site, const std::string& root, const std::string& vrlcard, int n, int each, int run,
             Ledger& ledger, LoadFigures& out) {
  std::string raw_copy = root + "/RAW" + std::to_string(run) + ".DAT";
  fs::copy_file(site.vtime(), raw_copy, fs::copy_options::overwrite_existing);
  Run raw = raw_inserts(raw_copy, n, each, root + "/lat");
  fs::remove(raw_copy);
  fs::remove(raw_copy + "-wal");
  fs::remove(raw_copy + "-shm");

  std::vector<Station> stations;
  std::vector<std::string> emps;
  for (int k = 0; k < n; ++k) {
    const int who = (run + k) % kStations;
    emps.push_back(std::to_string(900000 + who));
    stations.push_back(start_badges(vrlcard, site.program_dir, bench_badges(who, ledger.want[emps.back()], each)));
    ledger.want[emps.back()] += static_cast<std::size_t>(each);
  }
  LogSampler log(site.vtime() + "-wal");
  double station_s = run_stations(stations);
  const long long wal = log.stop();
  const int errors = station_errors(stations);
  const Ledger::Count count = ledger.check(site.vtime(), emps);
  std::vector<double> lat;
  for (auto& st : stations) lat.insert(lat.end(), st.latency_ms.begin(), st.latency_ms.end());
  const auto slow = std::count_if(lat.begin(), lat.end(), [](double ms) { return ms >= 100; });
  std::string worst_at;  // which punch of which station waited longest
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const auto& l = stations[k].latency_ms;
    auto it = std::max_element(l.begin(), l.end());
    if (it != l.end() && *it == percentile(lat, 1.0))
      worst_at = "punch " + std::to_string(it - l.begin() + 1) + " of station " + std::to_string(k + 1);
  }
  const double total = static_cast<double>(n) * each;
  const double raw_rate = total / raw.seconds;
  const double station_rate = total / station_s;
  out.rate.v.push_back(station_rate / raw_rate);
  out.p99.v.push_back(percentile(lat, 0.99) / percentile(raw.latency_ms, 0.99));
  out.worst_ms.v.push_back(percentile(lat, 1.0));
  out.raw_worst_ms.v.push_back(percentile(raw.latency_ms, 1.0));
  out.wal_mb.v.push_back(static_cast<double>(wal) / (1 << 20));
  out.lost.v.push_back(static_cast<double>(count.lost));
  out.doubled.v.push_back(static_cast<double>(count.doubled + count.out_of_turn));
  out.errors.v.push_back(errors);
  std::printf("  run %d, %d station(s) x %d: raw %.0f rows/s (p99 %.2f ms, worst %.1f ms), vrlcard %.0f punches/s "
              "(p99 %.2f ms, worst %.1f ms at %s, %ld of 100 ms or more), ratio %.2fx, largest log %.2f MB, "
              "%zu confirmations\n",
              run + 1, n, each, raw_rate, percentile(raw.latency_ms, 0.99), percentile(raw.latency_ms, 1.0),
              station_rate, percentile(lat, 0.99), percentile(lat, 1.0), worst_at.c_str(), static_cast<long>(slow), station_rate / raw_rate,
              static_cast<double>(wal) / (1 << 20), lat.size());
  std::fflush(stdout);
}

// One run of the first-punch phase: one station punches kFresh employees
// with no punch on file, then kFresh punches of one who has punches.
// Returns the ratio of the median latencies (0 when a station failed).
double fresh_run(const Site& site, const std::string& vrlcard, int run, Ledger& ledger, int& errors) {
  std::vector<Badge> fresh;
  std::vector<std::string> fresh_emps;
  for (int i = run * kFresh; i < (run + 1) * kFresh; ++i) {
    fresh.push_back(badge(fresh_id(i), "ZZFRESH" + std::to_string(i + 1), true));
    fresh_emps.push_back(std::to_string(800000 + i));
    ledger.want[fresh_emps.back()] = 1;
  }
  std::vector<Station> one;
  one.push_back(start_badges(vrlcard, site.program_dir, fresh));
  run_stations(one);
  errors += station_errors(one);
  const double fresh_ms = percentile(one[0].latency_ms, 0.5);
  one.clear();
  const std::string known = std::to_string(900000 + 1);
  one.push_back(start_badges(vrlcard, site.program_dir, bench_badges(1, ledger.want[known], kFresh)));
  ledger.want[known] += kFresh;
  run_stations(one);
  errors += station_errors(one);
  const double known_ms = percentile(one[0].latency_ms, 0.5);
  fresh_emps.push_back(known);
  const Ledger::Count c = ledger.check(site.vtime(), fresh_emps);
  errors += static_cast<int>(c.lost + c.doubled + c.out_of_turn);
  std::printf("  run %d: first punch %.2f ms, punch with punches on file %.2f ms (medians), ratio %.2fx\n", run + 1,
              fresh_ms, known_ms, known_ms > 0 ? fresh_ms / known_ms : 0.0);
  std::fflush(stdout);
  return known_ms > 0 ? fresh_ms / known_ms : 0;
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

void idle_station(const Site& site, const std::string& vrlcard, int idle_seconds) {
  std::vector<Station> idle;
  idle.push_back(start_station(vrlcard, site.program_dir, ""));
  // Read its output until the sign-on shows, then leave it alone.
  char buf[65536];
  auto until = Clock::now() + std::chrono::seconds(10);
  while (!idle[0].ready && Clock::now() < until) {
    pollfd p{idle[0].fd, POLLIN, 0};
    ::poll(&p, 1, 100);
    ssize_t r = ::read(idle[0].fd, buf, sizeof buf);
    if (r > 0) idle[0].screen.feed(buf, static_cast<std::size_t>(r));
    if (idle[0].screen.shows("Enter UserId")) idle[0].ready = true;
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

}  // namespace

int main(int argc, char** argv) {
  const long background = argc > 1 ? std::atol(argv[1]) : 200000;
  const std::string vrlcard = argc > 2 && argv[2][0] ? argv[2] : svc::executable_directory() + "../vrlcard";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const int idle_seconds = argc > 4 ? std::atoi(argv[4]) : 0;
  const std::string phases = argc > 5 ? argv[5] : "one,eight,first";
  auto wanted = [&](const char* phase) { return ("," + phases + ",").find("," + std::string(phase) + ",") != std::string::npos; };
  if (::access(vrlcard.c_str(), X_OK) != 0) die("no vrlcard at " + vrlcard + " (give its path)");
  const std::string root = fs::temp_directory_path().string() + "/vrl-punch-bench-" + std::to_string(::getpid());

  std::printf("site with %ld background punches ...\n", background);
  auto t = Clock::now();
  Site site = make_site(root, background, runs);
  std::printf("  made in %.1f s\n", seconds_since(t));

  Ledger ledger;
  LoadFigures solo, eight;
  Figure first;
  int first_errors = 0;
  for (int r = 0; r < runs; ++r) {
    if (wanted("one")) one_run(site, root, vrlcard, 1, kSolo, r, ledger, solo);
    if (wanted("eight")) one_run(site, root, vrlcard, kStations, kPunches, r, ledger, eight);
    if (wanted("first")) first.v.push_back(fresh_run(site, vrlcard, r, ledger, first_errors));
  }

  bool ok = true;
  const double bound_mb = static_cast<double>(svc::kWalBoundBytes) / (1 << 20);
  if (wanted("one")) {
    std::printf("one station x %d badge punches, %d runs, against raw durable inserts in the same run:\n", kSolo, runs);
    ok = report("punch rate / raw rate", solo.rate, "x", Goal::AtLeast, 0.9) && ok;
    ok = report("p99 latency / raw p99", solo.p99, "x", Goal::AtMost, 2.0) && ok;
    ok = report("lost + doubled + errors", Figure{{solo.lost.max() + solo.doubled.max() + solo.errors.max()}}, "",
                Goal::AtMost, 0, true) && ok;
  }
  if (wanted("eight")) {
    std::printf("%d stations x %d badge punches, %d runs, against %d raw processes in the same run:\n", kStations,
                kPunches, runs, kStations);
    ok = report("punch rate / raw rate", eight.rate, "x", Goal::AtLeast, 0.8) && ok;
    report("p99 latency / raw p99", eight.p99, "x", Goal::None, 0);
    ok = report("worst wait", eight.worst_ms, "ms", Goal::Below, 100, true) && ok;
    report("raw's worst wait", eight.raw_worst_ms, "ms", Goal::None, 0);
    ok = report("largest log during the run", eight.wal_mb, "MB", Goal::AtMost, bound_mb, true) && ok;
    ok = report("punches lost", eight.lost, "", Goal::AtMost, 0, true) && ok;
    ok = report("punches doubled/out of turn", eight.doubled, "", Goal::AtMost, 0, true) && ok;
    ok = report("stations in error", eight.errors, "", Goal::AtMost, 0, true) && ok;
  }
  if (wanted("first")) {
    std::printf("first punch of an employee with none on file, one station, %d punches a run:\n", kFresh);
    ok = report("first punch / punch with punches", first, "x", Goal::AtMost, 2.0) && ok;
    ok = report("errors, lost or doubled", Figure{{static_cast<double>(first_errors)}}, "", Goal::AtMost, 0, true) && ok;
    long scanned = 0;
    const double scan_s = full_backward_read(site.vtime(), scanned);
    std::printf("  (a backward read to the start of the file instead: %.1f ms, %ld records)\n", scan_s * 1000, scanned);
  }
  if (idle_seconds > 0) idle_station(site, vrlcard, idle_seconds);
  std::printf("all goals met: %s\n", ok ? "yes" : "NO");

  fs::remove_all(root);
  return ok ? 0 : 1;
}
