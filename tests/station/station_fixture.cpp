/*
 * Builds a station site on disk and fills it one record at a time, so each test starts from known
 * files. The constructor makes the directories, the empty files and the setup record; the add_
 * helpers then build a record from a Person and pass it to add_to, whose file object lives only
 * for that call. Tests usually add their records first, then call open_station and sign_on, which
 * prepare the shared ctx that the station procedures work on.
 */
#include "tests/station/station_fixture.h"

#include <cstdio>
#include <filesystem>

#include "data/password.h"
#include "station/startup.h"

namespace station_test {
namespace {

// "Last, First" of a person, as messages name their sender and addressee.
// Built through a fixed-size buffer: the compiler cannot see the bound of
// a concatenated temporary and warns on the copy into the text field.
svc::Text<38> names_of(const Person* p) {
  // Holds 39 characters and the terminator; snprintf cuts a longer name instead of writing past
  // the end.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %s", p->last, p->first);
  svc::Text<38> t;
  t = std::string_view(buf);
  return t;
}

template <class T>
void make(const std::string& path) {
  // ASSERT_EQ returns from this helper only, so after a failed create make_site still goes on to
  // the next file.
  svc::RecFile<T> f;
  ASSERT_EQ(f.create(path), svc::kOk) << path << ": " << f.error();
}

template <class T>
svc::RecPos add_to(const std::string& path, const T& rec) {
  // The function returns a value, which rules out ASSERT_EQ; after a failed open the add is still
  // attempted and reports its own failure.
  svc::RecFile<T> f;
  EXPECT_EQ(f.open(path), svc::kOk) << f.error();
  f.rec = rec;
  EXPECT_EQ(f.add(), svc::kOk) << f.error();
  return f.position();
}

}  // namespace

StationTest::StationTest() {
  // Comes before any add_person call, since that is where password verifiers are computed.
  data::use_minimum_cost_for_tests();
  // Both paths keep their trailing slash because file names are simply appended to them, as in
  // data_file.
  program_dir = dir.path() + "prog/";
  data_dir = program_dir + "DATA/";
  std::filesystem::create_directories(data_dir);
  make_site();
  // The fixed seed makes the random sequence the same in each run.
  ctx.random = svc::Random(7);
}

void StationTest::make_site() {
  make<data::VtsRec>(program_dir + "VRLSET.DAT");
  make<data::EmpRec>(data_file("EMPWIN"));
  make<data::VtiRec>(data_file("VTIME"));
  make<data::VrlRec>(data_file("VCOMM"));
  make<data::VtoRec>(data_file("VTODO"));
  make<data::MesRec>(data_file("MESYS"));
  make<data::CodRec>(data_file("CODES"));
  make<data::Cm2Rec>(data_file("CODES2"));
  make<data::TrxRec>(data_file("TIMETRX"));
  make<data::DbfRec>(data_file("DBFILES"));
  data::VtsRec v;
  v.COMPANY = "Test Company";
  v.BEEPS = "Y";
  v.OP_MODE = "S";
  v.ACCT_CODES = "U";
  v.GLOBAL_CODE = "GENERAL";
  v.DEF_WCODE = "W";
  v.TICKLER = "N";
  v.BC_DELAY = 2;
  // open_station gives the context only program_dir; the data directory is named here, in the
  // setup record.
  v.DATA_PATH = data_dir;
  add_to(program_dir + "VRLSET.DAT", v);
}

void StationTest::setup(const std::function<void(data::VtsRec&)>& change) {
  svc::RecFile<data::VtsRec> f;
  ASSERT_EQ(f.open(program_dir + "VRLSET.DAT"), svc::kOk);
  // One next is enough to reach the record, as make_site adds a single one; put then writes the
  // edited f.rec back.
  f.set_order();
  ASSERT_EQ(f.next(), svc::kOk);
  change(f.rec);
  ASSERT_EQ(f.put(), svc::kOk) << f.error();
}

void StationTest::add_person(const Person& p) {
  data::EmpRec e;
  e.EMPNAME.LAST = p.last;
  e.EMPNAME.FIRST = p.first;
  e.EMP = p.emp;
  e.USERID = p.user_id;
  e.PASSWORD = data::make_verifier(p.password);
  e.LEVEL = static_cast<data::Byte>(p.level);
  e.DEPT = p.dept;
  e.ACCOUNT = p.account;
  add_to(data_file("EMPWIN"), e);
}

void StationTest::add_account(const char* code, const char* desc) {
  data::Cm2Rec r;
  r.ACCOUNT = code;
  r.ACCT_DESC = desc;
  add_to(data_file("CODES2"), r);
}

svc::RecPos StationTest::add_punch(const Person& p, svc::Date dt, svc::Time t, const char* punch, const char* account) {
  data::VtiRec r;
  r.EMP = p.emp;
  r.EMPNAME.LAST = p.last;
  r.EMPNAME.FIRST = p.first;
  r.DEPT = p.dept;
  r.DATE = dt;
  r.ATIME = t;
  r.PUNCH = punch;
  r.ACCOUNT = account;
  return add_to(data_file("VTIME"), r);
}

// A null sender leaves the FROM fields unset, and a null addressee makes the message one to
// everybody, with no TO_EMP. A date of 0 means yesterday, 01/14/2024 on the fixture's clock.
svc::RecPos StationTest::add_message(const Person* from, const Person* to, const char* type, const char* subject,
                                     const char* status, svc::Date dt) {
  data::VrlRec r;
  if (from) {
    r.FROM_EMP = from->emp;
    r.FROM = names_of(from);
  }
  if (to) {
    r.TO_EMP = to->emp;
    r.TO = names_of(to);
  } else {
    r.TO = "*** ALL ***";
  }
  r.TYPE = type;
  r.SUBJECT = subject;
  r.STATUS = status;
  r.DATE = dt != 0 ? dt : today() - 1;
  r.TIME = svc::time_of(10, 0);
  const std::string text = std::string("Text of ") + subject;
  r.MESSAGE = text;
  return add_to(data_file("VCOMM"), r);
}

svc::RecPos StationTest::add_note(const Person& p, svc::Date dt, const char* note) {
  data::VtoRec r;
  r.EMP = p.emp;
  r.DATE = dt;
  r.NOTE = note;
  return add_to(data_file("VTODO"), r);
}

void StationTest::add_schedule(const Person& p, svc::Date dt, svc::Time start, svc::Time end) {
  data::TrxRec r;
  r.EMP = p.emp;
  r.EMPNAME.LAST = p.last;
  r.EMPNAME.FIRST = p.first;
  r.DATE = dt;
  r.START = start;
  r.END = end;
  r.WORK_CODE = "W";
  r.ACCOUNT = p.account;
  add_to(data_file("TIMETRX"), r);
}

void StationTest::open_station() {
  ctx.program_dir = program_dir;
  station::G_OPENFILES(ctx, 1, false);
}

// Fills in the user directly: the password is not checked and EMPWIN is not read, so a test that
// needs the employee's record must also call add_person.
void StationTest::sign_on(const Person& p) {
  ctx.user.USERID = p.user_id;
  ctx.user.LEVEL = static_cast<std::uint8_t>(p.level);
  ctx.user.EMP = p.emp;
  ctx.user.EMPNAME.LAST = p.last;
  ctx.user.EMPNAME.FIRST = p.first;
  ctx.DEPT = p.dept;
  ctx.ACCOUNT = p.account;
}

}  // namespace station_test
