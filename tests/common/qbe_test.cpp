// The query filters: ANL_QBE's tests and the five forms.

#include "common/qbe.h"

#include <gtest/gtest.h>

#include <string>

#include "common/context.h"
#include "common/dos.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

namespace key = svc::key;
using common::QbeRec;
using svc::date_of;
using testing_support::Keys;
using testing_support::ScreenDriver;
using testing_support::TempDir;

// A blank list lets any code through, but a blank code matches nothing in a list that has text,
// not even the empty item between two commas. Spaces around an item and after the code don't
// count, so "ADM, SHIP " holds "SHIP". Parts of an item fail at either end: neither "AD" nor "HIP"
// is found in "ADM,SHIP".
TEST(QbeLists, ACodeMatchesOnlyAWholeItem) {
  struct Case {
    const char* list;
    const char* code;
    bool match;
  } cases[] = {
      {"ADM,SHIP", "ADM", true},   {"ADM,SHIP", "SHIP", true},  {"ADM,SHIP", "AD", false},
      {"ADM,SHIP", "HIP", false},  {"ADM, SHIP ", "SHIP", true}, {"ADM,SHIP", "SHIP  ", true},
      {"", "ANY", true},           {"   ", "", true},            {"ADM", "", false},
      {"ADM,,SHIP", "", false},    {"FTIME", "FTIME", true},     {"FTIME", "PTIME", false},
  };
  for (const auto& c : cases) EXPECT_EQ(common::list_matches(c.list, c.code), c.match) << c.list << " / " << c.code;
}

// The result shows which test stopped the record: 0 lets it through, 1 comes from the employee
// test and 2 from the dates, department, account or code. The case with both a wrong employee and
// a to-date of 5/1 gives 2, which proves that the dates are looked at before the employee.
TEST(AnlQbe, FirstFailingTestDecides) {
  const svc::Date d1 = date_of(6, 1, 2024);
  QbeRec q;
  data::VtiRec v;
  v.EMP = "100";
  v.DATE = d1;
  v.DEPT = "AD";
  v.ACCOUNT = "4000";
  v.ABS_CODE = "REG";
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers and the table can
    // hold them.
    void (*set)(QbeRec&);
    int result;
  } cases[] = {
      {"no filter", [](QbeRec&) {}, 0},
      {"from-date only, to-date 0", [](QbeRec& f) { f.FROM_DATE = date_of(5, 1, 2024); }, 0},
      {"before the from-date", [](QbeRec& f) { f.FROM_DATE = date_of(6, 2, 2024); }, 2},
      {"after the to-date", [](QbeRec& f) { f.TO_DATE = date_of(5, 31, 2024); }, 2},
      {"other employee", [](QbeRec& f) { f.EMP = "200"; }, 1},
      {"date before employee", [](QbeRec& f) { f.EMP = "200"; f.TO_DATE = date_of(5, 1, 2024); }, 2},
      {"AD is not in ADM,SHIP", [](QbeRec& f) { f.DEPT = "ADM,SHIP"; }, 2},
      {"AD in AD,SHIP", [](QbeRec& f) { f.DEPT = "SHIP,AD"; }, 0},
      {"account", [](QbeRec& f) { f.ACCOUNT = "4001"; }, 2},
      {"absence code", [](QbeRec& f) { f.CODE = "SICK,VAC"; }, 2},
  };
  for (const auto& c : cases) {
    // One filter record serves all the cases; without the clear, a field set by one case would
    // decide the next.
    q.clear();
    c.set(q);
    EXPECT_EQ(common::ANL_QBE(q, 7, v), c.result) << c.what;
  }
  // The same employee filter that gives 1 under kind 7 has no effect under kind 1, because the
  // kind and the record's type must belong together before a field is compared.
  q.clear();
  q.EMP = "200";
  EXPECT_EQ(common::ANL_QBE(q, 1, v), 0) << "a kind of another file takes the record";
}

TEST(AnlQbe, EmployeesAndSchedules) {
  data::EmpRec e;
  e.EMP = "100";
  e.HIRED = date_of(3, 1, 2020);
  e.DEPT = "SHIP";
  e.TITLE = "Clerk";
  e.STATUS = "TERM";
  QbeRec q;
  // "NONE" works as no status filter at all: the record's status is "TERM" and it still passes.
  // "FTIME" is really compared and refuses it.
  q.STATUS = "NONE";
  EXPECT_EQ(common::ANL_QBE(q, 1, e), 0);
  q.STATUS = "FTIME";
  EXPECT_EQ(common::ANL_QBE(q, 1, e), 2);
  q.STATUS = "TERM";
  q.TITLE = "Clerk,Driver";
  EXPECT_EQ(common::ANL_QBE(q, 1, e), 0);
  // Status and title still match from the step before, so the change from 0 to 2 comes from the
  // hire date alone.
  q.FROM_DATE = date_of(1, 1, 2021);  // hired before the date
  EXPECT_EQ(common::ANL_QBE(q, 1, e), 2);

  data::TrxRec t;
  t.EMP = "100";
  t.DATE = date_of(6, 1, 2024);
  t.WORK_CODE = "REG";
  q.clear();
  // All three filters fail for this record, so the result depends on the order of tests belonging
  // to the kind. Taking the filters away one at a time then uncovers the next test in line.
  q.EMP = "200";
  q.CODE = "OT";
  q.FROM_DATE = date_of(7, 1, 2024);
  EXPECT_EQ(common::ANL_QBE(q, 5, t), 2);   // dates first
  EXPECT_EQ(common::ANL_QBE(q, 9, t), 1);   // no dates: employee first
  EXPECT_EQ(common::ANL_QBE(q, 10, t), 2);  // codes first
  q.CODE.clear();
  EXPECT_EQ(common::ANL_QBE(q, 10, t), 2);  // then the from-date
  // EMP is still "200" against the record's "100" here, so a result of 0 can only mean that the
  // employee is not compared.
  q.FROM_DATE = 0;
  EXPECT_EQ(common::ANL_QBE(q, 10, t), 0);  // kind 10 does not test the employee
}

// A site with employees, departments and an archive library.
struct Forms : ::testing::Test {
  // Declared before the record files, so it is destroyed after them and outlasts their open
  // handles.
  TempDir dir;
  // The clock stands at June 3, 2024. The default dates expected below, such as January 1 to June
  // 3, are worked out from this day.
  ScreenDriver d{date_of(6, 3, 2024)};
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  svc::RecFile<data::EmpRec> emp;
  svc::RecFile<data::CodRec> cod;
  svc::RecFile<data::Cm1Rec> cm1;
  svc::RecFile<data::Cm2Rec> cm2;
  svc::RecFile<data::DbfRec> dbf;
  QbeRec q;
  bool cancelled = false;

  void SetUp() override {
    ctx.data_dir = dir.path();
    // The files hold different record types, but their core() objects share one type, so a single
    // loop can create and open them.
    for (auto* f : {&emp.core(), &cod.core(), &cm1.core(), &cm2.core(), &dbf.core()}) {
      std::string path = dir.file(std::string(f->decl().base) + ".DAT");
      ASSERT_EQ(f->create(path), svc::kOk);
      // The archive library is created but stays closed, because the time card form has to open it
      // by itself and close it again.
      if (f != &dbf.core()) {
        ASSERT_EQ(f->open(path, svc::OpenMode::Shared), svc::kOk);
      }
    }
    // The pick list test counts cursor steps through these codes, so adding one that sorts before
    // MAINT would change what it picks.
    for (const char* code : {"ADMIN", "MAINT", "SHIP"}) {
      cod.clear();
      cod.rec.DEPT = code;
      ASSERT_EQ(cod.add(), svc::kOk);
    }
    emp.clear();
    emp.rec.EMP = "100";
    emp.rec.EMPNAME.LAST = "SMITH";
    ASSERT_EQ(emp.add(), svc::kOk);
    ctx.user.LEVEL = 1;
    ctx.copy_setup_options();
  }
  // The forms get pointers to the fixture's own files, which must therefore stay open while a form
  // runs.
  common::QbeFiles files() { return {&emp, {&cod, &cm1, &cm2}}; }
  template <class Fn>
  bool run(std::initializer_list<Keys> keys, Fn&& fn) {
    // The keys are queued before the form starts. The result is true when the form returned, and
    // false when the keys ran out while it was still waiting. In the second case the assignment to
    // cancelled never happens, so it keeps the value of an earlier run.
    d.keys(keys);
    return d.run([&] { cancelled = fn(); });
  }
};

TEST_F(Forms, Emp1AcceptedAtOnceAndCancelled) {
  ASSERT_TRUE(run({key::kF(9)}, [&] { return common::QBE_EMP1(ctx, q, files(), 1); })) << d.dump();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(q.USE, "Y");
  EXPECT_EQ(q.STATUS, "NONE");
  EXPECT_EQ(q.SORT, "1");
  EXPECT_TRUE(d.shows("Enter QBE Filters or F9 to Accept - Ctrl ESC to Cancel"));
  EXPECT_TRUE(d.shows("Report Query Options"));

  // Two Enters step down to the employee field. The reject key then empties the whole filter,
  // including USE, which the first run had left at "Y".
  ASSERT_TRUE(run({key::kEnter, key::kEnter, "100", key::kEnter, key::kReject},
                  [&] { return common::QBE_EMP1(ctx, q, files(), 1); }));
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(q.EMP.blank());
  EXPECT_TRUE(q.USE.blank());
}

TEST_F(Forms, Emp1RefusesAnUnknownEmployeeAndATooLongList) {
  // No employee 999 exists, so the form stays on the field with its message. With no keys left it
  // never returns, hence the expected false.
  EXPECT_FALSE(run({key::kEnter, key::kEnter, "999", key::kEnter}, [&] { return common::QBE_EMP1(ctx, q, files(), 1); }));
  EXPECT_TRUE(d.shows("EMPLOYEE IS NOT ON FILE! - PRESS F5 FOR LIST")) << d.dump();
  EXPECT_EQ(d.beeps(), 1);

  // 43 characters, one more than the field takes: "ADMIN,MAINT,SHIP," is 17, twice that is 34, and
  // "ADMIN,MAI" adds 9.
  const std::string list43 = "ADMIN,MAINT,SHIP,ADMIN,MAINT,SHIP,ADMIN,MAI";
  EXPECT_FALSE(run({key::kEnter, key::kEnter, key::kEnter, key::kEnter, list43.c_str(), key::kEnter},
                   [&] { return common::QBE_EMP1(ctx, q, files(), 1); }));
  EXPECT_TRUE(d.shows("YOU HAVE EXCEEDED AVAILABLE SPACE")) << d.dump();
  EXPECT_TRUE(d.shows("\xC2\xBB"));  // » beside a list of several codes

  // 42 characters pass.
  ASSERT_TRUE(run({key::kEnter, key::kEnter, key::kEnter, key::kEnter, list43.substr(0, 42).c_str(), key::kF(9)},
                  [&] { return common::QBE_EMP1(ctx, q, files(), 1); }));
  // The cut list ends in "MA", which is not a department on file, yet it is accepted: the items of
  // a typed list are not looked up.
  EXPECT_EQ(q.DEPT, list43.substr(0, 42));
}

TEST_F(Forms, F5OnAListAppendsThePickedCode) {
  // Four Enters reach the department list. The first F5 takes the top entry, ADMIN; the second
  // opens at the top again, so one Down gives MAINT, which is added after a comma.
  ASSERT_TRUE(run({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kF(5), key::kEnter, key::kF(5),
                   key::kDown, key::kEnter, key::kF(9)},
                  [&] { return common::QBE_EMP1(ctx, q, files(), 1); }))
      << d.dump();
  EXPECT_EQ(q.DEPT, "ADMIN,MAINT");
}

TEST_F(Forms, NoFilterJumpsToContinue) {
  ASSERT_TRUE(run({"N", key::kEnter, key::kEnter}, [&] { return common::QBE_TM1(ctx, q, files(), 1); })) << d.dump();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(q.USE, "N");
  EXPECT_EQ(q.FROM_DATE, 0);
  EXPECT_EQ(q.TO_DATE, 0);

  // The run before set both dates to 0, so the day found here was filled in afresh from the clock
  // by kind 3.
  ASSERT_TRUE(run({"N", key::kEnter, key::kEnter}, [&] { return common::QBE_TM1(ctx, q, files(), 3); }));
  EXPECT_EQ(q.FROM_DATE, date_of(6, 3, 2024));  // the daily chart keeps its day
}

TEST_F(Forms, Tm1StartDatesAndTheWeek) {
  ASSERT_TRUE(run({key::kF(9)}, [&] { return common::QBE_TM1(ctx, q, files(), 1); }));
  EXPECT_EQ(q.FROM_DATE, date_of(1, 1, 2024));
  EXPECT_EQ(q.TO_DATE, date_of(6, 3, 2024));
  // Kind 2 works out the end of the week from the start date: 6/10 plus six days is 6/16.
  ASSERT_TRUE(run({key::kEnter, "06/10/24", key::kEnter, key::kF(9)},
                  [&] { return common::QBE_TM1(ctx, q, files(), 2); }));
  EXPECT_EQ(q.FROM_DATE, date_of(6, 10, 2024));
  EXPECT_EQ(q.TO_DATE, date_of(6, 16, 2024));
  // Kind 3 covers a single day, so the to-date left over from the week before is set back to 0.
  ASSERT_TRUE(run({key::kF(9)}, [&] { return common::QBE_TM1(ctx, q, files(), 3); }));
  EXPECT_EQ(q.TO_DATE, 0);
}

TEST_F(Forms, Tm2SwitchesToAnArchiveCopy) {
  svc::RecFile<data::VtiRec> copy;
  ASSERT_EQ(copy.create(dir.file("OLD2023.DAT")), svc::kOk);
  ASSERT_EQ(dbf.open(dir.file("DBFILES.DAT"), svc::OpenMode::Shared), svc::kOk);
  // Both names are in the library, but only OLD2023 has a file behind it; GONE points to a
  // directory that does not exist. This separates a name the library lacks from a file that fails
  // to open.
  for (auto [name, path] : {std::pair{"OLD2023", dir.path()}, {"GONE", dir.path() + "nowhere/"}}) {
    dbf.clear();
    dbf.rec.KIND = "VTI";
    dbf.rec.FILENAME = name;
    dbf.rec.PATH = path;
    ASSERT_EQ(dbf.add(), svc::kOk);
  }
  // Closed again so that the check on is_open() below tells what the form did, not what the test
  // left behind.
  dbf.close();
  common::ArchiveLibrary lib{&dbf, dir.file("DBFILES.DAT")};
  common::TimeCardFile tc;

  ASSERT_TRUE(run({key::kF(9)}, [&] { return common::QBE_TM2(ctx, q, files(), lib, tc, 1); }));
  EXPECT_EQ(tc.name, "VTIME");
  EXPECT_EQ(tc.path, dir.file("VTIME.DAT"));
  EXPECT_FALSE(dbf.is_open()) << "the form closes the library it opened";

  // A name missing from the library keeps the user in the form, so the run ends with the form
  // still waiting.
  EXPECT_FALSE(run({"NOSUCH", key::kEnter}, [&] { return common::QBE_TM2(ctx, q, files(), lib, tc, 1); }));
  EXPECT_TRUE(d.shows("Enter a Valid Filename...")) << d.dump();

  ASSERT_TRUE(run({"OLD2023", key::kEnter, key::kF(9)}, [&] { return common::QBE_TM2(ctx, q, files(), lib, tc, 1); }));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(tc.name, "OLD2023");
  EXPECT_EQ(tc.path, dir.file("OLD2023.DAT"));

  // The space answers the "press any key" message. The form then returns as cancelled and leaves
  // both the name and the path in tc alone.
  ASSERT_TRUE(run({"GONE", key::kEnter, ' '}, [&] { return common::QBE_TM2(ctx, q, files(), lib, tc, 1); }));
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(d.shows("COULD NOT ACCESS FILE - PRESS ANY KEY"));
  EXPECT_EQ(tc.name, "OLD2023") << "the previous file stays";

  // F5: the library's list, starting at the name shown.
  ASSERT_TRUE(run({key::kF(5), key::kUp, key::kEnter, ' '}, [&] { return common::QBE_TM2(ctx, q, files(), lib, tc, 2); }))
      << d.dump();
  // The list is in name order, not the order of adding, so one Up from OLD2023 lands on GONE.
  EXPECT_TRUE(cancelled) << "GONE picked: its file cannot be opened";
  EXPECT_EQ(tc.name, "OLD2023");
}

TEST_F(Forms, Utl2HoldsALowerLevelUserToHisOwnNumber) {
  ctx.user.LEVEL = 2;
  ctx.user.EMP = "100";
  ASSERT_TRUE(run({"06/01/24", key::kF(9)}, [&] { return common::QBE_UTL2(ctx, q, files(), 2); })) << d.dump();
  EXPECT_EQ(q.EMP, "100");
  EXPECT_EQ(q.FROM_DATE, date_of(6, 1, 2024)) << "the cursor starts on the start date";
  // The filter still holds employee "100" and June 1 from the run above. For level 1 the form
  // blanks the number and sets the start date back to January 1.
  ctx.user.LEVEL = 1;
  ASSERT_TRUE(run({key::kF(9)}, [&] { return common::QBE_UTL2(ctx, q, files(), 2); }));
  EXPECT_TRUE(q.EMP.blank());
  EXPECT_EQ(q.FROM_DATE, date_of(1, 1, 2024));
}

TEST_F(Forms, Utl3Counts) {
  ASSERT_TRUE(run({key::kF(9)}, [&] { return common::QBE_UTL3(ctx, q, 2); }));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(q.COUNT, 12);
  EXPECT_TRUE(d.shows("Enter the Number of Labels to Print"));
  // Accepting a count of 0 with F9 is treated as a cancel, so a caller needs to test only the
  // returned flag.
  ASSERT_TRUE(run({"0", key::kF(9)}, [&] { return common::QBE_UTL3(ctx, q, 1); }));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(q.COUNT, 0);
}

}  // namespace
