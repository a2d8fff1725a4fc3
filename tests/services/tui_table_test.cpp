#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/recfile/recfile.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

using namespace svc;
using testing_support::ScreenDriver;

// A small file keyed on a group and a number, like one employee's punches.
struct TestRec {
  Text<4> GRP;
  std::int32_t NUM = 0;
  Text<10> NAME;

  static constexpr KeyId GRP_KEY = 0;
  static const FileDecl& decl() {
    static const FileDecl d{"TABLETST", "TBT", {{"GRP_KEY", KeyKind::Maintained, false, {"GRP", "NUM"}}}};
    return d;
  }
  template <class V>
  void fields(V& v) {
    v("GRP", GRP);
    v("NUM", NUM);
    v("NAME", NAME);
  }
};

using Row = RecordRow<TestRec>;
constexpr int kPage = 4;

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(file.create(dir.file("TABLETST.DAT")), kOk) << file.error();
    ASSERT_EQ(file.open(dir.file("TABLETST.DAT")), kOk) << file.error();
    // Group B lies between A and C, so reading past its ends meets other rows.
    for (int n = 1; n <= 10; ++n) add("A", n);
    for (int n = 1; n <= 3; ++n) add("B", n);
    for (int n = 1; n <= 20; ++n) add("C", n);
  }

  RecPos add(const char* grp, int n, const char* name = "") {
    file.clear();
    file.rec.GRP = grp;
    file.rec.NUM = n;
    file.rec.NAME = name;
    EXPECT_EQ(file.add(), kOk) << file.error();
    return file.position();
  }

  // A source bounded to one group.
  RecordSource<TestRec> group(const std::string& g) {
    return RecordSource<TestRec>(
        file, TestRec::GRP_KEY, [g](TestRec& r) { r.GRP = g; }, [g](const TestRec& r) { return r.GRP == g; });
  }

  // Presses the keys on the table; every one is a scrolling key, so the
  // table takes them all and returns the 'q' that follows.
  void press(Table<Row>& t, std::initializer_list<int> keys) {
    for (int k : keys) d.backend().push_key(k);
    d.backend().push_key('q');
    auto [k, row] = t.accept();
    EXPECT_EQ(k, 'q');
  }

  // The numbers shown on the page, and the highlighted one.
  static std::vector<int> nums(const Table<Row>& t) {
    std::vector<int> v;
    for (const auto& e : t.page()) v.push_back(e.row.rec.NUM);
    return v;
  }
  static int lit(const Table<Row>& t) { return t.current() ? t.current()->rec.NUM : -1; }

  testing_support::TempDir dir;
  RecFile<TestRec> file;
  ScreenDriver d;
};

std::string format(const Row& r) { return std::string(r.rec.GRP.view()) + " " + std::to_string(r.rec.NUM) + " " + r.rec.NAME.str(); }

TEST_F(TableTest, BoundsThatMatchNoRecordShowAnEmptyPage) {
  auto src = group("Z");
  Form f(d.con(), 2, 2, 10, 40);
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  EXPECT_EQ(t.first_page(), 0u);
  EXPECT_TRUE(t.empty());
  d.keys({key::kDown, key::kPgDn, key::kLastPage, key::kIns});
  auto [k, row] = t.accept();
  EXPECT_EQ(k, key::kIns);
  EXPECT_EQ(row, nullptr);
  EXPECT_EQ(t.highlight(), 0u);
  EXPECT_EQ(t.last_page(), 0u);
}

TEST_F(TableTest, DownAndUpScrollOneRowWithinTheBoundsAndStayAtTheEnds) {
  auto src = group("A");
  Form f(d.con(), 2, 2, 10, 40);
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  ASSERT_EQ(t.first_page(), 4u);
  press(t, {key::kDown, key::kDown, key::kDown});
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(lit(t), 4);
  press(t, {key::kDown});
  EXPECT_EQ(nums(t), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(lit(t), 5);
  press(t, {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown});
  EXPECT_EQ(nums(t), (std::vector<int>{7, 8, 9, 10}));
  press(t, {key::kDown});  // the end of the group: B1 follows in the file but is outside
  EXPECT_EQ(nums(t), (std::vector<int>{7, 8, 9, 10}));
  EXPECT_EQ(lit(t), 10);

  auto csrc = group("C");
  Table<Row> c(f, 2, 2, kPage, 30, csrc, format);
  c.first_page();
  press(c, {key::kUp});  // before C1 comes B3, outside the bounds
  EXPECT_EQ(nums(c), (std::vector<int>{1, 2, 3, 4}));
  press(c, {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kUp, key::kUp, key::kUp, key::kUp});
  EXPECT_EQ(nums(c), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(lit(c), 2);
  press(c, {key::kUp});
  EXPECT_EQ(nums(c), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(lit(c), 1);
}

TEST_F(TableTest, DownOnTheLastRowAtTheEndOfTheFileLeavesThePageUnchanged) {
  auto src = group("C");  // C20 is the file's last record
  Form f(d.con(), 2, 2, 10, 40);
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  t.last_page();
  EXPECT_EQ(nums(t), (std::vector<int>{17, 18, 19, 20}));
  press(t, {key::kDown, key::kDown});
  EXPECT_EQ(nums(t), (std::vector<int>{17, 18, 19, 20}));
  EXPECT_EQ(lit(t), 20);
}

TEST_F(TableTest, PagingReadsAPageAndFallsBackToTheFirstOrLastPage) {
  auto src = group("C");
  Form f(d.con(), 2, 2, 10, 40);
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  t.first_page();
  press(t, {key::kDown, key::kPgDn});
  EXPECT_EQ(nums(t), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(lit(t), 6);  // the highlight keeps its line
  press(t, {key::kPgUp});
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3, 4}));
  press(t, {key::kPgUp});  // at the beginning: the first page
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(lit(t), 1);
  press(t, {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kUp, key::kUp, key::kPgUp});
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3, 4}));  // less than a page before: the first page

  press(t, {key::kPgDn, key::kPgDn, key::kPgDn, key::kPgDn});
  EXPECT_EQ(nums(t), (std::vector<int>{17, 18, 19, 20}));
  press(t, {key::kUp, key::kUp, key::kPgDn});  // 15..18: only two rows left after it
  EXPECT_EQ(nums(t), (std::vector<int>{17, 18, 19, 20}));
  EXPECT_EQ(lit(t), 20);
  press(t, {key::kPgDn});  // none left: the last page stays
  EXPECT_EQ(nums(t), (std::vector<int>{17, 18, 19, 20}));
}

TEST_F(TableTest, FirstAndLastPageKeysClearToLowAndHighValuesWithinTheBounds) {
  auto src = group("B");
  Form f(d.con(), 2, 2, 10, 40);
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  t.first_page();
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3}));
  press(t, {key::kLastPage});
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(lit(t), 3);
  press(t, {key::kFirstPage});
  EXPECT_EQ(lit(t), 1);
  press(t, {key::kDown, key::kDown, key::kPgDn, key::kPgUp});
  EXPECT_EQ(nums(t), (std::vector<int>{1, 2, 3}));

  auto asrc = group("A");
  Table<Row> a(f, 2, 2, kPage, 30, asrc, format);
  a.first_page();
  press(a, {key::kLastPage});
  EXPECT_EQ(nums(a), (std::vector<int>{7, 8, 9, 10}));
  press(a, {key::kEnd, key::kHome});
  EXPECT_EQ(nums(a), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TableTest, OtherKeysComeBackWithTheHighlightedRowAndTheRowsShow) {
  auto src = group("A");
  Form f(d.con(), 2, 2, 10, 40);
  f.returns({key::kDown});  // a key the form declares reaches the program even when it scrolls
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  t.first_page();
  d.keys({key::kPgDn, key::kUp, key::kEnter, key::kDown});  // 5..8, then Up scrolls to 4..7
  auto [k, row] = t.accept();
  EXPECT_EQ(k, key::kEnter);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->rec.NUM, 4);
  EXPECT_GT(row->pos, 0);
  EXPECT_EQ(t.accept().key, key::kDown);
  EXPECT_EQ(lit(t), 4);
  const Screen& s = d.con().screen();  // the page starts at window row 2, column 2
  EXPECT_EQ(s.text(3).substr(2, 8), "A    4  ");
  EXPECT_EQ(s.text(4).substr(2, 8), "A    5  ");
  EXPECT_EQ(s.cell(3, 3).attr, f.style().active);  // the highlight
  EXPECT_EQ(s.cell(4, 3).attr, f.style().normal);
}

TEST_F(TableTest, RefillAroundAChangedAddedOrDeletedRecord) {
  auto src = group("C");
  Form f(d.con(), 2, 2, 10, 40);
  Table<Row> t(f, 2, 2, kPage, 30, src, format);
  t.first_page();
  press(t, {key::kPgDn, key::kDown});  // 5..8, highlight on C6 (line 2)
  ASSERT_EQ(lit(t), 6);

  // An added record with the same key values sorts after C6: it is shown on
  // the highlight's line.
  RecPos added = add("C", 6, "new");
  t.refill_at(Row{file.rec, added});
  EXPECT_EQ(nums(t), (std::vector<int>{6, 6, 7, 8}));
  EXPECT_EQ(t.highlight(), 2u);
  EXPECT_EQ(t.current()->pos, added);
  EXPECT_EQ(t.current()->rec.NAME.str(), "new");

  // A change through a form: the row shows the record as it now is.
  ASSERT_EQ(file.get_pos(added), kOk);
  file.rec.NAME = "changed";
  ASSERT_EQ(file.put(), kOk);
  t.refill_at(*t.current());
  EXPECT_EQ(t.current()->rec.NAME.str(), "changed");
  EXPECT_EQ(t.page().at(2).text, "C    6 changed");

  // A deleted record: the row after its place takes the highlight.
  Row gone = *t.current();
  ASSERT_EQ(file.del_at(gone.pos), kOk);
  t.refill_at(gone);
  EXPECT_EQ(nums(t), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(lit(t), 7);
  EXPECT_EQ(t.highlight(), 2u);

  // Near the end the page still fills up, from before.
  TestRec last;
  last.GRP = "C";
  last.NUM = 20;
  Row c20{last, 0};  // key values without a position: the first record at or after them
  t.refill_at(c20);
  EXPECT_EQ(nums(t), (std::vector<int>{17, 18, 19, 20}));
  EXPECT_EQ(lit(t), 20);

  // Deleting the group's last record highlights the new last one.
  Row r20 = *t.current();
  ASSERT_EQ(file.del_at(r20.pos), kOk);
  t.refill_at(r20);
  EXPECT_EQ(nums(t), (std::vector<int>{16, 17, 18, 19}));
  EXPECT_EQ(lit(t), 19);
}

TEST(ListTable, ScrollsAMemoryList) {
  ScreenDriver d;
  MemList<std::string> list;
  for (const char* s : {"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2"}) list.add(s);
  ListSource<std::string> src(list);
  Form f(d.con(), 2, 2, 10, 40);
  Table<ListRow<std::string>> t(f, 2, 2, 3, 20, src, [](const ListRow<std::string>& r) { return r.item; });
  ASSERT_EQ(t.first_page(), 3u);
  d.keys({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter});
  auto [k, row] = t.accept();
  EXPECT_EQ(k, key::kEnter);
  EXPECT_EQ(row->item, "COM2");
  EXPECT_EQ(row->pos, 6u);
  d.keys({key::kPgUp, key::kEnter});  // the highlight keeps its line
  EXPECT_EQ(t.accept().row->item, "LPT3");
  list.del(1);
  t.refill_at(ListRow<std::string>{"", 1});
  EXPECT_EQ(t.current()->item, "LPT2");
}

// before() counts down from a row: never past the first, and never more
// than asked for, wherever the row is.
TEST(ListTable, BeforeGivesTheRowsAboveARowAndNothingAboveTheFirst) {
  MemList<std::string> list;
  for (const char* s : {"A", "B", "C", "D"}) list.add(s);
  ListSource<std::string> src(list);
  struct Case {
    std::size_t pos, n;
    std::string want;
  };
  for (const Case& c : {Case{0, 3, ""}, Case{1, 3, ""}, Case{2, 3, "A"}, Case{4, 2, "BC"}, Case{4, 9, "ABC"},
                        Case{5, 2, "CD"}, Case{99, 9, "ABCD"}, Case{3, 0, ""}}) {
    std::string got;
    for (const auto& r : src.before(ListRow<std::string>{"", c.pos}, c.n)) got += r.item;
    EXPECT_EQ(got, c.want) << "before row " << c.pos << ", up to " << c.n;
  }
}

}  // namespace
