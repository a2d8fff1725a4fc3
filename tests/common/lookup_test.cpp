// The code pick list (LOOKUP) and the "not on file" messages (CHK_CODE).

#include <gtest/gtest.h>

#include "common/context.h"
#include "common/dos.h"
#include "common/lookup.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

namespace key = svc::key;
using testing_support::ScreenDriver;
using testing_support::TempDir;

// Members are built in the order they are declared, and ctx takes the console, the clock and dos,
// so it has to come after them. They are destroyed the other way round, so the record files go
// before the directory that holds them.
struct Codes : ::testing::Test {
  TempDir dir;
  ScreenDriver d;
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  svc::RecFile<data::CodRec> cod;
  svc::RecFile<data::Cm1Rec> cm1;
  svc::RecFile<data::Cm2Rec> cm2;

  void SetUp() override {
    // core() gives the three files, each of another record type, one common pointer type, so a
    // single loop can create and open them. Only cod gets records afterwards; cm1 and cm2 stay
    // empty.
    for (auto* f : {&cod.core(), &cm1.core(), &cm2.core()}) {
      std::string path = dir.file(std::string(f->decl().base) + ".DAT");
      ASSERT_EQ(f->create(path), svc::kOk);
      ASSERT_EQ(f->open(path, svc::OpenMode::Shared), svc::kOk);
    }
    for (const char* code : {"ADMIN", "MAINT", "SALES", "SHIP", "SHOP"}) {
      cod.clear();
      cod.rec.DEPT = code;
      cod.rec.DEPT_DESC = std::string("Dept ") + code;
      ASSERT_EQ(cod.add(), svc::kOk);
    }
    ctx.copy_setup_options();
  }
  common::CodeFiles files() { return {&cod, &cm1, &cm2}; }
  // Returns true when LOOKUP came back, and false when the keys ran out while it was still
  // waiting. The action is set to kSelect first, so a later kDone can only come from a choice made
  // in the list.
  bool lookup(int kind, const char* typed, std::initializer_list<testing_support::Keys> keys) {
    cod.clear();
    cod.rec.DEPT = typed;
    // Found or not, the buffer holds the typed code, as the form leaves it.
    (void)cod.get(data::CodRec::DEPT_KEY);
    ctx.action = common::kSelect;
    d.keys(keys);
    return d.run([&] { common::LOOKUP(ctx, files(), kind); });
  }
};

// The list opens on SHIP and one Down reaches SHOP. Had it opened at the top, the same keys would
// have picked MAINT, so the result proves the starting place too.
TEST_F(Codes, StartsAtTheCodeTypedAndEnterPicksTheHighlightedOne) {
  // "SH" is not a code: the list starts at the first code after it.
  ASSERT_TRUE(lookup(common::kDeptCode, "SH", {key::kDown, key::kEnter})) << d.dump();
  EXPECT_EQ(ctx.action, common::kDone);
  EXPECT_EQ(cod.rec.DEPT, "SHOP");
  EXPECT_EQ(cod.rec.DEPT_DESC, "Dept SHOP");
  EXPECT_TRUE(d.shows("Department Code Table"));
}

TEST_F(Codes, LeavingWithoutAChoiceKeepsTheActionAndTheBuffer) {
  for (int k : {key::kEsc, key::kReject, key::kF(9)}) {
    ASSERT_TRUE(lookup(common::kDeptCode, "MAINT", {k})) << key::name(k);
    EXPECT_EQ(ctx.action, common::kSelect);
    EXPECT_EQ(cod.rec.DEPT, "MAINT");
  }
}

// The account list has nothing to show although five department codes are on file. Without a key
// the first run stops with the message still up; the second starts over and Enter closes it.
TEST_F(Codes, AnEmptyListSaysSoAndReturnsWithoutACode) {
  ctx.action = common::kSelect;
  d.keys({});
  ASSERT_FALSE(d.run([&] { common::LOOKUP(ctx, files(), common::kAccountCode); }));
  EXPECT_TRUE(d.shows("No Codes Found!")) << d.dump();
  EXPECT_TRUE(d.shows("You must setup your codes first."));
  d.keys({key::kEnter});
  ASSERT_TRUE(d.run([&] { common::LOOKUP(ctx, files(), common::kAccountCode); }));
  EXPECT_EQ(ctx.action, common::kSelect);
}

struct Message {
  int kind;
  const char* text;
};

TEST_F(Codes, NotOnFileMessagesByKind) {
  const Message cases[] = {{1, "This ABS Code is Not on File!"},        {2, "This EEO Code is Not on File!"},
                           {3, "This Department Code is Not on File!"}, {4, "This User 1 Code is Not on File!"},
                           {5, "This Union Code is Not on File!"},      {6, "This Key Event Code is Not on File!"},
                           {7, "This Account Code is Not on File!"},    {8, "This Employee is Not on File!"}};
  // The text for kind 5 takes its name from this label. SetUp copied the options before the label
  // was set, so they are copied again.
  ctx.setup.USER2_LABEL = "Union";
  ctx.copy_setup_options();
  for (const auto& c : cases) {
    common::CHK_CODE(ctx, c.kind, svc::kErrNoRecord, "Record Not Found");
    EXPECT_EQ(ctx.message, c.text) << "kind " << c.kind;
  }
  // One beep for each of the eight messages, counted before the next call can add to them. An
  // error other than a missing record shows the error's own text in place of the one for the kind.
  EXPECT_EQ(d.beeps(), 8);
  common::CHK_CODE(ctx, 3, svc::kErrEngine, "disk I/O error");
  EXPECT_EQ(ctx.message, "File Error! - disk I/O error");
}

}  // namespace
