/*
 * Drives the archive library screen with scripted keys on a headless console, then checks what it
 * left on disk, in the library, in the setup record and in the program's open time-card file. Each
 * test starts from six punches and a signed-on administrator. Every call of table() enters the
 * screen anew, while files, entries and setup carry over, so a test can archive in one call and
 * switch files in the next. Scripts usually stop while the screen still waits, which leaves its
 * last message to be checked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "admin/archives.h"
#include "common/site.h"
#include "services/tui/keys.h"
#include "tests/admin/admin_site.h"

namespace {

using namespace admin_test;
namespace key = svc::key;
namespace fs = std::filesystem;

// Must stay even. The punches alternate In and Out from January 2 to 7, and with an odd count the
// last would be an open In, which emptying keeps in the current file; the expected counts would
// then be wrong.
constexpr int kPunches = 6;

std::vector<Keys> operator+(std::vector<Keys> a, const std::vector<Keys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The test site with a few punches in its time-card file VTIME.
class Archives : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < kPunches; ++n) {
      data::VtiRec r;
      r.EMP = kBossEmp;
      r.EMPNAME.LAST = "Boss";
      r.DATE = svc::date_of(1, 2 + n, 2024);
      r.ATIME = svc::time_of(8, 0);
      r.PUNCH = n % 2 == 0 ? "I" : "O";  // pairs: nobody is on duty
      site.add(r);
    }
    // The files must be open before the sign-on, which looks the user up in ctx.EMP.
    p.open(site);
    p.sign_on(kBoss);
  }
  // True only when FILE_TBL returned by itself. False means that the keys ran out while it was
  // still waiting, or that it ended the program, so the tests expecting false can look at the
  // screen as it stood.
  bool table(const std::vector<Keys>& keys) {
    p.d.keys(keys);
    bool returned = false;
    p.run([&] { admin::FILE_TBL(p.ctx, 1); }, &returned);
    return returned;
  }
  // The keys of a new entry in FILE_UPD, from its first field to the save.
  static std::vector<Keys> new_entry(const std::string& name, const std::string& dir, const char* empty) {
    // The order follows the form: name, directory, then Y or N for emptying the current file. The
    // last Enter saves.
    return {Keys(std::string_view(name)), key::kEnter, Keys(std::string_view(dir)), key::kEnter, empty, key::kEnter,
            key::kEnter};
  }
  // Writes only the library record and no data file, so a test can list an archive that is missing
  // or damaged.
  void entry(const std::string& name, const std::string& dir) {
    data::DbfRec e;
    e.KIND = "VTI";
    e.FILENAME = name;
    e.PATH = dir;
    site.add(e);
  }
  // Gives -1 for a file that cannot be opened, which keeps a missing archive apart from an empty
  // one with 0.
  static std::int64_t records_in(const std::string& path) {
    svc::RecFile<data::VtiRec> f;
    if (f.open(path) != svc::kOk) return -1;
    return f.records();
  }
  static bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  // Read afresh from disk in record order, so an entry added later has the higher index.
  std::vector<data::DbfRec> library() const { return site.all<data::DbfRec>(); }
  std::string active() const { return site.data_dir + "VTIME.DAT"; }

  // site comes first because arch is built from its directory and because p, destroyed before it,
  // must close its files while the directory still exists.
  TestSite site;
  Program p;
  std::string arch = site.dir.path() + "ARCH/";
};

TEST_F(Archives, ACopyWithEmptyCurrentFileLeavesTheActiveFileEmpty) {
  // An empty library offers the first entry; the directory is made.
  EXPECT_FALSE(table(std::vector<Keys>{"Y"} + new_entry("JAN24", arch, "Y")));
  EXPECT_EQ(records_in(arch + "JAN24.DAT"), kPunches);
  EXPECT_EQ(records_in(active()), 0);
  auto lib = library();
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_EQ(lib[0].KIND, "VTI");
  EXPECT_EQ(lib[0].FILENAME, "JAN24");
  EXPECT_EQ(lib[0].PATH, arch);
  EXPECT_TRUE(p.ctx.VTI.is_open());
  EXPECT_EQ(p.ctx.VTI.path(), active());
  EXPECT_TRUE(p.d.shows("JAN24")) << p.d.dump();
}

// Emptying keeps each employee's open punch-in (a latest punch that is an
// In) in the current file and out of the copy; the pairs go to the copy.
TEST_F(Archives, EmptyingKeepsTheOpenPunchInsInTheCurrentFile) {
  data::VtiRec in;
  in.EMP = kBossEmp;
  in.EMPNAME.LAST = "Boss";
  // Later than the six paired punches, which makes this In the latest punch of BOSS.
  in.DATE = svc::date_of(1, 20, 2024);
  in.ATIME = svc::time_of(7, 0);
  in.PUNCH = "I";
  site.add(in);  // Boss is on duty
  data::VtiRec stray = in;
  // Also an open In, but with no employee record behind it, so it goes to the copy. Of the eight
  // punches, seven end up in the copy and one stays.
  stray.EMP = "999";  // a punch of nobody on file
  stray.EMPNAME.LAST = "Gone";
  site.add(stray);
  EXPECT_FALSE(table(std::vector<Keys>{"Y"} + new_entry("JAN24", arch, "Y")));
  auto current = site.all<data::VtiRec>();
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0].DATE, in.DATE);
  EXPECT_EQ(current[0].PUNCH, "I");
  std::vector<data::VtiRec> copy;
  // Opened by hand because site.all() reads only the active file in the data directory.
  svc::RecFile<data::VtiRec> f;
  ASSERT_EQ(f.open(arch + "JAN24.DAT"), svc::kOk);
  f.set_order();
  while (f.next() == svc::kOk) copy.push_back(f.rec);
  EXPECT_EQ(copy.size(), kPunches + 1u);
  for (const auto& r : copy) EXPECT_FALSE(r.EMP == kBossEmp && r.DATE == in.DATE) << "the punch-in is in both files";
}

TEST_F(Archives, ACopyWithoutEmptyingLeavesBothFull) {
  // With an entry on file the table opens without offering the first one, so Ins takes the place
  // of the "Y" used on an empty library.
  entry("OLD", site.data_dir);
  EXPECT_FALSE(table(std::vector<Keys>{key::kIns} + new_entry("FEB24", arch, "N")));
  EXPECT_EQ(records_in(arch + "FEB24.DAT"), kPunches);
  EXPECT_EQ(records_in(active()), kPunches);
  EXPECT_EQ(library().size(), 2u);
}

TEST_F(Archives, ChoosingAnEntrySwitchesTheActiveFileAndBack) {
  ASSERT_FALSE(table(std::vector<Keys>{"Y"} + new_entry("JAN24", arch, "Y")));
  // Enter on JAN24: every program's time-card file is now the copy.
  EXPECT_FALSE(table({key::kEnter}));
  data::VtsRec s = site.setup();
  EXPECT_EQ(s.TC_PATH, arch);
  EXPECT_EQ(s.TC_FILE, "JAN24");
  // Works out the path from the setup record alone, as opposed to the file this run happens to
  // have open.
  EXPECT_EQ(common::file_names(s, site.program_dir, site.data_dir).VTIME, arch + "JAN24.DAT");
  EXPECT_EQ(p.ctx.VTI.path(), arch + "JAN24.DAT");
  EXPECT_EQ(p.ctx.VTI.records(), kPunches);
  EXPECT_TRUE(p.d.shows("Current Active File:  JAN24")) << p.d.dump();
  // The file left behind got an entry, so that it can be chosen again.
  auto lib = library();
  ASSERT_EQ(lib.size(), 2u);
  EXPECT_EQ(lib[1].FILENAME, "VTIME");
  EXPECT_EQ(lib[1].PATH, site.data_dir);

  // The table starts on its first row, JAN24, so one Down reaches the VTIME entry.
  EXPECT_FALSE(table({key::kDown, key::kEnter}));
  s = site.setup();
  EXPECT_EQ(common::file_names(s, site.program_dir, site.data_dir).VTIME, active());
  EXPECT_EQ(p.ctx.VTI.path(), active());
  // Zero because the first step emptied VTIME; the six punches are in JAN24.
  EXPECT_EQ(p.ctx.VTI.records(), 0);
  EXPECT_TRUE(p.d.shows("Current Active File:  VTIME")) << p.d.dump();
  // JAN24 already had an entry when it was left behind, so no second one is added.
  EXPECT_EQ(library().size(), 2u);
}

TEST_F(Archives, ChoosingTheActiveEntryWritesNothing) {
  entry("VTIME", site.data_dir);
  // The whole record is compared, so a rewrite that changed any field would show.
  const data::VtsRec before = site.setup();
  EXPECT_FALSE(table({key::kEnter}));
  EXPECT_EQ(site.setup(), before);
  EXPECT_EQ(p.ctx.VTI.path(), active());
}

TEST_F(Archives, ACopyThatCannotBeOpenedShowsProblemAndTheActiveFileStays) {
  // BAD exists but is no record file, while GONE lies in a directory that does not exist. Both
  // ways of failing must end alike.
  testing_support::write_file(site.dir.file("BAD.DAT"), "this is no time-card file at all, just some bytes");
  entry("BAD", site.dir.path());
  entry("GONE", site.dir.path() + "NOWHERE/");
  const data::VtsRec before = site.setup();
  for (std::vector<Keys> keys : {std::vector<Keys>{key::kEnter}, std::vector<Keys>{key::kDown, key::kEnter}}) {
    EXPECT_FALSE(table(keys));
    EXPECT_TRUE(p.d.shows("PROBLEM!")) << p.d.dump();
    EXPECT_TRUE(p.d.shows("VRL! is unable to open the data")) << p.d.dump();
    // After a key the file that was active is open again.
    EXPECT_FALSE(table(keys + std::vector<Keys>{key::kEnter}));
    // A failed choice must not reach the setup record, since the time-card path is worked out from
    // it.
    EXPECT_EQ(site.setup(), before);
    EXPECT_TRUE(p.ctx.VTI.is_open());
    EXPECT_EQ(p.ctx.VTI.path(), active());
    EXPECT_EQ(p.ctx.VTI.records(), kPunches);
  }
}

TEST_F(Archives, TheCurrentFileCannotBeDeletedAnotherEntryCan) {
  entry("OLD", arch);
  entry("VTIME", site.data_dir);
  fs::create_directories(arch);
  testing_support::write_file(arch + "OLD.DAT", "kept");
  // VTIME, the active file, is the second row.
  EXPECT_FALSE(table({key::kDown, key::kDel}));
  EXPECT_TRUE(p.d.shows("YOU CANNOT DELETE THE CURRENT FILE")) << p.d.dump();
  EXPECT_EQ(library().size(), 2u);

  // OLD is on the first row; Del asks and Enter confirms. Only the library entry goes.
  EXPECT_FALSE(table({key::kDel, key::kEnter}));
  auto lib = library();
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_EQ(lib[0].FILENAME, "VTIME");
  EXPECT_EQ(testing_support::read_file(arch + "OLD.DAT"), "kept") << "the copy's file stays";
}

TEST_F(Archives, ASecondEntryOfTheSameNameIsRefused) {
  entry("JAN24", arch);
  // With beeps switched off, any beep counted below must come from a call that ignores the
  // setting.
  p.ctx.set_beeps_off(true);
  EXPECT_FALSE(table({key::kIns, "JAN24", key::kEnter}));
  EXPECT_TRUE(p.d.shows("THIS SET IS ALREADY ON FILE!")) << p.d.dump();
  EXPECT_GT(p.d.beeps(), 0) << "beeps whether or not beeps are enabled";
  EXPECT_EQ(library().size(), 1u);
  EXPECT_FALSE(exists(arch + "JAN24.DAT"));
}

TEST_F(Archives, FileNamesAreBaseNamesOnly) {
  entry("OLD", site.data_dir);
  // The names hold dots, a slash or a blank. Each is refused as soon as the name field is left,
  // before a directory is asked for.
  for (const char* name : {"..", "A.B", "X/Y", "A B"}) {
    EXPECT_FALSE(table({key::kIns, name, key::kEnter}));
    EXPECT_TRUE(p.d.shows("A FILE NAME IS 1 TO 8 LETTERS, DIGITS OR _")) << name << "\n" << p.d.dump();
  }
  EXPECT_EQ(library().size(), 1u);
}

TEST_F(Archives, ADirectoryThatCannotBeMadeOrUsedLeavesNothingBehind) {
  entry("OLD", site.data_dir);
  testing_support::write_file(site.dir.file("AFILE"), "");
  struct Case {
    std::string dir;
    const char* message;
  } cases[] = {
      {site.dir.path() + "NO/SUCH/", "CANNOT CREATE DIRECTORY"},
      {site.dir.path() + "AFILE/", "IS NOT A DIRECTORY"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(table(std::vector<Keys>{key::kIns} + new_entry("MAR24", c.dir, "Y")));
    EXPECT_TRUE(p.d.shows(c.message)) << p.d.dump();
    EXPECT_TRUE(p.d.shows("TimeCard Archive Library Update")) << "the form stays open";
    EXPECT_EQ(library().size(), 1u);
    // The form asked for emptying, so six punches still there show that the failure came before
    // anything was removed.
    EXPECT_EQ(records_in(active()), kPunches);
    EXPECT_TRUE(p.ctx.VTI.is_open());
  }
  EXPECT_FALSE(exists(site.dir.path() + "NO"));
}

TEST_F(Archives, AnArchiveFileAlreadyOnDiskIsNeverReplaced) {
  entry("OLD", site.data_dir);
  fs::create_directories(arch);
  // This file has no library entry, so the check for a second entry of the same name cannot catch
  // it; the copy itself has to refuse.
  testing_support::write_file(arch + "APR24.DAT", "an archive of another year");
  EXPECT_FALSE(table(std::vector<Keys>{key::kIns} + new_entry("APR24", arch, "Y")));
  EXPECT_TRUE(p.d.shows("THE COPY COULD NOT BE MADE")) << p.d.dump();
  EXPECT_EQ(testing_support::read_file(arch + "APR24.DAT"), "an archive of another year");
  EXPECT_EQ(records_in(active()), kPunches);
  EXPECT_EQ(library().size(), 1u);
  // Nor is the active file itself a place for a copy.
  EXPECT_FALSE(table(std::vector<Keys>{key::kIns} + new_entry("VTIME", site.data_dir, "Y")));
  EXPECT_EQ(records_in(active()), kPunches);
}

TEST_F(Archives, TheAcceptKeyKeepsTheDirectoryTyped) {
  entry("OLD", site.data_dir);
  // The accept key is pressed while the directory is still being edited and the emptying question
  // is never answered, so the current file keeps its punches.
  EXPECT_FALSE(table({key::kIns, "MAY24", key::kEnter, Keys(std::string_view(arch)), key::kAccept}));
  EXPECT_EQ(records_in(arch + "MAY24.DAT"), kPunches);
  EXPECT_EQ(records_in(active()), kPunches);
  // If the typed text were dropped, the copy would land here, in the active file's directory.
  EXPECT_FALSE(exists(site.data_dir + "MAY24.DAT"));
  // A name alone takes the active file's directory.
  EXPECT_FALSE(table({key::kIns, "JUN24", key::kAccept}));
  EXPECT_EQ(records_in(site.data_dir + "JUN24.DAT"), kPunches);
}

}  // namespace
