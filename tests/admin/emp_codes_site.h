/*
 * Constructing a Site creates the data files and opens those the context uses, so a test can add
 * records at once. Employees, punches, schedules and codes are added through the context's own
 * files, and the new record stays in the buffer, where the next helper or a form can use it.
 * Messages and notes go through a handle opened for the one call. The functions that read records
 * back open the file again by path, so they see what is stored and leave the context's buffers and
 * positions alone.
 */
#pragma once
// A small site for the employee, code and maintenance screen tests: every
// data file of the administrator created empty in a temporary directory,
// the files of the whole run opened in an admin::Context on a headless
// console, a level-1 user signed on, and helpers that add and read back
// records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/context.h"
#include "common/dos.h"
#include "common/site.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace admin_test {

using testing_support::Keys;
using testing_support::ScreenDriver;
using testing_support::TempDir;

// Monday, January 15, 2024 (the screen driver's day).
inline const svc::Date kToday = svc::date_of(1, 15, 2024);

// The local handle is gone when the function returns, before Site opens the same path. A failed
// ASSERT leaves only this function, so the constructor would carry on with the next file.
template <class T>
void create_file(const std::string& path) {
  svc::RecFile<T> f;
  ASSERT_EQ(f.create(path), svc::kOk) << path << ": " << f.error();
}

// Walks the file from its start and copies each record. This moves the position and overwrites the
// buffer of `f`, so a caller that needs its current record should use the overload taking a path.
// Any status other than kOk ends the walk, a read error included.
template <class T>
std::vector<T> all(svc::RecFile<T>& f) {
  std::vector<T> out;
  f.set_order();
  while (f.next() == svc::kOk) out.push_back(f.rec);
  return out;
}

template <class T>
std::vector<T> all(const std::string& path) {
  svc::RecFile<T> f;
  // EXPECT is used because ASSERT needs a function returning void. After a failed open the walk is
  // still tried.
  EXPECT_EQ(f.open(path), svc::kOk) << path << ": " << f.error();
  return all(f);
}

// The order of the members matters. The context is built from the driver and `dos`, so both come
// before it, and the directory comes first so that it is destroyed last, after the context with
// its open files.
struct Site {
  TempDir dir;
  ScreenDriver d;
  common::DosServices dos{""};
  admin::Context ctx{d.con(), d.clock(), dos};

  Site() {
    ctx.program_dir = dir.path();
    ctx.data_dir = dir.path();
    // The names are derived from both directories, so these must be set first. Creating and
    // opening sit in helpers because ASSERT cannot be used in a constructor.
    ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
    const auto& n = ctx.names;
    create_file<data::EmpRec>(n.EMPWIN);
    create_file<data::VtiRec>(n.VTIME);
    create_file<data::TrxRec>(n.TIMETRX);
    create_file<data::VrlRec>(n.VCOMM);
    create_file<data::VtoRec>(n.VTODO);
    create_file<data::CodRec>(n.CODES);
    create_file<data::Cm1Rec>(n.CODES1);
    create_file<data::Cm2Rec>(n.CODES2);
    create_file<data::MesRec>(n.MESYS);
    // VCOMM and VTODO are created above but not opened here; add_message and add_note open them
    // when called.
    open(ctx.EMP, n.EMPWIN);
    open(ctx.VTI, n.VTIME);
    open(ctx.TRX, n.TIMETRX);
    open(ctx.COD, n.CODES);
    open(ctx.CM1, n.CODES1);
    open(ctx.CM2, n.CODES2);
    open(ctx.MES, n.MESYS);
    ctx.user.USERID = "ADMIN";
    ctx.user.LEVEL = 1;
    ctx.copy_setup_options();
    // A file another station holds is given up at once.
    ctx.share_timing = {1, 1, 1, 0};
  }

  template <class T>
  static void open(svc::RecFile<T>& f, const std::string& path) {
    ASSERT_EQ(f.open(path), svc::kOk) << path << ": " << f.error();
  }

  // Returns the position of the new record, which stays valid for reading it again after the
  // buffer has moved on. The record also stays current in ctx.EMP, so a test can pass ctx.EMP.rec
  // to add_punch or change a field and call put. The clear keeps values of the previous employee
  // out of the new one.
  svc::RecPos add_employee(const char* last, const char* first, const char* number, const char* dept = "SHOP",
                           const char* status = "FTIME") {
    auto& e = ctx.EMP;
    e.clear();
    e.rec.EMPNAME.LAST = last;
    e.rec.EMPNAME.FIRST = first;
    e.rec.EMP = number;
    e.rec.DEPT = dept;
    e.rec.STATUS = status;
    EXPECT_EQ(e.add(), svc::kOk) << e.error();
    return e.position();
  }

  // Reads the employee at `pos` into the buffer, as the tables do before a form.
  void read_employee(svc::RecPos pos) { ASSERT_EQ(ctx.EMP.get_pos(pos), svc::kOk); }

  data::EmpRec employee(svc::RecPos pos) {
    svc::RecFile<data::EmpRec> f;
    EXPECT_EQ(f.open(ctx.names.EMPWIN), svc::kOk);
    EXPECT_EQ(f.get_pos(pos), svc::kOk);
    return f.rec;
  }

  // Without `dept` the punch takes the employee's department. Passing another code makes the two
  // differ, so a test can tell whether a form rewrote the punch.
  void add_punch(const data::EmpRec& e, svc::Date date, const char* dept = nullptr) {
    auto& v = ctx.VTI;
    v.clear();
    v.rec.EMP = e.EMP;
    v.rec.EMPNAME = e.EMPNAME;
    v.rec.DEPT = dept ? dept : e.DEPT.str().c_str();
    v.rec.DATE = date;
    v.rec.ATIME = svc::time_of(8, 0);
    v.rec.PUNCH = "I";
    EXPECT_EQ(v.add(), svc::kOk) << v.error();
  }

  void add_schedule(const data::EmpRec& e, svc::Date date, const char* dept = nullptr) {
    auto& t = ctx.TRX;
    t.clear();
    t.rec.EMP = e.EMP;
    t.rec.EMPNAME = e.EMPNAME;
    t.rec.DEPT = dept ? dept : e.DEPT.str().c_str();
    t.rec.DATE = date;
    t.rec.START = svc::time_of(8, 0);
    t.rec.END = svc::time_of(16, 0);
    EXPECT_EQ(t.add(), svc::kOk) << t.error();
  }

  void add_message(const char* from, const char* to, svc::Date date = 0, const char* subject = "Hello") {
    svc::RecFile<data::VrlRec> f;
    ASSERT_EQ(f.open(ctx.names.VCOMM), svc::kOk);
    f.rec.FROM_EMP = from;
    f.rec.TO_EMP = to;
    // A date of 0 stands for kToday, so 0 itself cannot be stored through this helper.
    f.rec.DATE = date ? date : kToday;
    f.rec.SUBJECT = subject;
    ASSERT_EQ(f.add(), svc::kOk) << f.error();
  }

  void add_note(const char* emp, svc::Date date = 0, const char* note = "Call back") {
    svc::RecFile<data::VtoRec> f;
    ASSERT_EQ(f.open(ctx.names.VTODO), svc::kOk);
    f.rec.EMP = emp;
    f.rec.DATE = date ? date : kToday;
    f.rec.NOTE = note;
    ASSERT_EQ(f.add(), svc::kOk) << f.error();
  }

  // Departments and absence codes share one record type and one file. The clear ensures that a
  // record carries only the kind of code being added. The new record stays in the buffer, so a
  // test that starts an add form clears it again.
  void add_dept(const char* code, const char* desc = "A department") {
    ctx.COD.clear();
    ctx.COD.rec.DEPT = code;
    ctx.COD.rec.DEPT_DESC = desc;
    ASSERT_EQ(ctx.COD.add(), svc::kOk) << ctx.COD.error();
  }

  void add_abs(const char* code, const char* desc = "A work code") {
    ctx.COD.clear();
    ctx.COD.rec.ABS = code;
    ctx.COD.rec.ABS_DESC = desc;
    ASSERT_EQ(ctx.COD.add(), svc::kOk) << ctx.COD.error();
  }

  void add_account(const char* code, const char* desc = "An account") {
    ctx.CM2.clear();
    ctx.CM2.rec.ACCOUNT = code;
    ctx.CM2.rec.ACCT_DESC = desc;
    ASSERT_EQ(ctx.CM2.add(), svc::kOk) << ctx.CM2.error();
  }

  std::vector<data::VtiRec> punches() { return all<data::VtiRec>(ctx.names.VTIME); }
  std::vector<data::TrxRec> schedules() { return all<data::TrxRec>(ctx.names.TIMETRX); }
  std::vector<data::VrlRec> messages() { return all<data::VrlRec>(ctx.names.VCOMM); }
  std::vector<data::VtoRec> notes() { return all<data::VtoRec>(ctx.names.VTODO); }
  std::vector<data::EmpRec> employees() { return all<data::EmpRec>(ctx.names.EMPWIN); }
};

}  // namespace admin_test
