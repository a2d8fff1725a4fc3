#pragma once
// A small site for the administrator's screen tests: a program directory
// with its setup record and a data directory with every data file, a few
// users and the information windows the screens read; and a headless run
// of the program on it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "admin/context.h"
#include "admin/startup.h"
#include "common/dos.h"
#include "data/password.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace admin_test {

using testing_support::Keys;
using testing_support::ScreenDriver;

// The site's administrator.
inline constexpr const char* kBoss = "BOSS";
inline constexpr const char* kBossPassword = "Secret1";
inline constexpr const char* kBossEmp = "100";

template <class T>
std::string base_of() {
  return std::string(T::decl().base);
}

class TestSite {
 public:
  testing_support::TempDir dir;
  std::string program_dir = dir.path();
  std::string data_dir = dir.path() + "DATA/";

  // Every data file, the setup record naming the data directory, the
  // information windows and (unless `with_admin` is false) the
  // administrator BOSS.
  explicit TestSite(bool with_admin = true) {
    data::use_minimum_cost_for_tests();
    std::filesystem::create_directories(data_dir);
    make<data::VtsRec>(program_dir);
    make<data::EmpRec>(data_dir);
    make<data::VtiRec>(data_dir);
    make<data::CodRec>(data_dir);
    make<data::Cm1Rec>(data_dir);
    make<data::Cm2Rec>(data_dir);
    make<data::MesRec>(data_dir);
    make<data::TrxRec>(data_dir);
    make<data::VrlRec>(data_dir);
    make<data::VtoRec>(data_dir);
    make<data::DefRec>(data_dir);
    make<data::TokRec>(data_dir);
    make<data::PriRec>(data_dir);
    make<data::DbfRec>(data_dir);
    data::VtsRec s;
    s.COMPANY = "Test Company";
    s.BEEPS = "Y";
    s.OP_MODE = "S";
    s.ACCT_METHOD = "S";
    s.ACCT_CODES = "U";
    s.TICKLER = "N";
    s.EMP_FILTER = "A";
    s.DATA_PATH = data_dir;
    add(s);
    add(data::TokRec{});
    for (int w : {10, 11, 17, 22, 23, 24, 29, 30, 31, 38}) add_window(w);
    if (with_admin) add_employee(kBossEmp, "Boss", "Barbara", kBoss, kBossPassword, 1);
  }

  template <class T>
  std::string path_of() const {
    return (std::is_same_v<T, data::VtsRec> ? program_dir : data_dir) + base_of<T>() + ".DAT";
  }

  template <class T>
  void make(const std::string& where) {
    svc::RecFile<T> f;
    ASSERT_EQ(f.create(where + base_of<T>() + ".DAT"), svc::kOk) << f.error();
  }

  template <class T>
  void add(const T& rec) {
    svc::RecFile<T> f;
    ASSERT_EQ(f.open(path_of<T>()), svc::kOk) << f.error();
    f.rec = rec;
    ASSERT_EQ(f.add(), svc::kOk) << f.error();
  }

  // Every record of a file in record order.
  template <class T>
  std::vector<T> all() const {
    svc::RecFile<T> f;
    std::vector<T> out;
    EXPECT_EQ(f.open(path_of<T>()), svc::kOk) << f.error();
    f.set_order();
    while (f.next() == svc::kOk) out.push_back(f.rec);
    return out;
  }

  data::VtsRec setup() const {
    auto v = all<data::VtsRec>();
    return v.empty() ? data::VtsRec{} : v.front();
  }
  void change_setup(const std::function<void(data::VtsRec&)>& change) {
    svc::RecFile<data::VtsRec> f;
    ASSERT_EQ(f.open(path_of<data::VtsRec>()), svc::kOk);
    f.set_order();
    ASSERT_EQ(f.next(), svc::kOk);
    change(f.rec);
    ASSERT_EQ(f.put(), svc::kOk) << f.error();
  }

  void add_employee(const std::string& emp, const std::string& last, const std::string& first,
                    const std::string& user_id, const std::string& password, int level) {
    data::EmpRec e;
    e.EMP = emp;
    e.EMPNAME.LAST = last;
    e.EMPNAME.FIRST = first;
    e.USERID = user_id;
    if (!password.empty()) e.PASSWORD = data::make_verifier(password);
    e.LEVEL = static_cast<data::Byte>(level);
    e.STATUS = "FTIME";
    add(e);
  }
  data::EmpRec employee(const std::string& emp) const {
    for (const auto& e : all<data::EmpRec>())
      if (e.EMP == emp) return e;
    ADD_FAILURE() << "no employee " << emp;
    return {};
  }

  void add_window(int n) {
    data::MesRec m;
    m.WINDOW = static_cast<data::Byte>(n);
    m.LINES.LINE1 = "Window " + std::to_string(n) + " line one";
    m.LINES.LINE2 = "Window " + std::to_string(n) + " line two";
    add(m);
  }
};

// Makes `dir` the current directory while it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : saved_(svc::current_directory()) {
    EXPECT_EQ(::chdir(dir.c_str()), 0) << dir;
  }
  ~InDirectory() { (void)::chdir(saved_.c_str()); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string saved_;
};

// One run of the administrator program on the headless console.
struct Program {
  ScreenDriver d;
  common::DosServices dos;
  admin::Context ctx;

  explicit Program(const std::string& tail = "")
      : dos(tail, std::vector<std::string>{}), ctx(d.con(), d.clock(), dos) {
    ctx.share_timing = common::ShareTiming{2, 10, 1, 0};
  }

  // Start-up's opening of the files, without the sign-on.
  void open(const TestSite& site) {
    ctx.program_dir = site.program_dir;
    admin::G_OPENFILES(ctx, 1, false);
  }
  // Signs `user_id` on as the sign-on screen would.
  void sign_on(const std::string& user_id) {
    ctx.EMP.clear();
    ctx.EMP.rec.USERID = user_id;
    ASSERT_EQ(ctx.EMP.get(data::EmpRec::USERID_KEY), svc::kOk) << user_id;
    ctx.user.USERID = ctx.EMP.rec.USERID;
    ctx.user.LEVEL = ctx.EMP.rec.LEVEL;
    ctx.user.EMP = ctx.EMP.rec.EMP;
    ctx.user.EMPNAME = ctx.EMP.rec.EMPNAME;
  }

  // Runs a procedure until it returns, the script ends or it ends the
  // program; the exit code when it ended the program, else -1.
  int run(const std::function<void()>& procedure, bool* returned = nullptr) {
    int code = -1;
    bool r = d.run([&] {
      try {
        procedure();
      } catch (const svc::ProgramExit& e) {
        code = e.code();
      }
    });
    if (returned) *returned = r && code == -1;
    return code;
  }
};

}  // namespace admin_test
