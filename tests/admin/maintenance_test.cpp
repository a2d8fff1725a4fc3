// The maintenance form: purges by date with their boundaries, the second
// run of the accept key, locked files, and the packs with their memory and
// sharing checks.

#include <algorithm>
#include <vector>

#include "admin/maintenance.h"
#include "data/journal.h"
#include "services/tui/keys.h"
#include "tests/admin/emp_codes_site.h"

namespace {

namespace key = svc::key;
using admin_test::Keys;
using admin_test::kToday;
using admin_test::Site;

// Each value is the number of Enters choose() sends after the notice to step down to that row, so
// reordering the form's choices means renumbering here. These rows are separate from the admin::
// constants of the same names that purge_records() takes; the two must not be swapped.
constexpr int kPurgeTimeCards = 1;  // choice rows of the form, from 0
constexpr int kPackTimeCards = 2;
constexpr int kPurgeSchedules = 3;
constexpr int kPackSchedules = 4;
constexpr int kPurgeMessages = 5;
constexpr int kPurgeToDo = 6;

// Takes the left script by value, so the caller's keys stay unchanged while the right ones are
// appended to the copy.
std::vector<Keys> operator+(std::vector<Keys> a, const std::vector<Keys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Maintenance : public ::testing::Test {
 protected:
  // The notice, then Enter down to the choice and "Y" on it.
  static std::vector<Keys> choose(int choice) {
    std::vector<Keys> k = {key::kEnter};  // the EXCLUSIVE notice
    // With choice 3 this sends three Enters, passing rows 0, 1 and 2, so the "Y" lands on row 3.
    for (int i = 0; i < choice; ++i) k.push_back(key::kEnter);
    k.push_back("Y");
    k.push_back(key::kEnter);
    return k;
  }
  // The purge dates as typed, and the confirmation.
  static std::vector<Keys> dates(const char* start, const char* end) {
    std::vector<Keys> k;
    // An empty string types nothing, so the bare Enter that follows accepts whatever the form
    // already has in that field.
    if (*start) k.push_back(start);
    k.push_back(key::kEnter);
    if (*end) k.push_back(end);
    k.push_back(key::kEnter);
    k.push_back(key::kEnter);
    return k;
  }
  // True when the form returned by itself, false when the script ran out while it still waited for
  // a key. Tests use the false result on purpose, to stop with a message still on the screen and
  // look at it.
  bool run(const std::vector<Keys>& keys) {
    s.d.keys(keys);
    return s.d.run([&] { admin::MAIN_OPTS(s.ctx, m); });
  }
  // One punch, schedule, message and note on each day of [from, to].
  void days(svc::Date from, svc::Date to) {
    // Adding the employee leaves its record in ctx.EMP.rec, which the punches and schedules below
    // are made from. Both ends are included, so kToday - 6 to kToday gives seven records in each
    // of the four files.
    s.add_employee("Moreno", "Lucia", "200");
    for (svc::Date d = from; d <= to; ++d) {
      s.add_punch(s.ctx.EMP.rec, d);
      s.add_schedule(s.ctx.EMP.rec, d);
      s.add_message("200", "100", d);
      s.add_note("200", d);
    }
  }
  template <class R>
  static std::vector<svc::Date> dates_of(const std::vector<R>& v) {
    std::vector<svc::Date> d;
    for (const auto& r : v) d.push_back(r.DATE);
    // Sorted so that the result can be compared with a list written in ascending dates, whatever
    // order the file returned.
    std::sort(d.begin(), d.end());
    return d;
  }

  Site s;
  // Handed to the form by run(), so a test can replace free_memory before the run.
  admin::Maintenance m;
};

// The dates are given as typed, empty meaning untouched; kept must be in ascending order because
// dates_of() sorts what it is compared with.
struct Boundary {
  const char* start;
  const char* end;
  std::vector<svc::Date> kept;
  const char* message;
};

class PurgeBoundary : public Maintenance, public ::testing::WithParamInterface<Boundary> {};

TEST_P(PurgeBoundary, DeletesFromStartToEndBothIncluded) {
  days(kToday - 6, kToday);
  // The script ends while the count waits for its key.
  std::vector<Keys> keys = choose(kPurgeTimeCards);
  auto d = dates(GetParam().start, GetParam().end);
  keys.insert(keys.end(), d.begin(), d.end());
  ASSERT_FALSE(run(keys));
  EXPECT_TRUE(s.d.shows(GetParam().message)) << s.d.dump();
  EXPECT_EQ(dates_of(s.punches()), GetParam().kept);
  // The schedules have the same seven dates, so a purge that reached the wrong file would show
  // here.
  EXPECT_EQ(s.schedules().size(), 7u);
  EXPECT_EQ(s.ctx.VTI.verify(), svc::kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, PurgeBoundary,
    ::testing::Values(
        // Blank start, end yesterday: everything before today goes.
        Boundary{"", "", {kToday}, "6 TIME CARD RECORDS DELETED - PRESS ANY KEY"},
        // 01/10/24 to 01/12/24 of 01/09 .. 01/15.
        Boundary{"01/10/24", "01/12/24", {kToday - 6, kToday - 2, kToday - 1, kToday},
                 "3 TIME CARD RECORDS DELETED - PRESS ANY KEY"}));

// The choice is the form's row, and also tells the test which one of the files should have shrunk.
struct OtherFile {
  int choice;
  const char* message;
};

class PurgeOtherFiles : public Maintenance, public ::testing::WithParamInterface<OtherFile> {};

TEST_P(PurgeOtherFiles, PurgeByTheirDates) {
  days(kToday - 6, kToday);
  std::vector<Keys> keys = choose(GetParam().choice);
  auto d = dates("01/10/24", "01/12/24");
  keys.insert(keys.end(), d.begin(), d.end());
  ASSERT_FALSE(run(keys));
  EXPECT_TRUE(s.d.shows(GetParam().message)) << s.d.dump();
  const std::vector<svc::Date> kept = {kToday - 6, kToday - 2, kToday - 1, kToday};
  const std::vector<svc::Date> all = {kToday - 6, kToday - 5, kToday - 4, kToday - 3, kToday - 2, kToday - 1, kToday};
  // Of the three files only the chosen one loses 01/10, 01/11 and 01/12; the others must still
  // have all seven days.
  EXPECT_EQ(dates_of(s.schedules()), GetParam().choice == kPurgeSchedules ? kept : all);
  EXPECT_EQ(dates_of(s.messages()), GetParam().choice == kPurgeMessages ? kept : all);
  EXPECT_EQ(dates_of(s.notes()), GetParam().choice == kPurgeToDo ? kept : all);
  EXPECT_EQ(dates_of(s.punches()), all);
  // Whichever file was purged, messages and notes end up closed while the schedules stay open.
  EXPECT_FALSE(s.ctx.VRL.is_open());
  EXPECT_FALSE(s.ctx.VTO.is_open());
  EXPECT_TRUE(s.ctx.TRX.is_open());
}

INSTANTIATE_TEST_SUITE_P(Files, PurgeOtherFiles,
                         ::testing::Values(OtherFile{kPurgeSchedules, "3 SCHEDULE RECORDS DELETED - PRESS ANY KEY"},
                                           OtherFile{kPurgeMessages, "3 MESSAGE RECORDS DELETED - PRESS ANY KEY"},
                                           OtherFile{kPurgeToDo, "3 TO DO RECORDS DELETED - PRESS ANY KEY"}));

// The first purge removes two of the three days and the second finds nothing more to delete. That
// no keys are left over shows the second pass asked for the dates and the count's key again.
TEST_F(Maintenance, TheAcceptKeyRunsAChosenPurgeAgainWithItsDates) {
  days(kToday - 2, kToday);
  std::vector<Keys> keys = choose(kPurgeTimeCards);
  auto d = dates("", "");
  keys.insert(keys.end(), d.begin(), d.end());
  keys.push_back(key::kEnter);   // the count's key
  keys.push_back(key::kAccept);  // every field again: the purge asks for its dates once more
  keys.insert(keys.end(), d.begin(), d.end());
  keys.push_back(key::kEnter);  // the second count's key; the pass then leaves the form
  ASSERT_TRUE(run(keys)) << s.d.dump();
  EXPECT_EQ(s.d.keys_left(), 0u);
  EXPECT_EQ(s.ctx.action, common::kDone);
  EXPECT_EQ(dates_of(s.punches()), std::vector<svc::Date>{kToday});
}

TEST_F(Maintenance, APurgeOfAFileAnotherStationHoldsIsSkipped) {
  days(kToday - 2, kToday);
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(s.ctx.names.VTIME), svc::kOk);
  // Locked without waiting, from a second handle on the same file, which stands in for the other
  // station.
  ASSERT_EQ(other.lock(0), svc::kOk);
  // The range from 0 to today covers all three punches, so finding three afterwards proves that -1
  // means nothing was deleted.
  EXPECT_EQ(admin::purge_records(s.ctx, admin::kPurgeTimeCards, {0, kToday}), -1);
  EXPECT_EQ(other.unlock(), 0);
  EXPECT_EQ(s.punches().size(), 3u);
  EXPECT_TRUE(s.ctx.VTI.is_open());
}

TEST_F(Maintenance, APackIsRefusedWhileAnotherStationHasTheFileOpen) {
  // Being open is enough to refuse the pack; no lock is taken. The handle must live through both
  // runs.
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(s.ctx.names.VTIME), svc::kOk);
  ASSERT_FALSE(run(choose(kPackTimeCards)));
  EXPECT_TRUE(s.d.shows("SHARING VIOLATION!")) << s.d.dump();
  EXPECT_TRUE(s.d.shows("Close all other copies of VRL!"));
  // The extra Enter dismisses the message, so this run goes past the refusal and ends back in the
  // form, where the file can be checked.
  ASSERT_FALSE(run(choose(kPackTimeCards) + std::vector<Keys>{key::kEnter}));
  EXPECT_TRUE(s.ctx.VTI.is_open());  // opened again for shared use
}

TEST_F(Maintenance, APackNeedsItsMemory) {
  // One byte short of 55,000, so the pack is refused.
  m.free_memory = [] { return std::int64_t{54999}; };
  ASSERT_FALSE(run(choose(kPackSchedules)));
  EXPECT_TRUE(s.d.shows("YOU MUST HAVE AT LEAST 55K OF MEMORY - PRESS ANY KEY!")) << s.d.dump();
  EXPECT_TRUE(s.ctx.TRX.is_open());
}

TEST_F(Maintenance, APackLeavesTheFileOpenForSharedUse) {
  days(kToday - 2, kToday);
  // One punch is deleted first, to give the pack a removed record to deal with; two of the three
  // must remain.
  s.ctx.VTI.set_order();
  ASSERT_EQ(s.ctx.VTI.next(), svc::kOk);
  ASSERT_EQ(s.ctx.VTI.del(), svc::kOk);
  std::vector<Keys> keys = choose(kPackTimeCards);
  keys.push_back(key::kEsc);
  ASSERT_TRUE(run(keys)) << s.d.dump();
  EXPECT_EQ(s.ctx.VTI.verify(), svc::kOk);
  EXPECT_EQ(s.punches().size(), 2u);
  // Shared again: another station opens it beside us.
  svc::RecFile<data::VtiRec> other;
  EXPECT_EQ(other.open(s.ctx.names.VTIME), svc::kOk);
}

TEST_F(Maintenance, TheHeadingShowsMemoryDateAndTime) {
  // The heading counts a k as 1000 bytes and drops the rest: 1234567 gives 1234k, where 1024 would
  // give 1205k.
  m.free_memory = [] { return std::int64_t{1234567}; };
  ASSERT_FALSE(run({key::kEnter}));
  EXPECT_TRUE(s.d.shows("Memory: 1234k")) << s.d.dump();
  EXPECT_TRUE(s.d.shows("Date: 01/15/24"));
  EXPECT_TRUE(s.d.shows("Time:  9:00AM"));
  EXPECT_TRUE(s.d.shows("Select Yes for Desired Maintenance Option"));
  // This calls the real function, not the replacement set above.
  EXPECT_GT(admin::free_memory_bytes(), 0);
}

}  // namespace

namespace {

TEST_F(Maintenance, APurgeAndAPackOfTheTimeCardsAreJournaledWithWhoAndHowMany) {
  days(kToday - 6, kToday);
  std::vector<Keys> keys = choose(kPurgeTimeCards);
  auto d = dates("01/10/24", "01/12/24");
  keys.insert(keys.end(), d.begin(), d.end());
  keys.push_back(key::kEnter);
  // The count's key returns to the form, which then waits with the script used up, hence false.
  // The pack's script ends with Esc and so returns true.
  ASSERT_FALSE(run(keys));
  std::vector<Keys> pack = choose(kPackTimeCards);
  pack.push_back(key::kEsc);
  ASSERT_TRUE(run(pack)) << s.d.dump();
  // A purge of the schedules has no entry.
  ASSERT_EQ(admin::purge_records(s.ctx, admin::kPurgeSchedules, {0, kToday}), 7);

  svc::RecFile<data::JrnRec> j;
  ASSERT_EQ(data::open_journal(j, s.ctx.VTI), svc::kOk);
  std::vector<data::JrnRec> all;
  // The checks below rely on this order giving the purge before the pack.
  j.set_order(0);
  while (j.next() == svc::kOk) all.push_back(j.rec);
  // Exactly two, although three operations ran: the schedule purge removed seven records and left
  // no entry.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].KIND, "PURGE");
  EXPECT_EQ(all[0].COUNT, 3);
  EXPECT_EQ(all[0].DETAIL.str(), "VTIME.DAT records dated 01/10/24 to 01/12/24");
  EXPECT_EQ(all[0].USERID, s.ctx.user.USERID);
  EXPECT_EQ(all[1].KIND, "PACK");
  EXPECT_TRUE(data::verify_chain(j).ok);
}

}  // namespace
