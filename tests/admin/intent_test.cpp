// Changes that span files, killed at every step: after the intent is
// written, after each file, inside a file's rewrite and just before the
// intent is removed. The next start (FINISH_CHANGES) must leave every file
// wholly after the change (or wholly before it, when the kill came before
// the first write), every file intact and the journal empty.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <fstream>
#include <memory>

#include "admin/archives.h"
#include "admin/cascades.h"
#include "admin/codes.h"
#include "common/intent.h"
#include "data/journal.h"
#include "common/lookup.h"
#include "services/sys/program.h"
#include "services/tui/backend.h"
#include "services/tui/keys.h"
#include "tests/admin/emp_codes_site.h"

namespace {

using admin_test::kToday;
using admin_test::Site;
using data::NameGroup;
namespace key = svc::key;

enum class Kind { Rename, Delete, Code, Archive };

// Where the child dies: a step of the intent (-1 after it is written,
// Intent::kFinishing before its removal), or, with `file`, once the
// progress window shows that file at `cells` dark cells.
struct KillAt {
  Kind kind;
  int step;
  const char* file = nullptr;
  int cells = 0;
  bool before = false;  // the kill precedes the first write: nothing changes
};

void PrintTo(const KillAt& k, std::ostream* os) {
  static const char* const kinds[] = {"rename", "delete", "code", "archive"};
  *os << kinds[static_cast<int>(k.kind)] << " killed ";
  if (k.file) *os << "inside " << k.file;
  else *os << "at step " << k.step;
}

int g_kill_step = -100;
void kill_at_step(std::string_view, int step) {
  if (step == g_kill_step) ::raise(SIGKILL);
}

// The child's screen: answers the code change's question with Y and kills
// the process when the progress window shows the file far enough.
class ChildScreen final : public svc::Backend {
 public:
  ChildScreen(const char* file, int cells) : file_(file ? file : ""), cells_(cells) {}
  void present(const svc::Screen& s) override {
    if (file_.empty()) return;
    bool shown = false;
    for (int r = 1; r <= svc::Screen::kRows; ++r)
      if (s.text(r).find(file_) != std::string::npos) shown = true;
    std::string bar = s.text(16);
    if (shown && std::count(bar.begin(), bar.end(), '\xB2') >= cells_) ::raise(SIGKILL);
  }
  std::optional<int> wait_key(int) override {
    if (answered_) ::_exit(4);  // nothing else asks for a key
    answered_ = true;
    return 'Y';
  }
  bool key_waiting(bool) override { return false; }
  void flush_typeahead() override {}
  void beep(int, int) override {}

 private:
  std::string file_;
  int cells_;
  bool answered_ = false;
};

NameGroup name_of(const char* last, const char* first) {
  NameGroup n;
  n.LAST = last;
  n.FIRST = first;
  return n;
}

constexpr int kPunches = 600;
constexpr int kSchedules = 200;

class Killed : public ::testing::TestWithParam<KillAt> {
 public:
  Site s;
  data::EmpRec lucia;
  svc::RecPos lucia_pos = 0;
  std::string archive_dir;
  const NameGroup renamed = name_of("Zimmer", "Lucia");

  void SetUp() override {
    lucia_pos = s.add_employee("Moreno", "Lucia", "200");
    lucia = s.ctx.EMP.rec;
    s.add_employee("Baker", "Tom", "100");
    const data::EmpRec tom = s.ctx.EMP.rec;
    EXPECT_EQ(s.ctx.VTI.lock(10), 0);
    for (int i = 0; i < kPunches; ++i) s.add_punch(lucia, kToday - i % 60);
    for (int i = 0; i < 300; ++i) s.add_punch(tom, kToday - i % 60);
    EXPECT_EQ(s.ctx.VTI.unlock(), 0);
    EXPECT_EQ(s.ctx.TRX.lock(10), 0);
    for (int i = 0; i < kSchedules; ++i) s.add_schedule(lucia, kToday - i % 60);
    for (int i = 0; i < 100; ++i) s.add_schedule(tom, kToday - i % 60);
    EXPECT_EQ(s.ctx.TRX.unlock(), 0);
    s.add_message("200", "100");
    s.add_message("100", "200");
    s.add_note("200");
    s.add_note("100");
    admin_test::create_file<data::DbfRec>(s.ctx.names.DBFILES);
    archive_dir = s.dir.path() + "ARCH";
  }

  // The child: the change as the program makes it, stopped where `k` says
  // (or by the parent's kill).
  pid_t start_child(KillAt k, bool hooked) {
    const admin::Context& ctx = s.ctx;
    for (auto* f : {&s.ctx.EMP.core(), &s.ctx.VTI.core(), &s.ctx.TRX.core(), &s.ctx.COD.core(), &s.ctx.CM1.core(),
                    &s.ctx.CM2.core(), &s.ctx.MES.core()})
      f->close();
    pid_t pid = ::fork();
    if (pid == 0) {
      g_kill_step = hooked ? k.step : -100;
      if (!hooked) k = KillAt{k.kind, -100};
      common::Intent::set_step_hook(k.file ? nullptr : kill_at_step);
      svc::FixedClock clock(kToday, svc::time_of(9, 0));
      svc::Console con(std::make_unique<ChildScreen>(k.file, k.cells), clock);
      common::DosServices dos("");
      admin::Context child(con, clock, dos);
      child.names = ctx.names;
      child.data_dir = ctx.data_dir;
      child.share_timing = ctx.share_timing;
      if (child.EMP.open(ctx.names.EMPWIN) != svc::kOk || child.VTI.open(ctx.names.VTIME) != svc::kOk ||
          child.TRX.open(ctx.names.TIMETRX) != svc::kOk)
        ::_exit(2);
      switch (k.kind) {
        case Kind::Rename: {
          // As the employee form saves: the intent, the record, the cascade.
          common::Intent in = admin::begin_name_change(child, lucia_pos, lucia.EMPNAME, "200", renamed, "900", "PLANT");
          child.EMP.rec = lucia;
          child.EMP.rec.EMPNAME = renamed;
          child.EMP.rec.EMP = "900";
          child.EMP.rec.DEPT = "PLANT";
          if (child.EMP.put_at(lucia_pos) != svc::kOk) ::_exit(2);
          admin::CHG_NAME(child, in);
          break;
        }
        case Kind::Delete: {
          svc::Hold hold(child.EMP, 10);
          if (!hold || child.EMP.get_pos(lucia_pos) != svc::kOk) ::_exit(2);
          admin::DEL_FILES(child, lucia.EMPNAME, "200", &hold);
          break;
        }
        case Kind::Code:
          admin::CHG_CODE(child, "SHOP", "PLANT", common::kDeptCode);
          break;
        case Kind::Archive: {
          if (child.DBF.open(ctx.names.DBFILES) != svc::kOk) ::_exit(2);
          data::DbfRec e;
          e.KIND = "VTI";
          e.FILENAME = "JAN";
          e.PATH = archive_dir + "/";
          if (k.step == -1) {
            // Stopped while copying: a part of a copy is on disk.
            std::filesystem::create_directories(archive_dir);
            common::Intent::set_step_hook([](std::string_view, int step) {
              if (step != -1) return;
              std::ofstream(g_archive_dir + "/.JAN.DAT." + std::to_string(::getpid()) + ".part") << "half a copy";
              ::raise(SIGKILL);
            });
            g_archive_dir = archive_dir;
          }
          admin::MAKE_FILES(child, archive_dir, "JAN", "Y", 1, &e);
          break;
        }
      }
      ::_exit(3);  // finished without being killed
    }
    return pid;
  }

  void run_child(const KillAt& k) {
    pid_t pid = start_child(k, true);
    ASSERT_GE(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  }

  // The child killed from outside after `delay`; false when it had
  // finished by then. A negative delay lets it finish.
  bool run_child_killed_after(Kind kind, std::chrono::microseconds delay) {
    pid_t pid = start_child(KillAt{kind, -100}, false);
    EXPECT_GE(pid, 0);
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "child status " << status;
    return false;
  }

  void check_files(Kind kind, bool after);

  // A restart that may find nothing left to finish.
  void restart_quietly() {
    for (auto* f : {&s.ctx.EMP.core(), &s.ctx.VTI.core(), &s.ctx.TRX.core()}) f->close();
    Site::open(s.ctx.EMP, s.ctx.names.EMPWIN);
    Site::open(s.ctx.VTI, s.ctx.names.VTIME);
    Site::open(s.ctx.TRX, s.ctx.names.TIMETRX);
    s.d.keys({key::kEnter, key::kEnter});
    s.d.run([&] {
      try {
        admin::FINISH_CHANGES(s.ctx);
      } catch (const svc::ProgramExit&) {
        ADD_FAILURE() << "the start halted:\n" << s.d.dump();
      }
    });
  }

  // Whether the change took place, as the files show it after the restart.
  bool changed(Kind kind) {
    if (kind == Kind::Rename) return s.employee(lucia_pos).EMP == "900";
    return !admin_test::all<data::DbfRec>(s.ctx.names.DBFILES).empty();
  }

  // The next start: the files open again and the unfinished change is
  // finished under its window.
  void restart() {
    for (auto* f : {&s.ctx.EMP.core(), &s.ctx.VTI.core(), &s.ctx.TRX.core()}) f->close();
    Site::open(s.ctx.EMP, s.ctx.names.EMPWIN);
    Site::open(s.ctx.VTI, s.ctx.names.VTIME);
    Site::open(s.ctx.TRX, s.ctx.names.TIMETRX);
    s.d.keys({key::kEnter, key::kEnter});
    ASSERT_TRUE(s.d.run([&] { admin::FINISH_CHANGES(s.ctx); })) << s.d.dump();
    EXPECT_TRUE(s.d.shows("Completing An Unfinished Change")) << s.d.dump();
  }

 public:
  static std::string g_archive_dir;
};
std::string Killed::g_archive_dir;

template <class R>
long count_of(const std::vector<R>& v, const NameGroup& n, const char* number) {
  return std::count_if(v.begin(), v.end(), [&](const R& r) { return r.EMPNAME == n && r.EMP == number; });
}

template <class T>
void intact(const std::string& path) {
  svc::RecFile<T> f;
  ASSERT_EQ(f.open(path), svc::kOk) << path << ": " << f.error();
  EXPECT_EQ(f.verify(), svc::kOk) << path << ": " << f.error();
}

// Every file intact, the journal empty, and every file wholly after the
// change (`after`) or wholly before it.
void Killed::check_files(Kind kind, bool after) {
  const auto& n = s.ctx.names;
  intact<data::EmpRec>(n.EMPWIN);
  intact<data::VtiRec>(n.VTIME);
  intact<data::TrxRec>(n.TIMETRX);
  intact<data::VrlRec>(n.VCOMM);
  intact<data::VtoRec>(n.VTODO);
  intact<data::DbfRec>(n.DBFILES);
  // (No journal at all when the kill came before the change was written down.)
  if (std::filesystem::exists(common::journal_path(s.ctx.data_dir))) {
    EXPECT_TRUE(admin_test::all<common::IntentRec>(common::journal_path(s.ctx.data_dir)).empty());
  }

  auto punches = admin_test::all<data::VtiRec>(n.VTIME);
  auto schedules = admin_test::all<data::TrxRec>(n.TIMETRX);
  auto messages = admin_test::all<data::VrlRec>(n.VCOMM);
  auto notes = admin_test::all<data::VtoRec>(n.VTODO);
  auto from = [&](const char* num) {
    return std::count_if(messages.begin(), messages.end(), [&](const data::VrlRec& m) { return m.FROM_EMP == num; });
  };
  auto noted = [&](const char* num) {
    return std::count_if(notes.begin(), notes.end(), [&](const data::VtoRec& t) { return t.EMP == num; });
  };
  switch (kind) {
    case Kind::Rename: {
      const data::EmpRec e = s.employee(lucia_pos);
      EXPECT_EQ(e.EMP == "900", after);
      EXPECT_EQ(count_of(punches, renamed, "900"), after ? kPunches : 0);
      EXPECT_EQ(count_of(punches, lucia.EMPNAME, "200"), after ? 0 : kPunches);
      EXPECT_EQ(count_of(schedules, renamed, "900"), after ? kSchedules : 0);
      EXPECT_EQ(count_of(schedules, lucia.EMPNAME, "200"), after ? 0 : kSchedules);
      EXPECT_EQ(from("900"), after ? 1 : 0);
      EXPECT_EQ(noted("900"), after ? 1 : 0);
      EXPECT_EQ(from("200") + noted("200"), after ? 0 : 2);
      break;
    }
    case Kind::Delete:
      EXPECT_EQ(admin_test::all<data::EmpRec>(n.EMPWIN).size(), after ? 1u : 2u);
      EXPECT_EQ(count_of(punches, lucia.EMPNAME, "200"), after ? 0 : kPunches);
      EXPECT_EQ(count_of(schedules, lucia.EMPNAME, "200"), after ? 0 : kSchedules);
      EXPECT_EQ(from("200") + noted("200"), after ? 0 : 2);
      EXPECT_EQ(punches.size() + schedules.size(), 400u + (after ? 0u : kPunches + kSchedules));
      break;
    case Kind::Code: {
      auto emps = admin_test::all<data::EmpRec>(n.EMPWIN);
      for (const auto& e : emps) EXPECT_EQ(e.DEPT.str(), "PLANT");
      for (const auto& p : punches) ASSERT_EQ(p.DEPT.str(), "PLANT");
      for (const auto& t : schedules) ASSERT_EQ(t.DEPT.str(), "PLANT");
      break;
    }
    case Kind::Archive: {
      auto entries = admin_test::all<data::DbfRec>(n.DBFILES);
      bool left = false;
      if (std::filesystem::exists(archive_dir))
        for (const auto& f : std::filesystem::directory_iterator(archive_dir))
          left = left || f.path().filename().string().rfind(".JAN", 0) == 0;
      EXPECT_FALSE(left) << "a temporary copy is left";
      const std::string copy = archive_dir + "/JAN.DAT";
      if (!after) {
        EXPECT_TRUE(entries.empty());
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_EQ(punches.size(), kPunches + 300u);
      } else {
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].FILENAME.str(), "JAN");
        intact<data::VtiRec>(copy);
        // Each employee's latest punch is an In: it stays, the rest is copied.
        EXPECT_EQ(admin_test::all<data::VtiRec>(copy).size(), kPunches + 300u - 2);
        EXPECT_EQ(punches.size(), 2u) << "the open punch-ins stay in the current file";
      }
      break;
    }
  }
  // The time cards' journal has the change's one entry, however often the
  // change was resumed, and none when it never happened.
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::JrnRec> journal;
  ASSERT_EQ(vti.open(n.VTIME), svc::kOk);
  ASSERT_EQ(data::open_journal(journal, vti), svc::kOk);
  std::vector<std::string> kinds;
  journal.set_order(0);
  while (journal.next() == svc::kOk) kinds.push_back(journal.rec.KIND.str());
  EXPECT_TRUE(data::verify_chain(journal).ok);
  std::vector<std::string> want;
  if (after) want.push_back(kind == Kind::Archive ? "ARCHIVE" : "CASCADE");
  EXPECT_EQ(kinds, want);
}

TEST_P(Killed, TheNextStartLeavesEveryFileWhollyAfterTheChange) {
  const KillAt k = GetParam();
  run_child(k);
  restart();
  check_files(k.kind, !k.before);
}

constexpr int kEnd = common::Intent::kFinishing;

INSTANTIATE_TEST_SUITE_P(
    EveryStep, Killed,
    ::testing::Values(
        // The rename: the intent, the employee saved, schedules, punches, messages, notes.
        KillAt{Kind::Rename, -1, nullptr, 0, true}, KillAt{Kind::Rename, 0}, KillAt{Kind::Rename, 1},
        KillAt{Kind::Rename, 2}, KillAt{Kind::Rename, 3}, KillAt{Kind::Rename, 4}, KillAt{Kind::Rename, kEnd},
        KillAt{Kind::Rename, 0, "VTIME.DAT", 12}, KillAt{Kind::Rename, 0, "TIMETRX.DAT", 12},
        // The deletion: the intent, the employee, punches, schedules, messages, notes.
        KillAt{Kind::Delete, -1, nullptr, 0, true}, KillAt{Kind::Delete, 0}, KillAt{Kind::Delete, 1},
        KillAt{Kind::Delete, 2}, KillAt{Kind::Delete, 3}, KillAt{Kind::Delete, kEnd},
        KillAt{Kind::Delete, 0, "VTIME.DAT", 12}, KillAt{Kind::Delete, 0, "TIMETRX.DAT", 12},
        // The code: the intent (Y was answered), schedules, punches, employees.
        KillAt{Kind::Code, -1}, KillAt{Kind::Code, 0}, KillAt{Kind::Code, 1}, KillAt{Kind::Code, kEnd},
        KillAt{Kind::Code, 0, "VTIME.DAT", 12}, KillAt{Kind::Code, 0, "EMPWIN.DAT", 10},
        // The archive copy with the current file emptied: copying (a part of
        // a copy on disk), copied, emptied and named, entry made.
        KillAt{Kind::Archive, -1, nullptr, 0, true}, KillAt{Kind::Archive, 0}, KillAt{Kind::Archive, 2},
        KillAt{Kind::Archive, 3}, KillAt{Kind::Archive, 4}, KillAt{Kind::Archive, kEnd}));

// A program still at work on its change keeps it: another start leaves it
// alone.
TEST(Intent, AChangeOfARunningProgramIsNotTakenOver) {
  Site s;
  common::IntentRec r;
  r.KIND = common::kIntentCode;
  common::Intent mine = common::Intent::begin(s.ctx, s.ctx.data_dir, r);
  EXPECT_TRUE(common::Intent::orphans(s.ctx, s.ctx.data_dir).empty());
  EXPECT_EQ(admin_test::all<common::IntentRec>(common::journal_path(s.ctx.data_dir)).size(), 1u);
  mine.finish(s.ctx);
  EXPECT_TRUE(admin_test::all<common::IntentRec>(common::journal_path(s.ctx.data_dir)).empty());
}

// The kill probe: vrl killed at random moments of a rename and of an archive
// copy that empties the current file, twenty tries each. Whatever the
// moment, the next start leaves nothing inconsistent.
class KilledAtRandom : public Killed {
 public:
  void TestBody() override {}
  // How long the whole change takes here, measured once per kind.
  static std::chrono::microseconds duration[2];
};
std::chrono::microseconds KilledAtRandom::duration[2];

class KillProbe : public ::testing::TestWithParam<std::tuple<Kind, int>> {};

TEST_P(KillProbe, AKillAtAnyMomentLeavesNothingInconsistentAfterTheNextStart) {
  const auto [kind, attempt] = GetParam();
  const int slot = kind == Kind::Rename ? 0 : 1;
  auto& total = KilledAtRandom::duration[slot];
  if (total.count() == 0) {
    KilledAtRandom measure;
    measure.SetUp();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(measure.run_child_killed_after(kind, std::chrono::microseconds(-1)));
    total = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  }
  std::random_device rd;
  const auto seed = rd();
  std::mt19937 gen(seed);
  const auto delay =
      std::chrono::microseconds(std::uniform_int_distribution<long>(0, static_cast<long>(total.count()))(gen));
  SCOPED_TRACE("attempt " + std::to_string(attempt) + ": killed after " + std::to_string(delay.count()) + " of " +
               std::to_string(total.count()) + " microseconds");
  KilledAtRandom t;
  t.SetUp();
  t.run_child_killed_after(kind, delay);
  t.restart_quietly();
  t.check_files(kind, t.changed(kind));
}

INSTANTIATE_TEST_SUITE_P(TwentyTries, KillProbe,
                         ::testing::Combine(::testing::Values(Kind::Rename, Kind::Archive), ::testing::Range(0, 20)));

}  // namespace
