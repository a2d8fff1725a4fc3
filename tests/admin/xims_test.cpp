/*
 * Tests the table of information windows and the form that edits one of them. Keys are queued,
 * SMW_TBL runs, and the screen and the stored records are compared with what is expected. The
 * cases cover paging, editing, an empty file and a record changed by a second station while the
 * form is open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/xims_forms.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// The test site holds windows 10, 11, 17, 22, 23, 24, 29, 30, 31 and 38:
// ten windows, one more than a page.
class Xims : public ::testing::Test {
 protected:
  void SetUp() override {
    p.open(site);
    p.sign_on(kBoss);
  }
  bool table(const std::vector<Keys>& keys) {
    p.d.keys(keys);
    bool returned = false;
    p.run([&] { admin::SMW_TBL(p.ctx); }, &returned);
    return returned;
  }
  // Empties the file through a handle of its own, after the program was opened in SetUp.
  void empty_windows() {
    svc::RecFile<data::MesRec> f;
    ASSERT_EQ(f.open(site.path_of<data::MesRec>()), svc::kOk);
    ASSERT_EQ(f.empty(), svc::kOk);
  }
  std::vector<data::MesRec> stored() const { return site.all<data::MesRec>(); }

  TestSite site;
  Program p;
};

TEST_F(Xims, NineRowsAPageWithTheLinesOfTheHighlightedWindow) {
  // With ten windows and nine rows, the last page begins at the second window, so its first row
  // shows 11 and not 38.
  struct Case {
    std::vector<Keys> keys;
    const char* line1;
    const char* line2;
    const char* first_row;  // the window number on the first row of the page
  } cases[] = {
      {{}, "Window 10 line one", "Window 10 line two", " 10"},
      {{key::kDown}, "Window 11 line one", "Window 11 line two", " 10"},
      {{key::kLastPage}, "Window 38 line one", "Window 38 line two", " 11"},
      {{key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown},
       "Window 38 line one", "Window 38 line two", " 11"},  // the ninth Down scrolls by one
      {{key::kPgDn, key::kPgUp}, "Window 10 line one", "Window 10 line two", " 10"},
  };
  // Each case opens the table anew, so the highlight starts on window 10 every time.
  for (const auto& c : cases) {
    EXPECT_FALSE(table(c.keys));
    EXPECT_TRUE(p.d.shows("There are 10 Information Windows to View")) << p.d.dump();
    EXPECT_TRUE(p.d.shows(c.line1)) << p.d.dump();
    EXPECT_TRUE(p.d.shows(c.line2)) << p.d.dump();
    // The heading row is the anchor: the windows stand on rows head + 1 to head + 9.
    const int head = p.d.find("#   Description - XIMS Table").first;
    ASSERT_NE(head, 0);
    // The blanks after the number keep it from matching digits further along the row.
    EXPECT_NE(p.d.row(head + 1).find(std::string(c.first_row) + "   "), std::string::npos) << p.d.dump();
    // Nine rows: the tenth line below the heading is not a window.
    EXPECT_EQ(p.d.row(head + 9).find_first_of("0123456789") == std::string::npos, false) << p.d.dump();
    EXPECT_EQ(p.d.row(head + 10).find_first_of("0123456789"), std::string::npos) << p.d.dump();
  }
}

TEST_F(Xims, EnterEditsTheHighlightedWindow) {
  // F9 saves in this form, unlike the to-do form, where it leaves without writing. The keys fill
  // the description and the first line only, so the second line must come through unchanged.
  EXPECT_FALSE(table({key::kDown, key::kEnter, "Timekeeper menu", key::kEnter, "New first line", key::kF(9)}));
  auto all = stored();
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all[1].WINDOW, 11);
  EXPECT_EQ(all[1].DESC, "Timekeeper menu");
  EXPECT_EQ(all[1].LINES.LINE1, "New first line");
  EXPECT_EQ(all[1].LINES.LINE2, "Window 11 line two");
  // The save leads back to the table, which has to show the new texts without being reopened.
  EXPECT_TRUE(p.d.shows("Timekeeper menu")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("New first line"));
}

TEST_F(Xims, AnEmptyFileGetsWindowOneWhichGoesAgainWhenTheFormIsLeft) {
  empty_windows();
  // On an empty file the table adds window 1 and opens the form on it at once. One Esc leaves the
  // form, takes the unfinished record out again and ends the procedure.
  EXPECT_TRUE(table({key::kEsc}));
  EXPECT_TRUE(p.d.shows("Information Message Record will be Added")) << p.d.dump();
  EXPECT_TRUE(stored().empty());

  // The file is empty again, so the same path is taken, this time with a save. The record stays
  // and the table opens on it, hence false.
  EXPECT_FALSE(table({"Station menu", key::kEnter, "Punch in or out", key::kF(9)}));
  auto all = stored();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].WINDOW, 1);
  EXPECT_EQ(all[0].DESC, "Station menu");
  EXPECT_EQ(all[0].LINES.LINE1, "Punch in or out");
  EXPECT_TRUE(p.d.shows("There are 1 Information Windows to View")) << p.d.dump();
}

TEST_F(Xims, AChangeCheckedAgainstAnotherStation) {
  // Runs at the idle step, after the form has read window 10 and before it saves; the flag limits
  // it to one change.
  p.d.con().set_idle([this, done = false]() mutable {
    if (done) return;
    done = true;
    svc::RecFile<data::MesRec> other;
    ASSERT_EQ(other.open(site.path_of<data::MesRec>()), svc::kOk);
    other.rec.WINDOW = 10;
    // Reading the record by key first keeps its other fields intact when it is put back.
    ASSERT_EQ(other.get(data::MesRec::WINDOW_KEY), svc::kOk);
    other.rec.LINES.LINE2 = "Changed at the other station";
    ASSERT_EQ(other.put(), svc::kOk);
  });
  EXPECT_FALSE(table({key::kEnter, Keys::idle(1), "Mine", key::kF(9)}));
  EXPECT_TRUE(p.d.shows("CHANGED BY ANOTHER STATION")) << p.d.dump();
  EXPECT_TRUE(p.d.shows("Changed at the other station"));
  // "Mine" was typed but never written: the save is refused as a whole, even though the other
  // station touched a different field.
  EXPECT_EQ(stored()[0].DESC, "");
}

}  // namespace
