// The employee master: the two employee forms, the emergency form and the
// tables, driven by keys on the headless screen.

#include <vector>

#include "admin/employees.h"
#include "services/tui/keys.h"
#include "tests/admin/emp_codes_site.h"

namespace {

namespace key = svc::key;
using admin_test::Keys;
using admin_test::Site;

// The parentheses matter: this constructor makes n entries of one Enter each, while braces would
// build a list from the two arguments.
std::vector<Keys> enters(int n) { return std::vector<Keys>(static_cast<std::size_t>(n), Keys(key::kEnter)); }

// Joins two key sequences, so a test can write "pass four fields, type, save" as a sum. The left
// side is taken by value and extended, so neither operand changes. A bare braced list cannot be an
// operand, hence the spelled-out std::vector<Keys>{...} in the tests.
std::vector<Keys> operator+(std::vector<Keys> a, const std::vector<Keys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The fixture starts with empty files, and each test adds the records it needs. form puts one
// record in the buffer, sets the action, queues the keys and runs the procedure. Its result is
// true when the procedure returned and false when it still waits for a key.
class Employees : public ::testing::Test {
 protected:
  // Runs a form on the employee at `pos` (0: a cleared buffer) with an action.
  bool form(void (*proc)(admin::Context&), int action, svc::RecPos pos, const std::vector<Keys>& keys) {
    // The forms work on the record current in ctx.EMP, so it has to be read before the run.
    if (pos != 0) {
      s.read_employee(pos);
    } else {
      s.ctx.EMP.clear();
    }
    s.ctx.action = action;
    s.d.keys(keys);
    return s.d.run([&] { proc(s.ctx); });
  }
  Site s;
};

// Fields of form #1 after the employee number: first, middle and last
// name, street, city, state, zip, home phone, work phone, extension, voice
// mail, box; then the save field.
constexpr int kAfterNumber = 12;

TEST_F(Employees, AddTakesTheNumberFromTheSsnAndStoresThePatterns) {
  // F2 on the number field takes the digits of the SSN and moves on, so "Lucia" lands in the first
  // name. The lone Enter after it skips the middle name.
  std::vector<Keys> keys = {"123456789", key::kEnter, key::kF(2), "Lucia", key::kEnter, key::kEnter, "Moreno",
                            key::kEnter, "15 Belmont Ave", key::kEnter, "Portland", key::kEnter, "or", key::kEnter,
                            "97201", key::kEnter, "5035551234", key::kEnter};
  // Work phone, extension, voice mail and box left blank; then the save.
  ASSERT_TRUE(form(admin::EMP_UPD, common::kAdd, 0, keys + enters(4) + enters(1))) << s.d.dump();
  EXPECT_EQ(s.ctx.action, common::kDone);
  auto all = s.employees();
  ASSERT_EQ(all.size(), 1u);
  const auto& e = all[0];
  // The form stores the SSN and the phone with their punctuation, but the number derived from the
  // SSN as bare digits. The state typed as "or" is stored in capitals.
  EXPECT_EQ(e.SSN, "123-45-6789");
  EXPECT_EQ(e.EMP, "123456789");
  EXPECT_EQ(e.EMPNAME.LAST, "Moreno");
  EXPECT_EQ(e.STATE, "OR");
  EXPECT_EQ(e.HOME_PHONE, "(503)555-1234");
  EXPECT_EQ(s.employee(s.ctx.EMP.position()).EMP, "123456789");  // the new record's position is kept
}

// One row of the test below: what is typed as the SSN, from which F2 derives the number, and the
// message that must appear.
struct Refused {
  const char* ssn;
  const char* message;
};

class NumberRefused : public Employees, public ::testing::WithParamInterface<Refused> {};

TEST_P(NumberRefused, TheCursorStaysOnTheNumber) {
  // Baker already holds the number that the first row derives, so that row meets the duplicate
  // check.
  s.add_employee("Baker", "Tom", "123456789");
  ASSERT_FALSE(form(admin::EMP_UPD, common::kAdd, 0, {GetParam().ssn, key::kEnter, key::kF(2), key::kEnter}));
  EXPECT_TRUE(s.d.shows(GetParam().message)) << s.d.dump();
  // Baker is still the only record, so the refused add stored nothing.
  EXPECT_EQ(s.employees().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(DuplicateAndBlank, NumberRefused,
                         ::testing::Values(Refused{"123456789", "THIS EMPLOYEE NUMBER IS ALREADY ASSIGNED!"},
                                           Refused{"", "PLEASE ENTER A VALID EMPLOYEE NUMBER.."}));

TEST_F(Employees, DepartmentChangeThroughFormTwoReachesPunchesAndSchedulesOnly) {
  s.add_dept("SHOP");
  s.add_dept("PLANT");
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  // The copy keeps the old department SHOP for the punch and the schedule, which the change to
  // PLANT must then reach.
  data::EmpRec e = s.ctx.EMP.rec;
  s.add_punch(e, admin_test::kToday);
  s.add_schedule(e, admin_test::kToday);
  s.add_message("200", "100");
  s.add_note("200");
  // Whole records are kept from before the change, so the comparison at the end would notice any
  // altered field and not just a department.
  auto messages = s.messages();
  auto notes = s.notes();

  // F9 completes form #1 and opens form #2: status, three dates, then the
  // department.
  ASSERT_TRUE(form(admin::EMP_UPD, common::kChange, pos, std::vector<Keys>{key::kF(9)} + enters(4) +
                                                             std::vector<Keys>{"plant", key::kAccept}))
      << s.d.dump();
  EXPECT_EQ(s.ctx.action, common::kDone);
  EXPECT_EQ(s.employee(pos).DEPT, "PLANT");
  EXPECT_EQ(s.punches().at(0).DEPT, "PLANT");
  EXPECT_EQ(s.schedules().at(0).DEPT, "PLANT");
  EXPECT_EQ(s.messages(), messages);
  EXPECT_EQ(s.notes(), notes);
}

TEST_F(Employees, AStreetChangeLeavesTheOtherFilesAlone) {
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  // A punch whose department no longer matches: a cascade would rewrite it.
  s.add_punch(s.ctx.EMP.rec, admin_test::kToday, "OLD");
  // Five Enters pass the SSN, the number and the three name fields to reach the street. Street is
  // the fourth of the 12 fields after the number, so 12 - 4 = 8 remain, and one more Enter saves.
  ASSERT_TRUE(form(admin::EMP_UPD, common::kChange, pos,
                   enters(5) + std::vector<Keys>{"9 Elm St", key::kEnter} + enters(kAfterNumber - 4 + 1)))
      << s.d.dump();
  EXPECT_EQ(s.employee(pos).STREET, "9 Elm St");
  EXPECT_EQ(s.punches().at(0).DEPT, "OLD");
}

// F9 carries the typed "Smith" on to form #2. The first reject goes back to form #1 and the second
// leaves that one too, so the run returns true.
TEST_F(Employees, LeavingFormTwoReturnsToFormOneWithNothingWritten) {
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  const data::EmpRec before = s.employee(pos);
  ASSERT_TRUE(form(admin::EMP_UPD, common::kChange, pos,
                   enters(4) + std::vector<Keys>{"Smith", key::kF(9), key::kReject, key::kReject}))
      << s.d.dump();
  // The action is still kChange and not kDone, which is how a caller can tell that nothing was
  // saved.
  EXPECT_EQ(s.ctx.action, common::kChange);
  EXPECT_EQ(s.employee(pos), before);
}

// Form #2 is run by itself here. Three Enters pass status, hire and seniority date, and "02/29/96"
// is then split into month 2, day 29 and year 1996. The status and exempt fields are never typed,
// so FTIME and N are the form's defaults.
TEST_F(Employees, FormTwoTakesTheBirthDateAsOneDateAndDefaultsToFullTime) {
  s.ctx.EMP.clear();
  s.ctx.EMP.rec.SALARY = svc::Decimal::from_cents(123450);
  s.ctx.action = common::kAdd;
  s.d.keys(std::vector<Keys>{key::kEnter, key::kEnter, key::kEnter, "02/29/96", key::kEnter, key::kAccept});
  ASSERT_TRUE(s.d.run([&] { admin::EMP_UPD2(s.ctx); })) << s.d.dump();
  // The salary was set as 123450 cents, which the form shows as 1234.50.
  EXPECT_TRUE(s.d.shows("1234.50"));
  const auto& e = s.ctx.EMP.rec;
  EXPECT_EQ(e.BIRTH.BIRTH_MONTH, 2);
  EXPECT_EQ(e.BIRTH.BIRTH_DAY, 29);
  EXPECT_EQ(e.BIRTH.BIRTH_YEAR, 1996);
  EXPECT_EQ(e.STATUS, "FTIME");
  EXPECT_EQ(e.EXEMPT, "N");
  EXPECT_EQ(s.ctx.action, common::kDone);
  EXPECT_TRUE(s.employees().empty());  // form #2 writes nothing
}

// One code field of form #2, given by the number of Enters that lead to it, with the message
// expected for a code that is not on file.
struct BadCode {
  int enters;  // to reach the field
  const char* message;
};

class CodeNotOnFile : public Employees, public ::testing::WithParamInterface<BadCode> {};

TEST_P(CodeNotOnFile, IsRefusedWithItsMessage) {
  s.ctx.EMP.clear();
  s.ctx.action = common::kChange;
  // No codes are added in this test, so "ZZ" cannot be found for any of the three kinds. The form
  // stays open with its action unchanged.
  s.d.keys(enters(GetParam().enters) + std::vector<Keys>{"ZZ", key::kEnter});
  ASSERT_FALSE(s.d.run([&] { admin::EMP_UPD2(s.ctx); }));
  EXPECT_TRUE(s.d.shows(GetParam().message)) << s.d.dump();
  EXPECT_EQ(s.ctx.action, common::kChange);
}

// Status, hire, seniority and birth date come before the department; the
// account code follows it; then title, exempt and salary before user code 1.
INSTANTIATE_TEST_SUITE_P(Kinds, CodeNotOnFile,
                         ::testing::Values(BadCode{4, "This Department Code is Not on File!"},
                                           BadCode{5, "This Account Code is Not on File!"},
                                           BadCode{9, "This User 1 Code is Not on File!"}));

// Both ways of correcting the field must remove the message. SHOP is the only department on file,
// so Enter on the F5 list picks it.
TEST_F(Employees, TheNotOnFileMessageGoesOnceTheFieldHoldsACodeOnFile) {
  const std::vector<std::vector<Keys>> fixes = {
      {key::kF(5), key::kEnter},  // picked from the list
      {"SHOP", key::kEnter},       // typed
  };
  for (const auto& fix : fixes) {
    // Each way gets a Site of its own, because every run ends inside an open form and the second
    // must start from a fresh screen and buffer.
    Site t;
    t.add_dept("SHOP");
    t.ctx.EMP.clear();
    t.ctx.action = common::kChange;
    t.d.keys(enters(4) + std::vector<Keys>{"ZZ", key::kEnter} + fix);
    ASSERT_FALSE(t.d.run([&] { admin::EMP_UPD2(t.ctx); }));
    EXPECT_FALSE(t.d.shows("Not on File")) << t.d.dump();
    // The form's normal prompt is back, so the message was replaced and not merely wiped.
    EXPECT_TRUE(t.d.shows("Employee Record will be Changed")) << t.d.dump();
  }
}

// Five Enters lead to the account code. No account was added, so F5 has nothing to list and shows
// a message instead.
TEST_F(Employees, LookupOnAnEmptyAccountListKeepsTheField) {
  s.ctx.EMP.clear();
  s.ctx.action = common::kChange;
  s.d.keys(enters(5) + std::vector<Keys>{key::kF(5)});
  ASSERT_FALSE(s.d.run([&] { admin::EMP_UPD2(s.ctx); }));
  EXPECT_TRUE(s.d.shows("No Codes Found!")) << s.d.dump();
}

TEST_F(Employees, AChangeMadeAtAnotherStationIsShownAndNothingWritten) {
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  // The buffer must be filled before the second handle writes, as the conflict is between this
  // earlier copy and the changed record on file.
  s.read_employee(pos);
  s.ctx.action = common::kChange;
  {
    svc::RecFile<data::EmpRec> other;
    ASSERT_EQ(other.open(s.ctx.names.EMPWIN), svc::kOk);
    ASSERT_EQ(other.get_pos(pos), svc::kOk);
    other.rec.STREET = "1 Other Way";
    ASSERT_EQ(other.put(), svc::kOk);
  }
  // Four Enters lead to the last name, the third field after the number. Then 12 - 3 = 9 fields
  // are passed and one more Enter saves.
  s.d.keys(enters(4) + std::vector<Keys>{"Smith", key::kEnter} + enters(kAfterNumber - 3 + 1));
  ASSERT_FALSE(s.d.run([&] { admin::EMP_UPD(s.ctx); }));
  EXPECT_TRUE(s.d.shows("CHANGED BY ANOTHER STATION")) << s.d.dump();
  EXPECT_TRUE(s.d.shows("1 Other Way"));
  // The last name on file is still Moreno, so the typed "Smith" was dropped and the other
  // station's street kept.
  EXPECT_EQ(s.employee(pos).EMPNAME.LAST, "Moreno");
  EXPECT_EQ(s.employee(pos).STREET, "1 Other Way");
}

// A delete asks for nothing but a confirmation, so one Enter completes it. Baker is there to show
// that only the record at `pos` goes.
TEST_F(Employees, DeleteConfirmedWithEnterRemovesAnEmployeeWithNoOtherRecords) {
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  s.add_employee("Baker", "Tom", "100");
  ASSERT_TRUE(form(admin::EMP_UPD, common::kDelete, pos, {key::kEnter})) << s.d.dump();
  EXPECT_EQ(s.ctx.action, common::kDone);
  auto all = s.employees();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].EMP, "100");
}

TEST_F(Employees, EmergencyFormAlwaysChangesTheEmployeeRecord) {
  svc::RecPos pos = s.add_employee("Moreno", "Lucia", "200");
  // add_employee left Moreno in the buffer, so the old contact can be set there and stored with
  // put.
  s.ctx.EMP.rec.EMER_CONTACT = "Old Contact";
  s.ctx.EMP.rec.EMER_STREET = "Old Street";
  ASSERT_EQ(s.ctx.EMP.put(), svc::kOk);

  // An add starts from blank emergency fields and writes over the record.
  ASSERT_TRUE(form(admin::EMER_UPD, common::kAdd, pos, {"Carlos Moreno", key::kEnter, key::kEnter, key::kEnter,
                                                        "5035550000", key::kAccept}))
      << s.d.dump();
  auto e = s.employee(pos);
  EXPECT_EQ(e.EMER_CONTACT, "Carlos Moreno");
  EXPECT_TRUE(e.EMER_STREET.blank());
  EXPECT_EQ(e.EMER_PHONE1, "(503)555-0000");
  // The count is still one: the add action rewrote the employee's own record instead of creating
  // another.
  EXPECT_EQ(s.employees().size(), 1u);

  // A delete clears them and keeps the employee.
  ASSERT_TRUE(form(admin::EMER_UPD, common::kDelete, pos, {key::kEnter})) << s.d.dump();
  e = s.employee(pos);
  EXPECT_TRUE(e.EMER_CONTACT.blank());
  EXPECT_TRUE(e.EMER_PHONE1.blank());
  EXPECT_EQ(e.EMPNAME.LAST, "Moreno");
}

// ---- the tables ----

TEST_F(Employees, TheRegularFilterHidesTerminatedEmployees) {
  s.add_employee("Baker", "Tom", "100", "SHOP", "TERM");
  s.add_employee("Moreno", "Lucia", "200");
  s.ctx.emp_filter = "R";
  s.d.keys({});
  ASSERT_FALSE(s.d.run([&] { admin::EMP_TBL(s.ctx, 1); }));
  EXPECT_TRUE(s.d.shows("Moreno, Lucia")) << s.d.dump();
  EXPECT_FALSE(s.d.shows("Baker, Tom"));
}

// The twenty names are in order, with Smith near the end, so the highlight cannot be there without
// a search. Both Smith and Smythe begin with "Sm", and Smith is expected because it sorts first.
// The last name also serves as the employee number, which keeps the numbers distinct.
TEST_F(Employees, SearchPositionsAtTheFirstNameAtOrAfterTheText) {
  for (const char* last : {"Adams", "Baker", "Chen", "Dubois", "Evans", "Fischer", "Gupta", "Hughes", "Ito",
                           "Jackson", "Kowalski", "Lopez", "Murphy", "Nolan", "Ortiz", "Price", "Quinn", "Smith",
                           "Smythe", "Tanaka"})
    s.add_employee(last, "A", last);
  s.d.keys({"Sm"});
  ASSERT_FALSE(s.d.run([&] { admin::EMP_TBL(s.ctx, 1); }));
  auto [row, col] = s.d.find("Smith, A");
  // Row 0 means the text was not found, so this check must come before the cell is looked up.
  ASSERT_NE(row, 0) << s.d.dump();
  EXPECT_TRUE(s.d.shows("Search: Sm"));
  // The highlight is on Smith: its row is drawn in the active colours.
  EXPECT_EQ(svc::bg_of(s.d.backend().shown().cell(row, col).attr), svc::color::kCyan);
}

// If Ins opened the form, its "Update #1" title would show. Esc then closes the table, so the run
// returns true.
TEST_F(Employees, InsAndDelDoNothingBelowLevelOne) {
  s.add_employee("Moreno", "Lucia", "200");
  s.ctx.user.LEVEL = 2;
  s.d.keys({key::kIns, key::kDel, key::kEsc});
  ASSERT_TRUE(s.d.run([&] { admin::EMP_TBL(s.ctx, 1); })) << s.d.dump();
  EXPECT_FALSE(s.d.shows("Update #1"));
  EXPECT_EQ(s.employees().size(), 1u);
}

// With 1 the table waits for an answer to its offer of a first employee. With 2, the emergency
// table, it shows a notice and returns after one key.
TEST_F(Employees, AnEmptyFileOffersAFirstEmployeeOrSaysToAddThem) {
  s.d.keys({});
  ASSERT_FALSE(s.d.run([&] { admin::EMP_TBL(s.ctx, 1); }));
  EXPECT_TRUE(s.d.shows("No Employee Data Could be Found!")) << s.d.dump();
  s.d.keys({key::kEnter});
  ASSERT_TRUE(s.d.run([&] { admin::EMP_TBL(s.ctx, 2); }));
  EXPECT_TRUE(s.d.shows("You Must Add Employees First! - Press any key")) << s.d.dump();
}

TEST_F(Employees, TheEmergencyTableTellsWhetherAContactIsOnFile) {
  s.add_employee("Baker", "Tom", "100");
  s.add_employee("Moreno", "Lucia", "200");
  // Moreno was added last and is still in the buffer, so the contact goes to her record and Baker
  // stays without one.
  s.ctx.EMP.rec.EMER_CONTACT = "Carlos";
  ASSERT_EQ(s.ctx.EMP.put(), svc::kOk);
  s.d.keys({});
  ASSERT_FALSE(s.d.run([&] { admin::EMP_TBL(s.ctx, 2); }));
  // Finds the screen row that holds the name and returns its text, so Yes or No is checked on that
  // employee's own line.
  auto line = [&](const char* name) { return s.d.row(s.d.find(name).first); };
  EXPECT_NE(line("Moreno, Lucia").find("Yes"), std::string::npos) << s.d.dump();
  EXPECT_NE(line("Baker, Tom").find("No"), std::string::npos);
  EXPECT_TRUE(s.d.shows("Info."));
}

}  // namespace
