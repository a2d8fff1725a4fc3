// A new site: its files, the delivered contents and the first administrator.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/audit.h"
#include "common/config.h"
#include "common/print_codes.h"
#include "data/journal.h"
#include "tests/tools/site_fixture.h"
#include "tools/vrlinit/delivered.h"
#include "tools/vrlinit/printers.h"
#include "tools/vrlinit/windows.h"

namespace {

using namespace vrlinit_test;
namespace fs = std::filesystem;

// T must be the record type the file was made with, because opening it checks the layout. A failed
// open is reported with the file's base name and error text, and the test goes on to the next
// file.
template <class T>
std::int64_t count(const MadeSite& s, std::string_view base) {
  svc::RecFile<T> f;
  EXPECT_EQ(f.open(s.data(base)), svc::kOk) << base << ": " << f.error();
  return f.records();
}

// Counts every data file of a plain site, made without the demo option. The fixed numbers are the
// delivered contents and have to change along with them: 42 windows, 31 library entries and one
// record of print tokens.
TEST(NewSite, HoldsEveryDataFileWithTheDeliveredContents) {
  MadeSite s;
  make_site(s);
  // Each file opens with its declared layout; only the delivered files and
  // the administrator's record hold anything.
  EXPECT_EQ(count<data::VtiRec>(s, "VTIME"), 0);
  EXPECT_EQ(count<data::TrxRec>(s, "TIMETRX"), 0);
  EXPECT_EQ(count<data::VrlRec>(s, "VCOMM"), 0);
  EXPECT_EQ(count<data::VtoRec>(s, "VTODO"), 0);
  EXPECT_EQ(count<data::MesRec>(s, "MESYS"), 42);
  EXPECT_EQ(count<data::DbfRec>(s, "DBFILES"), 0);
  EXPECT_EQ(count<data::CodRec>(s, "CODES"), 0);
  EXPECT_EQ(count<data::Cm1Rec>(s, "CODES1"), 0);
  EXPECT_EQ(count<data::Cm2Rec>(s, "CODES2"), 0);
  EXPECT_EQ(count<data::EmpRec>(s, "EMPWIN"), 1);
  EXPECT_EQ(count<data::DefRec>(s, "VRLLIB"), 31);
  // Compared with the model list itself, so adding a printer model needs no change here.
  EXPECT_EQ(count<data::PriRec>(s, "PRINTERS"), static_cast<std::int64_t>(vrlinit::printer_models().size()));
  EXPECT_EQ(count<data::TokRec>(s, "PRTCODE"), 1);
  // The programs make the spool list and their scratch tables themselves.
  EXPECT_FALSE(fs::exists(s.data("SPOOLST")));
  // These lie in the program directory, so they are looked up with program() and their full names.
  // data() would add the data directory and the .DAT ending.
  for (const char* f : {"VRLSET.DAT", "VRLPORTS.CFG", "VRL.HLP", "VRLCARD.HLP", "VRLPRINT.HLP", "USERGIDE.DOC"})
    EXPECT_TRUE(fs::exists(s.program(f))) << f;
}

// The setup file is a record file like the others but lies in the program directory and holds
// exactly one record. That is asserted before vts[0] is used.
TEST(NewSite, SetupRecordNamesTheDataDirectoryAndDefaults) {
  MadeSite s;
  make_site(s);
  auto vts = all<data::VtsRec>(s.program("VRLSET.DAT"));
  ASSERT_EQ(vts.size(), 1u);
  const auto& v = vts[0];
  // No data directory was given, so it becomes DATA below the program directory. The closing slash
  // belongs to the stored value, since file names are appended to the path directly.
  EXPECT_EQ(v.DATA_PATH.str(), s.dir.path() + "site/DATA/");
  struct {
    const char* field;
    std::string value;
    const char* expected;
  } cases[] = {
      {"BEEPS", v.BEEPS.str(), "Y"},         {"OP_MODE", v.OP_MODE.str(), "S"},
      {"ACCT_METHOD", v.ACCT_METHOD.str(), "S"}, {"ACCT_CODES", v.ACCT_CODES.str(), "U"},
      {"TICKLER", v.TICKLER.str(), "Y"},     {"EMP_FILTER", v.EMP_FILTER.str(), "A"},
      {"FORM_FEED", v.FORM_FEED.str(), "Y"}, {"PRINT_TO", v.PRINT_TO.str(), "A"},
      {"PORT1", v.PORT1.str(), "LPT1"},      {"PORT4", v.PORT4.str(), "LPT4"},
      {"USER1_LABEL", v.USER1_LABEL.str(), ""}, {"USER2_LABEL", v.USER2_LABEL.str(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.field;
  EXPECT_EQ(v.PAGE_LEN, 60);

  // The four default printers are delivered models.
  std::set<std::string> models;
  // Collects the model names really stored in the site, so a default printer that is renamed in
  // only one of the two places is found.
  for (const auto& p : all<data::PriRec>(s.data("PRINTERS"))) models.insert(p.NAME.str());
  for (const auto* name : {&v.PRINTER1, &v.PRINTER2, &v.PRINTER3, &v.PRINTER4})
    EXPECT_TRUE(models.count(name->str())) << name->str();
}

// Walks the library in record order and checks each entry's NUMBER against the position it was
// read from. Inserting or moving an entry without renumbering the ones after it fails here.
TEST(NewSite, ReportLibraryNumbersAreRecordPositions) {
  MadeSite s;
  make_site(s);
  svc::RecFile<data::DefRec> lib;
  ASSERT_EQ(lib.open(s.data("VRLLIB")), svc::kOk);
  std::set<std::string> ids;
  lib.set_order();
  while (lib.next() == svc::kOk) {
    const auto& d = lib.rec;
    EXPECT_EQ(d.NUMBER, lib.position()) << d.REPORT.str();
    EXPECT_FALSE(d.TITLE.blank()) << d.REPORT.str();
    EXPECT_LE(d.ACCESS, 3) << d.REPORT.str();
    // The insertion reports false for an identifier already seen, so duplicates show up here. The
    // set comparison at the end could not see them.
    EXPECT_TRUE(ids.insert(d.REPORT.str()).second) << "twice: " << d.REPORT.str();
    // The printing programs read entry n at record position n.
    svc::RecFile<data::DefRec> by_pos;
    // A second file object does the read by position, so the walk through lib keeps its own place
    // and record.
    ASSERT_EQ(by_pos.open(s.data("VRLLIB")), svc::kOk);
    ASSERT_EQ(by_pos.get_pos(d.NUMBER), svc::kOk);
    EXPECT_EQ(by_pos.rec.REPORT, d.REPORT);
    // The two bar-code label entries do not go through the report checks on quality, pitch and
    // page length. Their own fields are checked in the next test.
    if (d.REPORT == "BC_CONT" || d.REPORT == "BC_SHEET") continue;
    EXPECT_TRUE(d.QUALITY == "DRAFT" || d.QUALITY == "LETTER") << d.REPORT.str();
    EXPECT_TRUE(d.SIZE == "10 CPI" || d.SIZE == "12 CPI" || d.SIZE == "17 CPI") << d.REPORT.str();
    EXPECT_GT(d.PAGE_LEN, 0) << d.REPORT.str();
  }
  // Every identifier the report program dispatches on, and the two labels.
  std::set<std::string> expected = {
      "MANAGEMENT", "BIRTHDAYS",  "PHONES",     "CE_LABELS",  "CR_LABELS", "SE_LABELS", "SR_LABELS",
      "CODE_LIST",  "SCHEDULE_1", "SCHEDULE_2", "SCHEDULE_3", "SCHEDULE_4", "SCHEDULE_5", "SCHEDULE_6",
      "SALARY",     "TIME1",      "TIME2",      "TIME3",      "TIME4",     "SENIORITY", "EMERGENCY",
      "USER GUIDE", "E-MAIL",     "TODO_LIST",  "ONDUTY",     "TIMECARD1", "TIMECARD2", "TIMECARD3",
      "TIMECARD4",  "BC_CONT",    "BC_SHEET"};
  // Comparing whole sets catches both a missing identifier and an extra one. A new report
  // therefore has to be added to this list and to the count of 31 in the first test.
  EXPECT_EQ(ids, expected);
}

// Splits the library into the two label entries, whose bar-code fields must lie in the listed
// ranges, and the report entries, whose printer, port and bar-code type must be empty.
TEST(NewSite, LabelEntriesHoldAValidBarCodeSetup) {
  MadeSite s;
  make_site(s);
  int labels = 0;
  for (const auto& d : all<data::DefRec>(s.data("VRLLIB"))) {
    if (!(d.REPORT == "BC_CONT" || d.REPORT == "BC_SHEET")) {
      // Report entries leave the bar-code fields empty.
      EXPECT_TRUE(d.PRINTER.blank() && d.PORT.blank() && d.BC_TYPE == 0) << d.REPORT.str();
      continue;
    }
    ++labels;
    SCOPED_TRACE(d.REPORT.str());
    EXPECT_NE(std::find(vrlinit::kLabelPrinters.begin(), vrlinit::kLabelPrinters.end(), d.PRINTER.clipped()),
              vrlinit::kLabelPrinters.end());
    std::set<std::string> ports = {"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2"};
    EXPECT_TRUE(ports.count(d.PORT.str()));
    EXPECT_TRUE(d.PRINT_NAME == "Y" || d.PRINT_NAME == "N");
    EXPECT_TRUE(d.BC_TYPE >= 1 && d.BC_TYPE <= 12);  // the label program offers 1 to 12
    EXPECT_TRUE(d.BC_HEIGHT >= 1 && d.BC_HEIGHT <= 20);
    EXPECT_TRUE(d.PASSES >= 1 && d.PASSES <= 3);
    EXPECT_TRUE(d.DENSITY >= 1 && d.DENSITY <= 6);
    EXPECT_TRUE(d.LPI == 6 || d.LPI == 8 || d.LPI == 10);
    EXPECT_TRUE(d.CPI == 10 || d.CPI == 12 || d.CPI == 17);
    EXPECT_TRUE(d.RATIO >= 1 && d.RATIO <= 3);
  }
  // Without this count the test would pass when a label entry is missing, because none of the
  // range checks would run for it.
  EXPECT_EQ(labels, 2);
}

// The site is made with the slots the delivery reads: a code stored in the
// wrong slot would print another code's bytes.
TEST(PrinterCodes, EveryCodeIsStoredWhereTheDeliveryReadsIt) {
  // Compares the two mappings directly, so a difference names the code at once. The next loop then
  // takes the whole way: store a sequence under the slot and fetch it by code.
  for (int code = 1; code <= 35; ++code)
    EXPECT_EQ(vrlinit::record_slot(code), common::sequence_for_code(code)) << "code " << code;
  for (int code = 1; code <= 35; ++code) {
    // A fresh record for each code leaves the X just written as the only sequence set, so a wrong
    // slot cannot be hidden by an earlier round.
    data::PriRec one;
    one.set_sequence(vrlinit::record_slot(code), "X");
    EXPECT_EQ(common::GETCTLSTR(one, code), "X") << "code " << code;
  }
}

// Reads the stored models back in file order and compares them with the list they were made from.
// The sizes are asserted first because both are then indexed with the same i.
TEST(PrinterCodes, ModelsReadBackExactlyAndEveryCodeTheReportsUseIsThere) {
  MadeSite s;
  make_site(s);
  auto stored = all<data::PriRec>(s.data("PRINTERS"));
  auto models = vrlinit::printer_models();
  ASSERT_EQ(stored.size(), models.size());
  for (std::size_t i = 0; i < models.size(); ++i) {
    const auto& p = stored[i];
    SCOPED_TRACE(p.NAME.str());
    // Escape and control bytes survive the file.
    EXPECT_EQ(p, models[i]);
    // Here n is a slot of the record, not a code. The loop further down starts from codes and has
    // to convert them with record_slot.
    for (int n = 1; n <= 35; ++n) {
      auto seq = p.sequence(n);
      // The delivery drops trailing blanks, so a sequence must not end in one.
      EXPECT_TRUE(seq.empty() || seq.back() != ' ') << "slot " << n;
    }
    // The comparison with this flag works in both directions: Plain Text must have none of the
    // listed sequences, and every other model must have all of them.
    bool plain = p.NAME == "Plain Text";
    // The start and end of a page, the pitches, bold, the end of the set-up
    // line and the underline pair are written by every report.
    for (int code : {1, 2, 3, 4, 5, 13, 14, 15, 16, 19, 22, 23, 28})
      EXPECT_EQ(p.sequence(vrlinit::record_slot(code)).empty(), plain) << "code " << code;
  }
  // Two spot checks of the mapping on a real model: the set-up line ends
  // with 6 lines per inch, titles are underlined.
  const auto& epson = stored[1];
  // The numbers 19, 20 and 21 below are slots. The name is asserted first, so a change in the
  // order of the models stops the test here instead of checking another printer's bytes.
  ASSERT_EQ(epson.NAME, "Epson 9 Pin");
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the 2 would become part of the escape. The minus sign in the next two lines ends the
  // escape by itself.
  EXPECT_EQ(epson.sequence(21), "\x1B" "2");
  EXPECT_EQ(epson.sequence(19), "\x1B-1");
  EXPECT_EQ(epson.sequence(20), "\x1B-0");
}

// One record holds all 35 tokens. Each is two bytes, the value 7 followed by the code number, so
// code 3 is stored as the bytes 7 and 3.
TEST(PrinterCodes, TokensAreTheCodesAsTheReportsWriteThem) {
  MadeSite s;
  make_site(s);
  auto tok = all<data::TokRec>(s.data("PRTCODE"));
  ASSERT_EQ(tok.size(), 1u);
  for (int n = 1; n <= 35; ++n) {
    const char expected[2] = {'\x07', static_cast<char>(n)};
    // The array has no terminating zero, so its length of 2 is passed explicitly.
    EXPECT_EQ(tok[0].code(n).view(), std::string_view(expected, 2)) << "token " << n;
  }
}

// Checks the source texts first and the stored records afterwards. A text that is too long would
// still give a non-blank field, so the second half alone would not notice the lost end.
TEST(InformationWindows, EveryWindowHasADescriptionAndTwoLines) {
  // The fields clip silently, so the texts must fit them.
  for (const auto& w : vrlinit::window_texts()) {
    EXPECT_LE(w.desc.size(), 25u) << int(w.window);
    EXPECT_LE(w.line1.size(), 72u) << int(w.window);
    EXPECT_LE(w.line2.size(), 72u) << int(w.window);
  }
  MadeSite s;
  make_site(s);
  svc::RecFile<data::MesRec> mes;
  ASSERT_EQ(mes.open(s.data("MESYS")), svc::kOk);
  for (int n = 1; n <= 42; ++n) {
    // The record is cleared before the key is set, so nothing of the window read in the previous
    // round can satisfy the checks below. Numbers 1 to 42 must all be found, and since the file
    // holds 42 records, there are no others.
    mes.clear();
    mes.rec.WINDOW = static_cast<data::Byte>(n);
    ASSERT_EQ(mes.get(data::MesRec::WINDOW_KEY), svc::kOk) << "window " << n;
    EXPECT_FALSE(mes.rec.DESC.blank()) << n;
    EXPECT_FALSE(mes.rec.LINES.LINE1.blank()) << n;
    EXPECT_FALSE(mes.rec.LINES.LINE2.blank()) << n;
  }
}

// The user comes from options_for in the fixture: BOSS with the password Secret. Level 1 and a
// non-blank employee number are not set there, so creating the site has to supply them.
TEST(FirstAdministrator, IsALevelOneUserWhosePasswordChecks) {
  MadeSite s;
  make_site(s);
  auto emp = all<data::EmpRec>(s.data("EMPWIN"));
  ASSERT_EQ(emp.size(), 1u);
  const auto& a = emp[0];
  EXPECT_EQ(a.USERID, "BOSS");
  EXPECT_EQ(a.LEVEL, 1);
  EXPECT_EQ(a.EMPNAME.LAST, "Boss");
  EXPECT_EQ(a.EMPNAME.FIRST, "Big");
  EXPECT_FALSE(a.EMP.blank());
  // The stored field must not contain the password as typed. It can be tested only through
  // check_password, as the next lines do.
  EXPECT_EQ(a.PASSWORD.clipped().find("Secret"), std::string_view::npos);
  EXPECT_TRUE(data::check_password(a.PASSWORD, "Secret"));
  EXPECT_TRUE(data::check_password(a.PASSWORD, "SECRET"));  // letter case does not matter
  EXPECT_FALSE(data::check_password(a.PASSWORD, "Secrets"));
  EXPECT_FALSE(data::check_password(a.PASSWORD, ""));
}

// The problem functions return an empty text when the value is acceptable, and the tables pair
// each value with that outcome. Both limits are tried on either side: 10 characters pass, 11 do
// not. A password may hold a blank between words, though not consist of blanks, while a user id
// may hold none.
TEST(FirstAdministrator, BadIdentitiesAreExplained) {
  struct {
    const char* id;
    bool ok;
  } ids[] = {{"ADMIN", true}, {"X", true}, {"ABCDEFGHIJ", true}, {"", false},   {"   ", false},
             {"ABCDEFGHIJK", false}, {"A.B", false}, {"..BADGE", false}, {"A/B", false}, {"A B", false}};
  for (const auto& c : ids) EXPECT_EQ(vrlinit::user_id_problem(c.id).empty(), c.ok) << "'" << c.id << "'";
  struct {
    const char* pw;
    bool ok;
  } pws[] = {{"a", true}, {"1234567890", true}, {"two words", true}, {"", false}, {"    ", false},
             {"12345678901", false}, {"tab\there", false}};
  for (const auto& c : pws) EXPECT_EQ(vrlinit::password_problem(c.pw).empty(), c.ok) << "'" << c.pw << "'";

  // The library refuses them too, before it touches the disk.
  testing_support::TempDir dir;
  vrlinit::Options o;
  o.program_dir = dir.path() + "site";
  // Only the user id is wrong; the password is valid, so the exception must come from the id. The
  // directory check then shows that create_site refused before making anything.
  o.admin.user_id = "";
  o.admin.password = "pw";
  std::ostringstream log;
  svc::FixedClock clock(kToday, kNow);
  EXPECT_THROW(vrlinit::create_site(o, clock, log), vrlinit::SiteError);
  EXPECT_FALSE(fs::exists(dir.path() + "site"));
}

TEST(ExistingSite, IsLeftAloneUnlessForced) {
  MadeSite s;
  make_site(s);
  // Work done on the site since it was made.
  {
    // The inner block ends the life of this file object before create_site is called on the same
    // directory.
    svc::RecFile<data::VtoRec> vto;
    ASSERT_EQ(vto.open(s.data("VTODO")), svc::kOk);
    vto.rec.NOTE = "keep me";
    ASSERT_EQ(vto.add(), svc::kOk);
  }
  vrlinit::Options o = options_for(s);
  std::ostringstream log;
  svc::FixedClock clock(kToday, kNow);
  EXPECT_EQ(vrlinit::create_site(o, clock, log), vrlinit::Outcome::SiteExists);
  // The note is still there, so the refused run has not made the file anew.
  EXPECT_EQ(all<data::VtoRec>(s.data("VTODO")).size(), 1u);

  // A data directory without its setup file is a site all the same.
  fs::remove(s.program("VRLSET.DAT"));
  // With the setup file gone, the time-card file is the one reported as evidence of a site, and a
  // second run is still refused.
  EXPECT_EQ(vrlinit::existing_site_file(s.paths), s.data("VTIME"));
  EXPECT_EQ(vrlinit::create_site(o, clock, log), vrlinit::Outcome::SiteExists);

  // Force makes the site anew instead of adding to it: the note is gone, the setup file has one
  // record again, and there are 42 windows, not 84.
  o.force = true;
  EXPECT_EQ(vrlinit::create_site(o, clock, log), vrlinit::Outcome::Created);
  EXPECT_TRUE(all<data::VtoRec>(s.data("VTODO")).empty());
  EXPECT_EQ(all<data::VtsRec>(s.program("VRLSET.DAT")).size(), 1u);
  EXPECT_EQ(all<data::MesRec>(s.data("MESYS")).size(), 42u);
}

TEST(NewSite, DataDirectoryMayLieElsewhereButMustFitTheSetupRecord) {
  testing_support::TempDir elsewhere;
  MadeSite s;
  // The directory is given without a closing slash. The resolved path gains one, and exactly this
  // form is what the setup record must hold.
  make_site(s, [&](vrlinit::Options& o) { o.data_dir = elsewhere.path() + "data"; });
  EXPECT_EQ(s.paths.data_dir, elsewhere.path() + "data/");
  EXPECT_EQ(all<data::VtsRec>(s.program("VRLSET.DAT"))[0].DATA_PATH.str(), s.paths.data_dir);
  EXPECT_EQ(all<data::MesRec>(s.data("MESYS")).size(), 42u);

  vrlinit::Options o = options_for(s);
  // This path is 61 characters long. It is refused when the paths are resolved, because a clipped
  // path in the setup record would send the programs to another directory.
  o.data_dir = "/" + std::string(60, 'd');
  EXPECT_THROW(vrlinit::resolve_paths(o), vrlinit::SiteError);
}

}  // namespace

// Runs for a plain site and for the demo company, since the two differ in one setting: the longest
// shift is 16 hours in the demo and 0 in a plain site.
TEST(NewSite, HasAnEmptyPunchJournalAndItsSettingsFile) {
  for (bool demo : {false, true}) {
    SCOPED_TRACE(demo);
    MadeSite s;
    make_site(s, [&](vrlinit::Options& o) { o.demo = demo; });
    // The journal is there before any program runs, empty even when the
    // demo company brings punches.
    svc::RecFile<data::VtiRec> vti;
    svc::RecFile<data::JrnRec> journal;
    ASSERT_EQ(vti.open(s.data("VTIME")), svc::kOk);
    // The journal is opened through the time-card file, so that file has to be open first.
    ASSERT_EQ(data::open_journal(journal, vti), svc::kOk);
    EXPECT_EQ(journal.records(), 0);
    common::Config cfg = common::Config::load(s.paths.program_dir);
    EXPECT_EQ(common::max_shift_hours(cfg), demo ? 16 : 0);
    EXPECT_FALSE(common::asks_change_reason(cfg));
    EXPECT_EQ(cfg.rescue_switch(), "KORMEX");
  }
}
