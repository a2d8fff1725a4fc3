// The station's side of the punch journal: each punch journaled with the
// clock as read and the time recorded; the forgotten punch-out with the
// site's limit on and off.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/journal.h"
#include "services/tui/keys.h"
#include "station/punch.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
namespace key = svc::key;
using testing_support::Keys;
using svc::time_of;

// Punches through the real station screens and then reads the files back through handles of its
// own, so the checks see what was stored and not what the station holds in memory. A test writes
// the settings and any earlier punch first, then opens the station, signs on and punches. The
// journal is compared with the time cards and the supervisor's notes, which have to agree about a
// forgotten punch-out.
class StationJournal : public StationTest {
 protected:
  void SetUp() override {
    add_person(kMaria);
    add_person(kDiane);
    add_account("GENERAL", "General Labor");
  }
  // Replaces the whole settings file. The tests call it before open_station, so that the station
  // starts with the limit in place.
  void settings(const std::string& text) {
    std::FILE* f = std::fopen((program_dir + "VRL.CFG").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  void badge_punch() {
    open_station();
    sign_on(kMaria);
    ctx.action = common::kAdd;
    // No keys are scripted, so a true result means that the badge punch ended without waiting for
    // anybody, even when it had a notice to show.
    EXPECT_TRUE(d.run([&] { station::BC_UPD(ctx); }));
  }
  std::vector<data::JrnRec> journal() {
    svc::RecFile<data::VtiRec> vti;
    svc::RecFile<data::JrnRec> j;
    std::vector<data::JrnRec> out;
    // These are EXPECT and not ASSERT because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(vti.open(data_file("VTIME")), svc::kOk);
    EXPECT_EQ(data::open_journal(j, vti), svc::kOk);
    j.set_order(0);
    while (j.next() == svc::kOk) out.push_back(j.rec);
    // Each read also verifies the chain, so every test that looks at the journal checks that its
    // entries still link up.
    EXPECT_TRUE(data::verify_chain(j).ok);
    return out;
  }
};

TEST_F(StationJournal, APunchIsJournaledWithTheClockAsReadAndTheTimeRecorded) {
  setup([](data::VtsRec& v) { v.TOL_HOUR = 7 * svc::kMinute; });
  // 7:53:20.45 is 6 minutes 39.55 seconds before 8:00, inside the 7 minute tolerance. The recorded
  // time therefore becomes 8:00 while the raw time keeps its seconds and hundredths.
  d.clock().set(today(), time_of(7, 53, 20, 45));
  badge_punch();
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].KIND, "PUNCH");
  EXPECT_EQ(j[0].EMP, kMaria.emp);
  EXPECT_EQ(j[0].USERID, kMaria.user_id);
  EXPECT_FALSE(j[0].STATION.blank());
  EXPECT_EQ(j[0].PUNCH, "I");
  EXPECT_EQ(j[0].RAW_DATE, today());
  EXPECT_EQ(j[0].RAW_TIME, time_of(7, 53, 20, 45));
  EXPECT_EQ(j[0].REC_DATE, today());
  EXPECT_EQ(j[0].REC_TIME, time_of(8, 0));
  EXPECT_EQ(j[0].ACCOUNT, "GENERAL");
}

struct OpenIn {
  const char* what;
  const char* setting;
  int days_ago;
  svc::Time in_at;
  const char* punched;  // the new punch's direction
  bool forgotten;
};

class ForgottenPunchOut : public StationJournal, public ::testing::WithParamInterface<OpenIn> {};

TEST_P(ForgottenPunchOut, AnInOlderThanTheLimitStartsANewShiftAndIsReported) {
  const OpenIn c = GetParam();
  settings(c.setting);
  add_punch(kMaria, today() - c.days_ago, c.in_at, "I", "GENERAL");
  d.clock().set(today(), time_of(9, 0));
  badge_punch();
  auto punches = all<data::VtiRec>("VTIME");
  ASSERT_EQ(punches.size(), 2u);
  EXPECT_EQ(punches[1].PUNCH, c.punched);
  // Compared with the flag, so the notice must also be absent when nothing was forgotten. The
  // fixed date fits because each case has its In one day ago.
  EXPECT_EQ(d.shows("You did not punch out on 01/14/24 - please see your supervisor"), c.forgotten) << d.dump();
  auto notes = all<data::VtoRec>("VTODO");
  auto j = journal();
  if (!c.forgotten) {
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(j.size(), 1u);
    return;
  }
  // One note for the level-1 user, naming the open punch.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].EMP, kDiane.emp);
  EXPECT_EQ(notes[0].NOTE.str(), "No Out 01/14/24: #1007 Anderson, Maria");
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].KIND, "PUNCH");
  // The OPEN-IN entry comes after the punch that revealed it, and its recorded date and time are
  // those of the old In, not of the new punch.
  EXPECT_EQ(j[1].KIND, "OPEN-IN");
  EXPECT_EQ(j[1].REC_DATE, today() - 1);
  EXPECT_EQ(j[1].REC_TIME, c.in_at);
  // A station that starts again makes the notes of journaled open punches
  // it finds missing, and never a second one.
  station::finish_open_in_notes(ctx);
  EXPECT_EQ(all<data::VtoRec>("VTODO").size(), 1u);
}

// With the clock at 9:00, an In at 8:00 the day before is 25 hours old and over the limit of 16,
// so a new In is made; one at 23:00 is 10 hours old and gets its Out. In the last case the setting
// is commented out, and the same 25 hours give an Out. The cases are named by index since test
// names can't hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForgottenPunchOut,
    ::testing::Values(OpenIn{"limit on, in 25 hours ago", "MAX_SHIFT_HOURS = 16\n", 1, time_of(8, 0), "I", true},
                      OpenIn{"limit on, in 10 hours ago", "MAX_SHIFT_HOURS = 16\n", 1, time_of(23, 0), "O", false},
                      OpenIn{"limit off", "# MAX_SHIFT_HOURS = 16\n", 1, time_of(8, 0), "O", false}),
    [](const ::testing::TestParamInfo<OpenIn>& p) { return std::string("Case") + std::to_string(p.index); });

TEST_F(StationJournal, TheNotesOfAPunchWhoseStationStoppedAreMadeAtTheNextStart) {
  settings("MAX_SHIFT_HOURS = 16\n");
  open_station();
  // The punch and its OPEN-IN entry were committed; the station stopped
  // before the notes.
  data::JrnRec e;
  e.KIND = data::journal_kind::kOpenIn;
  e.DATE = today();
  e.EMP = kMaria.emp;
  e.EMPNAME.LAST = kMaria.last;
  e.EMPNAME.FIRST = kMaria.first;
  // No punch is added to the time cards here, so the note has to be built from this entry: number,
  // name and recorded date.
  e.REC_DATE = today() - 1;
  e.REC_TIME = time_of(8, 0);
  ASSERT_EQ(data::open_journal(ctx.JRN, ctx.VTI), svc::kOk);
  ASSERT_EQ(data::append_journal(ctx.JRN, e), svc::kOk);
  station::finish_open_in_notes(ctx);
  // The second call must find the first one's note and add nothing.
  station::finish_open_in_notes(ctx);
  auto notes = all<data::VtoRec>("VTODO");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].NOTE.str(), "No Out 01/14/24: #1007 Anderson, Maria");
}

}  // namespace

namespace {

TEST_F(StationJournal, AKeyboardPunchOverAForgottenOutSaysSoUntilAKey) {
  settings("MAX_SHIFT_HOURS = 16\n");
  add_punch(kMaria, today() - 1, time_of(8, 0), "I", "GENERAL");
  open_station();
  sign_on(kMaria);
  ctx.action = common::kAdd;
  d.keys({key::kEnter, key::kEnter, key::kEnter});
  // The three Enters are used up by the form, so the run stops at the notice. The punch and the
  // note are already on file by then and don't depend on the key.
  EXPECT_FALSE(d.run([&] { station::TC_UPD(ctx, 1); }));  // waits on the notice
  EXPECT_TRUE(d.shows("You did not punch out on 01/14/24 - please see your supervisor")) << d.dump();
  auto punches = all<data::VtiRec>("VTIME");
  ASSERT_EQ(punches.size(), 2u);
  EXPECT_EQ(punches[1].PUNCH, "I");
  EXPECT_EQ(all<data::VtoRec>("VTODO").size(), 1u);
}

}  // namespace
