// The employee cascades: CHG_NAME rewrites each record of the old name and
// number exactly once although it changes the key it reads by, DEL_FILES
// removes the employee's own records only, and a run killed halfway leaves
// every file as it was or wholly rewritten.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "admin/cascades.h"
#include "services/tui/backend.h"
#include "tests/admin/emp_codes_site.h"

namespace {

using admin_test::kToday;
using admin_test::Site;
using data::NameGroup;

NameGroup name_of(const char* last, const char* first) {
  NameGroup n;
  n.LAST = last;
  n.FIRST = first;
  return n;
}

template <class R>
long count_of(const std::vector<R>& v, const NameGroup& n, const char* number) {
  return std::count_if(v.begin(), v.end(), [&](const R& r) { return r.EMPNAME == n && r.EMP == number; });
}

// Adds n punches and schedules of an employee in one commit each.
void fill(Site& s, const data::EmpRec& e, int punches, int schedules) {
  EXPECT_EQ(s.ctx.VTI.lock(10), 0);
  for (int i = 0; i < punches; ++i) s.add_punch(e, kToday - i % 60);
  EXPECT_EQ(s.ctx.VTI.unlock(), 0);
  EXPECT_EQ(s.ctx.TRX.lock(10), 0);
  for (int i = 0; i < schedules; ++i) s.add_schedule(e, kToday - i % 60);
  EXPECT_EQ(s.ctx.TRX.unlock(), 0);
}

struct Renamed {
  const char* last;
  const char* number;
};

class ChgName : public ::testing::TestWithParam<Renamed> {};

// The new key sorts after the old one in one case (a read along the key
// would meet rewritten records again) and before it in the other.
TEST_P(ChgName, RewritesEveryRecordOfTheEmployeeOnce) {
  Site s;
  s.add_employee("Moreno", "Lucia", "200");
  data::EmpRec lucia = s.ctx.EMP.rec;
  s.add_employee("Baker", "Tom", "100");
  data::EmpRec tom = s.ctx.EMP.rec;
  fill(s, lucia, 1500, 300);
  fill(s, tom, 200, 50);
  // More sent messages than one read batch holds.
  {
    svc::RecFile<data::VrlRec> f;
    ASSERT_EQ(f.open(s.ctx.names.VCOMM), svc::kOk);
    EXPECT_EQ(f.lock(10), 0);
    for (int i = 0; i < 1100; ++i) {
      f.clear();
      f.rec.FROM_EMP = "200";
      f.rec.TO_EMP = "100";
      f.rec.DATE = kToday;
      ASSERT_EQ(f.add(), svc::kOk);
    }
    EXPECT_EQ(f.unlock(), 0);
  }
  s.add_message("100", "200");
  s.add_note("200");
  s.add_note("100");

  const NameGroup renamed = name_of(GetParam().last, "Lucia");
  const char* number = GetParam().number;
  s.ctx.EMP.rec = lucia;
  admin::CHG_NAME(s.ctx, lucia.EMPNAME, "200", renamed, number, "PLANT");

  auto punches = s.punches();
  auto schedules = s.schedules();
  EXPECT_EQ(punches.size(), 1700u);
  EXPECT_EQ(count_of(punches, renamed, number), 1500);
  EXPECT_EQ(count_of(punches, lucia.EMPNAME, "200"), 0);
  EXPECT_EQ(count_of(punches, tom.EMPNAME, "100"), 200);
  EXPECT_EQ(count_of(schedules, renamed, number), 300);
  EXPECT_EQ(count_of(schedules, tom.EMPNAME, "100"), 50);
  for (const auto& p : punches) EXPECT_EQ(p.DEPT, p.EMP == number ? "PLANT" : "SHOP");

  auto messages = s.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](auto& m) { return m.FROM_EMP == number; }), 1100);
  // The message sent to her keeps its addressee.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](auto& m) { return m.TO_EMP == "200"; }), 1);
  auto notes = s.notes();
  EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [&](auto& n) { return n.EMP == number; }), 1);
  EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](auto& n) { return n.EMP == "100"; }), 1);
  EXPECT_EQ(s.ctx.VTI.verify(), svc::kOk);
  EXPECT_EQ(s.ctx.TRX.verify(), svc::kOk);
  EXPECT_FALSE(s.ctx.VRL.is_open());
  EXPECT_FALSE(s.ctx.VTO.is_open());
}

INSTANTIATE_TEST_SUITE_P(NewKeyAfterAndBefore, ChgName,
                         ::testing::Values(Renamed{"Zimmer", "900"}, Renamed{"Adams", "050"}));

TEST(ChgNameDept, DepartmentOnlyReachesPunchesAndSchedulesNotMessages) {
  Site s;
  s.add_employee("Moreno", "Lucia", "200");
  data::EmpRec lucia = s.ctx.EMP.rec;
  fill(s, lucia, 5, 3);
  s.add_message("200", "100");
  s.add_note("200");
  auto messages = s.messages();
  auto notes = s.notes();

  admin::CHG_NAME(s.ctx, lucia.EMPNAME, "200", lucia.EMPNAME, "200", "PLANT");

  for (const auto& p : s.punches()) EXPECT_EQ(p.DEPT, "PLANT");
  for (const auto& t : s.schedules()) EXPECT_EQ(t.DEPT, "PLANT");
  EXPECT_EQ(s.messages(), messages);
  EXPECT_EQ(s.notes(), notes);
}

TEST(ChgNameLocked, AFileAnotherStationHoldsIsSkipped) {
  Site s;
  s.add_employee("Moreno", "Lucia", "200");
  data::EmpRec lucia = s.ctx.EMP.rec;
  fill(s, lucia, 5, 3);
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(s.ctx.names.VTIME), svc::kOk);
  ASSERT_EQ(other.lock(0), svc::kOk);

  admin::CHG_NAME(s.ctx, lucia.EMPNAME, "200", lucia.EMPNAME, "201", "SHOP");
  EXPECT_EQ(other.unlock(), 0);

  EXPECT_EQ(count_of(s.punches(), lucia.EMPNAME, "200"), 5);
  EXPECT_EQ(count_of(s.schedules(), lucia.EMPNAME, "201"), 3);
  EXPECT_TRUE(s.ctx.VTI.is_open());  // opened again for shared use
}

TEST(DelFiles, DeletesTheEmployeeAndHisRecordsOnly) {
  Site s;
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  data::EmpRec lucia = s.ctx.EMP.rec;
  s.add_employee("Baker", "Tom", "100");
  data::EmpRec tom = s.ctx.EMP.rec;
  fill(s, lucia, 30, 10);
  fill(s, tom, 20, 5);
  s.add_message("200", "100", 0, "from her");
  s.add_message("100", "200", 0, "to her");
  s.add_message("", "", 0, "to all, from nobody");
  s.add_note("200");
  s.add_note("100");

  s.read_employee(pos);
  EXPECT_EQ(admin::DEL_FILES(s.ctx, lucia.EMPNAME, "200"), 1);

  auto employees = s.employees();
  ASSERT_EQ(employees.size(), 1u);
  EXPECT_EQ(employees[0].EMP, "100");
  EXPECT_EQ(s.punches().size(), 20u);
  EXPECT_EQ(count_of(s.punches(), tom.EMPNAME, "100"), 20);
  EXPECT_EQ(s.schedules().size(), 5u);
  auto messages = s.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].SUBJECT, "to her");
  EXPECT_EQ(messages[1].SUBJECT, "to all, from nobody");
  auto notes = s.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].EMP, "100");
}

TEST(DelFiles, AnEmployeeWithNoOtherRecordsIsStillDeleted) {
  Site s;
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  s.read_employee(pos);
  EXPECT_EQ(admin::DEL_FILES(s.ctx, s.ctx.EMP.rec.EMPNAME, "200"), 1);
  EXPECT_TRUE(s.employees().empty());
}

TEST(DelFiles, AnEmployeeRecordAlreadyGoneTouchesNothing) {
  Site s;
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  data::EmpRec lucia = s.ctx.EMP.rec;
  fill(s, lucia, 3, 2);
  s.read_employee(pos);
  ASSERT_EQ(s.ctx.EMP.del_at(pos), svc::kOk);
  EXPECT_EQ(admin::DEL_FILES(s.ctx, lucia.EMPNAME, "200"), 0);
  EXPECT_EQ(s.punches().size(), 3u);
  EXPECT_EQ(s.schedules().size(), 2u);
}

// ---- a cascade killed halfway ----

// A screen that kills its process once the progress window shows `file`
// with at least `cells` dark cells: the cascade is then in the middle of
// that file's rewrite.
class KillWhenShown final : public svc::Backend {
 public:
  KillWhenShown(std::string file, int cells) : file_(std::move(file)), cells_(cells) {}
  void present(const svc::Screen& s) override {
    bool shown = false;
    for (int r = 1; r <= svc::Screen::kRows; ++r)
      if (s.text(r).find(file_) != std::string::npos) shown = true;
    std::string bar = s.text(16);
    if (shown && std::count(bar.begin(), bar.end(), '\xB2') >= cells_) ::raise(SIGKILL);
  }
  std::optional<int> wait_key(int) override { ::_exit(4); }  // the cascade never asks for a key
  bool key_waiting(bool) override { return false; }
  void flush_typeahead() override {}
  void beep(int, int) override {}

 private:
  std::string file_;
  int cells_;
};

struct KillPoint {
  const char* file;
  int cells;
  bool schedules_rewritten;  // TIMETRX is done before VTIME starts
};

class CascadeKilled : public ::testing::TestWithParam<KillPoint> {};

TEST_P(CascadeKilled, LeavesEachFileAsBeforeOrWhollyAfter) {
  Site s;
  s.add_employee("Moreno", "Lucia", "200");
  data::EmpRec lucia = s.ctx.EMP.rec;
  s.add_employee("Baker", "Tom", "100");
  fill(s, lucia, 2000, 400);
  fill(s, s.ctx.EMP.rec, 1000, 600);
  const NameGroup renamed = name_of("Zimmer", "Lucia");
  const admin::Context& ctx = s.ctx;
  // The child opens its own files; nothing of ours may cross the fork.
  for (auto* f : {&s.ctx.EMP.core(), &s.ctx.VTI.core(), &s.ctx.TRX.core(), &s.ctx.COD.core(), &s.ctx.CM1.core(),
                  &s.ctx.CM2.core(), &s.ctx.MES.core()})
    f->close();

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    svc::FixedClock clock(kToday, svc::time_of(9, 0));
    svc::Console con(std::make_unique<KillWhenShown>(GetParam().file, GetParam().cells), clock);
    common::DosServices dos("");
    admin::Context child(con, clock, dos);
    child.names = ctx.names;
    child.share_timing = ctx.share_timing;
    if (child.EMP.open(ctx.names.EMPWIN) != svc::kOk || child.VTI.open(ctx.names.VTIME) != svc::kOk ||
        child.TRX.open(ctx.names.TIMETRX) != svc::kOk)
      ::_exit(2);
    child.EMP.rec = lucia;
    admin::CHG_NAME(child, lucia.EMPNAME, "200", renamed, "900", "PLANT");
    ::_exit(3);  // finished without being killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::TrxRec> trx;
  ASSERT_EQ(vti.open(ctx.names.VTIME), svc::kOk);
  ASSERT_EQ(trx.open(ctx.names.TIMETRX), svc::kOk);
  EXPECT_EQ(vti.verify(), svc::kOk) << vti.error();
  EXPECT_EQ(trx.verify(), svc::kOk) << trx.error();
  auto punches = admin_test::all(vti);
  auto schedules = admin_test::all(trx);
  EXPECT_EQ(punches.size(), 3000u);
  EXPECT_EQ(schedules.size(), 1000u);
  // Punches: killed in or before their rewrite, so all as before.
  EXPECT_EQ(count_of(punches, lucia.EMPNAME, "200"), 2000);
  EXPECT_EQ(count_of(punches, renamed, "900"), 0);
  const bool after = GetParam().schedules_rewritten;
  EXPECT_EQ(count_of(schedules, lucia.EMPNAME, "200"), after ? 0 : 400);
  EXPECT_EQ(count_of(schedules, renamed, "900"), after ? 400 : 0);
  // The file can be read along its key from end to end.
  vti.clear(svc::Fill::Low);
  vti.set(data::VtiRec::EMP_KEY);
  long along_key = 0;
  while (vti.next() == svc::kOk) ++along_key;
  EXPECT_EQ(along_key, 3000);
}

// Past the collection of positions (2000 of 3000 punches, 400 of 1000
// schedules read) and into the rewrite itself.
INSTANTIATE_TEST_SUITE_P(MidRewrite, CascadeKilled,
                         ::testing::Values(KillPoint{"TIMETRX.DAT", 12, false}, KillPoint{"VTIME.DAT", 17, true}));

}  // namespace
