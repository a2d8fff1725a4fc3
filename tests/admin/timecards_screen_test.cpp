/*
 * Tests the time card form TC_UPD, the table TC_TBL that calls it, and the journal their saves
 * leave behind. Punches are first put straight into the site's files; open() then starts a session
 * as Boss, and add_for or edit load the shared context records and set the action before running
 * the form on a key script. Outcomes are read back from the files, and from the context for the
 * final action and record position. For a second station, a test opens its own handle on the punch
 * file and changes it from the console's idle hook, while the form is open.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <cstdio>

#include "admin/timecards.h"
#include "data/journal.h"
#include "common/context.h"
#include "services/core/datetime.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;
using svc::time_of;

const svc::Date kToday = svc::date_of(1, 15, 2024);  // the screen driver's Monday

class TimeCards : public ::testing::Test {
 protected:
  TestSite site;
  Program p;

  // The session is not opened here, so a test can still add punches or write the settings file
  // first. Two accounts and two work codes are filed so that a pick from a list shows which entry
  // was highlighted. Smith has level 3, which the authorization test relies on.
  void SetUp() override {
    data::EmpRec e;
    e.EMP = "200";
    e.EMPNAME.LAST = "Smith";
    e.EMPNAME.FIRST = "John";
    e.DEPT = "SHOP";
    e.USERID = "JSMITH";
    e.LEVEL = 3;
    site.add(e);
    for (int w : {12, 13}) site.add_window(w);
    for (const char* a : {"1000-ADM", "2000-PRD"}) {
      data::Cm2Rec c;
      c.ACCOUNT = a;
      site.add(c);
    }
    for (const char* w : {"VAC", "W"}) {
      data::CodRec c;
      c.ABS = w;
      site.add(c);
    }
  }

  void open() {
    p.open(site);
    p.sign_on(kBoss);
  }

  // Writes the record directly, past the form's checks and without a journal entry. Positions
  // follow the order of the calls, starting at 1, and edit() depends on that.
  void punch(svc::Date d, svc::Time t, const char* status, const char* account = "", const char* abs = "",
             const char* emp = "200", const char* last = "Smith") {
    data::VtiRec v;
    v.EMP = emp;
    v.EMPNAME.LAST = last;
    v.EMPNAME.FIRST = "John";
    v.DEPT = "SHOP";
    v.DATE = d;
    v.ATIME = t;
    v.PUNCH = status;
    v.ACCOUNT = account;
    v.ABS_CODE = abs;
    site.add(v);
  }

  // Runs TC_UPD to add a punch for an employee, as the table calls it.
  bool add_for(const char* emp, std::initializer_list<Keys> script) {
    // The form works on the records in the context, so the employee must be loaded by key first.
    // The punch record is cleared so that nothing from an earlier one shows through; only the
    // number and name are set, and the form proposes the rest.
    p.ctx.EMP.clear();
    p.ctx.EMP.rec.EMP = emp;
    EXPECT_EQ(p.ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
    p.ctx.VTI.clear();
    p.ctx.VTI.rec.EMP = emp;
    p.ctx.VTI.rec.EMPNAME = p.ctx.EMP.rec.EMPNAME;
    // The action goes both ways: the caller sets what to do, and the form leaves kDone there once
    // it has finished.
    p.ctx.action = common::kAdd;
    p.d.keys(script);
    bool returned = false;
    p.run([&] { admin::TC_UPD(p.ctx); }, &returned);
    return returned;
  }
  bool add_for_smith(std::initializer_list<Keys> script) { return add_for("200", script); }

  // Runs TC_UPD on the stored record at `pos` with `action`.
  bool edit(svc::RecPos pos, int action, std::initializer_list<Keys> script) {
    // The record must be read before the form starts, since TC_UPD edits the one currently loaded.
    EXPECT_EQ(p.ctx.VTI.get_pos(pos), svc::kOk);
    p.ctx.action = action;
    p.d.keys(script);
    bool returned = false;
    p.run([&] { admin::TC_UPD(p.ctx); }, &returned);
    return returned;
  }

  // Read from the file in stored order and without deleted records, so the size counts what is
  // really left.
  std::vector<data::VtiRec> punches() const { return site.all<data::VtiRec>(); }
};

TEST_F(TimeCards, AFirstPunchProposesInWithBlankCodesAndTheTimeIsCutToTheMinute) {
  open();
  // The odd 37 seconds are there to show the cut: the stored time must be 9:00:00.
  p.d.clock().set(kToday, time_of(9, 0, 37));
  ASSERT_TRUE(add_for_smith({key::kAccept}));
  EXPECT_EQ(p.ctx.action, common::kDone);
  auto all = punches();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].PUNCH, "I");
  EXPECT_TRUE(all[0].ACCOUNT.blank());
  EXPECT_TRUE(all[0].ABS_CODE.blank());
  EXPECT_EQ(all[0].DATE, kToday);
  EXPECT_EQ(all[0].ATIME, time_of(9, 0));
  EXPECT_EQ(all[0].DEPT, "SHOP");
  EXPECT_EQ(p.ctx.VTI.position(), 1);  // the new record's position for the table
}

TEST_F(TimeCards, WithoutAnEarlierPunchOutIsAcceptedAndATypedTimeLosesItsSeconds) {
  open();
  // The Enters walk through date, time, account and work code to the choice, where 'O' replaces
  // the proposed In.
  ASSERT_TRUE(add_for_smith({key::kEnter, "8:05:37", key::kEnter, key::kEnter, key::kEnter, 'O', key::kEnter,
                             key::kEnter}));
  auto all = punches();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].PUNCH, "O");
  // The value is 8:05:00 in hundredths of a second, plus one: 29100 seconds make 2910000, then 1.
  // Had the 37 seconds been kept it would be 2913701.
  EXPECT_EQ(all[0].ATIME, 2910001);
}

TEST_F(TimeCards, AfterAnInTheFormProposesOutWithTheLastCodes) {
  // The two punches carry different codes, so the proposal shows which was used: it must come from
  // today's In, the later one, and not from yesterday's Out.
  punch(kToday - 1, time_of(17, 0), "O", "1000-ADM", "VAC");
  punch(kToday, time_of(8, 0), "I", "2000-PRD", "W");
  open();
  ASSERT_TRUE(add_for_smith({key::kAccept}));
  auto all = punches();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].PUNCH, "O");
  EXPECT_EQ(all[2].ACCOUNT, "2000-PRD");
  EXPECT_EQ(all[2].ABS_CODE, "W");
}

TEST_F(TimeCards, TheSameDirectionAsTheLastPunchIsRefusedOnAnAdd) {
  data::EmpRec jones;
  jones.EMP = "300";
  jones.EMPNAME.LAST = "Jones";
  jones.EMPNAME.FIRST = "John";
  site.add(jones);
  // Smith's last punch is an In and Jones's an Out, which gives one refusal in each direction.
  punch(kToday, time_of(8, 0), "I");
  punch(kToday, time_of(8, 0), "O", "", "", "300", "Jones");
  open();
  struct Case {
    const char* emp;
    int choice;
    const char* prompt;
  };
  for (const Case& c : {Case{"200", 'I', "Please Punch Out"}, Case{"300", 'O', "Please Punch In"}}) {
    // Both cases share one console, so beeps are counted from here and not from zero.
    const int beeps = p.d.beeps();
    EXPECT_FALSE(add_for(c.emp, {key::kEnter, key::kEnter, key::kEnter, key::kEnter, c.choice, key::kEnter}))
        << c.emp;  // still on the form, at the choice
    EXPECT_TRUE(p.d.shows(c.prompt)) << c.emp << "\n" << p.d.dump();
    EXPECT_EQ(p.d.beeps(), beeps + 2) << c.emp;  // the opening beep and the refusal
  }
  EXPECT_EQ(punches().size(), 2u);
}

TEST_F(TimeCards, CodesNotOnFileOpenTheirListsAndAPickReplacesThem) {
  open();
  // An unknown account opens the list at the code typed; leaving it keeps
  // the cursor on the field, where Enter opens it again; F5 opens the work
  // codes.
  ASSERT_TRUE(add_for_smith({key::kEnter, key::kEnter, "1500", key::kEnter, key::kEsc, key::kEnter, key::kEnter,
                             key::kF(5), key::kEnter, key::kAccept}));
  auto all = punches();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].ACCOUNT, "2000-PRD");
  EXPECT_EQ(all[0].ABS_CODE, "VAC");
}

TEST_F(TimeCards, AChangeMadeAtAnotherStationMeanwhileIsShownAndNothingIsLost) {
  punch(kToday, time_of(8, 0), "I", "2000-PRD", "W");
  open();
  // A second handle on the same file plays the other station.
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(site.path_of<data::VtiRec>()), svc::kOk);
  bool changed = false;
  // The hook can be called more than once, so the flag limits it to one change. Keys::idle(1) in
  // the script sets the moment: after VAC is typed and before the save.
  p.d.con().set_idle([&] {
    if (changed) return;
    changed = true;
    ASSERT_EQ(other.get_pos(1), svc::kOk);
    other.rec.ACCOUNT = "1000-ADM";
    ASSERT_EQ(other.put(), svc::kOk);
  });
  // This timekeeper sets the work code to VAC while the other station
  // changes the account; the save shows the stored record, which is edited
  // again and saved.
  bool returned = edit(1, common::kChange,
                       {key::kEnter, key::kEnter, key::kEnter, "VAC", Keys::idle(1), key::kAccept, Keys::later(),
                        key::kEnter, key::kEnter, key::kEnter, "VAC", key::kAccept});
  EXPECT_TRUE(returned);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION - RETRY")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("1000-ADM"));  // the stored version was shown
  auto all = punches();
  ASSERT_EQ(all.size(), 1u);
  // Neither edit may overwrite the other: the account comes from the other station and the work
  // code from this one.
  EXPECT_EQ(all[0].ACCOUNT, "1000-ADM");  // the other station's change stands
  EXPECT_EQ(all[0].ABS_CODE, "VAC");
}

// A station punches Smith in while the timekeeper's add (an In) is open:
// the save adds no second In, says so and proposes the Out from the file.
TEST_F(TimeCards, AnAddAfterAnotherStationsPunchOfTheSameDirectionIsRefused) {
  open();
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(site.path_of<data::VtiRec>()), svc::kOk);
  bool punched = false;
  p.d.con().set_idle([&] {
    if (punched) return;
    punched = true;
    other.clear();
    other.rec.EMP = "200";
    other.rec.EMPNAME.LAST = "Smith";
    other.rec.EMPNAME.FIRST = "John";
    other.rec.DATE = kToday;
    other.rec.ATIME = time_of(8, 55);
    other.rec.PUNCH = "I";
    other.rec.ACCOUNT = "2000-PRD";
    ASSERT_EQ(other.add(), svc::kOk);
  });
  // False means the form is still open: the save was turned down and the script ended there.
  EXPECT_FALSE(add_for_smith({Keys::idle(1), key::kAccept}));
  EXPECT_TRUE(punched);
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION - RETRY")) << p.d.dump();
  EXPECT_EQ(punches().size(), 1u);
  // The form is run afresh, and the latest punch on file is now the station's In. Accepting the
  // proposals therefore saves an Out with that punch's account.
  EXPECT_TRUE(add_for_smith({key::kAccept}));
  auto all = punches();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].PUNCH, "O");
  EXPECT_EQ(all[1].ACCOUNT, "2000-PRD");
}

TEST_F(TimeCards, ARecordDeletedAtAnotherStationIsAddedAgainOnAChange) {
  punch(kToday, time_of(8, 0), "I", "2000-PRD", "W");
  punch(kToday, time_of(12, 0), "O", "2000-PRD", "W");
  open();
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(site.path_of<data::VtiRec>()), svc::kOk);
  bool gone = false;
  p.d.con().set_idle([&] {
    if (gone) return;
    gone = true;
    ASSERT_EQ(other.del_at(2), svc::kOk);
  });
  // The record disappears after 12:30 is typed but before the save. The edited values must not be
  // lost, so they are added as a new record.
  ASSERT_TRUE(edit(2, common::kChange, {key::kEnter, "12:30", key::kEnter, Keys::idle(1), key::kAccept}));
  EXPECT_EQ(p.ctx.action, common::kDone);
  auto all = punches();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].ATIME, time_of(12, 30));
  EXPECT_EQ(all[1].PUNCH, "O");
  // The new record gets position 3; the deleted slot 2 is not used again.
  EXPECT_EQ(p.ctx.VTI.position(), 3);  // filed anew
}

TEST_F(TimeCards, ADeleteOfARecordAlreadyGoneJustEnds) {
  punch(kToday, time_of(8, 0), "I");
  open();
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(site.path_of<data::VtiRec>()), svc::kOk);
  bool gone = false;
  p.d.con().set_idle([&] {
    // The flag takes the result of the delete, so a failed attempt is repeated at the next idle
    // call.
    if (!gone) gone = other.del_at(1) == svc::kOk;
  });
  // The idle step comes before the confirming Enter, so the form is already open on a record that
  // then vanishes. It still ends as done, without an error.
  ASSERT_TRUE(edit(1, common::kDelete, {Keys::idle(1), key::kEnter}));
  EXPECT_EQ(p.ctx.action, common::kDone);
  EXPECT_TRUE(punches().empty());
}

// ---- the table ----

TEST_F(TimeCards, TheTableListsThePunchesOfTheEmployeeChosen) {
  punch(kToday - 1, time_of(8, 0), "I", "2000-PRD", "W");
  punch(kToday - 1, time_of(17, 0), "O", "2000-PRD", "W");
  punch(kToday, time_of(8, 0), "I", "1000-ADM", "W");
  open();
  // The name picks the employee and F9 leaves the table. The table's text is still on the screen
  // after the return, which the checks below rely on.
  p.d.keys({"Smith", key::kEnter, key::kF(9)});
  bool returned = false;
  p.run([&] { admin::TC_TBL(p.ctx); }, &returned);
  ASSERT_TRUE(returned);
  const std::string screen = p.d.dump();
  EXPECT_TRUE(p.d.shows("Time Card Activity Currently on File for John Smith")) << screen;
  EXPECT_TRUE(p.d.shows("Smith, John")) << screen;
  EXPECT_TRUE(p.d.shows("EMP#: 200")) << screen;
  for (const char* heading : {"Date", "Day", "Time", "Activity", "Account"}) EXPECT_TRUE(p.d.shows(heading));
  EXPECT_TRUE(p.d.shows("01/14/24   Sun    8:00AM   Punch In    2000-PRD")) << screen;
  EXPECT_TRUE(p.d.shows("01/14/24   Sun    5:00PM   Punch Out   2000-PRD")) << screen;
  EXPECT_TRUE(p.d.shows("01/15/24   Mon    8:00AM   Punch In    1000-ADM")) << screen;
  for (const char* legend : {"to Scan", "ESC for New Name", "F9 Return", "INS to Add", "DEL to Delete"})
    EXPECT_TRUE(p.d.shows(legend)) << legend << "\n" << screen;
  EXPECT_TRUE(p.d.shows("Window 12 line one"));
}

TEST_F(TimeCards, InsAddsAndDelDeletesOnTheTable) {
  punch(kToday, time_of(8, 0), "I", "1000-ADM", "W");
  open();
  // Ins opens the form inside the table. The last punch is an In, so accepting saves an Out at the
  // session clock's 9:00.
  p.d.keys({"Smith", key::kEnter, key::kIns, key::kAccept, key::kF(9)});
  ASSERT_EQ(p.run([&] { admin::TC_TBL(p.ctx); }), -1);
  EXPECT_TRUE(p.d.shows("01/15/24   Mon    9:00AM   Punch Out   1000-ADM")) << p.d.dump();
  ASSERT_EQ(punches().size(), 2u);

  // Del on the highlighted (new) row, confirmed.
  p.d.keys({"Smith", key::kEnter, key::kDown, key::kDel, key::kEnter, key::kF(9)});
  p.run([&] { admin::TC_TBL(p.ctx); });
  auto all = punches();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].PUNCH, "I");
  EXPECT_FALSE(p.d.shows("Punch Out")) << p.d.dump();
}

TEST_F(TimeCards, AnEmployeeWithoutPunchesIsOfferedAFirstOneAndEscChoosesAnotherName) {
  punch(kToday, time_of(8, 0), "I");
  open();
  // Esc on Smith's table goes back to the names; Boss has no punches.
  p.d.keys({"Smith", key::kEnter, key::kEsc, "Boss", key::kEnter});
  p.run([&] { admin::TC_TBL(p.ctx); });
  EXPECT_TRUE(p.d.shows("No TimeCard Data Could be Found!")) << p.d.dump();

  // "N" goes back to the names, where Esc leaves.
  p.d.keys({"Boss", key::kEnter, 'N', key::kEsc});
  bool returned = false;
  p.run([&] { admin::TC_TBL(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  // Answering "N" must not have filed anything: Smith's punch is still the only one.
  EXPECT_EQ(punches().size(), 1u);

  // "Y" opens the form for a first punch, which the table then shows.
  p.d.keys({"Boss", key::kEnter, 'Y', key::kAccept, Keys::later(), key::kF(9)});
  p.run([&] { admin::TC_TBL(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(p.d.shows("Time Card Activity Currently on File for Barbara Boss"));
  EXPECT_TRUE(p.d.shows("01/15/24   Mon    9:00AM   Punch In")) << p.d.dump();
  EXPECT_EQ(punches().size(), 2u);
}

TEST(TimeCardTable, AnEmptyEmployeeFileShowsTheNotice) {
  // Outside the fixture, because its set-up files an employee and this case needs an employee file
  // with none.
  TestSite site(false);
  Program p;
  p.open(site);
  // There is nobody on file to sign on as, so the level is set by hand to get past the
  // authorization check.
  p.ctx.user.LEVEL = 1;
  p.d.keys({key::kEnter});
  bool returned = false;
  p.run([&] { admin::TC_TBL(p.ctx); }, &returned);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(p.d.shows("Employee Records Not Found!")) << p.d.dump();
}

TEST_F(TimeCards, OnlyLevelOneReachesTheTimeCards) {
  open();
  // Replaces the Boss session from open() with Smith's, whose level 3 is not enough. The queued
  // Enter answers the refusal.
  p.sign_on("JSMITH");
  p.d.keys({key::kEnter});
  p.run([&] { admin::TC_TBL(p.ctx); });
  EXPECT_TRUE(p.d.shows("a higher level of authorization!")) << p.d.dump();
}

}  // namespace

// ---- the journal ----

namespace {

// The punch file is opened first because open_journal works from that handle. If either open fails
// the list comes back empty, and the caller's size check reports it. The chain over the entries is
// verified on each successful read, so any test using this helper also checks it.
std::vector<data::JrnRec> journal_of(const std::string& vtime_path) {
  svc::RecFile<data::VtiRec> vti;
  svc::RecFile<data::JrnRec> j;
  std::vector<data::JrnRec> out;
  if (vti.open(vtime_path) != svc::kOk || data::open_journal(j, vti) != svc::kOk) return out;
  j.set_order(0);
  while (j.next() == svc::kOk) out.push_back(j.rec);
  EXPECT_TRUE(data::verify_chain(j).ok);
  return out;
}

// The directory must end in a slash, as the name is simply appended. An existing settings file is
// replaced. A failed ASSERT leaves only this function, and the calling test goes on.
void write_config(const std::string& dir, const std::string& text) {
  std::FILE* f = std::fopen((dir + "VRL.CFG").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

}  // namespace

TEST_F(TimeCards, EveryAddChangeAndDeleteIsJournaledWithWhoWhenAndTheRecordBeforeAndAfter) {
  punch(kToday, time_of(8, 0), "I", "2000-PRD", "W");
  open();
  // The seconds separate two times in the journal: the punch is cut to 17:03, while the entry's
  // own time keeps 17:03:21.
  p.d.clock().set(kToday, time_of(17, 3, 21));
  ASSERT_TRUE(add_for_smith({key::kAccept}));                                    // 2: out at 17:03
  ASSERT_TRUE(edit(1, common::kChange, {key::kEnter, "8:15", key::kAccept}));   // 1: in at 8:15
  ASSERT_TRUE(edit(2, common::kDelete, {key::kEnter}));

  auto j = journal_of(site.path_of<data::VtiRec>());
  // Three entries and not four: the punch filed directly by the helper is not journaled.
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].KIND, "ADD");
  EXPECT_EQ(j[0].PUNCH, "O");
  EXPECT_EQ(j[0].REC_TIME, time_of(17, 3));
  EXPECT_EQ(j[0].TIME, time_of(17, 3, 21));  // the clock itself, not rounded
  // The text holds date, time, direction, work code, account and department in fixed columns. W
  // and 2000-PRD were not typed; the form proposed them from the 8:00 punch.
  EXPECT_EQ(j[0].AFTER.str(), "01/15/24 17:03 O W     2000-PRD  SHOP");
  EXPECT_EQ(j[1].KIND, "CHANGE");
  EXPECT_EQ(j[1].BEFORE.str(), "01/15/24 08:00 I W     2000-PRD  SHOP");
  EXPECT_EQ(j[1].AFTER.str(), "01/15/24 08:15 I W     2000-PRD  SHOP");
  EXPECT_EQ(j[2].KIND, "DELETE");
  EXPECT_EQ(j[2].BEFORE.str(), "01/15/24 17:03 O W     2000-PRD  SHOP");
  // A deleted record has no later state, so only BEFORE is filled.
  EXPECT_TRUE(j[2].AFTER.blank());
  for (const auto& e : j) {
    EXPECT_EQ(e.USERID, kBoss);
    EXPECT_EQ(e.EMP, "200");
    EXPECT_TRUE(e.REASON.blank());  // the site does not ask
  }
}

TEST_F(TimeCards, WithTheReasonSettingAChangeAsksWhyAndEscSavesNothing) {
  punch(kToday, time_of(8, 0), "I", "2000-PRD", "W");
  // Written before open(), so the setting is in place when the session starts.
  write_config(site.program_dir, "CHANGE_REASON = YES\n");
  open();
  // Esc at the reason: the change is not saved and the form stays; then a
  // reason is given and the change saved with it.
  ASSERT_TRUE(edit(1, common::kChange,
                   {key::kEnter, "8:15", key::kAccept, Keys::later(), key::kEsc, key::kAccept, Keys::later(),
                    key::kEnter, "forgot to punch at the door", key::kEnter}));
  auto all = punches();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].ATIME, time_of(8, 15));
  auto j = journal_of(site.path_of<data::VtiRec>());
  // One entry only: the attempt ended with Esc left no trace in the journal, just as it left the
  // punch unchanged.
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].REASON.str(), "forgot to punch at the door");
}
