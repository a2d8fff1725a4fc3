// The employee lists, the labels, the message, to-do, on-duty and code
// reports: goldens of a small site and the cases around them.

#include "reports/employee_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reports/note_reports.h"
#include "tests/reports/report_site.h"

namespace {

using svc::date_of;
using svc::time_of;
using testing_support::matches_golden;
using testing_support::page_lengths;
using testing_support::ReportSite;

// Arguments set what the tests vary; the rest is fixed. Seniority starts as the hire date, and
// callers adjust the result before adding it.
data::EmpRec employee(const char* last, const char* first, const char* mid, const char* emp, const char* status,
                      std::int64_t salary_cents, svc::Date hired, int bm, int bd, int by) {
  data::EmpRec e;
  e.EMPNAME.LAST = last;
  e.EMPNAME.FIRST = first;
  e.EMPNAME.MID = mid;
  e.EMP = emp;
  e.STATUS = status;
  // Given in cents: 5200000 is 52,000.00, and the 1825 of Dubois is 18.25.
  e.SALARY = svc::Decimal::from_cents(salary_cents);
  e.HIRED = hired;
  e.SENIORITY = hired;
  e.BIRTH = {static_cast<short>(bm), static_cast<short>(bd), static_cast<short>(by)};
  e.STREET = "12 Elm Street";
  e.CITY = "Salem";
  e.STATE = "OR";
  e.ZIP = "97301";
  e.DEPT = "SHOP";
  e.TITLE = "Machinist";
  e.EXEMPT = "N";
  e.SSN = "123-45-6789";
  e.WORK_PHONE = "(503)555-0101";
  e.EXT = "12";
  e.HOME_PHONE = "(503)555-0199";
  e.EMER_CONTACT = "Jo Next";
  e.EMER_PHONE1 = "(503)555-0150";
  e.USER1 = "DAY";
  e.USER2 = "NONE";
  return e;
}

// Four employees: Dubois is part-time (her salary is her hourly rate),
// Okafor has no seniority date.
void staff(ReportSite& s) {
  // Harper is left without a user id, which the on-duty test depends on; her number 100 is also
  // that of the site's user.
  s.add(s.ctx.EMP, employee("Harper", "Diane", "J", "100", "FTIME", 5200000, date_of(4, 1, 2015), 7, 14, 1980));
  auto okafor = employee("Okafor", "Samuel", "", "110", "FTIME", 4850050, date_of(9, 15, 2021), 3, 4, 1990);
  okafor.SENIORITY = 0;
  okafor.USERID = "SAM";
  s.add(s.ctx.EMP, okafor);
  auto dubois = employee("Dubois", "Claire", "", "120", "PTIME", 1825, date_of(1, 10, 2025), 12, 1, 2001);
  dubois.USERID = "CLAIRE";
  s.add(s.ctx.EMP, dubois);
  auto ng = employee("Ng", "Lee", "K", "130", "FTIME", 6100000, date_of(3, 4, 2006), 3, 5, 1975);
  ng.USERID = "LEE";
  ng.DEPT = "SHIP";
  s.add(s.ctx.EMP, ng);
  // These overwrite the site's filter, so a test that wants another choice must set it after
  // calling staff().
  s.filter.USE = "Y";
  s.filter.STATUS = "NONE";
  s.filter.SORT = "1";
}

// One case of the golden test: the golden's name, the report to run and the filter request
// expected. The number packs two digits, so 15 is form 1 with kind 5.
struct Golden {
  const char* name;
  void (*report)(reports::Context&);
  int form;  // the filter form and kind asked
};

// A new site per case keeps forms and routed files from carrying over. Comparing the whole forms
// vector also shows that the filter was asked exactly once.
TEST(EmployeeReports, Goldens) {
  const Golden cases[] = {
      {"management", reports::MANAGEMENT, 11}, {"phones", reports::PHONES, 11},
      {"emergency", reports::EMER_RPT, 11},     {"salary", reports::SALARY_2, 15},
      {"birthdays", reports::BIRTHDAYS, 13},    {"seniority", reports::SEN_RPT, 12},
      {"se_labels", reports::S1_LABELS, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSite s;
    s.host.state().TITLE = "Employee Report";
    staff(s);
    c.report(s.ctx);
    EXPECT_EQ(s.forms, std::vector<int>{c.form});
    ASSERT_EQ(s.host.routed.size(), 1u);
    EXPECT_TRUE(matches_golden(c.name, s.report()));
  }
}

// Runs one report twice on the same site, for a number on file and for one nobody has. The filter
// is copied when the report asks, so changing s.filter between runs is enough.
TEST(EmployeeReports, SortChoiceOneWithAnEmployeeNumber) {
  ReportSite s;
  staff(s);
  s.filter.EMP = "120";
  reports::PHONES(s.ctx);
  ASSERT_EQ(s.host.routed.size(), 1u);
  const std::string out = s.report_visible();
  EXPECT_NE(out.find("Dubois, Claire"), std::string::npos);
  EXPECT_EQ(out.find("Harper"), std::string::npos);
  EXPECT_EQ(out.find("Ng, Lee"), std::string::npos);

  s.filter.EMP = "999";
  reports::PHONES(s.ctx);
  EXPECT_EQ(s.host.no_data, 1);
}

// The options are read under the identifiers the library holds.
TEST(EmployeeReports, PrinterOptionsUseTheLibraryIdentifiers) {
  ReportSite s;
  staff(s);
  // The options are asked on the printer route; on the file route the code and chart tests expect
  // none.
  s.host.route_ = common::kRoutePrinter;
  reports::SALARY_2(s.ctx);
  reports::S1_LABELS(s.ctx);
  reports::C_LABELS(s.ctx, 1);
  EXPECT_EQ(s.host.options_for, (std::vector<std::string>{"SALARY", "SE_LABELS", "CE_LABELS"}));
}

TEST(Labels, OneEmployeeFillsASheetAndEverySheetEndsWithAPageEnd) {
  ReportSite s;
  staff(s);
  s.host.state().LIB_PAGE_LEN = 66;
  s.filter.EMP = "110";
  reports::S1_LABELS(s.ctx);
  ASSERT_EQ(s.host.routed.size(), 1u);
  const std::string out = s.report_visible();
  std::size_t n = 0;
  // ++at steps past the start of each match, or find would return the same place forever.
  for (std::size_t at = 0; (at = out.find("Samuel Okafor", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 30u);
  EXPECT_TRUE(matches_golden("se_labels_one", s.report()));

  ReportSite r;
  r.host.state().LIB_PAGE_LEN = 66;
  // COUNT is the number of sheets here. No staff is added, as these labels come from the company
  // set-up.
  r.filter.COUNT = 2;
  reports::SR_LABELS(r.ctx);
  ASSERT_EQ(r.host.routed.size(), 1u);
  // The report ends in a form feed, so page_lengths adds a third, empty page: two sheets give {62,
  // 62, 0}.
  auto pages = page_lengths(r.report());
  ASSERT_EQ(pages.size(), 3u);  // two sheets, each ended, and nothing after
  EXPECT_EQ(pages[0], 62);      // set-up line, 60 label lines, the page end
  EXPECT_EQ(pages[1], 62);
  EXPECT_EQ(pages[2], 0);

  ReportSite none;
  none.ctx.setup.COMPANY = "";
  none.filter.COUNT = 1;
  reports::SR_LABELS(none.ctx);
  EXPECT_EQ(none.host.no_data, 1);
}

// The second argument picks the label: 1 prints the employees added by staff(), 2 the company,
// asked through form 5 with kind 2.
TEST(Labels, ContinuousLabels) {
  ReportSite s;
  staff(s);
  reports::C_LABELS(s.ctx, 1);
  EXPECT_TRUE(matches_golden("ce_labels", s.report()));
  ReportSite c;
  c.filter.COUNT = 2;
  reports::C_LABELS(c.ctx, 2);
  EXPECT_EQ(c.forms, std::vector<int>{52});
  EXPECT_TRUE(matches_golden("cr_labels", c.report()));
}

// ---- messages, notes, on duty, codes ----

data::VrlRec message(const char* from_emp, const char* from, const char* to_emp, const char* to, const char* type,
                     svc::Date d, const char* subject, std::string text) {
  data::VrlRec m;
  m.FROM_EMP = from_emp;
  m.FROM = from;
  m.TO_EMP = to_emp;
  m.TO = to;
  m.TYPE = type;
  m.DATE = d;
  m.TIME = time_of(9, 30);
  m.SUBJECT = subject;
  m.MESSAGE = text;
  return m;
}

// Adds four messages that differ in who may see them. A failed ASSERT_EQ leaves mail() but not the
// calling test. f goes out of scope before the report runs.
void mail(ReportSite& s) {
  svc::RecFile<data::VrlRec> f;
  ASSERT_EQ(f.open(s.ctx.names.VCOMM), svc::kOk);
  const svc::Date d = date_of(3, 2, 2026);
  // 27 characters plus 21 blanks put "It is due Friday." at offset 48, the start of the second
  // line.
  std::string two_lines = std::string("Please bring the press log.").append(21, ' ') + "It is due Friday.";
  s.add(f, message("110", "Okafor, Samuel", "100", "Harper, Diane", "P", d, "Press log", two_lines));
  // Neither side is 100 or 110, so both message tests expect it left out.
  s.add(f, message("120", "Dubois, Claire", "130", "Ng, Lee", "P", d, "Between them", "Not for the report."));
  s.add(f, message("100", "Harper, Diane", "", "All", "R", d + 1, "Holiday hours", "Closed on Friday."));
  s.add(f, message("130", "Ng, Lee", "110", "Okafor, Samuel", "X", d + 1, "Odd type", "Type unknown."));
}

// The site's user has Harper's number 100 and level 1. Even at that level a private message
// between two others must stay out.
TEST(MessageReport, GoldenAndPrivacy) {
  ReportSite s;
  staff(s);
  mail(s);
  s.host.state().TITLE = "E-Mail Message Report";
  reports::MAIL_RPT(s.ctx);
  EXPECT_EQ(s.forms, std::vector<int>{42});
  ASSERT_EQ(s.host.routed.size(), 1u);
  EXPECT_TRUE(matches_golden("mail", s.report()));
  EXPECT_EQ(s.report_visible().find("Between them"), std::string::npos);  // private, not hers
}

// A user above level 1 gets his own messages: sent, to him, to everybody.
TEST(MessageReport, OwnMessagesOfAUser) {
  ReportSite s;
  staff(s);
  mail(s);
  // Okafor becomes the user, and the filter asks for his own number. Both must be set before the
  // call, because the report gets them through the context.
  s.ctx.user.LEVEL = 2;
  s.ctx.user.EMP = "110";
  s.filter.EMP = "110";
  reports::MAIL_RPT(s.ctx);
  const std::string out = s.report_visible();
  EXPECT_NE(out.find("Press log"), std::string::npos);      // his private message to Diane
  EXPECT_NE(out.find("Holiday hours"), std::string::npos);  // to everybody
  EXPECT_NE(out.find("Odd type"), std::string::npos);       // to him
  EXPECT_EQ(out.find("Between them"), std::string::npos);
}

TEST(TodoReport, Golden) {
  ReportSite s;
  staff(s);
  svc::RecFile<data::VtoRec> f;
  ASSERT_EQ(f.open(s.ctx.names.VTODO), svc::kOk);
  auto note = [&](const char* emp, svc::Date d, const char* text) {
    data::VtoRec n;
    n.EMP = emp;
    n.DATE = d;
    n.NOTE = text;
    s.add(f, n);
  };
  // Two notes of an employee within the dates, one for number 555, which staff() does not add, and
  // one from 2025, before FROM_DATE. The golden fixes what becomes of each.
  note("100", date_of(3, 1, 2026), "Order drill bits");
  note("100", date_of(3, 3, 2026), "Call the insurer");
  note("555", date_of(3, 2, 2026), "Left over from a deleted employee");
  note("130", date_of(2, 1, 2025), "Outside the dates");
  s.filter.FROM_DATE = date_of(1, 1, 2026);
  s.filter.TO_DATE = date_of(3, 4, 2026);
  s.host.state().TITLE = "To Do Notes Report";
  reports::TODO_RPT(s.ctx);
  ASSERT_EQ(s.host.routed.size(), 1u);
  EXPECT_TRUE(matches_golden("todo", s.report()));
}

// Being on duty depends on the latest punch. Dubois has "I" at 7:10 and "O" at 11:00, so she is
// off; Okafor and Ng remain on duty with a single "I" each.
TEST(OnDutyReport, GoldenAndItsScratchFileGoes) {
  ReportSite s;
  staff(s);
  svc::RecFile<data::VtiRec> f;
  ASSERT_EQ(f.open(s.ctx.names.VTIME), svc::kOk);
  auto punch = [&](const data::EmpRec& e, svc::Time t, const char* dir, const char* abs = "", const char* acct = "") {
    data::VtiRec v;
    v.EMP = e.EMP;
    v.EMPNAME = e.EMPNAME;
    v.DEPT = e.DEPT;
    v.DATE = date_of(3, 4, 2026);
    v.ATIME = t;
    v.PUNCH = dir;
    v.ABS_CODE = abs;
    v.ACCOUNT = acct;
    s.add(f, v);
  };
  // Reading starts again at the first record. The indices below count on the order of staff(): 0
  // Harper, 1 Okafor, 2 Dubois, 3 Ng.
  s.ctx.EMP.clear();
  s.ctx.EMP.set_order();
  std::vector<data::EmpRec> staff_list;
  while (s.ctx.EMP.next() == svc::kOk) staff_list.push_back(s.ctx.EMP.rec);
  punch(staff_list[0], time_of(7, 0), "I");  // Harper: no user id, not listed
  punch(staff_list[1], time_of(7, 5), "I", "REG", "2000-PRD");
  punch(staff_list[2], time_of(7, 10), "I");
  punch(staff_list[2], time_of(11, 0), "O");  // Dubois went home
  punch(staff_list[3], time_of(6, 55), "I", "", "3000-SHP");
  // The punches are written and closed before ONDU_RPT reads them through the context's own VTI.
  f.close();
  s.host.state().TITLE = "Employees Currently On Duty";
  reports::ONDU_RPT(s.ctx);
  EXPECT_EQ(s.forms, std::vector<int>{32});
  ASSERT_EQ(s.host.routed.size(), 1u);
  EXPECT_TRUE(matches_golden("onduty", s.report()));
  EXPECT_FALSE(std::filesystem::exists(reports::onduty_report_file(s.ctx)));
  EXPECT_FALSE(s.ctx.VTI.is_open());
}

TEST(CodeReport, AllTables) {
  ReportSite s;
  // Absence codes and departments share one record type, so each call fills one pair and leaves
  // the other blank.
  auto cod = [&](const char* abs, const char* ad, const char* dept, const char* dd) {
    data::CodRec c;
    c.ABS = abs;
    c.ABS_DESC = ad;
    c.DEPT = dept;
    c.DEPT_DESC = dd;
    s.add(s.ctx.COD, c);
  };
  cod("VAC", "Vacation", "", "");
  cod("REG", "Regular work", "", "");
  cod("", "", "SHOP", "Machine shop");
  data::Cm2Rec a;
  a.ACCOUNT = "1000-ADM";
  a.ACCT_DESC = "Administration";
  s.add(s.ctx.CM2, a);
  data::Cm1Rec u;
  u.USER1 = "DAY";
  u.USER1_DESC = "Day shift";
  s.add(s.ctx.CM1, u);
  s.host.state().TITLE = "Code Table Listing";
  reports::CODE_RPT(s.ctx, 8);
  ASSERT_EQ(s.host.routed.size(), 1u);
  EXPECT_EQ(s.host.options_for.size(), 0u);
  EXPECT_TRUE(matches_golden("codes", s.report()));
}

}  // namespace
