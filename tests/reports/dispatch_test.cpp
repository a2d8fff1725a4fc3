// The dispatcher runs a report for every identifier of the library, and the
// printed user guide turns a record holding a form feed into a page end.

#include "reports/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/printdoc.h"
#include "services/tui/keys.h"
#include "tests/reports/report_site.h"

namespace {

using svc::date_of;
using svc::time_of;
using testing_support::ReportSite;

// Each identifier gets a fresh site holding one employee, shift, punch, message, note and code, so
// that whichever file a report reads has a record. Success means one routed, non-empty file and no
// no-data notice. A failed ASSERT ends the whole test, leaving later identifiers unrun.
TEST(Dispatcher, EveryScheduleEmployeeAndNoteReportRuns) {
  for (const auto& e : reports::dispatch_table()) {
    std::string id(e.report);
    // The time reports and the user guide have their own tests.
    if (id.rfind("TIME", 0) == 0 || id == "USER GUIDE") continue;
    SCOPED_TRACE(id);
    ReportSite s;
    data::EmpRec emp;
    emp.EMPNAME.LAST = "Harper";
    emp.EMPNAME.FIRST = "Diane";
    emp.EMP = "100";
    emp.USERID = "DIANE";
    emp.HIRED = date_of(4, 1, 2015);
    emp.SENIORITY = emp.HIRED;
    emp.SALARY = svc::Decimal::from_cents(100);
    emp.BIRTH = {7, 14, 1980};
    s.add(s.ctx.EMP, emp);
    const svc::Date day = date_of(3, 4, 2026);
    // 8 * 360000 + 1 is 2,880,001: 360,000 units to the hour plus one, the form hrs(8) gives in
    // schedule_reports_test.cpp.
    s.add_shift(s.shift("Harper", "Diane", "100", day, time_of(8, 0), time_of(16, 0), 8 * 360000 + 1));
    {
      svc::RecFile<data::VtiRec> v;
      ASSERT_EQ(v.open(s.ctx.names.VTIME), svc::kOk);
      v.rec.EMP = "100";
      v.rec.EMPNAME = emp.EMPNAME;
      v.rec.DATE = day;
      v.rec.ATIME = time_of(8, 0);
      v.rec.PUNCH = "I";
      ASSERT_EQ(v.add(), svc::kOk);
      svc::RecFile<data::VrlRec> m;
      ASSERT_EQ(m.open(s.ctx.names.VCOMM), svc::kOk);
      m.rec.FROM_EMP = "100";
      m.rec.TYPE = "R";
      m.rec.DATE = day;
      ASSERT_EQ(m.add(), svc::kOk);
      svc::RecFile<data::VtoRec> n;
      ASSERT_EQ(n.open(s.ctx.names.VTODO), svc::kOk);
      n.rec.EMP = "100";
      n.rec.DATE = day;
      n.rec.NOTE = "Check the press";
      ASSERT_EQ(n.add(), svc::kOk);
    }
    data::CodRec c;
    c.ABS = "REG";
    s.add(s.ctx.COD, c);
    // The same day as the shift, punch, message and note above, so that a report filtering from
    // this date still finds them.
    s.filter.FROM_DATE = day;
    s.filter.COUNT = 1;
    if (id == "CODE_LIST") {
      // Queued in reading order before the call, since the test gets no turn while the report
      // runs.
      s.keys->push_key('6');
      s.keys->push_idle(100000, 0);  // no key while the codes print
      s.keys->push_key(svc::key::kEsc);
    }
    s.ctx.rs.REPORT_ID = id;
    reports::CALL_RPT(s.ctx);
    EXPECT_EQ(s.host.no_data, 0);
    ASSERT_EQ(s.host.routed.size(), 1u);
    EXPECT_FALSE(s.report().empty());
  }
}

TEST(UserGuide, AFormFeedRecordEndsThePage) {
  ReportSite s;
  auto record = [](std::string text) {
    // Padding to 78 characters plus CR LF makes records of 80 bytes.
    text.resize(78, ' ');
    return text + "\r\n";
  };
  std::string guide = record("VORLANE! USER GUIDE") + record("Chapter one");
  std::string ff = record("this text is not printed");
  // Overwriting offset 40, in the blanks after the 24-character text, keeps the record at 80
  // bytes, so "Chapter two" still starts at byte 240.
  ff[40] = '\x0c';
  guide += ff + record("Chapter two");
  testing_support::write_file(s.ctx.program_dir + reports::kUserGuideFile, guide);
  reports::PRINTDOC(s.ctx);
  ASSERT_EQ(s.host.routed.size(), 1u);
  EXPECT_TRUE(testing_support::matches_golden("user_guide", s.report()));
  EXPECT_EQ(s.host.routed[0].pages, 2);
}

}  // namespace
