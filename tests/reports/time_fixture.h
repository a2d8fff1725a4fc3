#pragma once
// A small site for the time and time-card reports: three employees, their
// punches and schedules, and the code files. Shared by the report tests and
// the payroll export tests, so both read the very same punches.
//
// Punches (EMP_KEY order: Baker, Miller, Zimmer):
//   Baker 200, OFFICE (a department not in the code file), account A100:
//     03/04 08:00 In, 17:00 Out (9:00); 03/05 08:00 In, 16:20 Out (8:20).
//   Miller 100, SHOP: 03/05 22:00 In, 03/06 06:00 Out (8:00, across
//     midnight); 03/07 08:00-12:00 under A100 (4:00) and 12:30-17:00 under
//     B200 (4:30), so that he is last under A100 and first under B200;
//     03/08 08:00 In with no Out (still pending at the end of his punches).
//   Zimmer 300, no department, account B200: 03/04 06:00 Out with no In
//     (after Miller's pending In); 03/08 08:00 In, 03/10 09:00 Out (two
//     days apart: 49:00); 03/11 08:00-14:00 under the code SICK, which is
//     not in the code file (6:00). His total is over 24 hours.
// Schedules: Baker 03/04 8:00AM-5:00PM 9:00 with a comment, 03/05
// 9:00AM-9:00AM stored as 8640001 (no hours); Miller 03/04 10:00PM-6:00AM
// 8:00 under B200, 03/05 8:00AM-4:30PM 8:30 under the code OT (not on file)
// with no account and a comment; Zimmer three shifts of 13:30 under B200
// (40:30).

#include <string>

#include "common/elapsed.h"
#include "data/records.h"
#include "services/core/datetime.h"
#include "services/recfile/recfile.h"
#include "tests/harness/tempdir.h"

namespace testing_support {

inline const svc::Date kMar4 = svc::date_of(3, 4, 2024);

struct TimeSite {
  TempDir dir;
  std::string vtime() const { return dir.file("VTIME.DAT"); }
  std::string trx() const { return dir.file("TIMETRX.DAT"); }
  std::string codes() const { return dir.file("CODES.DAT"); }
  std::string codes2() const { return dir.file("CODES2.DAT"); }
  std::string emp() const { return dir.file("EMPWIN.DAT"); }

  TimeSite() {
    make_timecards();
    make_schedules();
    make_codes();
    make_employees();
  }

  struct Person {
    const char* emp;
    const char* last;
    const char* first;
    const char* mid;
    const char* dept;
  };
  static constexpr Person kBaker{"200", "Baker", "Bob", "", "OFFICE"};
  static constexpr Person kMiller{"100", "Miller", "Ann", "C", "SHOP"};
  static constexpr Person kZimmer{"300", "Zimmer", "Zoe", "", ""};

  static void name(data::NameGroup& n, const Person& p) {
    n.LAST.assign(p.last);
    n.FIRST.assign(p.first);
    n.MID.assign(p.mid);
  }

  void make_timecards() const {
    svc::RecFile<data::VtiRec> f;
    if (f.create(vtime()) != svc::kOk || f.open(vtime()) != svc::kOk) throw std::runtime_error(f.error());
    auto punch = [&](const Person& p, int day, int h, int m, const char* dir_, const char* acct, const char* abs) {
      f.clear();
      f.rec.EMP.assign(p.emp);
      name(f.rec.EMPNAME, p);
      f.rec.DEPT.assign(p.dept);
      f.rec.DATE = kMar4 + day;
      f.rec.ATIME = svc::time_of(h, m);
      f.rec.PUNCH.assign(dir_);
      f.rec.ACCOUNT.assign(acct);
      f.rec.ABS_CODE.assign(abs);
      if (f.add() != svc::kOk) throw std::runtime_error(f.error());
    };
    punch(kBaker, 0, 8, 0, "I", "A100", "REG");
    punch(kBaker, 0, 17, 0, "O", "A100", "REG");
    punch(kBaker, 1, 8, 0, "I", "A100", "REG");
    punch(kBaker, 1, 16, 20, "O", "A100", "REG");
    punch(kMiller, 1, 22, 0, "I", "A100", "REG");
    punch(kMiller, 2, 6, 0, "O", "A100", "REG");
    punch(kMiller, 3, 8, 0, "I", "A100", "REG");
    punch(kMiller, 3, 12, 0, "O", "A100", "REG");
    punch(kMiller, 3, 12, 30, "I", "B200", "REG");
    punch(kMiller, 3, 17, 0, "O", "B200", "REG");
    punch(kMiller, 4, 8, 0, "I", "B200", "REG");
    punch(kZimmer, 0, 6, 0, "O", "B200", "");
    punch(kZimmer, 4, 8, 0, "I", "B200", "");
    punch(kZimmer, 6, 9, 0, "O", "B200", "");
    punch(kZimmer, 7, 8, 0, "I", "B200", "SICK");
    punch(kZimmer, 7, 14, 0, "O", "B200", "SICK");
  }

  void make_schedules() const {
    svc::RecFile<data::TrxRec> f;
    if (f.create(trx()) != svc::kOk || f.open(trx()) != svc::kOk) throw std::runtime_error(f.error());
    auto shift = [&](const Person& p, int day, svc::Time start, svc::Time end, std::int32_t hours, const char* code,
                     const char* acct, const char* comment) {
      f.clear();
      name(f.rec.EMPNAME, p);
      f.rec.EMP.assign(p.emp);
      f.rec.DEPT.assign(p.dept);
      f.rec.DATE = kMar4 + day;
      f.rec.START = start;
      f.rec.END = end;
      f.rec.HOURS = hours;
      f.rec.WORK_CODE.assign(code);
      f.rec.ACCOUNT.assign(acct);
      f.rec.COMMENT.assign(comment);
      if (f.add() != svc::kOk) throw std::runtime_error(f.error());
    };
    auto t = [](int h, int m) { return svc::time_of(h, m); };
    auto span = [](svc::Time a, svc::Time b) { return common::ELAPTIME(a, b, 0); };
    shift(kBaker, 0, t(8, 0), t(17, 0), span(t(8, 0), t(17, 0)), "REG", "A100", "Inventory");
    shift(kBaker, 1, t(9, 0), t(9, 0), 8640001, "REG", "A100", "");
    shift(kMiller, 0, t(22, 0), t(6, 0), span(t(22, 0), t(6, 0)), "REG", "B200", "");
    shift(kMiller, 1, t(8, 0), t(16, 30), span(t(8, 0), t(16, 30)), "OT", "", "Covering the dock");
    for (int d = 0; d < 3; ++d) shift(kZimmer, d, t(6, 0), t(19, 30), span(t(6, 0), t(19, 30)), "REG", "B200", "");
  }

  void make_codes() const {
    svc::RecFile<data::CodRec> c;
    if (c.create(codes()) != svc::kOk || c.open(codes()) != svc::kOk) throw std::runtime_error(c.error());
    c.clear();
    c.rec.ABS.assign("REG");
    c.rec.ABS_DESC.assign("Regular Time");
    c.rec.DEPT.assign("SHOP");
    c.rec.DEPT_DESC.assign("Shop Floor");
    if (c.add() != svc::kOk) throw std::runtime_error(c.error());
    svc::RecFile<data::Cm2Rec> a;
    if (a.create(codes2()) != svc::kOk || a.open(codes2()) != svc::kOk) throw std::runtime_error(a.error());
    a.clear();
    a.rec.EVENT.assign("E1");
    a.rec.ACCOUNT.assign("A100");
    a.rec.ACCT_DESC.assign("Assembly");
    if (a.add() != svc::kOk) throw std::runtime_error(a.error());
  }

  void make_employees() const {
    svc::RecFile<data::EmpRec> e;
    if (e.create(emp()) != svc::kOk || e.open(emp()) != svc::kOk) throw std::runtime_error(e.error());
    for (const Person* p : {&kBaker, &kMiller, &kZimmer}) {
      e.clear();
      name(e.rec.EMPNAME, *p);
      e.rec.EMP.assign(p->emp);
      e.rec.DEPT.assign(p->dept);
      e.rec.USERID.assign(std::string("U") + p->emp);
      if (e.add() != svc::kOk) throw std::runtime_error(e.error());
    }
  }
};

}  // namespace testing_support
