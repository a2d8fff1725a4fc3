/*
 * Drives the schedule tables and the two schedule entry forms with scripted keys, then checks both
 * the screen and the records on file. The forms take their input from the shared context: a test
 * loads the TRX or EMP record, sets the action and perhaps the calendar date or the remembered
 * times, and only then calls the form. A script that ends while a form is waiting makes the run
 * report false, which is how refusals are seen. Stored hours are hundredths of a second plus one,
 * so 8:30 is 8.5 x 360000 + 1 = 3060001.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/schedules.h"
#include "common/context.h"
#include "common/hours.h"
#include "services/core/datetime.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;
using common::kNoHours;
using svc::time_of;

const svc::Date kToday = svc::date_of(1, 15, 2024);  // a Monday

// The site brings employee 100, Boss, and SetUp adds 200 and 300, so a schedule for every employee
// means three records. 2000-PRD is the one account added, and VAC and W are the work codes.
class Schedules : public ::testing::Test {
 protected:
  TestSite site;
  Program p;

  void SetUp() override {
    for (int w : {15, 16}) site.add_window(w);
    employee("200", "Smith", "John", "SHOP");
    employee("300", "Jones", "Mary", "SHIP");
    data::Cm2Rec a;
    a.ACCOUNT = "2000-PRD";
    site.add(a);
    for (const char* w : {"VAC", "W"}) {
      data::CodRec c;
      c.ABS = w;
      site.add(c);
    }
  }
  void employee(const char* emp, const char* last, const char* first, const char* dept) {
    data::EmpRec e;
    e.EMP = emp;
    e.EMPNAME.LAST = last;
    e.EMPNAME.FIRST = first;
    e.DEPT = dept;
    site.add(e);
  }
  // Writes a record straight to the file without any form, so the hours are stored as given and
  // need not match the times. Tests call it before open().
  void schedule(const char* emp, const char* last, const char* first, svc::Date d, svc::Time start, svc::Time end,
                std::int32_t hours) {
    data::TrxRec t;
    t.EMP = emp;
    t.EMPNAME.LAST = last;
    t.EMPNAME.FIRST = first;
    t.DATE = d;
    t.START = start;
    t.END = end;
    t.HOURS = hours;
    t.ACCOUNT = "2000-PRD";
    site.add(t);
  }
  void open() {
    p.open(site);
    p.sign_on(kBoss);
  }
  // False means the keys ran out while the procedure was still waiting for input, typically after
  // it refused a value or a save.
  bool run(const std::function<void()>& procedure, std::initializer_list<Keys> script) {
    p.d.keys(script);
    bool returned = false;
    p.run(procedure, &returned);
    return returned;
  }
  // SDAY_UPD adding one schedule on `date`, as the table calls it.
  bool add_one(svc::Date date, std::initializer_list<Keys> script) {
    // The form takes its work date from the record, so the buffer is cleared first and the date
    // set afterwards. The second argument 0 asks for one employee; 1 would ask for all of them.
    p.ctx.TRX.clear();
    p.ctx.TRX.rec.DATE = date;
    p.ctx.action = common::kAdd;
    return run([&] { admin::SDAY_UPD(p.ctx, 0); }, script);
  }
  // Gives the stored records in file order. A changed record keeps its place and a new one goes to
  // the end, and the tests rely on this when they pick records by index.
  std::vector<data::TrxRec> all() const { return site.all<data::TrxRec>(); }
};

TEST_F(Schedules, TheDateTableCountsHoursAndTakesTheKeysAEAndD) {
  schedule("200", "Smith", "John", kToday, time_of(8, 0), time_of(17, 0), 3060001);
  // Equal start and end with no hours: the schedule is counted among the two but adds nothing to
  // the 8.30. The next record lies on another date and must stay out of both figures.
  schedule("300", "Jones", "Mary", kToday, time_of(9, 0), time_of(9, 0), kNoHours);
  schedule("300", "Jones", "Mary", kToday + 1, time_of(9, 0), time_of(17, 0), 2880001);
  open();
  ASSERT_TRUE(run([&] { admin::SDAY_TBL(p.ctx); }, {key::kEnter, key::kF(9)}));
  std::string screen = p.d.dump();
  EXPECT_TRUE(p.d.shows("Scheduled: 2")) << screen;
  EXPECT_TRUE(p.d.shows("Hours: 8.30")) << screen;  // no hours count as nothing
  EXPECT_TRUE(p.d.shows("Smith, John         200         01/15/24    8:00AM    5:00PM")) << screen;
  EXPECT_TRUE(p.d.shows("Jones, Mary")) << screen;
  for (const char* text : {"Work Date:", "Monday", "Employee", "Start", "End", "ESC for New Date", "F4 Calendar",
                           "DEL Delete", "INS Add", "Highlight & Press ENTER to Edit - F9 Return"})
    EXPECT_TRUE(p.d.shows(text)) << text;

  // d deletes the highlighted Jones; e changes Smith's end to 4 PM; a adds
  // Boss from 7:00 to 15:00, picked from the employee list.
  ASSERT_TRUE(run([&] { admin::SDAY_TBL(p.ctx); },
                  {key::kEnter, 'd', key::kEnter,                                                          //
                   'e', key::kEnter, "4:00PM", key::kEnter, key::kEnter, key::kAccept,                   //
                   'a', "Boss", key::kEnter, "7:00AM", key::kEnter, "3:00PM", key::kEnter, key::kAccept,  //
                   key::kF(9)}));
  screen = p.d.dump();
  EXPECT_TRUE(p.d.shows("Scheduled: 2")) << screen;
  // Smith now has 7:30 and Boss 8:00, which makes 15:30, shown with a dot. The count is still 2
  // because Jones went and Boss came.
  EXPECT_TRUE(p.d.shows("Hours: 15.30")) << screen;
  auto on_file = all();
  // Three are left on file: Smith as changed, Jones on the next day, and the new schedule of Boss.
  ASSERT_EQ(on_file.size(), 3u);
  EXPECT_EQ(on_file[0].END, time_of(16, 0));
  EXPECT_EQ(on_file[0].HOURS, time_of(7, 30));  // the change keeps the 0:30 break of its hours
  EXPECT_EQ(on_file[1].DATE, kToday + 1);  // Jones on the next day stays
  EXPECT_EQ(on_file[2].EMP, "100");
  EXPECT_EQ(on_file[2].START, time_of(7, 0));
  EXPECT_EQ(on_file[2].WORK_CODE, "W");  // a blank work code
}

TEST_F(Schedules, AnEmptyDateOffersOneScheduleOrOneForEveryEmployee) {
  open();
  // Cancel goes back to the work date.
  ASSERT_TRUE(run([&] { admin::SDAY_TBL(p.ctx); }, {key::kEnter, 'x', 'c', key::kF(9)}));
  // The offer alone must not write anything; neither the unknown key nor Cancel may leave a record
  // behind.
  EXPECT_TRUE(all().empty());
  EXPECT_GE(p.d.beeps(), 1);  // a key DO_LTS does not know

  ASSERT_TRUE(run([&] { admin::SDAY_TBL(p.ctx); },
                  {key::kEnter, 'a', key::kEnter, "8:00AM", key::kEnter, "5:00PM", key::kEnter, "0:30", key::kEnter,
                   key::kAccept, key::kF(9)}));
  auto on_file = all();
  ASSERT_EQ(on_file.size(), 3u);  // Boss, Smith and Jones
  for (const auto& t : on_file) {
    EXPECT_EQ(t.DATE, kToday);
    // 8:00 to 17:00 is nine hours, less the 0:30 break gives 8:30.
    EXPECT_EQ(t.HOURS, 3060001);
    EXPECT_EQ(t.MARK1, 0);
  }
  // Boss is written first, so Smith is at index 1. His department was not typed; it comes from the
  // employee record.
  EXPECT_EQ(on_file[1].EMP, "200");
  EXPECT_EQ(on_file[1].DEPT, "SHOP");
  EXPECT_TRUE(p.d.shows("Scheduled: 3")) << p.d.dump();
  // Three times 8:30 is 25:30, so the total runs past 24 hours without wrapping round.
  EXPECT_TRUE(p.d.shows("Hours: 25.30"));
}

TEST_F(Schedules, AShiftPastMidnightFollowsTheAccountMethod) {
  open();
  struct Case {
    const char* method;
    std::vector<svc::Date> dates;
  };
  // S books the shift on the date it starts, E on the date it ends, and D splits it at midnight
  // into one record for each date, both marked in MARK2.
  for (const Case& c : {Case{"S", {kToday}}, Case{"E", {kToday + 1}}, Case{"D", {kToday, kToday + 1}}}) {
    p.ctx.acct_method = c.method;
    // The cases write to the same file, so each one looks only at the records added after this
    // count.
    const std::size_t before = all().size();
    ASSERT_TRUE(add_one(kToday, {"Smith", key::kEnter, "10:00PM", key::kEnter, "6:00AM", key::kEnter, "0:30",
                                 key::kEnter, key::kAccept}))
        << c.method;
    auto on_file = all();
    ASSERT_EQ(on_file.size(), before + c.dates.size()) << c.method;
    for (std::size_t i = 0; i < c.dates.size(); ++i) {
      const auto& t = on_file[before + i];
      EXPECT_EQ(t.DATE, c.dates[i]) << c.method;
      EXPECT_EQ(t.MARK2, c.dates.size() == 2 ? 1 : 0) << c.method;
    }
    if (c.dates.size() == 1) {
      // 22:00 to 6:00 is eight hours, less the 0:30 break.
      EXPECT_EQ(on_file.back().HOURS, time_of(7, 30)) << c.method;
    } else {  // the halves add up to the shift: 1:52 and 5:38
      // The break is shared in proportion: two of the eight hours lie before midnight, and a
      // quarter of 7:30 is 1:52 and a half. The first half gets 1:52 and the second the remaining
      // 5:38, so no minute is lost.
      EXPECT_EQ(on_file[before].HOURS, time_of(1, 52));
      EXPECT_EQ(on_file[before + 1].HOURS, time_of(5, 38));
    }
    // The form leaves the record on the date it was asked for.
    EXPECT_EQ(p.ctx.TRX.rec.START, time_of(22, 0)) << c.method;
  }
}

// The first key typed into a change or the all-employees form goes to the
// start time, and replaces the time shown there.
TEST_F(Schedules, TheFormsTakeTheirFirstKey) {
  schedule("200", "Smith", "John", kToday, time_of(6, 0), time_of(14, 0), time_of(7, 30));
  open();
  struct Case {
    const char* what;
    int action, all;
    const char* typed;
    svc::Time start;
  };
  // Only the start is typed in both cases, so the end of 14:00 must come from the stored record in
  // the first and from the remembered times in the second. Midnight is a real time here and must
  // not be taken for an empty field.
  for (const Case& c : {Case{"a change", common::kChange, 0, "10:00PM", time_of(22, 0)},
                        Case{"all employees", common::kAdd, 1, "12:00AM", svc::kTimeMidnight}}) {
    p.ctx.TRX.clear();
    if (c.action == common::kChange) {
      // The key is made up of name, number, date and start, so all of them are filled in before
      // the record is fetched.
      p.ctx.TRX.rec.EMPNAME.LAST = "Smith";
      p.ctx.TRX.rec.EMPNAME.FIRST = "John";
      p.ctx.TRX.rec.EMP = "200";
      p.ctx.TRX.rec.DATE = kToday;
      p.ctx.TRX.rec.START = time_of(6, 0);
      ASSERT_EQ(p.ctx.TRX.get(data::TrxRec::EMP_KEY), svc::kOk);
    } else {
      // A date of its own, away from the schedule changed in the first case.
      p.ctx.TRX.rec.DATE = kToday + 3;
      p.ctx.last_start = time_of(6, 0);
      p.ctx.last_end = time_of(14, 0);
    }
    p.ctx.action = c.action;
    ASSERT_TRUE(run([&] { admin::SDAY_UPD(p.ctx, c.all); }, {c.typed, key::kEnter, key::kF(9)})) << c.what << p.d.dump();
    bool found = false;
    // Searches instead of using an index, because the all-employees case adds several records at
    // once.
    for (const auto& t : all())
      found = found || (t.EMP == "200" && t.START == c.start && t.END == time_of(14, 0));
    EXPECT_TRUE(found) << c.what;
  }
}

// The break is not stored: a change opens with the break of the stored hours,
// so saving a schedule unchanged keeps them, in both forms.
TEST_F(Schedules, AChangeKeepsTheBreakOfItsHours) {
  // The plain 1 is midnight. Two hours with 1:52 stored imply a break of 0:08, and the six hours
  // of the second half with 5:38 imply 0:22, together the 0:30 of the whole shift.
  schedule("200", "Smith", "John", kToday, time_of(22, 0), 1, time_of(1, 52));    // a first half
  schedule("200", "Smith", "John", kToday + 1, 1, time_of(6, 0), time_of(5, 38));  // a second half
  // With equal times and no hours there is no break to work out, and saving must keep the no-hours
  // value.
  schedule("300", "Jones", "Mary", kToday, time_of(9, 0), time_of(9, 0), kNoHours);
  open();
  for (std::size_t i = 0; i < 3; ++i) {
    for (bool speed : {false, true}) {
      // Read again for each form, so the second form is compared with what the first one left on
      // file.
      const auto before = all()[i];
      p.ctx.TRX.clear();
      p.ctx.TRX.rec.EMPNAME = before.EMPNAME;
      p.ctx.TRX.rec.EMP = before.EMP;
      p.ctx.TRX.rec.DATE = before.DATE;
      p.ctx.TRX.rec.START = before.START;
      ASSERT_EQ(p.ctx.TRX.get(data::TrxRec::EMP_KEY), svc::kOk);
      // The speed form works on the employee in the EMP buffer, so that record must be loaded as
      // well.
      p.ctx.EMP.clear();
      p.ctx.EMP.rec.EMP = before.EMP;
      ASSERT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
      p.ctx.action = common::kChange;
      // The two forms return different types, and the conditional needs one type for both arms,
      // hence the casts to void.
      ASSERT_TRUE(run([&] { speed ? (void)admin::SPEED_UPD(p.ctx) : (void)admin::SDAY_UPD(p.ctx, 0); }, {key::kAccept}))
          << p.d.dump();
      EXPECT_EQ(all()[i].HOURS, before.HOURS) << "schedule " << i << (speed ? " speed form" : " date form");
    }
  }
}

// Refused input says why on the message line, and the reason goes once the
// field is left: the form's own refusal of a value as a rule's.
TEST_F(Schedules, RefusedInputSaysWhyUntilTheFieldIsLeft) {
  open();
  p.ctx.EMP.clear();
  p.ctx.EMP.rec.EMP = "200";
  ASSERT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  // The form proposes the day after the calendar date, here Monday the 15th, so an ending date of
  // 01/10 is too early and 01/16 is accepted.
  p.ctx.cal_date = kToday - 1;
  p.ctx.action = common::kAdd;
  std::vector<std::string> seen;  // the screen at each pause of the script
  // Called at each idle key of the script. A refusal has to be caught there, because later keys
  // replace the message before the run ends.
  p.d.con().set_idle([&] { seen.push_back(p.d.dump()); });
  EXPECT_FALSE(run([&] { admin::SPEED_UPD(p.ctx); },
                   {key::kEnter, "01/10/24", key::kEnter, Keys::idle(1),  //
                    "01/16/24", key::kEnter, "25:99", key::kEnter, Keys::idle(1), "8:00AM", key::kEnter}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("ENDING DATE MUST BE GREATER THAT START DATE!"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("INVALID TIME - USE HH:MMAM"), std::string::npos) << seen[1];
  // The date was corrected before the second pause, so its message must be gone and only the time
  // refused on the same line.
  EXPECT_EQ(seen[1].find("ENDING DATE"), std::string::npos) << seen[1];
  EXPECT_TRUE(p.d.shows("Schedule will be Added")) << p.d.dump();
  EXPECT_FALSE(p.d.shows("INVALID TIME")) << p.d.dump();
  // The script never presses the save key, so passing valid fields must not have written anything.
  EXPECT_TRUE(all().empty());
}

TEST_F(Schedules, TimesMayNotBeEmptyAndNoHoursAreStoredAsSuch) {
  open();
  // Enter steps over the empty start time, but the save still refuses it and the form stays open.
  EXPECT_FALSE(add_one(kToday, {"Smith", key::kEnter, key::kEnter, key::kAccept}));
  EXPECT_TRUE(all().empty());
  // Equal times count as no hours and not as a full day round the clock.
  ASSERT_TRUE(add_one(kToday, {"Smith", key::kEnter, "9:00AM", key::kEnter, "9:00AM", key::kEnter, key::kEnter,
                               key::kAccept}));
  ASSERT_EQ(all().size(), 1u);
  EXPECT_EQ(all()[0].HOURS, kNoHours);
}

TEST_F(Schedules, ASpeedEntryWritesEveryDateOfTheRangeAfterTheWeekendWarning) {
  open();
  p.ctx.EMP.clear();
  p.ctx.EMP.rec.EMP = "200";
  ASSERT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  p.ctx.cal_date = kToday - 1;  // the form starts on the day after
  p.ctx.action = common::kAdd;
  bool warned = false;
  // The warning is answered before the run ends, so it has to be noticed at the pause; once seen,
  // the flag stays set.
  p.d.con().set_idle([&] { warned = warned || p.d.shows("Schedule dates may span weekends!"); });
  admin::ScheduleTotals totals;
  ASSERT_TRUE(run([&] { totals = admin::SPEED_UPD(p.ctx); },
                  {key::kEnter, "01/21/24", key::kEnter, Keys::idle(1), key::kEnter, "8:00AM", key::kEnter, "5:00PM",
                   key::kEnter, "0:30", key::kEnter, key::kAccept}))
      << p.d.dump();
  EXPECT_TRUE(warned);
  auto on_file = all();
  // 01/15 to 01/21 with both ends included is seven dates. Saturday the 20th and Sunday the 21st
  // fall in the range, which brings the warning, and they are written too.
  ASSERT_EQ(on_file.size(), 7u);
  for (std::size_t i = 0; i < on_file.size(); ++i) {
    EXPECT_EQ(on_file[i].DATE, kToday + static_cast<int>(i));  // Monday to Sunday
    EXPECT_EQ(on_file[i].HOURS, 3060001);
    EXPECT_EQ(on_file[i].DEPT, "SHOP");
  }
  // Seven records are written but the returned totals cover six of them. A caller that keeps a
  // running count has to allow for the difference.
  EXPECT_EQ(totals.count, 6);
  // The raw values are added up, so the extra one in each stored value is carried into the sum six
  // times.
  EXPECT_EQ(totals.hours, 6 * 3060001);
  EXPECT_EQ(p.ctx.TRX.rec.DATE, kToday);  // the table goes on at the first
}

TEST_F(Schedules, TheSpeedEntryRefusesAnEndingDateNotAfterTheStartAndUnknownCodes) {
  open();
  p.ctx.EMP.clear();
  p.ctx.EMP.rec.EMP = "200";
  ASSERT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  p.ctx.cal_date = kToday - 1;
  p.ctx.action = common::kAdd;
  // The 15th is the start date itself: an equal ending date is refused, not only an earlier one.
  EXPECT_FALSE(run([&] { admin::SPEED_UPD(p.ctx); }, {key::kEnter, "01/15/24", key::kEnter}));
  EXPECT_TRUE(p.d.shows("ENDING DATE MUST BE GREATER THAT START DATE!")) << p.d.dump();
  // Five Enters pass the two dates, the two times and the break and land on the work code. The
  // next run uses one more to reach the account code.
  EXPECT_FALSE(run([&] { admin::SPEED_UPD(p.ctx); }, {key::kEnter, key::kEnter, key::kEnter, key::kEnter,
                                                      key::kEnter, "ZZ", key::kEnter}));
  EXPECT_TRUE(p.d.shows("THIS WORK CODE IS NOT ON FILE!")) << p.d.dump();
  EXPECT_FALSE(run([&] { admin::SPEED_UPD(p.ctx); }, {key::kEnter, key::kEnter, key::kEnter, key::kEnter,
                                                      key::kEnter, key::kEnter, "9999", key::kEnter}));
  EXPECT_TRUE(p.d.shows("THIS ACCOUNT CODE IS NOT ON FILE")) << p.d.dump();
  EXPECT_TRUE(all().empty());
}

TEST_F(Schedules, BothFormsShareTheRememberedTimes) {
  open();
  // Saving in the date form stores 7:00 and 15:00 as the remembered times. The speed form below is
  // accepted without typing, so its times can only come from there.
  ASSERT_TRUE(add_one(kToday, {"Smith", key::kEnter, "7:00AM", key::kEnter, "3:00PM", key::kEnter, key::kAccept}));
  p.ctx.EMP.clear();
  p.ctx.EMP.rec.EMP = "300";
  ASSERT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  // The form starts on the day after, so the schedule for Jones lands on kToday + 7, clear of the
  // one for Smith.
  p.ctx.cal_date = kToday + 6;
  p.ctx.action = common::kAdd;
  // An empty ending date writes one schedule, on the day after the calendar date.
  ASSERT_TRUE(run([&] { admin::SPEED_UPD(p.ctx); }, {key::kAccept}));
  auto on_file = all();
  ASSERT_EQ(on_file.size(), 2u);
  EXPECT_EQ(on_file[1].EMP, "300");
  EXPECT_EQ(on_file[1].DATE, kToday + 7);
  EXPECT_EQ(on_file[1].START, time_of(7, 0));
  EXPECT_EQ(on_file[1].END, time_of(15, 0));
}

TEST_F(Schedules, AScheduleChangedAtAnotherStationIsShownAgain) {
  schedule("200", "Smith", "John", kToday, time_of(8, 0), time_of(17, 0), 3060001);
  open();
  // A second handle on the same file plays the other station; its buffer is separate from the one
  // the form works with.
  svc::RecFile<data::TrxRec> other;
  ASSERT_EQ(other.open(site.path_of<data::TrxRec>()), svc::kOk);
  bool changed = false;
  p.d.con().set_idle([&] {
    // The idle hook may be called more than once, but the other station should write a single
    // time.
    if (changed) return;
    changed = true;
    ASSERT_EQ(other.get_pos(1), svc::kOk);
    other.rec.COMMENT = "Moved to the dock";
    ASSERT_EQ(other.put(), svc::kOk);
  });
  // Loads the record the form will edit. The other station's change must come after this and
  // before the save, which is why the idle key stands just ahead of the accept key.
  ASSERT_EQ(p.ctx.TRX.get_pos(1), svc::kOk);
  p.ctx.EMP.clear();
  p.ctx.EMP.rec.EMP = "200";
  ASSERT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  p.ctx.action = common::kChange;
  EXPECT_FALSE(run([&] { admin::SPEED_UPD(p.ctx); }, {key::kEnter, key::kEnter, "9:00AM", Keys::idle(1), key::kAccept}));
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION - RETRY")) << p.d.dump();
  // The form now shows the stored record with the other station's comment, so the next try starts
  // from current data.
  EXPECT_TRUE(p.d.shows("Moved to the dock"));
  ASSERT_EQ(all().size(), 1u);
  // The 9:00 typed here was not written, although the other station had changed only the comment.
  EXPECT_EQ(all()[0].START, time_of(8, 0));
}

TEST_F(Schedules, TheEmployeeTableListsSchedulesAndOffersAFirstOne) {
  schedule("200", "Smith", "John", kToday, time_of(8, 0), time_of(17, 0), 3060001);
  schedule("200", "Smith", "John", kToday + 5, time_of(8, 0), time_of(12, 0), 1440001);
  open();
  // Typing the name finds Smith in the employee list, Enter opens his table and F9 leaves it.
  ASSERT_TRUE(run([&] { admin::SCH_TBL(p.ctx); }, {"Smith", key::kEnter, key::kF(9)}));
  std::string screen = p.d.dump();
  EXPECT_TRUE(p.d.shows("Schedules Currently on File for John Smith")) << screen;
  EXPECT_TRUE(p.d.shows("EMP#: 200")) << screen;
  EXPECT_TRUE(p.d.shows("01/15/24   Monday       8:00AM    5:00PM   2000-PRD")) << screen;
  EXPECT_TRUE(p.d.shows("01/20/24   Saturday     8:00AM   12:00PM   2000-PRD")) << screen;
  for (const char* text : {"Date", "Day", "Start", "End", "Account", "to Scan", "ESC for New Name", "F9 Return",
                           "ENTER to Edit", "INS Add", "DEL Delete", "Window 15 line one"})
    EXPECT_TRUE(p.d.shows(text)) << text;

  // Jones has none: the offer, then the speed entry adds one and the table shows it.
  p.ctx.last_start = time_of(6, 0);
  p.ctx.last_end = time_of(14, 0);
  p.ctx.cal_date = kToday;
  ASSERT_TRUE(run([&] { admin::SCH_TBL(p.ctx); }, {"Jones", key::kEnter, 'Y', key::kAccept, key::kF(9)}));
  EXPECT_TRUE(p.d.shows("01/16/24   Tuesday      6:00AM    2:00PM")) << p.d.dump();
  // "N" goes back to the employee list.
  ASSERT_TRUE(run([&] { admin::SCH_TBL(p.ctx); }, {"Boss", key::kEnter, 'N', key::kEsc}));
  // Two schedules for Smith and the new one for Jones: declining the offer for Boss has added
  // none.
  EXPECT_EQ(all().size(), 3u);
}

}  // namespace
