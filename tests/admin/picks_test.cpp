// The pick helper gives the caller's action back however a list ends, and
// the code field's rule tells a blank, a code on file and one that is not.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "admin/picks.h"
#include "common/context.h"
#include "common/lookup.h"
#include "services/sys/program.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

class Picks : public ::testing::Test {
 protected:
  TestSite site;
  Program p;

  void SetUp() override {
    for (const char* a : {"1000-ADM", "2000-PRD"}) {
      data::Cm2Rec c;
      c.ACCOUNT = a;
      site.add(c);
    }
    p.open(site);
    p.sign_on(kBoss);
  }

  // Runs `list` on the key script with the form's action 2 (a change):
  // whether it picked, and the action afterwards.
  std::pair<bool, int> run(std::initializer_list<Keys> script, const std::function<bool()>& list) {
    p.ctx.action = common::kChange;
    p.d.keys(script);
    bool picked = false;
    bool returned = false;
    p.run([&] { picked = list(); }, &returned);
    EXPECT_TRUE(returned);
    return {picked, p.ctx.action};
  }
};

TEST_F(Picks, EveryListGivesTheActionBackOnAPickAndOnEsc) {
  const struct {
    const char* name;
    std::function<bool(admin::Context&)> list;
  } lists[] = {
      {"code list", [](admin::Context& c) { return admin::pick_code(c, common::kAccountCode); }},
      {"employee list", [](admin::Context& c) { return admin::pick_employee(c); }},
      {"calendar", [](admin::Context& c) { return admin::pick_date(c) != 0; }},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(run({key::kEnter}, [&] { return l.list(p.ctx); }), std::make_pair(true, int{common::kChange}));
    EXPECT_EQ(run({key::kEsc}, [&] { return l.list(p.ctx); }), std::make_pair(false, int{common::kChange}));
  }
  // The calendar for reference leaves the action as it was too.
  EXPECT_EQ(run({key::kEsc}, [&] {
              admin::show_calendar(p.ctx);
              return false;
            }).second,
            common::kChange);
}

TEST_F(Picks, AnErrorStopInsideAListStillGivesTheActionBack) {
  p.ctx.action = common::kDelete;
  EXPECT_THROW(admin::pick(p.ctx,
                           [&] {
                             EXPECT_EQ(p.ctx.action, common::kSelect);
                             p.ctx.action = common::kDone;
                             throw svc::ProgramExit(1);
                           }),
               svc::ProgramExit);
  EXPECT_EQ(p.ctx.action, common::kDelete);
}

TEST_F(Picks, ACodeFieldTakesABlankOrACodeOnFile) {
  EXPECT_TRUE(admin::code_on_file(p.ctx, common::kAccountCode, "", "CODES2 Error: "));
  EXPECT_TRUE(admin::code_on_file(p.ctx, common::kAccountCode, "2000-PRD", "CODES2 Error: "));
  EXPECT_EQ(p.ctx.CM2.rec.ACCOUNT, "2000-PRD");
  EXPECT_FALSE(admin::code_on_file(p.ctx, common::kAccountCode, "3000-XYZ", "CODES2 Error: "));
  EXPECT_EQ(admin::read_code(p.ctx, common::kAccountCode, "3000-XYZ"), svc::kErrNoRecord);

  // F5: the list starts at the code typed, and the code picked replaces it.
  svc::Text<9> code = "2000-PRD";
  p.ctx.action = common::kChange;
  p.d.keys({key::kUp, key::kEnter});
  p.run([&] { EXPECT_TRUE(admin::pick_code_into(p.ctx, common::kAccountCode, code)); });
  EXPECT_EQ(code, "1000-ADM");
  EXPECT_EQ(p.ctx.action, common::kChange);
}

}  // namespace
