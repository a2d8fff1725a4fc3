// The code tables: the update forms with their duplicate and other-station
// checks, the replacement of a changed code in the data files, the table
// and the Codes menu.

#include <algorithm>
#include <vector>

#include "admin/codes.h"
#include "services/tui/keys.h"
#include "tests/admin/emp_codes_site.h"

namespace {

namespace key = svc::key;
using admin_test::Keys;
using admin_test::kToday;
using admin_test::Site;

// SetUp gives the tests fixed numbers to count. SHOP is held by two employees, one schedule and
// one punch, and ADMIN by one employee, no schedule and one punch. Changing this data means
// changing the expected {2, 1, 1} and {1, 0, 1} below.
class Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    s.add_dept("SHOP", "Machine Shop");
    s.add_dept("ADMIN", "Administration");
    s.add_employee("Moreno", "Lucia", "200", "SHOP");
    // The punch copies its number, name and department from the employee buffer, so it must follow
    // Moreno's add directly. After Baker is added the buffer holds Baker.
    s.add_punch(s.ctx.EMP.rec, kToday);
    s.add_schedule(s.ctx.EMP.rec, kToday);
    s.add_employee("Baker", "Tom", "100", "SHOP");
    s.add_employee("Chen", "Wei", "300", "ADMIN");
    s.add_punch(s.ctx.EMP.rec, kToday);
  }

  // Reads department `code` into the CODES buffer, as the table does.
  void read_dept(const char* code) {
    // The form changes the record that is current in COD, so the lookup must succeed first.
    // Clearing drops what an earlier add left in the other fields.
    s.ctx.COD.clear();
    s.ctx.COD.rec.DEPT = code;
    ASSERT_EQ(s.ctx.COD.get(data::CodRec::DEPT_KEY), svc::kOk);
  }

  std::vector<std::string> depts() {
    std::vector<std::string> v;
    // The file is read through a handle of its own, so the list shows what was written and not
    // what the form has in its buffer. Absence codes share this file and have a blank DEPT, hence
    // the test.
    for (const auto& r : admin_test::all<data::CodRec>(s.ctx.names.CODES))
      if (!r.DEPT.blank()) v.push_back(r.DEPT.str());
    std::sort(v.begin(), v.end());
    return v;
  }

  // How many employees, schedules and punches hold department `code`.
  std::vector<long> holding(const char* code) {
    auto emps = s.employees();
    auto trx = s.schedules();
    auto vti = s.punches();
    // One generic lambda serves the three record types, since each has a DEPT field. The result
    // order is employees, schedules, punches.
    auto n = [&](const auto& v) {
      return static_cast<long>(std::count_if(v.begin(), v.end(), [&](const auto& r) { return r.DEPT == code; }));
    };
    return {n(emps), n(trx), n(vti)};
  }

  // Types the new code, passes the description with Enter and saves with the third Enter. The keys
  // in `answer` then meet the question about the data files. The result is true when the form has
  // returned and false when it still waits after the last key.
  bool change_shop_to_plant(const std::vector<Keys>& answer) {
    read_dept("SHOP");
    s.ctx.action = common::kChange;
    s.d.keys({"plant", key::kEnter, key::kEnter, key::kEnter});
    s.d.keys(answer);
    return s.d.run([&] { admin::DEPT_UPD(s.ctx); });
  }

  Site s;
};

TEST_F(Codes, ShopToPlantWithYesChangesEveryRecordThatHeldShop) {
  ASSERT_TRUE(change_shop_to_plant({"Y"})) << s.d.dump();
  EXPECT_EQ(s.ctx.action, common::kDone);
  EXPECT_EQ(depts(), (std::vector<std::string>{"ADMIN", "PLANT"}));
  EXPECT_EQ(holding("PLANT"), (std::vector<long>{2, 1, 1}));
  EXPECT_EQ(holding("SHOP"), (std::vector<long>{0, 0, 0}));
  // ADMIN keeps its counts, which shows that the replacement picks records by their old code.
  EXPECT_EQ(holding("ADMIN"), (std::vector<long>{1, 0, 1}));
}

// The code record is written before the question is asked, so "n" leaves PLANT in the code table
// while the data files go on holding SHOP.
TEST_F(Codes, ShopToPlantWithNoLeavesTheDataFiles) {
  ASSERT_TRUE(change_shop_to_plant({"n"})) << s.d.dump();
  EXPECT_EQ(depts(), (std::vector<std::string>{"ADMIN", "PLANT"}));
  EXPECT_EQ(holding("SHOP"), (std::vector<long>{2, 1, 1}));
  EXPECT_EQ(holding("PLANT"), (std::vector<long>{0, 0, 0}));
}

TEST_F(Codes, EscOnTheQuestionKeepsTheFormOpenOnTheWrittenCode) {
  ASSERT_FALSE(change_shop_to_plant({key::kEsc})) << s.d.dump();
  EXPECT_EQ(depts(), (std::vector<std::string>{"ADMIN", "PLANT"}));
  EXPECT_EQ(holding("SHOP"), (std::vector<long>{2, 1, 1}));
  EXPECT_TRUE(s.d.shows("Department Code Update Form")) << s.d.dump();
}

// After Esc, the three Enters pass the code, the description and the save field again, and Y
// answers the second question.
TEST_F(Codes, AfterEscASecondSaveAsksAgainForTheCodeTheFilesHold) {
  // Saved again as a change of the record just written (no other-station
  // complaint), and the question is asked again: the files still hold SHOP.
  ASSERT_TRUE(change_shop_to_plant({key::kEsc, key::kEnter, key::kEnter, key::kEnter, "Y"})) << s.d.dump();
  EXPECT_EQ(s.ctx.action, common::kDone);
  EXPECT_EQ(depts(), (std::vector<std::string>{"ADMIN", "PLANT"}));
  EXPECT_EQ(holding("PLANT"), (std::vector<long>{2, 1, 1}));
}

TEST_F(Codes, AnAbsCodeOnFileIsRefused) {
  s.add_abs("VAC", "Vacation");
  // add_abs leaves the VAC record in the buffer, and the add has to start from a blank one. The
  // typed "vac" is refused against "VAC", so case does not get a duplicate past the check.
  s.ctx.COD.clear();
  s.ctx.action = common::kAdd;
  s.d.keys({"vac", key::kEnter});
  ASSERT_FALSE(s.d.run([&] { admin::ABS_UPD(s.ctx); }));
  EXPECT_TRUE(s.d.shows("THIS ABS WORK CODE IS ALREADY ON FILE")) << s.d.dump();
  auto all = admin_test::all<data::CodRec>(s.ctx.names.CODES);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& r) { return r.ABS == "VAC"; }), 1);
}

// The department is read first, so the form works from a copy that is out of date once the second
// handle has written. Reading it after that write would leave no difference to detect.
TEST_F(Codes, AChangeMadeAtAnotherStationIsShownAndNothingWritten) {
  read_dept("SHOP");
  {
    svc::RecFile<data::CodRec> other;
    ASSERT_EQ(other.open(s.ctx.names.CODES), svc::kOk);
    ASSERT_EQ(other.get_pos(s.ctx.COD.position()), svc::kOk);
    other.rec.DEPT_DESC = "Changed Elsewhere";
    ASSERT_EQ(other.put(), svc::kOk);
  }
  s.ctx.action = common::kChange;
  s.d.keys({"plant", key::kEnter, "Mine", key::kEnter, key::kEnter});
  ASSERT_FALSE(s.d.run([&] { admin::DEPT_UPD(s.ctx); }));
  EXPECT_TRUE(s.d.shows("CHANGED BY ANOTHER STATION")) << s.d.dump();
  // The form now shows the description from the file in place of the typed "Mine". The code stays
  // SHOP too, so no part of the change was stored.
  EXPECT_TRUE(s.d.shows("Changed Elsewhere"));
  EXPECT_EQ(depts(), (std::vector<std::string>{"ADMIN", "SHOP"}));
}

TEST_F(Codes, TheTableAddsAndDeletesThroughTheForm) {
  s.add_account("1000-ADM", "Administration");
  // Ins opens the form from the table, and the keys end after the save, so the table is still open
  // and run returns false. The typed "9000-new" is listed in capitals.
  s.d.keys({key::kIns, "9000-new", key::kEnter, "New Account", key::kEnter, key::kEnter});
  ASSERT_FALSE(s.d.run([&] { admin::CODE_TBL(s.ctx, common::kAccountCode); }));
  EXPECT_TRUE(s.d.shows("9000-NEW")) << s.d.dump();
  EXPECT_TRUE(s.d.shows("Account Code Table"));
  ASSERT_EQ(admin_test::all<data::Cm2Rec>(s.ctx.names.CODES2).size(), 2u);

  // End: the new code, last in code order; Del and the confirmation.
  s.d.keys({key::kEnd, key::kDel, key::kEnter, key::kEsc});
  ASSERT_TRUE(s.d.run([&] { admin::CODE_TBL(s.ctx, common::kAccountCode); })) << s.d.dump();
  auto left = admin_test::all<data::Cm2Rec>(s.ctx.names.CODES2);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].ACCOUNT, "1000-ADM");
}

// The file itself is not empty, since SetUp stored two departments in it. The list counts as empty
// because none of its records has an absence code.
TEST_F(Codes, AnEmptyListOffersAFirstCode) {
  s.d.keys({});
  ASSERT_FALSE(s.d.run([&] { admin::CODE_TBL(s.ctx, common::kAbsCode); }));
  EXPECT_TRUE(s.d.shows("No Data Records Could by Found!")) << s.d.dump();
}

struct MenuLabel {
  const char* setting;
  const char* entry;
  const char* table;
};

class CodesMenu : public Codes, public ::testing::WithParamInterface<MenuLabel> {};

TEST_P(CodesMenu, EntryFourCarriesTheUserDefinedName) {
  // The constructor of Site has already copied the setup options, so a label set later reaches the
  // menu only through another copy.
  s.ctx.setup.USER1_LABEL = GetParam().setting;
  s.ctx.copy_setup_options();
  // Without keys the menu is just drawn, so entry 4 can be read. The second run then chooses it
  // and checks the title of the table it opens.
  s.d.keys({});
  ASSERT_FALSE(s.d.run([&] { admin::CD_MENU(s.ctx); }));
  EXPECT_TRUE(s.d.shows(GetParam().entry)) << s.d.dump();
  s.d.keys({"4"});
  ASSERT_FALSE(s.d.run([&] { admin::CD_MENU(s.ctx); }));
  EXPECT_TRUE(s.d.shows(GetParam().table)) << s.d.dump();
}

// The first row expects different wording in the menu and in the table title, while the second
// expects "Shift" in both.
INSTANTIATE_TEST_SUITE_P(BlankAndSet, CodesMenu,
                         ::testing::Values(MenuLabel{"", " 4. User Defined Codes", "User 1 Code Table"},
                                           MenuLabel{"Shift", " 4. Shift", "Shift Code Table"}));

}  // namespace
