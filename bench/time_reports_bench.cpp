// The time-card reports and the payroll export on the 1,000-employee /
// 1,000,000-punch site, each against a raw program that does the same work
// with one SQLite statement:
//
//   TC1_RPT to a file            vs reading the rows in EMP_KEY order, pairing
//                                them and writing the same lines (goal 1.3x)
//   TC2_RPT's index build        vs one raw CREATE INDEX, on a copy of the
//                                file where the index does not exist yet; the
//                                report's own time is shown apart
//   vrlexport --totals week      vs the raw pairing with weekly sums (goal 1.5x)
//   peak resident size of TC1_RPT on 1,000,000 punches vs on 10,000 (goal 2x)
//
// Usage: bench_time_reports_bench [large site] [small site]
// Missing sites are made with the vrlinit of the build tree (--size).

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/elapsed.h"
#include "common/report_state.h"
#include "common/report_time.h"
#include "data/records.h"
#include "reports/time_reports.h"
#include "services/core/clock.h"
#include "services/core/picture.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"
#include "tools/vrlexport/export.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The times of several runs: their minimum and median.
constexpr int kRuns = 5;
struct Runs {
  std::vector<double> s;
  void add(double t) { s.push_back(t); }
  double min() const { return *std::min_element(s.begin(), s.end()); }
  double median() const {
    std::vector<double> v = s;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  std::string text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "min %5.2f s, median %5.2f s", min(), median());
    return buf;
  }
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::string build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string(); }

std::string data_dir_of(const std::string& site) {
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(site + "VRLSET.DAT") != svc::kOk) fail("no site at " + site + ": " + vts.error());
  vts.set_order();
  if (vts.next() != svc::kOk) fail("no setup record in " + site);
  return vts.rec.DATA_PATH.str();
}

void make_site(const std::string& site, long punches) {
  if (fs::exists(site + "VRLSET.DAT")) return;
  std::printf("making a site of 1,000 employees and %ld punches in %s ...\n", punches, site.c_str());
  svc::RunOptions quiet;
  quiet.capture_output = true;
  auto r = svc::run_program(
      build_dir() + "/tools/vrlinit",
      {"--size", "1000:" + std::to_string(punches), "--admin-user", "BENCHADM", "--admin-password", "bench1", site},
      quiet);
  if (!r.ok()) fail("vrlinit failed: " + r.error + r.output);
}

// The report program's dialogs answered for a run to a file.
class FileHost final : public common::ReportHost {
 public:
  explicit FileHost(std::string file) { st_.REPORT_FILE = std::move(file); }
  common::ReportRunState& state() override { return st_; }
  int ASK_ROUTE() override { return common::kRouteFile; }
  bool CHK_OPTS(std::string_view) override { return false; }
  bool ASK_OK(std::string_view) override { return false; }
  void NO_DATA() override { fail("the report found no data"); }
  void ROUTE_FILE(const std::string&, int) override { routed = true; }
  bool routed = false;

 private:
  common::ReportRunState st_;
};

double run_report(void (*report)(reports::TimeReportInputs&), const std::string& vtime, const std::string& out) {
  svc::FixedClock clock(svc::SystemClock().today(), svc::time_of(12, 0));
  svc::Console con(std::make_unique<svc::HeadlessBackend>(clock), clock);
  FileHost host(out);
  common::QbeRec q;
  common::TimeCardFile tc{"VTIME", vtime};
  reports::TimeReportInputs in{host, con, clock, q, {}};
  in.timecards = &tc;
  auto t = Clock::now();
  report(in);
  double s = seconds_since(t);
  if (!host.routed) fail("the report was not finished");
  return s;
}

// ---- the raw programs: one statement, the pairing, the lines ----

// The columns each raw program uses: columns 0..7 are the same in both.
constexpr const char* kTc1Columns = "EMP, LAST, MID, FIRST, DEPT, DATE, ATIME, PUNCH, ABS_CODE, ACCOUNT";
constexpr const char* kWeekColumns = "EMP, LAST, MID, FIRST, DEPT, DATE, ATIME, PUNCH";

struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  // The connection as the record files open theirs: one thread, no mutex.
  Raw(const std::string& path, const char* columns) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      fail("raw open " + path);
    std::string sql = std::string("SELECT ") + columns +
                      " FROM VTIME "
                      "WHERE NOT (LAST='' AND MID='' AND FIRST='' AND EMP='' AND DATE=0 AND ATIME=0) "
                      "ORDER BY LAST, MID, FIRST, EMP, DATE, ATIME, POS";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  }
  ~Raw() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  const char* text(int i) { return reinterpret_cast<const char*>(sqlite3_column_text(st, i)); }
  int num(int i) { return sqlite3_column_int(st, i); }
};

// TC1_RPT's lines without its paging: employee headers, details, footers.
double raw_tc1(const std::string& vtime, const std::string& out) {
  auto t = Clock::now();
  Raw raw(vtime, kTc1Columns);
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) fail("cannot write " + out);
  // Written in pieces as large as the report writer's.
  std::vector<char> buffer(64 * 1024);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  std::string emp;
  svc::Time in_time = 0;
  svc::Date in_date = 0;
  std::int64_t emp_total = 0, total = 0;
  auto footer = [&] {
    std::fprintf(f, "    TOTAL EMPLOYEE TIME :     %8s\r\n    TOTAL EMPLOYEE HOURS:    %9s\r\n\r\n",
                 common::hm_text(common::CONV_TIME(emp_total), 8).c_str(), common::hours_text(emp_total, 9).c_str());
    total += emp_total;
    emp_total = 0;
  };
  while (sqlite3_step(raw.st) == SQLITE_ROW) {
    if (emp != raw.text(0)) {
      if (!emp.empty()) footer();
      emp = raw.text(0);
      in_time = 0;
      std::fprintf(f, " EMP# : %-9s\r\n NAME : %s, %s %s\r\n DEPT.: %-6s\r\n\r\n", emp.c_str(), raw.text(1),
                   raw.text(3), raw.text(2), raw.text(4));
    }
    svc::Date date = raw.num(5);
    svc::Time at = raw.num(6);
    bool in = raw.text(7)[0] == 'I';
    std::int64_t span = 0;
    if (in) {
      in_time = at;
      in_date = date;
    } else {
      span = in_time != 0 ? common::span_of(common::ELAPTIME(in_time, at, 0, in_date, date)) : 0;
      in_time = 0;
      emp_total += span;
    }
    std::fprintf(f, "      %s   %s   %-9s   %-5s    %-9s  %5s  %5s\r\n", svc::format_date(date).c_str(),
                 svc::format_time24(at).c_str(), in ? "Punch In" : "Punch Out", raw.text(8), raw.text(9),
                 common::hm_text(common::CONV_TIME(span), 5).c_str(), common::hours_text(span, 5).c_str());
  }
  if (!emp.empty()) footer();
  std::fprintf(f, "    TOTAL REPORT HOURS : %13s\r\n", common::hours_text(total, 13).c_str());
  std::fclose(f);
  return seconds_since(t);
}

// Weekly hours per employee, as CSV.
double raw_weeks(const std::string& vtime, std::ostream& out) {
  auto t = Clock::now();
  Raw raw(vtime, kWeekColumns);
  std::string emp;
  svc::Time in_time = 0;
  svc::Date in_date = 0;
  std::map<std::pair<long, svc::Date>, std::int64_t> weeks;
  std::vector<std::string> people;
  while (sqlite3_step(raw.st) == SQLITE_ROW) {
    if (emp != raw.text(0)) {
      emp = raw.text(0);
      std::string mid = raw.text(2);
      people.push_back(emp + ",\"" + raw.text(1) + ", " + raw.text(3) + (mid.empty() ? "" : " " + mid) + "\"," +
                       raw.text(4));
      in_time = 0;
    }
    svc::Date date = raw.num(5);
    svc::Time at = raw.num(6);
    if (raw.text(7)[0] == 'I') {
      in_time = at;
      in_date = date;
    } else if (in_time != 0) {
      weeks[{static_cast<long>(people.size()) - 1, in_date - svc::weekday_of(in_date)}] +=
          common::span_of(common::ELAPTIME(in_time, at, 0, in_date, date));
      in_time = 0;
    }
  }
  out << "employee,name,department,week_start,minutes,hours\r\n";
  for (const auto& [k, span] : weeks) {
    auto ymd = svc::ymd_of(k.second);
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
    std::int64_t h = common::hours_x100(span);
    char hours[32];
    std::snprintf(hours, sizeof hours, "%lld.%02lld", static_cast<long long>(h / 100),
                  static_cast<long long>(h % 100));
    out << people[static_cast<std::size_t>(k.first)] << ',' << day << ',' << span / svc::kMinute << ',' << hours
        << "\r\n";
  }
  return seconds_since(t);
}

double raw_create_index(const std::string& vtime) {
  sqlite3* db = nullptr;
  if (sqlite3_open(vtime.c_str(), &db) != SQLITE_OK) fail("raw open " + vtime);
  auto t = Clock::now();
  if (sqlite3_exec(db, "CREATE INDEX raw_acct ON VTIME (ACCOUNT, LAST, MID, FIRST, EMP, DATE, ATIME)", nullptr,
                   nullptr, nullptr) != SQLITE_OK)
    fail(sqlite3_errmsg(db));
  double s = seconds_since(t);
  sqlite3_close(db);
  return s;
}

// A copy of the time-card file without the account index.
std::string copy_without_index(const std::string& vtime, const std::string& to) {
  fs::copy_file(vtime, to, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  if (sqlite3_open(to.c_str(), &db) != SQLITE_OK) fail("open " + to);
  sqlite3_exec(db, "DROP INDEX IF EXISTS \"VTI_ACCT_NDX\"; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  return to;
}

// The peak resident size (kB) of a fresh process that runs TC1_RPT once:
// this program again, with --tc1-rss.
long peak_rss_of_tc1(const std::string& vtime, const std::string& out) {
  svc::RunOptions quiet;
  quiet.capture_output = true;
  auto r = svc::run_program(fs::read_symlink("/proc/self/exe").string(), {"--tc1-rss", vtime, out}, quiet);
  if (!r.ok()) fail("the measuring process failed: " + r.error + r.output);
  return std::stol(r.output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--tc1-rss") {
    run_report(reports::TC1_RPT, argv[2], argv[3]);
    // VmHWM, not getrusage: the latter keeps the peak of the process that
    // started this one across the exec.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::stol(line.substr(6)));
    return 0;
  }
  // One leg alone, for a profiler: --profile tc1|raw-tc1|export|raw-export SITE
  if (argc == 4 && std::string(argv[1]) == "--profile") {
    const std::string leg = argv[2];
    const std::string vt = data_dir_of(argv[3]) + "VTIME.DAT";
    const std::string out = fs::temp_directory_path() / ("vrl_tr_profile_" + std::to_string(getpid()) + ".txt");
    std::ostringstream sink;
    vrlexport::Options o;
    o.mode = vrlexport::Mode::Totals;
    o.period = vrlexport::Period::Week;
    double s = 0;
    if (leg == "tc1") s = run_report(reports::TC1_RPT, vt, out);
    else if (leg == "raw-tc1") s = raw_tc1(vt, out);
    else if (leg == "raw-export") s = raw_weeks(vt, sink);
    else if (leg == "export") {
      auto t = Clock::now();
      if (auto err = vrlexport::write_csv(o, vt, sink); !err.empty()) fail(err);
      s = seconds_since(t);
    } else fail("no leg " + leg);
    fs::remove(out);
    std::printf("%s %.3f s\n", leg.c_str(), s);
    return 0;
  }
  const std::string large = argc > 1 ? argv[1] : "/tmp/vrl_bench_1m/";
  const std::string small = argc > 2 ? argv[2] : "/tmp/vrl_bench_10k/";
  make_site(large, 1000000);
  make_site(small, 10000);
  const std::string vtime = data_dir_of(large) + "VTIME.DAT";
  const std::string vtime_small = data_dir_of(small) + "VTIME.DAT";
  const std::string work = fs::temp_directory_path() / ("vrl_tr_bench_" + std::to_string(getpid()) + "/");
  fs::create_directories(work);
  double punches = 0;
  {
    svc::RecFile<data::VtiRec> f;
    if (f.open(vtime) != svc::kOk) fail(f.error());
    punches = static_cast<double>(f.records());
  }
  std::printf("time-card file: %.0f punches\n\n", punches);

  // Warm the page cache, then five runs of each, in turn.
  raw_tc1(vtime, work + "raw.txt");
  Runs report, raw;
  for (int i = 0; i < kRuns; ++i) {
    report.add(run_report(reports::TC1_RPT, vtime, work + "tc1.txt"));
    raw.add(raw_tc1(vtime, work + "raw.txt"));
  }
  std::printf("TC1_RPT to a file       %s  %9.0f rows/s (median)\n", report.text().c_str(), punches / report.median());
  std::printf("raw program             %s  %9.0f rows/s (median)\n", raw.text().c_str(), punches / raw.median());
  std::printf("  ratio %.2fx min, %.2fx median (goal 1.3x)\n\n", report.min() / raw.min(),
              report.median() / raw.median());

  // TC2_RPT where its index does not exist yet.
  std::string fresh = copy_without_index(vtime, work + "VTIME_A.DAT");
  std::string fresh2 = copy_without_index(vtime, work + "VTIME_B.DAT");
  double raw_index = raw_create_index(fresh2);
  double total = run_report(reports::TC2_RPT, fresh, work + "tc2.txt");
  double with_index = run_report(reports::TC2_RPT, fresh, work + "tc2.txt");
  std::printf("TC2_RPT with its build %7.2f s: build %.2f s, report %.2f s\n", total, total - with_index,
              with_index);
  std::printf("raw CREATE INDEX       %7.2f s\n", raw_index);
  std::printf("  build ratio %.2fx\n\n", (total - with_index) / raw_index);

  // vrlexport --totals week over the whole file.
  vrlexport::Options o;
  o.mode = vrlexport::Mode::Totals;
  o.period = vrlexport::Period::Week;
  Runs exp, rawp;
  std::string a, b;
  for (int i = 0; i < kRuns; ++i) {
    std::ostringstream out;
    auto t = Clock::now();
    if (auto err = vrlexport::write_csv(o, vtime, out); !err.empty()) fail(err);
    exp.add(seconds_since(t));
    a = out.str();
    std::ostringstream rout;
    rawp.add(raw_weeks(vtime, rout));
    b = rout.str();
  }
  std::printf("vrlexport --totals week %s\n", exp.text().c_str());
  std::printf("raw pairing             %s\n", rawp.text().c_str());
  std::printf("  ratio %.2fx min, %.2fx median (goal 1.5x)%s\n\n", exp.min() / rawp.min(), exp.median() / rawp.median(),
              a == b ? "" : "  (the outputs differ!)");

  long big = peak_rss_of_tc1(vtime, work + "rss1.txt");
  long little = peak_rss_of_tc1(vtime_small, work + "rss2.txt");
  std::printf("peak RSS of TC1_RPT: %ld kB on the large file, %ld kB on the small one\n", big, little);
  std::printf("  ratio %.2fx (goal 2x)\n", static_cast<double>(big) / static_cast<double>(little));
  fs::remove_all(work);
  return 0;
}
