// vrlbackup: a backup made while eight stations punch holds, in every file,
// exactly the punches committed before its copy began (each station's
// punches up to one of them, none missing in between), passes its check and
// is restored only into a site no program has open.

#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/intent.h"
#include "tests/harness/tmux.h"
#include "tests/tools/site_fixture.h"
#include "tools/vrlbackup/backup.h"

namespace {

using vrlinit_test::MadeSite;
namespace fs = std::filesystem;

constexpr int kStations = 8;

// The punches of each station in a time-card file: station -> sequence numbers.
std::map<std::string, std::set<long>> punches_in(const std::string& path) {
  std::map<std::string, std::set<long>> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT EMP, DATE FROM VTIME WHERE LAST = 'Station'", -1, &st, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  while (sqlite3_step(st) == SQLITE_ROW)
    out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))].insert(sqlite3_column_int64(st, 1));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Eight stations in their own processes, each punching as fast as it can
// and counting its committed punches in shared memory.
struct Stations {
  struct Shared {
    std::atomic<long> committed[kStations];
    std::atomic<bool> stop;
  };
  Shared* shared = nullptr;
  std::vector<pid_t> pids;

  explicit Stations(const std::string& vtime) {
    void* p = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    shared = new (p) Shared{};
    for (int i = 0; i < kStations; ++i) {
      pid_t pid = ::fork();
      if (pid == 0) {
        svc::RecFile<data::VtiRec> f;
        if (f.open(vtime) != svc::kOk) ::_exit(2);
        for (long seq = 1; !shared->stop.load(); ++seq) {
          f.clear();
          f.rec.EMPNAME.LAST = "Station";
          f.rec.EMP = std::to_string(i + 1);
          f.rec.DATE = static_cast<svc::Date>(seq);
          f.rec.ATIME = 1;
          f.rec.PUNCH = "I";
          if (f.add() != svc::kOk) ::_exit(3);
          shared->committed[i].store(seq);
        }
        ::_exit(0);
      }
      pids.push_back(pid);
    }
  }
  long at_least_each() const {
    long m = -1;
    for (int i = 0; i < kStations; ++i) m = m < 0 ? shared->committed[i].load() : std::min(m, shared->committed[i].load());
    return m;
  }
  std::vector<long> counts() const {
    std::vector<long> c;
    for (int i = 0; i < kStations; ++i) c.push_back(shared->committed[i].load());
    return c;
  }
  void finish() {
    shared->stop = true;
    for (pid_t p : pids) {
      int status = 0;
      ::waitpid(p, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    pids.clear();
  }
  ~Stations() {
    if (!pids.empty()) finish();
    ::munmap(shared, sizeof(Shared));
  }
};

TEST(Vrlbackup, ABackupWhileEightStationsPunchHoldsWhatWasCommittedAndIsRestoredIntoAClosedSite) {
  MadeSite s;
  vrlinit_test::make_site(s);
  const std::string vtime = s.data("VTIME");
  const std::string dest = s.dir.path() + "backups";
  std::vector<long> before, after;
  std::ostringstream log;
  {
    Stations stations(vtime);
    while (stations.at_least_each() < 30) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    before = stations.counts();
    ASSERT_EQ(vrlbackup::backup({s.paths.program_dir, dest, 0}, log), vrlbackup::kOk) << log.str();
    after = stations.counts();
    stations.finish();
  }
  auto made = vrlbackup::backups_in(dest);
  ASSERT_EQ(made.size(), 1u);
  const std::string b = made[0] + "/";
  EXPECT_EQ(vrlbackup::verify(b, log), vrlbackup::kOk) << log.str();

  // Each station's punches in the copy run from its first to one it had
  // committed by the end of the backup, none missing, all those it had
  // committed before the backup began.
  auto copied = punches_in(b + "DATA/VTIME.DAT");
  std::map<std::string, long> kept;
  for (int i = 0; i < kStations; ++i) {
    const auto& seqs = copied[std::to_string(i + 1)];
    ASSERT_FALSE(seqs.empty());
    const long last = *seqs.rbegin();
    EXPECT_EQ(static_cast<long>(seqs.size()), last) << "a gap in station " << i + 1;
    EXPECT_GE(last, before[i]);
    EXPECT_LE(last, after[i]);
    kept[std::to_string(i + 1)] = last;
  }
  // The setup and the other files are there too.
  for (const char* f : {"PROGRAM/VRLSET.DAT", "PROGRAM/VRLPORTS.CFG", "DATA/EMPWIN.DAT", "DATA/VRLLIB.DAT"})
    EXPECT_TRUE(fs::exists(b + f)) << f;

  // Restoring waits for the site to be closed.
  {
    svc::RecFile<data::EmpRec> open_here;
    ASSERT_EQ(open_here.open(s.data("EMPWIN")), svc::kOk);
    const auto live = punches_in(vtime);
    EXPECT_EQ(vrlbackup::restore(dest, s.paths.program_dir, log), vrlbackup::kInUse) << log.str();
    EXPECT_EQ(punches_in(vtime), live);
  }
  ASSERT_EQ(vrlbackup::restore(dest, s.paths.program_dir, log), vrlbackup::kOk) << log.str();
  auto restored = punches_in(vtime);
  for (const auto& [station, last] : kept) EXPECT_EQ(static_cast<long>(restored[station].size()), last) << station;
  svc::RecFile<data::VtiRec> v;
  ASSERT_EQ(v.open(vtime), svc::kOk) << v.error();
  EXPECT_EQ(v.verify(), svc::kOk) << v.error();
}

TEST(Vrlbackup, KeepsTheNewestNAndFindsAChangedCopy) {
  MadeSite s;
  vrlinit_test::make_site(s);
  const std::string dest = s.dir.path() + "backups";
  std::ostringstream log;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(vrlbackup::backup({s.paths.program_dir, dest, 2}, log), vrlbackup::kOk) << log.str();
  auto made = vrlbackup::backups_in(dest);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(log.str().find("Removed the older backup"), std::string::npos);

  // One byte changed in a copy: the check names it and the restore refuses.
  const std::string codes = made.back() + "/DATA/CODES.DAT";
  std::string bytes = testing_support::read_file(codes);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
  testing_support::write_file(codes, bytes);
  std::ostringstream check;
  EXPECT_EQ(vrlbackup::verify(dest, check), vrlbackup::kFailed);
  EXPECT_NE(check.str().find("BAD DATA/CODES.DAT"), std::string::npos) << check.str();
  EXPECT_EQ(vrlbackup::restore(dest, s.paths.program_dir, check), vrlbackup::kFailed);

  // A destination the user already had keeps its mode; each backup in it
  // is private to the site's group.
  const std::string shared = s.dir.path() + "shared/";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0755);
  ASSERT_EQ(vrlbackup::backup({s.paths.program_dir, shared, 0}, log), vrlbackup::kOk) << log.str();
  auto mode = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(shared), 0755u);
  auto in_shared = vrlbackup::backups_in(shared);
  ASSERT_EQ(in_shared.size(), 1u);
  EXPECT_EQ(mode(in_shared.front()), 02770u);

  // The program's command line.
  const std::string exe = std::string(VRL_BUILD_DIR) + "/tools/vrlbackup";
  EXPECT_EQ(testing_support::run_program({exe, "--keep", "0", "a", "b"}).status, 2);
  EXPECT_EQ(testing_support::run_program({exe, "--bogus"}).status, 2);
  auto ok = testing_support::run_program({exe, "--verify", made.front()});
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("is whole"), std::string::npos) << ok.output;
}

// A change that spans files (in the change journal) is never copied half
// done: the backup waits for it to finish and starts again.
TEST(Vrlbackup, WaitsForAChangeThatSpansFiles) {
  MadeSite s;
  vrlinit_test::make_site(s);
  const std::string journal = s.paths.data_dir + "VRLJRNL.DAT";
  svc::RecFile<common::IntentRec> j;
  ASSERT_EQ(j.create(journal), svc::kOk);
  ASSERT_EQ(j.open(journal), svc::kOk);
  j.rec.KIND = common::kIntentName;
  ASSERT_EQ(j.add(), svc::kOk);
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(j.del(), svc::kOk);
  });
  std::ostringstream log;
  const int rc = vrlbackup::backup({s.paths.program_dir, s.dir.path() + "backups", 0}, log);
  finisher.join();
  EXPECT_EQ(rc, vrlbackup::kOk) << log.str();
  EXPECT_NE(log.str().find("starts again"), std::string::npos) << log.str();
  EXPECT_EQ(vrlbackup::backups_in(s.dir.path() + "backups").size(), 1u);
}

}  // namespace
