// The searches for an employee's latest punch, against a real VTIME file.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "common/punches.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tests/harness/tempdir.h"

namespace {

struct Vtime {
  testing_support::TempDir dir;
  svc::RecFile<data::VtiRec> vti;
  Vtime() {
    EXPECT_EQ(vti.create(dir.file("VTIME.DAT")), svc::kOk);
    EXPECT_EQ(vti.open(dir.file("VTIME.DAT")), svc::kOk);
  }
  void add(const char* last, const char* emp, svc::Date d, svc::Time t, const char* status,
           const std::string& account = "") {
    vti.clear();
    vti.rec.EMPNAME.LAST = last;
    vti.rec.EMP = emp;
    vti.rec.DATE = d;
    vti.rec.ATIME = t;
    vti.rec.PUNCH = status;
    vti.rec.ACCOUNT = account;
    ASSERT_EQ(vti.add(), svc::kOk);
  }
};

std::string status_of(const std::optional<data::VtiRec>& r) { return r ? r->PUNCH.str() : ""; }

TEST(LatestPunch, TheFirstRecordOfTheEmployeeIdReadingBackFromTheEndOfHisRecords) {
  Vtime f;
  data::NameGroup jones;
  jones.LAST = "Jones";
  std::optional<data::VtiRec> found = data::VtiRec{};
  ASSERT_EQ(common::latest_punch(f.vti, jones, svc::Text<9>("200"), found), svc::kOk);
  EXPECT_FALSE(found) << "an empty file has no latest punch";

  f.add("Adams", "300", 5, 100, "O");  // filed under an earlier name of employee 300
  f.add("Baker", "100", 9, 100, "I");
  f.add("Jones", "200", 5, 100, "I");
  f.add("Jones", "200", 6, 100, "O");  // Jones' latest
  f.add("Jones", "200", 4, 900, "I");
  f.add("Jones", "200", 6, 50, "I");   // earlier on the same day
  f.add("Kelly", "300", 8, 100, "I");
  f.add("Nash", "400", 7, 100, "I");

  struct Case {
    const char* last;
    const char* emp;
    const char* latest;  // status, "" for none
    const char* own;     // the last record under exactly this name, "" for none
  };
  const std::vector<Case> cases = {
      {"Jones", "200", "O", "O"},
      {"Zorn", "300", "I", ""},   // no records of his own: Kelly's 300 is found reading back
      {"Baker", "300", "O", ""},  // reading back from Baker finds Adams' record of 300
      {"Judd", "300", "O", ""},   // past all of Jones' records and Baker's
      {"Able", "300", "", ""},    // nothing before him at all
      {"Nash", "400", "I", "I"},  // last in name order
  };
  for (const Case& c : cases) {
    data::NameGroup n;
    n.LAST = c.last;
    ASSERT_EQ(common::latest_punch(f.vti, n, svc::Text<9>(c.emp), found), svc::kOk);
    EXPECT_EQ(status_of(found), c.latest) << c.last;
    ASSERT_EQ(common::last_own_punch(f.vti, n, svc::Text<9>(c.emp), found), svc::kOk);
    EXPECT_EQ(status_of(found), c.own) << c.last;
  }
}

// What a backward read of the whole file from the employee's place gives.
std::optional<data::VtiRec> scan_backwards(svc::RecFile<data::VtiRec>& vti, const svc::Text<9>& emp,
                                           const data::NameGroup& name) {
  vti.clear(svc::Fill::High);
  vti.rec.EMP = emp;
  vti.rec.EMPNAME = name;
  vti.set(data::VtiRec::EMP_KEY);
  while (vti.previous() == svc::kOk)
    if (vti.rec.EMP == emp) return vti.rec;
  return std::nullopt;
}

TEST(LatestPunch, FindsTheSameRecordAsAFullBackwardRead) {
  // Names and numbers that interleave: the same name with other numbers,
  // one employee's records under several names, some with none at all.
  const char* lasts[] = {"Adams", "Baker", "Baker", "Cole", "Dunn", "Evans"};
  const char* emps[] = {"100", "200", "150", "300", "200", "400"};
  Vtime f;
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    std::size_t k = rng() % std::size(lasts);
    f.add(lasts[k], emps[k], 1000 - static_cast<int>(rng() % 20),
          svc::time_of(static_cast<int>(rng() % 24), static_cast<int>(rng() % 60)), (rng() % 2) ? "I" : "O",
          std::to_string(i));
  }
  const char* probe_lasts[] = {"Adams", "Baker", "Cole", "Dunn", "Evans", "Aaron", "Zeta", "Baker"};
  const char* probe_emps[] = {"100", "200", "150", "200", "999", "200", "300", "400"};
  for (const char* last : probe_lasts) {
    for (const char* emp : probe_emps) {
      data::NameGroup n;
      n.LAST = last;
      std::optional<data::VtiRec> got;
      ASSERT_EQ(common::latest_punch(f.vti, n, svc::Text<9>(emp), got), svc::kOk);
      auto want = scan_backwards(f.vti, emp, n);
      SCOPED_TRACE(std::string(last) + " " + emp);
      ASSERT_EQ(got.has_value(), want.has_value());
      if (got) {
        EXPECT_EQ(got->ACCOUNT, want->ACCOUNT);
      }
    }
  }
}

// The punch transaction decides against what is on file at the commit, not
// at the form: two stations confirming the same employee's punch at once,
// both from the same latest punch, give one punch; the other sees it.
TEST(AddPunch, TwoStationsConfirmingAtOnceGiveOnePunch) {
  Vtime f;
  data::NameGroup name;
  name.LAST = "Jones";
  const svc::Text<9> emp("200");
  constexpr int kRounds = 25;
  int doubled = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::optional<data::VtiRec> last;
    svc::RecPos opened = 0;
    ASSERT_EQ(common::latest_punch(f.vti, name, emp, last, &opened), svc::kOk);
    data::VtiRec punch;
    punch.EMPNAME = name;
    punch.EMP = emp;
    punch.DATE = 10;
    punch.ATIME = svc::time_of(8, round);
    punch.PUNCH = last && last->PUNCH == "I" ? "O" : "I";
    common::PunchAdd outcome[2];
    std::optional<data::VtiRec> seen[2];
    std::vector<std::thread> stations;
    for (int s = 0; s < 2; ++s) {
      stations.emplace_back([&, s] {
        svc::RecFile<data::VtiRec> mine;
        ASSERT_EQ(mine.open(f.dir.file("VTIME.DAT")), svc::kOk);
        outcome[s] = common::add_punch(mine, punch, opened, seen[s], [] { return svc::kOk; });
      });
    }
    for (auto& t : stations) t.join();
    int added = 0;
    for (int s = 0; s < 2; ++s) {
      if (outcome[s] == common::PunchAdd::Added) ++added;
      else {
        ASSERT_EQ(outcome[s], common::PunchAdd::OnFile);
        ASSERT_TRUE(seen[s]);
        EXPECT_EQ(seen[s]->PUNCH, punch.PUNCH) << "the other station's punch is shown";
      }
    }
    if (added != 1) ++doubled;
  }
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(f.vti.records(), kRounds);
}

TEST(AddPunch, AnotherPunchMeanwhileStopsOnlyTheSameDirection) {
  Vtime f;
  data::NameGroup name;
  name.LAST = "Jones";
  f.add("Jones", "200", 5, 100, "I");
  const svc::RecPos opened = f.vti.position();
  data::VtiRec out;
  out.EMPNAME = name;
  out.EMP = "200";
  out.DATE = 5;
  out.ATIME = 200;
  out.PUNCH = "O";
  std::optional<data::VtiRec> seen;
  // Nothing new: the Out is added, its position is the file's.
  ASSERT_EQ(common::add_punch(f.vti, out, opened, seen, [] { return svc::kOk; }), common::PunchAdd::Added);
  const svc::RecPos out_at = f.vti.position();
  EXPECT_EQ(out_at, opened + 1);
  // A second Out from a form opened before it: refused, the first is shown.
  ASSERT_EQ(common::add_punch(f.vti, out, opened, seen, [] { return svc::kOk; }), common::PunchAdd::OnFile);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->ATIME, 200);
  // Two punches meanwhile (Out, In): an Out still alternates and is added.
  f.add("Jones", "200", 5, 300, "I");
  out.ATIME = 350;
  EXPECT_EQ(common::add_punch(f.vti, out, opened, seen, [] { return svc::kOk; }), common::PunchAdd::Added);
  // A failing write inside the transaction undoes the punch with it.
  out.ATIME = 400;
  out.PUNCH = "I";
  const auto before = f.vti.records();
  EXPECT_EQ(common::add_punch(f.vti, out, f.vti.position(), seen, [] { return svc::kErrDuplicate; }),
            common::PunchAdd::Failed);
  EXPECT_EQ(f.vti.errcode(), svc::kErrDuplicate);
  EXPECT_EQ(f.vti.records(), before);
}

// A punch decided inside its transaction: the decision is given what is on
// file at the lock (here another handle's punch filed just before), and a
// failing write with it undoes the add.
TEST(AddPunch, ADecidedPunchIsMadeFromWhatIsOnFileAtItsLock) {
  Vtime f;
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(f.dir.file("VTIME.DAT")), svc::kOk);
  data::NameGroup name;
  name.LAST = "Jones";
  auto alternate = [&](data::VtiRec& punch, std::optional<data::VtiRec>& given) {
    return [&](const std::optional<data::VtiRec>& latest) {
      given = latest;
      punch = data::VtiRec{};
      punch.EMPNAME = name;
      punch.EMP = "200";
      punch.PUNCH = latest && latest->PUNCH == "I" ? "O" : "I";
    };
  };
  data::VtiRec punch;
  std::optional<data::VtiRec> given;
  ASSERT_EQ(common::add_decided_punch(f.vti, name, svc::Text<9>("200"), punch, alternate(punch, given),
                                      [] { return svc::kOk; }),
            common::PunchAdd::Added);
  EXPECT_FALSE(given);
  EXPECT_EQ(punch.PUNCH, "I");
  other.clear();
  other.rec.EMPNAME = name;
  other.rec.EMP = "200";
  other.rec.ATIME = 500;
  other.rec.PUNCH = "O";
  ASSERT_EQ(other.add(), svc::kOk);
  ASSERT_EQ(common::add_decided_punch(f.vti, name, svc::Text<9>("200"), punch, alternate(punch, given),
                                      [] { return svc::kOk; }),
            common::PunchAdd::Added);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->ATIME, 500);
  EXPECT_EQ(punch.PUNCH, "I") << "after the other handle's Out";
  const auto before = f.vti.records();
  EXPECT_EQ(common::add_decided_punch(f.vti, name, svc::Text<9>("200"), punch, alternate(punch, given),
                                      [] { return svc::kErrDuplicate; }),
            common::PunchAdd::Failed);
  EXPECT_EQ(f.vti.errcode(), svc::kErrDuplicate);
  EXPECT_EQ(f.vti.records(), before);
}

// Files made before the key by id have it built by their first open.
TEST(LatestPunch, AFileWithoutTheKeyByIdGetsItAtItsOpen) {
  Vtime f;
  f.add("Jones", "200", 5, 100, "I");
  f.vti.close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(f.dir.file("VTIME.DAT").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP INDEX VTI_EMP_NDX", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(f.vti.open(f.dir.file("VTIME.DAT")), svc::kOk) << f.vti.error();
  EXPECT_EQ(f.vti.verify(), svc::kOk);
  data::NameGroup other;
  other.LAST = "Smith";
  std::optional<data::VtiRec> got;
  ASSERT_EQ(common::latest_punch(f.vti, other, svc::Text<9>("200"), got), svc::kOk);
  ASSERT_TRUE(got) << "his punch under the earlier name";
  ASSERT_EQ(common::latest_punch(f.vti, other, svc::Text<9>("201"), got), svc::kOk);
  EXPECT_FALSE(got);
}

}  // namespace
