// vrl's printer settings: the default printers of the setup record and the
// bar-code settings of the label entries.
#include <gtest/gtest.h>

#include "admin/printer_setup.h"
#include "admin/startup.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// Each test gets its own site with two printer models and one bar-code entry on file, all written
// before p opens the site and the boss signs on.
class PrinterSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Epson FX-80", "LaserJet II"}) {
      data::PriRec model;
      model.NAME = name;
      site.add(model);
    }
    // QUALITY and SIZE stay unset here, so finding "Letter" and "10" in the file later proves that
    // the form saved. DENSITY 2 is the value a refused save must leave alone.
    data::DefRec d;
    d.REPORT = "BC_SHEET";
    d.TITLE = "Employee Badges - Label Sheets";
    d.ACCESS = 1;
    d.PRINTER = "H. LaserJet 300 DPI";
    d.PORT = "LPT1";
    d.PRINT_NAME = "Y";
    d.BC_TYPE = 5;
    d.BC_HEIGHT = 2;
    d.PASSES = 2;
    d.DENSITY = 2;
    d.LPI = 6;
    d.CPI = 10;
    d.RATIO = 3;
    d.PAGE_LEN = 66;
    site.add(d);
    p.open(site);
    p.sign_on(kBoss);
  }
  // Reads the stored record rather than the copy in p.ctx, so only what was really saved counts.
  // front() needs at least one record on file.
  data::VtsRec stored_setup() { return site.all<data::VtsRec>().front(); }
  data::DefRec stored_entry() { return site.all<data::DefRec>().front(); }

  // BC_SETUP over the entry, as the report library table calls it.
  bool run_bc(const std::vector<Keys>& keys) {
    admin::G_OPENFILES(p.ctx, 5, false);
    // BC_SETUP edits the record already in the buffer, so next() has to load the entry first.
    // stop() ends the sequential read and leaves the record in place.
    p.ctx.DEF.set_order();
    EXPECT_EQ(p.ctx.DEF.next(), svc::kOk);
    p.ctx.DEF.stop();
    p.ctx.action = common::kChange;
    p.d.keys(keys);
    // Stays false when the keys run out while the form is still waiting, which is how a refused
    // save shows.
    bool returned = false;
    p.run([&] { admin::BC_SETUP(p.ctx); }, &returned);
    return returned;
  }

  TestSite site;
  Program p;
};

TEST_F(PrinterSetup, OnlyPrinterOneMustBeAModel) {
  p.d.keys({"NOSUCH", key::kEnter});
  p.run([&] { admin::PRT_SETUP(p.ctx); });
  EXPECT_TRUE(p.d.shows("PRINTER IS NOT ON FILE! - PRESS F5 FOR LIST")) << p.d.dump();

  Program q;
  q.open(site);
  q.sign_on(kBoss);
  // Printer #1 blank, #2 any name; F9 saves.
  q.d.keys({key::kEnter, key::kEnter, "Whatever", key::kF(9)});
  bool returned = false;
  q.run([&] { admin::PRT_SETUP(q.ctx); }, &returned);
  EXPECT_TRUE(returned) << q.d.dump();
  EXPECT_EQ(stored_setup().PRINTER2, "Whatever");
  EXPECT_EQ(q.ctx.action, common::kDone);
}

TEST_F(PrinterSetup, F5PicksAModelFromThePrinterTable) {
  // The list answers to the "L" already typed: Enter takes LaserJet II although Epson FX-80 comes
  // first by name, and the full name replaces the letter.
  p.d.keys({"L", key::kF(5), Keys::later(), key::kEnter, key::kF(9)});
  bool returned = false;
  p.run([&] { admin::PRT_SETUP(p.ctx); }, &returned);
  EXPECT_TRUE(returned) << p.d.dump();
  EXPECT_EQ(stored_setup().PRINTER1, "LaserJet II");
}

TEST_F(PrinterSetup, TheBarCodeFormSavesWithItsStoredTexts) {
  // Down to Print Density: Access, Name, Type, Printer, Location, Page, Height, Passes.
  std::vector<Keys> keys(8, Keys(key::kEnter));
  // The field opens with the 2 from SetUp; Del removes it so that the typed 3 stands alone.
  keys.push_back(Keys(key::kDel));
  keys.push_back("3");
  keys.push_back(key::kF(9));
  EXPECT_TRUE(run_bc(keys)) << p.d.dump();
  const data::DefRec e = stored_entry();
  EXPECT_EQ(e.DENSITY, 3);
  EXPECT_EQ(e.QUALITY, "Letter");
  EXPECT_EQ(e.SIZE, "10");
  EXPECT_EQ(p.ctx.action, common::kDone);
}

TEST_F(PrinterSetup, TheBarCodeFormRefusesAndKeepsTheEntry) {
  struct Case {
    std::vector<Keys> keys;
    const char* message;
  };
  // Steps past the given number of fields, counted from Access: 2 lands on Type, 3 on Printer, 8
  // on Print Density and 10 on CPI.
  auto to = [](int enters, std::vector<Keys> then) {
    std::vector<Keys> k(static_cast<std::size_t>(enters), Keys(key::kEnter));
    k.insert(k.end(), then.begin(), then.end());
    return k;
  };
  const Case cases[] = {
      {to(8, {Keys(key::kDel), "7", key::kF(9)}), "Density Must Be 1 through 6"},
      {to(3, {"Epson 9 Pin", key::kF(9)}), "Printer is not on List!"},
      {to(2, {Keys(key::kDel), "15", key::kF(9)}), "Bar Type Must Be 1 through 14"},
      {to(10, {Keys(key::kDel), "9", key::kF(9)}), "CPI Must Be 10, 12 or 17"},
  };
  for (const auto& c : cases) {
    Program q;
    q.open(site);
    q.sign_on(kBoss);
    admin::G_OPENFILES(q.ctx, 5, false);
    q.ctx.DEF.set_order();
    ASSERT_EQ(q.ctx.DEF.next(), svc::kOk);
    q.ctx.DEF.stop();
    q.ctx.action = common::kChange;
    q.d.keys(c.keys);
    // Starts as true, so the check below passes only if run itself reports that the form did not
    // return.
    bool returned = true;
    q.run([&] { admin::BC_SETUP(q.ctx); }, &returned);
    EXPECT_FALSE(returned) << c.message;
    EXPECT_TRUE(q.d.shows(c.message)) << c.message << "\n" << q.d.dump();
    EXPECT_EQ(stored_entry().DENSITY, 2);
    EXPECT_EQ(stored_entry().QUALITY, "");
  }
}

TEST_F(PrinterSetup, AnEntryChangedAtAnotherStationIsNotOverwritten) {
  // Runs at the idle key of the script, when the form already holds its copy of the entry and F9
  // is still to come. The flag limits it to one write however often it is called.
  p.d.con().set_idle([this, done = false]() mutable {
    if (done) return;
    done = true;
    svc::RecFile<data::DefRec> other;
    ASSERT_EQ(other.open(site.data_dir + "VRLLIB.DAT"), svc::kOk);
    other.set_order();
    ASSERT_EQ(other.next(), svc::kOk);
    other.stop();
    other.rec.BC_HEIGHT = 9;
    ASSERT_EQ(other.put_at(other.position()), svc::kOk);
  });
  std::vector<Keys> keys(8, Keys(key::kEnter));
  keys.push_back(Keys::idle(1));
  keys.push_back(Keys(key::kDel));
  keys.push_back("3");
  keys.push_back(key::kF(9));
  EXPECT_FALSE(run_bc(keys));
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION")) << p.d.dump();
  EXPECT_EQ(stored_entry().BC_HEIGHT, 9);
  // The other station changed the height and this one the density, yet nothing is merged: the
  // whole save is refused.
  EXPECT_EQ(stored_entry().DENSITY, 2);
}

}  // namespace
