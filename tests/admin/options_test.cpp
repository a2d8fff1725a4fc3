#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/options.h"
#include "services/sys/program.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// Enter presses from the Employee Filter to a field of the run-time form
// while Account Codes is not "G" (Global Code skipped).
constexpr int kToWorkCode = 6;
constexpr int kToDelay = 8;
constexpr int kToTolHour = 9;
// Rows of the run-time form's fields on the screen (the form's top is 2).
constexpr int kWorkCodeRow = 11;
constexpr int kGlobalRow = 14;
constexpr int kDelayRow = 16;

std::vector<Keys> enters(int n) { return std::vector<Keys>(static_cast<std::size_t>(n), Keys(key::kEnter)); }
std::vector<Keys> operator+(std::vector<Keys> a, const std::vector<Keys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    site.add_employee("300", "Dunn", "Dora", "DORA", "dora1", 2);
    for (auto [code, desc] : {std::pair{"W", "Work"}, std::pair{"V", "Vacation"}}) {
      data::CodRec c;
      c.ABS = code;
      c.ABS_DESC = desc;
      site.add(c);
    }
    for (auto [code, desc] : {std::pair{"1000-ADM", "Administration"}, std::pair{"2000-SHP", "Shop"}}) {
      data::Cm2Rec c;
      c.ACCOUNT = code;
      c.ACCT_DESC = desc;
      site.add(c);
    }
  }
  void start() {
    p.open(site);
    p.sign_on(kBoss);
  }
  bool run(void (*form)(admin::Context&), const std::vector<Keys>& keys) {
    p.d.keys(keys);
    bool returned = false;
    p.run([&] { form(p.ctx); }, &returned);
    return returned;
  }
  int cursor_row() { return p.d.backend().shown().cursor_row(); }
  // Another station's change to the setup record while the form waits.
  void other_station_changes(std::function<void(data::VtsRec&)> change) {
    p.d.con().set_idle([this, change, done = false]() mutable {
      if (done) return;
      done = true;
      site.change_setup(change);
    });
  }
  TestSite site;
  Program p;
};

TEST_F(Options, TolerancesAreEnteredInMinutesAndStoredTimes6000) {
  start();
  EXPECT_TRUE(run(admin::RUN_OPTS, enters(kToTolHour) + std::vector<Keys>{"15", key::kEnter, "0", key::kEnter,
                                                                         key::kEnter}))
      << p.d.dump();
  EXPECT_EQ(site.setup().TOL_HOUR, 90000);
  EXPECT_EQ(site.setup().TOL_HALF, 0);
  EXPECT_EQ(p.ctx.action, 0);
  EXPECT_FALSE(run(admin::RUN_OPTS, {}));
  EXPECT_TRUE(p.d.shows("Tolerance Hour : 15    Half :  0")) << p.d.dump();
}

TEST_F(Options, TheFormShowsItsTextsAndInformationWindow) {
  start();
  EXPECT_FALSE(run(admin::RUN_OPTS, {}));
  EXPECT_TRUE(p.d.shows("VRL! Run-Time Setup"));
  EXPECT_TRUE(p.d.shows("Edit Run-Time Setup - Press ^ENTER to Save - ^ESC Abort"));
  EXPECT_TRUE(p.d.shows("Window 31 line one"));
  EXPECT_TRUE(p.d.shows("Press ENTER to Save & Continue"));
  EXPECT_EQ(p.d.beeps(), 1);  // as it opens
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kEsc}));
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kReject}));
}

TEST_F(Options, GlobalCodeIsSkippedByCursorAndPassUnlessAccountCodesIsGlobal) {
  struct Case {
    const char* codes;
    bool looked_up;  // the pass reaches the global code, which is not on file
    int cursor_after_codes;
  };
  for (Case c : {Case{"U", false, kDelayRow}, Case{"E", false, kDelayRow}, Case{"G", true, kGlobalRow}}) {
    TestSite s;
    s.change_setup([&](data::VtsRec& v) {
      v.ACCT_CODES = c.codes;
      v.GLOBAL_CODE = "BOGUS";
    });
    Program q;
    q.open(s);
    q.sign_on(kBoss);
    q.d.keys({key::kAccept});
    bool returned = false;
    q.run([&] { admin::RUN_OPTS(q.ctx); }, &returned);
    EXPECT_EQ(returned, !c.looked_up) << c.codes;
    EXPECT_EQ(q.d.shows("Account Code Table"), c.looked_up) << c.codes << "\n" << q.d.dump();

    Program r;
    r.open(s);
    r.sign_on(kBoss);
    r.d.keys(enters(kToDelay));
    r.run([&] { admin::RUN_OPTS(r.ctx); });
    EXPECT_EQ(r.d.backend().shown().cursor_row(), c.cursor_after_codes) << c.codes;
  }
}

TEST_F(Options, BlankCodesAreAcceptedWithoutALookUp) {
  site.change_setup([](data::VtsRec& v) {
    v.ACCT_CODES = "G";
    v.GLOBAL_CODE.clear();
    v.DEF_WCODE.clear();
  });
  start();
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kAccept})) << p.d.dump();
  EXPECT_FALSE(p.d.shows("Code Table"));
}

TEST_F(Options, AWorkCodeNotOnFileStopsThePassAtItsField) {
  site.change_setup([](data::VtsRec& v) {
    v.DEF_WCODE = "ZZ";
    v.TOL_HOUR = 6000;
  });
  start();
  EXPECT_FALSE(run(admin::RUN_OPTS, enters(kToTolHour) + std::vector<Keys>{"30", key::kAccept}));
  EXPECT_TRUE(p.d.shows("THIS WORK CODE IS NOT ON FILE!  PRESS F5 FOR LIST")) << p.d.dump();
  EXPECT_EQ(cursor_row(), kWorkCodeRow);
  EXPECT_EQ(site.setup().TOL_HOUR, 6000);  // nothing saved
}

TEST_F(Options, F5OnTheWorkCodeOffersTheListAndTheChoiceReplacesTheField) {
  site.change_setup([](data::VtsRec& v) { v.DEF_WCODE.clear(); });
  start();
  // The list starts at the first code, V.
  EXPECT_TRUE(run(admin::RUN_OPTS, enters(kToWorkCode) + std::vector<Keys>{key::kF(5), key::kEnter, key::kAccept}))
      << p.d.dump();
  EXPECT_EQ(site.setup().DEF_WCODE, "V");
  EXPECT_EQ(p.ctx.action, 0);
  // The working copy of the default work code stays until the setup is read again.
  EXPECT_TRUE(p.ctx.def_wcode.blank());

  // Esc in the list leaves the field as it was.
  EXPECT_FALSE(run(admin::RUN_OPTS, enters(kToWorkCode) + std::vector<Keys>{key::kF(5), key::kEsc}));
  EXPECT_EQ(cursor_row(), kWorkCodeRow);
  EXPECT_EQ(p.ctx.setup.DEF_WCODE, "V");
  EXPECT_EQ(p.ctx.action, common::kChange);  // restored after the look-up
}

TEST_F(Options, AGlobalCodeNotOnFileOpensTheListAtOnce) {
  site.change_setup([](data::VtsRec& v) {
    v.ACCT_CODES = "G";
    v.GLOBAL_CODE = "9";
  });
  start();
  // The list starts where "9" would be, after the last code.
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kAccept, key::kEnter})) << p.d.dump();
  EXPECT_EQ(site.setup().GLOBAL_CODE, "2000-SHP");
  EXPECT_EQ(p.ctx.global_code, "9");  // the working copy is not refreshed by the form
}

TEST_F(Options, TheWorkingCopiesFollowEachCompletedFieldBeforeTheSave) {
  start();
  EXPECT_TRUE(p.ctx.emp_filter.blank());  // blank at the start of every run
  EXPECT_FALSE(run(admin::RUN_OPTS, {"R", key::kEnter, key::kEnter, key::kEnter, "R", key::kEnter, "E", key::kEnter,
                                     "00:45", key::kEnter}));
  EXPECT_EQ(p.ctx.emp_filter, "R");
  EXPECT_EQ(p.ctx.op_mode, "R");
  EXPECT_EQ(p.ctx.acct_method, "E");
  EXPECT_EQ(p.ctx.def_breaks, svc::time_of(0, 45));
  // Left without saving: the file keeps its record, the memory copy the edits.
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kReject}));
  EXPECT_EQ(site.setup().OP_MODE, "S");
  EXPECT_EQ(p.ctx.setup.OP_MODE, "R");
  // The next save writes them, and finds no change by another station.
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kAccept})) << p.d.dump();
  EXPECT_EQ(site.setup().OP_MODE, "R");
  EXPECT_EQ(site.setup().EMP_FILTER, "R");
}

TEST_F(Options, TurningBeepsOffSilencesThemAtOnce) {
  start();
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kEnter, key::kEnter, "N", key::kEnter, key::kAccept}));
  EXPECT_TRUE(p.ctx.beeps_off());
  EXPECT_EQ(p.d.beeps(), 1);  // the opening beep; the pass's is silent
  EXPECT_EQ(site.setup().BEEPS, "N");
}

TEST_F(Options, TheButtonTakesOnlyEnterAndBeepsWhateverTheSetting) {
  site.change_setup([](data::VtsRec& v) { v.BEEPS = "N"; });
  start();
  EXPECT_FALSE(run(admin::RUN_OPTS, enters(11) + std::vector<Keys>{"x"}));
  EXPECT_EQ(p.d.beeps(), 1);
  EXPECT_TRUE(p.d.shows("Press ENTER to Save & Continue"));
}

TEST_F(Options, AChangeByAnotherStationIsShownAndTheSaveWaitsForTheNextTry) {
  site.change_setup([](data::VtsRec& v) { v.BEEPS = "N"; });
  start();
  other_station_changes([](data::VtsRec& v) { v.BC_DELAY = 9; });
  EXPECT_FALSE(run(admin::RUN_OPTS, enters(kToTolHour) + std::vector<Keys>{"20", Keys::idle(1), key::kAccept}));
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION")) << p.d.dump();
  EXPECT_EQ(p.d.beeps(), 1);  // it sounds although beeps are off
  EXPECT_TRUE(p.d.shows("Bar Code Delay :  9"));  // the stored record is shown
  EXPECT_EQ(site.setup().TOL_HOUR, 0);
  EXPECT_EQ(site.setup().BC_DELAY, 9);
  EXPECT_EQ(cursor_row(), 2 + 3 - 1);  // back on the first field

  EXPECT_TRUE(run(admin::RUN_OPTS, enters(kToTolHour) + std::vector<Keys>{"20", key::kAccept})) << p.d.dump();
  EXPECT_EQ(site.setup().TOL_HOUR, 120000);
  EXPECT_EQ(site.setup().BC_DELAY, 9);
}

TEST_F(Options, ADataDirectorySettledInMemoryIsNoChangeByAnotherStation) {
  site.change_setup([](data::VtsRec& v) { v.DATA_PATH.clear(); });
  InDirectory in(site.data_dir);  // where the employee file is
  start();
  EXPECT_TRUE(run(admin::RUN_OPTS, {key::kAccept})) << p.d.dump();
  EXPECT_FALSE(p.d.shows("CHANGED BY ANOTHER STATION"));
}

TEST_F(Options, ALevel2UserGetsNeitherForm) {
  start();
  p.sign_on("DORA");
  for (auto form : {admin::RUN_OPTS, admin::SET_OPTS}) {
    EXPECT_TRUE(run(form, {key::kEnter}));
    EXPECT_TRUE(p.d.shows("a higher level of authorization!"));
    EXPECT_FALSE(p.d.shows("Setup"));
  }
}

// ---- the main setup ----

TEST_F(Options, TheMainSetupSavesWithF9) {
  start();
  EXPECT_FALSE(run(admin::SET_OPTS, {}));
  EXPECT_TRUE(p.d.shows("VRL! Main Setup"));
  EXPECT_TRUE(p.d.shows("Edit Main Setup - Press F9 to Save - ^ESC Abort"));
  EXPECT_TRUE(p.d.shows("Window 30 line one"));
  EXPECT_TRUE(run(admin::SET_OPTS, {"Harbor Freight Lines", key::kEnter, "12 Dock St", key::kF(9)})) << p.d.dump();
  EXPECT_EQ(site.setup().COMPANY, "Harbor Freight Lines");
  EXPECT_EQ(site.setup().ADDRESS1, "12 Dock St");
}

TEST_F(Options, ABlankUserCaptionReadsUser2AtOnce) {
  site.change_setup([](data::VtsRec& v) { v.USER2_LABEL = "Union"; });
  start();
  EXPECT_EQ(p.ctx.user2_caption, "Union");
  EXPECT_FALSE(run(admin::SET_OPTS, enters(5) + std::vector<Keys>{key::kDel, key::kDel, key::kDel, key::kDel,
                                                                  key::kDel, key::kEnter}));
  EXPECT_EQ(p.ctx.user2_caption, "User 2");
  EXPECT_FALSE(run(admin::SET_OPTS, enters(4) + std::vector<Keys>{"Shift", key::kEnter}));
  EXPECT_EQ(p.ctx.user1_caption, "Shift");
}

TEST_F(Options, ADataLocationThatIsNoDirectoryIsCleared) {
  InDirectory in(site.program_dir);
  start();
  std::vector<Keys> bad = enters(6) + std::vector<Keys>{"/no/such/place", key::kEnter};
  EXPECT_FALSE(run(admin::SET_OPTS, bad));
  EXPECT_TRUE(p.d.shows("COULD NOT FIND DATA FILES! - PRESS ANY KEY & RETRY")) << p.d.dump();
  EXPECT_EQ(p.d.beeps(), 2);  // as it opens, and the message

  EXPECT_FALSE(run(admin::SET_OPTS, bad + std::vector<Keys>{"x"}));
  EXPECT_TRUE(p.ctx.setup.DATA_PATH.blank());
  EXPECT_EQ(svc::current_directory() + "/", site.program_dir);
  EXPECT_EQ(cursor_row(), 4 + 11 - 1);  // still on the field

  // A directory that exists is taken; the current directory is the program's again.
  EXPECT_TRUE(run(admin::SET_OPTS, enters(6) + std::vector<Keys>{site.data_dir.c_str(), key::kEnter, key::kEnter}))
      << p.d.dump();
  EXPECT_EQ(site.setup().DATA_PATH, site.data_dir);
  EXPECT_EQ(svc::current_directory() + "/", site.program_dir);
}

}  // namespace
