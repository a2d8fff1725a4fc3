// Every administrator screen that shows the two lines of an information
// window shows them whole and inside its frame. The windows on file are
// written the full 72 columns, so a help line that starts on the frame or
// is cut at the far side is found.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "admin/archives.h"
#include "admin/codes.h"
#include "admin/employees.h"
#include "admin/maintenance.h"
#include "admin/menus.h"
#include "admin/messages.h"
#include "admin/onduty.h"
#include "admin/options.h"
#include "admin/schedules.h"
#include "admin/timecards.h"
#include "admin/todo.h"
#include "admin/users.h"
#include "common/name_list.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;

// A full-width line that names its window and its line.
std::string full_line(int window, int line) {
  std::string head = "<" + std::to_string(window) + (line == 1 ? "a" : "b");
  std::string tail = (line == 1 ? "a" : "b") + std::to_string(window) + ">";
  return head + std::string(72 - head.size() - tail.size(), '-') + tail;
}

bool vertical_frame(std::uint8_t c) { return c == 0xB3 || c == 0xBA; }

// The text on the screen last shown, found whole on one row, with only
// blanks between it and a vertical frame line on either side.
::testing::AssertionResult inside_a_frame(const ScreenDriver& d, const std::string& text) {
  const svc::Screen& s = const_cast<ScreenDriver&>(d).backend().shown();
  for (int r = 1; r <= svc::Screen::kRows; ++r) {
    std::string row = s.text(r);
    auto at = row.find(text);
    if (at == std::string::npos) continue;
    int first = static_cast<int>(at) + 1;
    int last = first + static_cast<int>(text.size()) - 1;
    int l = first - 1;
    while (l >= 1 && s.cell(r, l).ch == ' ') --l;
    int rr = last + 1;
    while (rr <= svc::Screen::kCols && s.cell(r, rr).ch == ' ') ++rr;
    if (l >= 1 && rr <= svc::Screen::kCols && vertical_frame(s.cell(r, l).ch) && vertical_frame(s.cell(r, rr).ch))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" on row " << r << " touches no frame\n" << d.dump();
  }
  return ::testing::AssertionFailure() << "\"" << text << "\" is not shown whole\n" << d.dump();
}

struct Frames {
  TestSite site;
  Program p;
  Frames() {
    svc::RecFile<data::MesRec> mes;
    EXPECT_EQ(mes.open(site.path_of<data::MesRec>()), svc::kOk);
    EXPECT_EQ(mes.empty(), svc::kOk);
    for (int w = 0; w <= 40; ++w) {
      mes.clear();
      mes.rec.WINDOW = static_cast<data::Byte>(w);
      mes.rec.LINES.LINE1 = full_line(w, 1);
      mes.rec.LINES.LINE2 = full_line(w, 2);
      EXPECT_EQ(mes.add(), svc::kOk) << mes.error();
    }
    site.add_employee("200", "Smith", "John", "JOHN", "john1", 2);
    data::CodRec c;
    c.ABS = "W";
    site.add(c);
    data::VtiRec in;  // Smith is on duty
    in.EMP = "200";
    in.EMPNAME.LAST = "Smith";
    in.EMPNAME.FIRST = "John";
    in.DATE = svc::date_of(1, 15, 2024);
    in.ATIME = svc::time_of(8, 0);
    in.PUNCH = "I";
    site.add(in);
    p.open(site);
    p.sign_on(kBoss);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
  // Runs a screen until it first waits for a key (after `keys`).
  void open(const std::function<void()>& screen, const std::vector<Keys>& keys = {}) {
    p.d.keys(keys);
    p.run(screen);
  }
  // A message, a to-do note and an archive entry of the administrator's,
  // so that their tables show a page.
  void with_records() {
    data::VrlRec m;
    m.FROM_EMP = kBossEmp;
    m.FROM = "Boss";
    m.TO_EMP = kBossEmp;
    m.TO = "Boss";
    m.TYPE = "N";
    m.DATE = svc::date_of(1, 10, 2024);
    m.SUBJECT = "Hello";
    site.add(m);
    data::VtoRec n;
    n.EMP = kBossEmp;
    n.DATE = svc::date_of(1, 20, 2024);
    n.NOTE = "Call the bank";
    site.add(n);
    data::DbfRec e;
    e.KIND = "VTI";
    e.FILENAME = "OLD2023";
    e.PATH = site.data_dir;
    site.add(e);
  }
};

TEST(Frames, EveryInformationWindowFitsInsideItsScreen) {
  struct Case {
    const char* name;
    int window;
    std::function<void(Frames&)> open;
  };
  using F = Frames;
  const std::vector<Case> cases = {
      {"MAIN_MENU", 10, [](F& t) { t.open([&] { admin::MAIN_MENU(t.p.ctx); }); }},
      {"SHOUSER", 22, [](F& t) { t.open([&] { admin::SHOUSER(t.p.ctx); }); }},
      {"UPDUSER", 23, [](F& t) { t.open([&] { admin::SHOUSER(t.p.ctx); }, {key::kEnter}); }},
      {"SET_OPTS", 30, [](F& t) { t.open([&] { admin::SET_OPTS(t.p.ctx); }); }},
      {"RUN_OPTS", 31, [](F& t) { t.open([&] { admin::RUN_OPTS(t.p.ctx); }); }},
      {"MAIN_OPTS", 32, [](F& t) { t.open([&] { admin::MAIN_OPTS(t.p.ctx); }, {key::kEnter}); }},
      {"EMP_TBL master", 18, [](F& t) { t.open([&] { admin::EMP_TBL(t.p.ctx, 1); }); }},
      {"EMP_TBL emergency", 20, [](F& t) { t.open([&] { admin::EMP_TBL(t.p.ctx, 2); }); }},
      {"EMP_UPD", 19, [](F& t) { t.open([&] { admin::EMP_TBL(t.p.ctx, 1); }, {key::kEnter}); }},
      {"EMP_UPD2", 19, [](F& t) { t.open([&] { admin::EMP_TBL(t.p.ctx, 1); }, {key::kEnter, key::kPgDn}); }},
      {"EMER_UPD", 21, [](F& t) { t.open([&] { admin::EMP_TBL(t.p.ctx, 2); }, {key::kEnter}); }},
      {"CODE_TBL", 34, [](F& t) { t.open([&] { admin::CODE_TBL(t.p.ctx, common::kAbsCode); }); }},
      {"ABS_UPD", 35, [](F& t) { t.open([&] { admin::CODE_TBL(t.p.ctx, common::kAbsCode); }, {key::kEnter}); }},
      {"TC_TBL", 12, [](F& t) { t.open([&] { admin::TC_TBL(t.p.ctx); }, {key::kEnter}); }},
      {"TC_UPD", 13, [](F& t) { t.open([&] { admin::TC_TBL(t.p.ctx); }, {key::kEnter, 'Y'}); }},
      {"ONDUTY", 14, [](F& t) { t.open([&] { admin::ONDUTY(t.p.ctx); }, {key::kEnter}); }},
      {"SCH_TBL", 15, [](F& t) { t.open([&] { admin::SCH_TBL(t.p.ctx); }, {key::kEnter}); }},
      {"SCH_UPD", 16, [](F& t) { t.open([&] { admin::SCH_TBL(t.p.ctx); }, {key::kEnter, 'Y'}); }},
      {"SDAY_TBL", 15, [](F& t) { t.open([&] { admin::SDAY_TBL(t.p.ctx); }); }},
      {"MESG_UPD", 26, [](F& t) { t.open([&] { admin::MESG_TBL(t.p.ctx); }, {'Y'}); }},
      {"TODO_UPD", 28, [](F& t) { t.open([&] { admin::TODO_TBL(t.p.ctx); }, {'Y'}); }},
      {"FILE_UPD", 37, [](F& t) { t.open([&] { admin::FILE_TBL(t.p.ctx, 1); }, {'Y'}); }},
      {"MESG_TBL", 25, [](F& t) { t.with_records(); t.open([&] { admin::MESG_TBL(t.p.ctx); }); }},
      {"TODO_TBL", 27, [](F& t) { t.open([&] { admin::TODO_TBL(t.p.ctx); }); }},
      {"FILE_TBL", 36, [](F& t) { t.open([&] { admin::FILE_TBL(t.p.ctx, 1); }); }},
  };
  // One site for all: the forms reached by "Y" come first, while their
  // tables are still empty; the records the other tables show are added once.
  Frames t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(t);
    EXPECT_TRUE(inside_a_frame(t.p.d, full_line(c.window, 1)));
    EXPECT_TRUE(inside_a_frame(t.p.d, full_line(c.window, 2)));
  }
}

TEST(Frames, TheEmployeeLookUpShowsItsMessageWhole) {
  Frames t;
  t.open([&] { common::NAME_LST1(t.p.ctx, t.p.ctx.EMP); });
  EXPECT_TRUE(inside_a_frame(t.p.d, "Highlight Employee to Select & Press ENTER - ESC Return"));
}

}  // namespace

namespace {

// The headings of the employee tables stand over the first character of
// their column.
TEST(Frames, TheEmployeeTablesHeadingsStandOverTheirColumns) {
  Frames t;
  data::EmpRec e;
  e.EMP = "4711";
  e.EMPNAME.LAST = "Quint";
  e.EMPNAME.FIRST = "Anna";
  e.DEPT = "SHOP";
  t.site.add(e);
  struct Case {
    const char* name;
    std::function<void()> open;
    std::vector<std::pair<const char*, const char*>> columns;  // heading, a value below it
  };
  const std::vector<Case> cases = {
      {"EMP_TBL master", [&] { admin::EMP_TBL(t.p.ctx, 1); }, {{"Employee Name", "Quint"}, {"EMP#", "4711"}, {"Dept.", "SHOP"}}},
      {"EMP_TBL emergency", [&] { admin::EMP_TBL(t.p.ctx, 2); }, {{"EMP#", "4711"}, {"Info.", "No"}}},
      {"NAME_LST1", [&] { common::NAME_LST1(t.p.ctx, t.p.ctx.EMP); }, {{"Employee Name", "Quint"}, {"EMP#", "4711"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.open(c.open);
    for (auto [heading, value] : c.columns) {
      auto h = t.p.d.find(heading);
      auto v = t.p.d.find(value);
      ASSERT_NE(h.first, 0) << heading;
      ASSERT_NE(v.first, 0) << value;
      EXPECT_EQ(h.second, v.second) << heading << " / " << value << "\n" << t.p.d.dump();
    }
  }
}

}  // namespace
