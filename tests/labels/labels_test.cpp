// vbcprint on a copy of the demo site: its set-up form, the layout of the
// sheets, and badges read back from the printed bytes signing their
// employees on at the station.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/badge.h"
#include "common/bc_setup.h"
#include "common/dos.h"
#include "labels/context.h"
#include "labels/rows_ahead.h"
#include "labels/vbcprint.h"
#include "services/barcode/command.h"
#include "services/tui/keys.h"
#include "station/context.h"
#include "station/signon.h"
#include "station/startup.h"
#include "tests/barcode/readers.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/site.h"

namespace {
namespace key = svc::key;
using testing_support::Keys;
using testing_support::ScreenDriver;

// ---- the field checks of both set-up forms ----

TEST(BarCodeSetupChecks, EachFieldRefusesWithItsMessage) {
  struct Case {
    common::BcField field;
    std::function<void(data::DefRec&)> set;
    int max_type;
    const char* message;  // "" passes
  };
  const Case cases[] = {
      {common::BcField::Type, [](auto& d) { d.BC_TYPE = 14; }, 14, ""},
      {common::BcField::Type, [](auto& d) { d.BC_TYPE = 13; }, 12, "Bar Type Must Be 1 through 12"},
      {common::BcField::Type, [](auto& d) { d.BC_TYPE = 15; }, 14, "Bar Type Must Be 1 through 14"},
      {common::BcField::Printer, [](auto& d) { d.PRINTER = "A. Epson 9 Pin"; }, 14, ""},
      {common::BcField::Printer, [](auto& d) { d.PRINTER = "Epson 9 Pin"; }, 14, "Printer is not on List!"},
      {common::BcField::Printer, [](auto& d) { d.PRINTER = "L. DeskJet 150 DPI"; }, 14, ""},
      {common::BcField::Port, [](auto& d) { d.PORT = "COM2"; }, 14, ""},
      {common::BcField::Port, [](auto& d) { d.PORT = "LPT5"; }, 14, "Location is not on List!"},
      {common::BcField::Height, [](auto& d) { d.BC_HEIGHT = 20; }, 14, ""},
      {common::BcField::Height, [](auto& d) { d.BC_HEIGHT = 0; }, 14, "Height Must Be 1 through 20"},
      {common::BcField::Passes, [](auto& d) { d.PASSES = 4; }, 14, "Passes Must Be 1 through 3"},
      {common::BcField::Density, [](auto& d) { d.DENSITY = 7; }, 14, "Density Must Be 1 through 6"},
      {common::BcField::Density, [](auto& d) { d.DENSITY = 6; }, 12, ""},
      {common::BcField::Lpi, [](auto& d) { d.LPI = 7; }, 14, "LPI Must Be 6, 8 or 10"},
      {common::BcField::Lpi, [](auto& d) { d.LPI = 10; }, 14, ""},
      {common::BcField::Cpi, [](auto& d) { d.CPI = 15; }, 14, "CPI Must Be 10, 12 or 17"},
      {common::BcField::Cpi, [](auto& d) { d.CPI = 17; }, 14, ""},
      {common::BcField::Ratio, [](auto& d) { d.RATIO = 0; }, 14, "RATIO Must Be 1, 2 or 3"},
  };
  for (const auto& c : cases) {
    data::DefRec d;
    c.set(d);
    EXPECT_EQ(common::bc_field_error(c.field, d, c.max_type), c.message) << static_cast<int>(c.field);
  }
}

// ---- the program on a site ----

class LabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site = testing_support::demo_site();
    ASSERT_TRUE(site);
    ctx.program_dir = site->program_dir;
    labels::G_OPENFILES(ctx);
    ctx.user.USERID = "ADMIN";
    ctx.user.LEVEL = 1;
    ctx.print_wait_override_ms = 0;
  }

  // A second run of the program on the same site, on the screen of `sd`.
  std::unique_ptr<labels::Context> another_context(ScreenDriver& sd) {
    auto c = std::make_unique<labels::Context>(sd.con(), sd.clock(), dos);
    c->program_dir = site->program_dir;
    labels::G_OPENFILES(*c);
    c->user = ctx.user;
    c->print_wait_override_ms = 0;
    return c;
  }

  // Adds `n` employees after the demo's own by name, the i-th with user id `id(i)`.
  void add_bulk(int n, const std::function<std::string(int)>& id) {
    auto& emp = ctx.EMP;
    emp.set_order();
    ASSERT_EQ(emp.next(), svc::kOk);
    const data::EmpRec model = emp.rec;
    emp.stop();
    for (int i = 0; i < n; ++i) {
      emp.rec = model;
      emp.rec.EMP = std::to_string(50000 + i);
      emp.rec.USERID = id(i);
      emp.rec.EMPNAME.LAST = "ZZBULK" + std::to_string(50000 + i);
      ASSERT_EQ(emp.add(), svc::kOk) << emp.error();
    }
  }

  // Keeps the user ids of the first `n` employees by name; the others lose theirs.
  void keep_user_ids(int n) {
    auto& emp = ctx.EMP;
    std::vector<svc::RecPos> drop;
    emp.clear(svc::Fill::Low);
    emp.set(data::EmpRec::NAME_KEY);
    int kept = 0;
    while (emp.next() == svc::kOk) {
      if (emp.rec.USERID.blank()) continue;
      if (kept < n) ++kept;
      else drop.push_back(emp.position());
    }
    emp.stop();
    for (auto pos : drop) {
      ASSERT_EQ(emp.get_pos(pos), svc::kOk);
      emp.rec.USERID = "";
      ASSERT_EQ(emp.put_at(pos), svc::kOk) << emp.error();
    }
  }

  // The label entry of a stock, changed in the library.
  void change_entry(std::string_view report, const std::function<void(data::DefRec&)>& change) {
    auto& def = ctx.DEF;
    def.set_order();
    svc::RecPos at = 0;
    while (def.next() == svc::kOk)
      if (def.rec.REPORT == report) at = def.position();
    def.stop();
    ASSERT_NE(at, 0);
    ASSERT_EQ(def.get_pos(at), svc::kOk);
    change(def.rec);
    ASSERT_EQ(def.put_at(at), svc::kOk);
  }

  std::string port_file(const char* name = "LPT1.PRN") {
    std::ifstream in(site->program_dir + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bctest::Page read_back(int printer) {
    bctest::Page page;
    std::string err;
    EXPECT_TRUE(bctest::read_output(printer, port_file(), page, err)) << err;
    return page;
  }

  // Bar-code bands down the page, each with the number of bar codes side by
  // side in it (ink separated by more than a quarter inch).
  static std::vector<int> bands(const bctest::Page& p) {
    std::vector<int> out;
    int y = 0;
    while (y < p.h) {
      auto ink_row = [&](int yy) {
        for (int x = 0; x < p.w; ++x)
          if (p.at(x, yy)) return true;
        return false;
      };
      if (!ink_row(y)) {
        ++y;
        continue;
      }
      int y1 = y;
      while (y1 < p.h && ink_row(y1)) ++y1;
      const int mid = (y + y1) / 2;
      int count = 0, gap = 0;
      bool in = false;
      for (int x = 0; x < p.w; ++x) {
        if (p.at(x, mid)) {
          if (!in && (count == 0 || gap > p.dpi_x / 4)) ++count;
          in = true;
          gap = 0;
        } else {
          in = false;
          ++gap;
        }
      }
      out.push_back(count);
      y = y1;
    }
    return out;
  }

  // The station signs on whoever the badge read `read` names; 1 when signed on.
  int station_signon(const std::string& read, std::string* user = nullptr) {
    ScreenDriver sd;
    common::DosServices sdos{""};
    station::Context sctx{sd.con(), sd.clock(), sdos};
    sctx.program_dir = site->program_dir;
    station::G_OPENFILES(sctx, 1, false);
    int rc = 0;
    sd.keys({Keys(read.c_str()), key::kEnter});
    sd.run([&] { rc = station::SIGNON(sctx); });
    if (user) *user = sctx.user.USERID.str();
    return rc;
  }

  std::unique_ptr<testing_support::Site> site;
  ScreenDriver d;
  common::DosServices dos{""};
  labels::Context ctx{d.con(), d.clock(), dos};
};

TEST_F(LabelsTest, DensitySevenIsRefusedAndTheOtherFieldsKeepTheirValues) {
  change_entry("BC_SHEET", [](auto& e) { e.DENSITY = 7; });
  d.keys({key::kF(9)});
  int rc = -1;
  EXPECT_FALSE(d.run([&] { rc = labels::BC_SETUP(ctx, 2); }));
  EXPECT_TRUE(d.shows("Density Must Be 1 through 6")) << d.dump();
  EXPECT_TRUE(d.shows("H. LaserJet 300 DPI"));
  EXPECT_TRUE(d.shows("30 - 1\" x 2 5/8\""));
  EXPECT_GE(d.beeps(), 1);
}

TEST_F(LabelsTest, ATypeOfZeroOpensTheListAndLeavingItKeepsTheCursor) {
  change_entry("BC_CONT", [](auto& e) { e.BC_TYPE = 0; });
  d.keys({key::kF(9), Keys::later(), key::kEsc, Keys::later()});
  d.run([&] { labels::BC_SETUP(ctx, 1); });
  // After Esc the list is gone and the form waits on the type field.
  EXPECT_FALSE(d.shows("Bar Code Type List")) << d.dump();
  EXPECT_TRUE(d.shows("Bar Code Setup"));

  ScreenDriver d2;
  labels::Context c2{d2.con(), d2.clock(), dos};
  c2.program_dir = site->program_dir;
  labels::G_OPENFILES(c2);
  d2.keys({key::kF(9)});
  d2.run([&] { labels::BC_SETUP(c2, 1); });
  EXPECT_TRUE(d2.shows("Bar Code Type List")) << d2.dump();
  EXPECT_TRUE(d2.shows("Highlight Bar Code to use, then Press ENTER"));
  EXPECT_TRUE(d2.shows("12. Code 93"));
  EXPECT_FALSE(d2.shows("13. Extended Code 93"));  // the label program offers twelve
}

TEST_F(LabelsTest, AcceptedSettingsReachTheLibrary) {
  change_entry("BC_CONT", [](auto& e) {
    e.PRINTER = "F. Okidata MicroLine";
    e.PORT = "LPT2";
    e.BC_TYPE = 8;
    e.RATIO = 2;
  });
  d.keys({key::kF(9)});
  int rc = -1;
  ASSERT_TRUE(d.run([&] { rc = labels::BC_SETUP(ctx, 1); }));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ctx.settings.printer, bc::kOkidata);
  EXPECT_EQ(ctx.settings.bc_type, 8);
  EXPECT_EQ(ctx.settings.ratio, 2);
  EXPECT_EQ(ctx.DEVICE, "LPT2");
  EXPECT_EQ(ctx.REPORT_ID, "BC_CONT");
}

TEST_F(LabelsTest, SevenEmployeesOnASheetGiveTwoFullRowsAndOneLabel) {
  keep_user_ids(7);
  d.keys({key::kF(9), key::kF(9), "y"});
  ASSERT_TRUE(d.run([&] {
    ASSERT_EQ(labels::BC_SETUP(ctx, 2), 0);
    labels::BS_LABEL(ctx);
  })) << d.dump();
  EXPECT_EQ(ctx.chosen.size(), 7u);
  const auto page = read_back(bc::kLaserJet300);
  EXPECT_EQ(bands(page), (std::vector<int>{3, 3, 1}));
  auto found = bctest::decode_all(page);
  EXPECT_EQ(found.size(), 7u);
  for (const auto& f : found) EXPECT_EQ(f.substr(0, 2), "..");
  // The page is ended.
  EXPECT_NE(port_file().find('\f'), std::string::npos);
}

TEST_F(LabelsTest, APortThatRefusesTheBytesReportsABarCodePrintingError) {
  // The output goes to the port in large writes: a port that takes nothing
  // still shows the error, however few labels, once the run ends.
  { std::ofstream(site->program_file("VRLPORTS.CFG"), std::ios::trunc) << "LPT1 = device:/dev/full\n"; }
  keep_user_ids(7);
  d.keys({key::kF(9), key::kF(9), "y"});
  EXPECT_FALSE(d.run([&] {
    ASSERT_EQ(labels::BC_SETUP(ctx, 2), 0);
    labels::BS_LABEL(ctx);
  }));
  EXPECT_TRUE(d.shows("Bar Code Printing Error")) << d.dump();
  EXPECT_TRUE(d.shows("No space left on device")) << d.dump();
}

TEST_F(LabelsTest, ALargeRunReachesThePortWholeOrReportsItsWriteFault) {
  // Enough badges for several large writes, which then go out on a thread
  // of their own: every symbol reaches the file in order, and a write that
  // fails there (the file may grow no further than its first large write)
  // still stops the run with the reason.
  constexpr int kMore = 330;
  add_bulk(kMore, [](int i) { return "B" + std::to_string(50000 + i); });
  keep_user_ids(kMore);  // by name the bulk comes last: the demo's own first, then the bulk
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a file that cannot grow" : "file");
    ScreenDriver sd;
    auto pc = another_context(sd);
    labels::Context& c = *pc;
    sd.keys({key::kF(9), key::kF(9), "y"});
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    void (*was_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    const bool ended = sd.run([&] {
      ASSERT_EQ(labels::BC_SETUP(c, 2), 0);
      if (full) {
        rlimit small = was;
        small.rlim_cur = 100 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      }
      labels::BS_LABEL(c);
    });
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, was_signal);
    ASSERT_EQ(c.chosen.size(), static_cast<std::size_t>(kMore));
    if (full) {
      EXPECT_FALSE(ended);
      EXPECT_TRUE(sd.shows("Bar Code Printing Error")) << sd.dump();
      EXPECT_TRUE(sd.shows("too large")) << sd.dump();
      continue;
    }
    EXPECT_TRUE(ended) << sd.dump();
    const std::string out = port_file();
    EXPECT_GT(out.size(), 2u * 64 * 1024);  // several large writes, all on the writing thread
    // Each badge's raster once, the names in the order chosen, and the page ended.
    std::size_t rasters = 0;
    for (std::size_t at = 0; (at = out.find("\x1B*r1A", at)) != std::string::npos; ++at) ++rasters;
    EXPECT_EQ(rasters, static_cast<std::size_t>(kMore));
    std::size_t last = 0;
    for (const auto& r : c.chosen) {
      const std::size_t name = out.find(labels::label_name(r.rec.EMPNAME), last);
      ASSERT_NE(name, std::string::npos) << r.rec.USERID.str();
      last = name;
    }
    EXPECT_NE(out.find('\f', last), std::string::npos);
  }
}

TEST_F(LabelsTest, RowsMadeAheadPrintTheBytesOfRowsPrintedInLine) {
  // A sheet run makes its rows on threads of its own while it reads: what
  // reaches the port must be what printing each row in line gives, on
  // printers that keep state from line to line (the macros) and those that
  // do not, across page ends and a row of longer codes (density 1).
  add_bulk(40, [](int i) { return i == 7 ? std::string("LONGUSER9") : "B" + std::to_string(50000 + i); });
  auto print = [&](bool ahead, int page_len, std::size_t most = static_cast<std::size_t>(-1)) {
    std::filesystem::remove(site->program_file("LPT1.PRN"));
    ScreenDriver sd;
    auto pc = another_context(sd);
    labels::Context& c = *pc;
    c.rows_ahead = ahead;
    c.rows_ahead_max = most;
    sd.keys({key::kF(9), key::kF(9), "y"});
    EXPECT_TRUE(sd.run([&] {
      ASSERT_EQ(labels::BC_SETUP(c, 2), 0);
      c.PAGE_LEN = page_len;
      labels::BS_LABEL(c);
    })) << sd.dump();
    EXPECT_GT(c.chosen.size(), 40u);
    return port_file();
  };
  for (const char* printer : {"H. LaserJet 300 DPI", "J. LaserJet 300 DPI No Macro", "L. DeskJet 300 DPI",
                              "A. Epson 9 Pin"}) {
    change_entry("BC_SHEET", [&](auto& e) { e.PRINTER = printer; });
    for (const int page_len : {0, 14}) {
      SCOPED_TRACE(std::string(printer) + ", page length " + std::to_string(page_len));
      const std::string in_line = print(false, page_len);
      const std::string made_ahead = print(true, page_len);
      ASSERT_GT(in_line.size(), 10000u);
      EXPECT_TRUE(in_line == made_ahead) << in_line.size() << " bytes in line, " << made_ahead.size() << " ahead";
      if (page_len > 0) {
        EXPECT_GE(std::count(made_ahead.begin(), made_ahead.end(), '\f'), 3);
      }
      // Past the most made ahead, the rest print in line where those left off.
      EXPECT_TRUE(in_line == print(true, page_len, 5));
    }
  }
}

TEST_F(LabelsTest, RowsAheadStopAtACodeTheEncoderRefusesAndThePrintMeetsItInLine) {
  add_bulk(12, [](int i) { return i == 7 ? std::string("BAD#7") : "B" + std::to_string(50000 + i); });
  change_entry("BC_SHEET", [](auto& e) { e.BC_TYPE = 5; });  // Code 39, which has no "#"
  d.keys({key::kF(9)});
  ASSERT_TRUE(d.run([&] { ASSERT_EQ(labels::BC_SETUP(ctx, 2), 0); }));
  {
    // The rows before the refused one are made and taken; the planner has
    // gone on past it.
    labels::RowsAhead rows(ctx);
    for (int i = 0; i < 12; ++i) {
      labels::Context::LabelEmp e;
      e.EMPNAME.LAST = "ZZBULK" + std::to_string(i);
      e.USERID = i == 7 ? "BAD#7" : "B" + std::to_string(50000 + i);
      rows.add(e);
    }
    rows.close(12);
    labels::RowsAhead::Row r;
    EXPECT_TRUE(rows.take(0, r));
    EXPECT_EQ(r.labels, 3u);
    EXPECT_NE(r.bytes.find("ZZBULK0"), std::string::npos);
    EXPECT_TRUE(rows.take(1, r));
    EXPECT_FALSE(rows.take(2, r));
    rows.stop();
    EXPECT_TRUE(rows.planned_past(2));
  }
  ctx.lib.release();

  // The run itself: the refused row shows the encoder's reason, as in line,
  // and the rows after it print in line behind the macros planned ahead,
  // which are dropped first. The refused employee comes first by name.
  ctx.EMP.clear();
  ctx.EMP.rec.EMP = "50007";
  ASSERT_EQ(ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  ctx.EMP.rec.EMPNAME.LAST = "AAAREFUSED";
  ASSERT_EQ(ctx.EMP.put_at(ctx.EMP.position()), svc::kOk);
  ScreenDriver sd;
  auto pc = another_context(sd);
  labels::Context& c = *pc;
  // The row's two checks of the keyboard (ahead, then in line) pass before
  // its error waits for a key; then go on.
  sd.keys({key::kF(9), key::kF(9), "y", Keys::idle(2, 0), key::kEnter, Keys::later(), "n"});
  EXPECT_TRUE(sd.run([&] {
    ASSERT_EQ(labels::BC_SETUP(c, 2), 0);
    labels::BS_LABEL(c);
  })) << sd.dump();
  EXPECT_EQ(sd.keys_left(), 0u);  // the error window took its key, the question its answer
  const std::string out = port_file();
  EXPECT_NE(out.find("\x1B&f7X"), std::string::npos);
  // The refused row prints none of its three labels; every other badge reads back.
  const auto found = bctest::decode_all(read_back(bc::kLaserJet300));
  EXPECT_EQ(found.size(), c.chosen.size() - 3) << out.size();
  for (const auto& f : found) EXPECT_NE(f, "..BAD#7");
}

TEST_F(LabelsTest, TheRunReadsTheFieldsEachFilterTests) {
  // The run fetches only the fields a label and the filter need: a filter on
  // any one field must choose exactly whom it chooses on full records.
  std::vector<std::pair<data::EmpRec, svc::RecPos>> all;
  ctx.EMP.clear(svc::Fill::Low);
  ctx.EMP.set(data::EmpRec::NAME_KEY);
  while (ctx.EMP.next() == svc::kOk) all.emplace_back(ctx.EMP.rec, ctx.EMP.position());
  ctx.EMP.stop();
  std::size_t with_ids = 0;
  const data::EmpRec* pick = nullptr;  // one with a user id, from the middle
  for (const auto& [e, pos] : all)
    if (!e.USERID.blank() && ++with_ids == 3) pick = &e;
  ASSERT_NE(pick, nullptr);
  const data::EmpRec& one = *pick;
  struct Case {
    const char* what;
    std::function<void(common::QbeRec&)> set;
  };
  const Case cases[] = {
      {"department", [&](auto& q) { q.DEPT = one.DEPT.view(); }},
      {"title", [&](auto& q) { q.TITLE = one.TITLE.view(); }},
      {"user code 1", [&](auto& q) { q.USER1 = one.USER1.view(); }},
      {"user code 2", [&](auto& q) { q.USER2 = one.USER2.view(); }},
      {"status", [&](auto& q) { q.STATUS = one.STATUS.view(); }},
      {"hired from", [&](auto& q) { q.FROM_DATE = one.HIRED; }},
      {"no test at all", [](auto&) {}},
  };
  int narrowed = 0;  // cases that leave someone out
  for (const auto& c : cases) {
    ctx.qbe = common::QbeRec{};
    ctx.qbe.USE = "Y";
    ctx.qbe.STATUS = "NONE";
    c.set(ctx.qbe);
    std::vector<svc::RecPos> want;
    for (const auto& [e, pos] : all)
      if (common::ANL_QBE(ctx.qbe, 1, e) == 0 && !e.USERID.blank()) want.push_back(pos);
    labels::choose_employees(ctx);
    std::vector<svc::RecPos> got;
    for (const auto& r : ctx.chosen) got.push_back(r.pos);
    EXPECT_EQ(got, want) << c.what;
    EXPECT_FALSE(want.empty()) << c.what;
    narrowed += want.size() < with_ids ? 1 : 0;
  }
  EXPECT_GE(narrowed, 3) << "the demo company should tell the filters apart";
  // Reads after the run fill every field again.
  ctx.EMP.clear(svc::Fill::Low);
  ctx.EMP.set(data::EmpRec::NAME_KEY);
  ASSERT_EQ(ctx.EMP.next(), svc::kOk);
  EXPECT_EQ(ctx.EMP.rec.STREET, all.front().first.STREET);
  ctx.EMP.stop();
}

TEST_F(LabelsTest, OneChosenEmployeeFillsTheSheet) {
  // Key File by, Use Filters, then Employee # 1003 (ERIK).
  d.keys({key::kF(9), key::kEnter, key::kEnter, "1003", key::kF(9), "y"});
  ASSERT_TRUE(d.run([&] {
    ASSERT_EQ(labels::BC_SETUP(ctx, 2), 0);
    labels::BS_LABEL(ctx);
  })) << d.dump();
  EXPECT_EQ(ctx.chosen.size(), 1u);
  const auto page = read_back(bc::kLaserJet300);
  EXPECT_EQ(bands(page), std::vector<int>(10, 3));
  auto found = bctest::decode_all(page);
  ASSERT_FALSE(found.empty());
  for (const auto& f : found) EXPECT_EQ(f, "..ERIK");
}

TEST_F(LabelsTest, AContinuousBadgeReadBackSignsItsEmployeeOnAtTheStation) {
  d.keys({key::kF(9), key::kEnter, key::kEnter, "1003", key::kF(9), "y"});
  ASSERT_TRUE(d.run([&] {
    ASSERT_EQ(labels::BC_SETUP(ctx, 1), 0);
    labels::BC_LABEL(ctx);
  })) << d.dump();
  const auto found = bctest::decode_all(read_back(bc::kEpson9));
  ASSERT_EQ(found, std::vector<std::string>{"..ERIK"});
  std::string who;
  EXPECT_EQ(station_signon(found[0], &who), 1);
  EXPECT_EQ(who, "ERIK");
}

TEST_F(LabelsTest, ALongUserIdPrintsAtDensityOne) {
  // A user id of nine characters makes eleven characters of data.
  ctx.EMP.clear();
  ctx.EMP.rec.EMP = "1003";
  ASSERT_EQ(ctx.EMP.get(data::EmpRec::EMP_KEY), svc::kOk);
  ctx.EMP.rec.USERID = "ERIKSSON9";
  ASSERT_EQ(ctx.EMP.put_at(ctx.EMP.position()), svc::kOk);
  d.keys({key::kF(9), key::kEnter, key::kEnter, "1003", key::kF(9), "y"});
  ASSERT_TRUE(d.run([&] {
    ASSERT_EQ(labels::BC_SETUP(ctx, 1), 0);
    labels::BC_LABEL(ctx);
  }));
  const auto page = read_back(bc::kEpson9);
  EXPECT_EQ(bctest::decode_all(page), std::vector<std::string>{"..ERIKSSON9"});
  // Density 1 at 120 dpi: the narrow bar is one dot wide.
  auto r = bctest::runs(page, page.h / 2);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(*std::min_element(r.begin(), r.end()), 1);
}

TEST_F(LabelsTest, RevocableBadgesCarryACodeAndANewBadgeRevokesTheOld) {
  {
    std::ofstream cfg(site->program_dir + "VRL.CFG", std::ios::app);
    cfg << "REVOCABLE_BADGES = YES\n";
  }
  ctx.revocable = true;
  auto print_erik = [&] {
    std::remove((site->program_dir + "LPT1.PRN").c_str());
    ScreenDriver pd;
    labels::Context pc{pd.con(), pd.clock(), dos};
    pc.program_dir = site->program_dir;
    labels::G_OPENFILES(pc);
    pc.revocable = true;
    pc.print_wait_override_ms = 0;
    pd.keys({key::kF(9), key::kEnter, key::kEnter, "1003", key::kF(9), "y"});
    EXPECT_TRUE(pd.run([&] {
      ASSERT_EQ(labels::BC_SETUP(pc, 1), 0);
      labels::BC_LABEL(pc);
    }));
    auto found = bctest::decode_all(read_back(bc::kEpson9));
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::string() : found[0];
  };
  const std::string first = print_erik();
  ASSERT_EQ(first.size(), std::string("..ERIK.").size() + common::kBadgeCodeLength) << first;
  EXPECT_EQ(first.substr(0, 7), "..ERIK.");
  EXPECT_EQ(station_signon(first), 1);
  EXPECT_EQ(station_signon("..ERIK"), 0);  // a user id alone is no badge

  const std::string second = print_erik();
  ASSERT_NE(second, first);
  EXPECT_EQ(station_signon(first), 0);  // the old badge is revoked
  std::string who;
  EXPECT_EQ(station_signon(second, &who), 1);
  EXPECT_EQ(who, "ERIK");
}

TEST_F(LabelsTest, MoreLabelsAsksForTheStockAndNoEndsTheProgram) {
  ctx.LIB_NO = 30;  // BC_CONT
  // Set-up, filter, count; "more labels?" beeps at X, Y opens the form with
  // the label type open; then leave it, quit.
  // (The print polls the keyboard for Esc once a label: idle polls cover them.)
  d.keys({key::kF(9), key::kF(9), "y", Keys::idle(100, 0), "x", "y", Keys::later()});
  d.run([&] { labels::CALL_IT(ctx); });
  EXPECT_TRUE(d.shows("Label Type")) << d.dump();
  EXPECT_GE(d.beeps(), 1);
  ScreenDriver d2;
  labels::Context c2{d2.con(), d2.clock(), dos};
  c2.program_dir = site->program_dir;
  labels::G_OPENFILES(c2);
  c2.LIB_NO = 31;
  c2.print_wait_override_ms = 0;
  d2.keys({key::kF(9), key::kF(9), "y", Keys::idle(100, 0), "n"});
  EXPECT_TRUE(d2.run([&] { labels::CALL_IT(c2); })) << d2.dump();
}

TEST_F(LabelsTest, TheLabelEntryOfTheFormIsNeededToPrint) {
  // Without label entries the form cannot start; the program asks to quit.
  auto& def = ctx.DEF;
  std::vector<svc::RecPos> labels_at;
  def.set_order();
  while (def.next() == svc::kOk)
    if (common::is_label_entry(def.rec)) labels_at.push_back(def.position());
  def.stop();
  for (auto p : labels_at) ASSERT_EQ(def.del_at(p), svc::kOk);
  d.keys({key::kEnter, "y"});
  EXPECT_TRUE(d.run([&] { labels::CALL_IT(ctx); }));
  EXPECT_TRUE(d.shows("Quit VPrint & Return?")) << d.dump();
}

TEST_F(LabelsTest, AUserTheEntryDoesNotAdmitPrintsNoBadges) {
  ctx.user.LEVEL = 2;  // the demo's label entries are for level 1
  d.keys({key::kF(9)});
  int rc = -1;
  d.run([&] { rc = labels::BC_SETUP(ctx, 2); });
  EXPECT_TRUE(d.shows("a higher level of authorization!")) << d.dump();
}

TEST(LabelSwitches, TheCommandLineOfVrl) {
  auto sw = labels::parse_switches("/U=DIANE/SECRET /A=1 /P=31 /B=NO");
  EXPECT_EQ(sw.user_id, "DIANE");
  EXPECT_EQ(sw.level, "1");
  EXPECT_EQ(sw.lib_no, 31);
  EXPECT_TRUE(sw.no_beep);
  EXPECT_EQ(labels::parse_switches("").lib_no, 0);
}

}  // namespace
