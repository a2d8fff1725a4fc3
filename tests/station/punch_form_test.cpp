// The punch form and the badge punch: the account-code policy, the
// picker, the confirmation field and the record written.

#include <gtest/gtest.h>

#include "services/tui/keys.h"
#include "station/punch.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using testing_support::Keys;
namespace key = svc::key;

class PunchForm : public StationTest {
 protected:
  void SetUp() override {
    add_person(kMaria);
    add_account("2000-PRD", "Production");
    add_account("3000-SHP", "Shipping");
    add_account("GENERAL", "General Labor");
  }
  bool punch(std::initializer_list<Keys> script, int background = 1) {
    open_station();
    sign_on(kMaria);
    ctx.action = common::kAdd;
    d.keys(script);
    return d.run([&] { station::TC_UPD(ctx, background); });
  }
  std::vector<data::VtiRec> punches() { return all<data::VtiRec>("VTIME"); }
};

TEST_F(PunchForm, FirstPunchInUserModeOffersTheDefaultAccount) {
  EXPECT_FALSE(punch({}));
  EXPECT_TRUE(d.shows("Account Code   : GENERAL")) << d.dump();
  EXPECT_TRUE(d.shows("Enter Your Account Code or Press ENTER for List"));
  EXPECT_EQ(d.beeps(), 1);  // as the form opens
  EXPECT_TRUE(punch({key::kEnter, key::kEnter}));
  auto p = punches();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].PUNCH, "I");
  EXPECT_EQ(p[0].ACCOUNT, "GENERAL");
  EXPECT_EQ(p[0].ABS_CODE, "W");
  EXPECT_EQ(p[0].DATE, today());
  EXPECT_EQ(p[0].ATIME, svc::time_of(9, 0));
  EXPECT_EQ(ctx.action, common::kDone);
}

TEST_F(PunchForm, TheConfirmationTakesOnlyEnter) {
  EXPECT_FALSE(punch({key::kEnter, 'x', key::kF(2)}));
  EXPECT_TRUE(d.shows("Please Punch In")) << d.dump();
  EXPECT_TRUE(d.shows("Press ENTER to Punch In"));
  EXPECT_EQ(d.beeps(), 3);
  EXPECT_TRUE(punches().empty());
  // Esc leaves without punching; the action stays.
  EXPECT_TRUE(punch({key::kEnter, key::kEsc}));
  EXPECT_TRUE(punches().empty());
  EXPECT_EQ(ctx.action, common::kAdd);
}

TEST_F(PunchForm, AnUnknownCodeOpensThePicker) {
  add_punch(kMaria, today() - 1, svc::time_of(16, 0), "O", "2000-PRD");
  // After an Out the account field is blank: Enter lists the codes.
  EXPECT_FALSE(punch({key::kEnter}));
  EXPECT_TRUE(d.shows("Select Your Time Card Account & press the ENTER key")) << d.dump();
  EXPECT_TRUE(d.shows("3000-SHP   Shipping"));
  // A typed code starts the list there; Enter picks it, Enter punches.
  EXPECT_TRUE(punch({"3", key::kEnter, key::kEnter, key::kEnter}));
  auto p = punches();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].ACCOUNT, "3000-SHP");
  EXPECT_EQ(p[1].PUNCH, "I");
  // Leaving the picker goes back to the field.
  EXPECT_FALSE(punch({"ZZZ", key::kEnter, key::kEsc}));
  EXPECT_TRUE(d.shows("Enter Your Account Code or Press ENTER for List")) << d.dump();
  EXPECT_EQ(punches().size(), 2u);
}

TEST_F(PunchForm, AnOutCarriesTheAccountOfTheIn) {
  add_punch(kMaria, today(), svc::time_of(7, 0), "I", "2000-PRD");
  EXPECT_TRUE(punch({key::kAccept}));
  auto p = punches();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].PUNCH, "O");
  EXPECT_EQ(p[1].ACCOUNT, "2000-PRD");
}

TEST_F(PunchForm, GlobalAndEmployeeAccountsNeedNoEntry) {
  setup([](data::VtsRec& v) { v.ACCT_CODES = "G"; });
  EXPECT_TRUE(punch({key::kEnter}));
  setup([](data::VtsRec& v) { v.ACCT_CODES = "E"; });
  EXPECT_TRUE(punch({key::kEnter}));
  auto p = punches();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].ACCOUNT, "GENERAL");
  EXPECT_EQ(p[1].ACCOUNT, "2000-PRD");
  EXPECT_FALSE(d.shows("Account Code"));
}

TEST_F(PunchForm, AnEmptyAccountFileAsksForAFirstRecord) {
  svc::RecFile<data::Cm2Rec> cm2;
  ASSERT_EQ(cm2.open(data_file("CODES2")), svc::kOk);
  ASSERT_EQ(cm2.empty(), svc::kOk);
  EXPECT_FALSE(punch({key::kEnter}));
  EXPECT_TRUE(d.shows("No Data Records Could by Found!")) << d.dump();
  EXPECT_FALSE(punch({key::kEnter, 'N'}));
  EXPECT_TRUE(d.shows("Enter Your Account Code or Press ENTER for List"));
  EXPECT_TRUE(punches().empty());
}

TEST_F(PunchForm, FromTheTableTheWindowShowsItsInformationLines) {
  svc::RecFile<data::MesRec> mes;
  ASSERT_EQ(mes.open(data_file("MESYS")), svc::kOk);
  mes.rec.WINDOW = 3;
  mes.rec.LINES.LINE1 = "Punch window line one";
  ASSERT_EQ(mes.add(), svc::kOk);
  EXPECT_FALSE(punch({}, 0));
  EXPECT_TRUE(d.shows("Punch window line one")) << d.dump();
  EXPECT_FALSE(punch({}, 1));
  EXPECT_FALSE(d.shows("Punch window line one"));
}

TEST_F(PunchForm, TheBadgePunchConfirmsAndWaits) {
  setup([](data::VtsRec& v) { v.TOL_HOUR = 7 * svc::kMinute; });
  d.clock().set(today(), svc::time_of(7, 53, 20));
  open_station();
  sign_on(kMaria);
  ctx.action = common::kAdd;
  EXPECT_TRUE(d.run([&] { station::BC_UPD(ctx); }));
  EXPECT_EQ(d.backend().pauses(), 4);
  EXPECT_TRUE(d.shows("Maria Anderson has Punched In at 8:00AM")) << d.dump();
  auto p = punches();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].ATIME, svc::time_of(8, 0));
  EXPECT_EQ(p[0].ACCOUNT, "GENERAL");
  EXPECT_EQ(ctx.action, common::kDone);
}

// Another station punches Maria in while her form is open: her Enter adds
// no second In; the form shows what is on file and offers the Out.
TEST_F(PunchForm, APunchOnFileSinceTheFormOpenedIsShownNotDoubled) {
  svc::RecFile<data::VtiRec> other;
  ASSERT_EQ(other.open(data_file("VTIME")), svc::kOk);
  int idles = 0;
  bool shown = false;
  open_station();
  sign_on(kMaria);
  ctx.action = common::kAdd;
  d.con().set_idle([&] {
    if (++idles == 1) {
      other.clear();
      other.rec.EMP = kMaria.emp;
      other.rec.EMPNAME.LAST = kMaria.last;
      other.rec.EMPNAME.FIRST = kMaria.first;
      other.rec.DATE = today();
      other.rec.ATIME = svc::time_of(8, 55);
      other.rec.PUNCH = "I";
      other.rec.ACCOUNT = "3000-SHP";
      ASSERT_EQ(other.add(), svc::kOk);
    } else {
      shown = shown || (d.shows("CHANGED BY ANOTHER STATION - Punched In at 8:55AM") && d.shows("Punch Out"));
    }
  });
  // Enter, (the other punch), Enter to punch; the form again, and the Out
  // punched from it.
  d.keys({key::kEnter, Keys::idle(1), key::kEnter, Keys::idle(1), key::kEnter, key::kEnter});
  EXPECT_TRUE(d.run([&] { station::TC_UPD(ctx, 1); }));
  EXPECT_TRUE(shown) << d.dump();
  auto p = punches();
  ASSERT_EQ(p.size(), 2u) << d.dump();
  EXPECT_EQ(p[1].PUNCH, "O");
  EXPECT_EQ(p[1].ACCOUNT, "3000-SHP");
  EXPECT_EQ(ctx.action, common::kDone);
}

// A badge punch takes its account as a keyboard punch would, by the site's
// policy, on every punch of the day (In, Out and the next In).
TEST_F(PunchForm, TheBadgePunchFollowsTheAccountPolicy) {
  struct Case {
    const char* policy;
    const char* accounts[3];  // of In, Out, In
  };
  // Maria's own account is 2000-PRD; the site's global code GENERAL; her
  // first In under U has no account of a latest punch to follow.
  const Case cases[] = {
      {"U", {"GENERAL", "GENERAL", "GENERAL"}},
      {"G", {"GENERAL", "GENERAL", "GENERAL"}},
      {"E", {"2000-PRD", "2000-PRD", "2000-PRD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    svc::RecFile<data::VtiRec> vti;
    ASSERT_EQ(vti.open(data_file("VTIME")), svc::kOk);
    ASSERT_EQ(vti.empty(), svc::kOk);
    vti.close();
    setup([&](data::VtsRec& v) { v.ACCT_CODES = c.policy; });
    open_station();
    sign_on(kMaria);
    for (int i = 0; i < 3; ++i) {
      ctx.action = common::kAdd;
      d.clock().set(today(), svc::time_of(8 + i, 0));
      EXPECT_TRUE(d.run([&] { station::BC_UPD(ctx); }));
    }
    auto p = punches();
    ASSERT_EQ(p.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p[static_cast<std::size_t>(i)].PUNCH, i == 1 ? "O" : "I");
      EXPECT_EQ(p[static_cast<std::size_t>(i)].ACCOUNT, c.accounts[i]) << i;
    }
  }
  // U follows the latest punch's account: an In after an Out on 3000-SHP.
  svc::RecFile<data::VtiRec> vti;
  ASSERT_EQ(vti.open(data_file("VTIME")), svc::kOk);
  ASSERT_EQ(vti.empty(), svc::kOk);
  vti.close();
  add_punch(kMaria, today() - 1, svc::time_of(16, 0), "O", "3000-SHP");
  setup([&](data::VtsRec& v) { v.ACCT_CODES = "U"; });
  open_station();
  sign_on(kMaria);
  ctx.action = common::kAdd;
  EXPECT_TRUE(d.run([&] { station::BC_UPD(ctx); }));
  auto p = punches();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].ACCOUNT, "3000-SHP");
}

}  // namespace
