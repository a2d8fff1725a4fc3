// The demo company and the benchmark site.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/tools/site_fixture.h"
#include "tools/vrlinit/company.h"

namespace {

using namespace vrlinit_test;

// Times count from 1, so 1 and 1 + kMinute are whole minutes, while 0 is refused.
bool whole_minute(svc::Time t) { return t > 0 && (t - 1) % svc::kMinute == 0; }

// The demo site is made once and shared by the whole suite. The tests only read it; one that wrote
// to it would change what the others find, depending on their order.
class DemoCompany : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new MadeSite;
    make_site(*site_, [](vrlinit::Options& o) { o.demo = true; });
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  static MadeSite* site_;
};
MadeSite* DemoCompany::site_ = nullptr;

TEST_F(DemoCompany, EmployeesSignOnWithTheListedPasswordsAndLevels) {
  auto emp = all<data::EmpRec>(site_->data("EMPWIN"));
  auto users = vrlinit::demo_users();
  ASSERT_EQ(emp.size(), users.size() + 1);  // and the administrator
  // Points into emp, which must therefore stay alive and unchanged while the map is used.
  std::map<std::string, const data::EmpRec*> by_id;
  std::map<int, int> levels;
  for (const auto& e : emp) {
    EXPECT_TRUE(by_id.emplace(e.USERID.str(), &e).second) << "user id twice: " << e.USERID.str();
    ++levels[e.LEVEL];
  }
  for (const auto& u : users) {
    // Must stop the test here: by_id[] would insert a null pointer for an unknown id, and the next
    // line dereferences it.
    ASSERT_TRUE(by_id.count(u.user_id)) << u.user_id;
    const auto& e = *by_id[u.user_id];
    EXPECT_EQ(e.LEVEL, u.level) << u.user_id;
    EXPECT_EQ(e.EMPNAME.LAST, u.last) << u.user_id;
    EXPECT_TRUE(data::check_password(e.PASSWORD, u.password)) << u.user_id;
  }
  // A few administrators and supervisors, most employees only punch.
  EXPECT_GE(levels[1], 2);
  EXPECT_GE(levels[2], 2);
  // The tally runs over the whole file, so the administrator's own record is counted along with
  // the listed users.
  EXPECT_GT(levels[3], levels[1] + levels[2]);
}

TEST_F(DemoCompany, EveryCodeAnEmployeeHoldsIsOnFile) {
  svc::RecFile<data::CodRec> cod;
  svc::RecFile<data::Cm1Rec> cm1;
  svc::RecFile<data::Cm2Rec> cm2;
  ASSERT_EQ(cod.open(site_->data("CODES")), svc::kOk);
  ASSERT_EQ(cm1.open(site_->data("CODES1")), svc::kOk);
  ASSERT_EQ(cm2.open(site_->data("CODES2")), svc::kOk);
  for (const auto& e : all<data::EmpRec>(site_->data("EMPWIN"))) {
    SCOPED_TRACE(e.USERID.str());
    // Each lookup starts from a cleared record with just the key's field filled in, so nothing
    // from the previous lookup remains in it. Departments, EEO codes and work codes share the
    // CODES file and differ by the key used.
    cod.clear();
    cod.rec.DEPT = e.DEPT;
    EXPECT_EQ(cod.get(data::CodRec::DEPT_KEY), svc::kOk) << e.DEPT.str();
    cod.clear();
    cod.rec.EEO = e.EEO;
    EXPECT_EQ(cod.get(data::CodRec::EEO_KEY), svc::kOk) << e.EEO;
    cm1.clear();
    cm1.rec.USER1 = e.USER1;
    EXPECT_EQ(cm1.get(data::Cm1Rec::USER1_KEY), svc::kOk) << e.USER1.str();
    cm1.clear();
    cm1.rec.USER2 = e.USER2;
    EXPECT_EQ(cm1.get(data::Cm1Rec::USER2_KEY), svc::kOk) << e.USER2.str();
    cm2.clear();
    cm2.rec.ACCOUNT = e.ACCOUNT;
    EXPECT_EQ(cm2.get(data::Cm2Rec::ACCT_KEY), svc::kOk) << e.ACCOUNT.str();
  }
  // The key-event list has entries too, and the work code of the setup.
  cm2.clear();
  // Reads in event order from the cleared record; a single successful next shows that the list is
  // not empty.
  cm2.set(data::Cm2Rec::EVENT_KEY);
  EXPECT_EQ(cm2.next(), svc::kOk);
  auto vts = all<data::VtsRec>(site_->program("VRLSET.DAT"));
  cod.clear();
  cod.rec.ABS = vts[0].DEF_WCODE;
  EXPECT_EQ(cod.get(data::CodRec::ABS_KEY), svc::kOk);
  EXPECT_EQ(vts[0].COMPANY, "Bluewater Tool & Supply");
}

TEST_F(DemoCompany, PunchesCoverTheMonthUpToYesterdayWithAFewMissing) {
  auto emp = all<data::EmpRec>(site_->data("EMPWIN"));
  std::map<std::string, data::NameGroup> names;
  for (const auto& e : emp) names[e.EMP.str()] = e.EMPNAME;

  // Punches per employee and day, in time order (the key order).
  std::map<std::pair<std::string, svc::Date>, std::string> days;
  svc::RecFile<data::VtiRec> vti;
  ASSERT_EQ(vti.open(site_->data("VTIME")), svc::kOk);
  // Low values in the key fields make set start ahead of the first employee, so the loop reads the
  // file from its beginning.
  vti.clear(svc::Fill::Low);
  vti.set(data::VtiRec::EMP_KEY);
  std::map<std::string, std::string> last_punch;
  int total = 0;
  while (vti.next() == svc::kOk) {
    const auto& v = vti.rec;
    ++total;
    ASSERT_TRUE(names.count(v.EMP.str())) << v.EMP.str();
    // A punch carries its own copy of the name, which has to agree with the employee's record.
    EXPECT_EQ(v.EMPNAME, names[v.EMP.str()]);
    EXPECT_GE(v.DATE, kToday - 30);
    EXPECT_LT(v.DATE, kToday);
    EXPECT_TRUE(whole_minute(v.ATIME));
    EXPECT_TRUE(v.PUNCH == "I" || v.PUNCH == "O");
    // Appending relies on the key order: two shifts on one day become "IOIO". The string is kept
    // per date, so a shift counts as complete only if its In and Out fall on the same day.
    // last_punch is overwritten each time and ends as the employee's latest punch.
    days[{v.EMP.str(), v.DATE}] += v.PUNCH.str();
    last_punch[v.EMP.str()] = v.PUNCH.str();
  }
  EXPECT_GT(total, 1000);
  int complete = 0, broken = 0;
  for (const auto& [key, seq] : days) {
    // A complete day has an even number of punches that alternate from an In. "IOI" fails on its
    // length; "IIOO" is even but fails at i = 1, where an 'O' is expected, and the loop stops
    // there.
    bool pairs = seq.size() % 2 == 0;
    for (std::size_t i = 0; pairs && i < seq.size(); ++i) pairs = seq[i] == (i % 2 == 0 ? 'I' : 'O');
    (pairs ? complete : broken)++;
  }
  EXPECT_GT(complete, 400);
  EXPECT_GE(broken, 3);  // forgotten punches for the timekeeper
  EXPECT_LE(broken, 10);
  int on_duty = 0;
  // Each comparison adds 0 or 1; an employee whose latest punch is an In counts as on duty.
  for (const auto& [id, p] : last_punch) on_duty += p == "I";
  EXPECT_GE(on_duty, 1);
}

TEST_F(DemoCompany, SchedulesRunFromTheMonthToTheComingWeek) {
  auto trx = all<data::TrxRec>(site_->data("TIMETRX"));
  int ahead = 0;
  for (const auto& t : trx) {
    EXPECT_GE(t.DATE, kToday - 30);
    EXPECT_LE(t.DATE, kToday + 7);
    // Start and end are times of one date, so a schedule running past midnight would fail here.
    EXPECT_LT(t.START, t.END);
    // Full time: 8:30 with a 0:30 break counts 8 hours; part time 4 hours.
    EXPECT_TRUE(t.HOURS == svc::time_of(8, 0) || t.HOURS == svc::time_of(4, 0)) << t.HOURS;
    EXPECT_FALSE(t.WORK_CODE.blank());
    // Schedules dated today are not counted as ahead.
    if (t.DATE > kToday) ++ahead;
  }
  EXPECT_GT(ahead, 50);
}

TEST_F(DemoCompany, MessagesOfEveryTypeAndNotesDueFromToday) {
  std::set<std::string> types;
  int to_all = 0, privates = 0;
  for (const auto& m : all<data::VrlRec>(site_->data("VCOMM"))) {
    types.insert(m.TYPE.str());
    EXPECT_FALSE(m.SUBJECT.blank());
    EXPECT_FALSE(m.MESSAGE.blank());
    EXPECT_LE(m.DATE, kToday);
    if (m.TO == "*** ALL ***") {
      ++to_all;
      EXPECT_TRUE(m.TO_EMP.blank());
    }
    if (m.TYPE == "P") {
      EXPECT_FALSE(m.TO_EMP.blank()) << "a private message needs an addressee";
      ++privates;
    }
  }
  EXPECT_EQ(types, (std::set<std::string>{"E", "P", "R", "S"}));
  EXPECT_GE(to_all, 3);
  EXPECT_GE(privates, 3);

  // Takes the first employee record as the administrator's, and copies it because the vector it
  // comes from is gone after this statement.
  auto admin = all<data::EmpRec>(site_->data("EMPWIN"))[0];
  int due_today = 0, later = 0;
  for (const auto& n : all<data::VtoRec>(site_->data("VTODO"))) {
    if (n.EMP != admin.EMP) continue;
    due_today += n.DATE == kToday;
    later += n.DATE > kToday;
  }
  EXPECT_GE(due_today, 1);
  EXPECT_GE(later, 1);
}

TEST(BenchmarkSite, SpreadsThePunchesOverEmployeesAndDaysUpToYesterday) {
  MadeSite s;
  // 1001 punches over 20 employees is 50 each with one left over, so 19 employees get 50 and one
  // gets 51.
  make_site(s, [](vrlinit::Options& o) { o.size = vrlinit::BulkSize{20, 1001}; });
  auto emp = all<data::EmpRec>(s.data("EMPWIN"));
  ASSERT_EQ(emp.size(), 21u);
  std::set<std::string> ids;
  // Starts at 1 to pass over the administrator, the extra record that makes the file 21 long.
  for (std::size_t i = 1; i < emp.size(); ++i) ids.insert(emp[i].USERID.str());
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_TRUE(data::check_password(emp[1].PASSWORD, "bench"));

  auto vti = all<data::VtiRec>(s.data("VTIME"));
  ASSERT_EQ(vti.size(), 1001u);
  std::map<std::string, int> per_emp;
  std::map<std::string, std::string> last;
  for (const auto& v : vti) {
    EXPECT_LT(v.DATE, kToday);
    EXPECT_TRUE(whole_minute(v.ATIME));
    ++per_emp[v.EMP.str()];
    // Keeps the last punch read for each employee, so the on-duty count below depends on each
    // employee's punches being read in time order.
    last[v.EMP.str()] = v.PUNCH.str();
  }
  EXPECT_EQ(per_emp.size(), 20u);
  for (const auto& [id, n] : per_emp) EXPECT_TRUE(n == 50 || n == 51) << id;
  // The one odd share ends with an In: that employee is on duty.
  int on_duty = 0;
  for (const auto& [id, p] : last) on_duty += p == "I";
  EXPECT_EQ(on_duty, 1);
  EXPECT_NE(s.log.find("punches: 1001 of 1001"), std::string::npos) << s.log;
}

// More punches than working days since the calendar's first day: several
// pairs a day, every date a real working day within the calendar.
TEST(BenchmarkSite, ManyPunchesStayWithinTheCalendar) {
  MadeSite s;
  // At four punches a day, 150000 take 37500 working days, or 7500 weeks, about 144 years. One
  // pair a day would take twice that, about 287 years, and would not fit after 1801 for an end
  // date before about 2088.
  make_site(s, [](vrlinit::Options& o) { o.size = vrlinit::BulkSize{1, 150000}; });
  auto vti = all<data::VtiRec>(s.data("VTIME"));
  ASSERT_EQ(vti.size(), 150000u);
  const svc::Date first = svc::date_of(1, 1, 1801);
  std::map<svc::Date, std::string> days;
  for (const auto& v : vti) {
    ASSERT_GE(v.DATE, first);
    ASSERT_LT(v.DATE, kToday);
    // Weekdays 0 and 6 are the weekend.
    ASSERT_NE(svc::weekday_of(v.DATE), 0);
    ASSERT_NE(svc::weekday_of(v.DATE), 6);
    ASSERT_TRUE(whole_minute(v.ATIME));
    days[v.DATE] += v.PUNCH.str();
  }
  // Together with the weekday checks above, this requires the day before kToday to be a working
  // day; keep that in mind when changing kToday.
  EXPECT_EQ(days.rbegin()->first, kToday - 1);
  for (const auto& [d, seq] : days) ASSERT_EQ(seq, "IOIO") << d;
}

}  // namespace
