/*
 * Checks how a program learns about its site: the setup record, the names of the data files and
 * the rule for a file's base name. read_setup() opens the setup file in the program directory and
 * copies its settings into the context, and file_names() turns the paths in such a record into
 * full names. The tests of read_setup() create the file first and then let the procedure open it
 * by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/context.h"
#include "common/site.h"
#include "data/records.h"
#include "services/sys/program.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::ScreenDriver;
using testing_support::TempDir;

struct Station {
  ScreenDriver d;
  common::DosServices dos{"", std::vector<std::string>{}};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
};

TEST(ReadSetup, AnEmptySetupFileGetsABlankRecordAndTheDefaultCaptions) {
  TempDir dir;
  {
    // The inner block destroys this handle before read_setup() opens the same file through another
    // one.
    svc::RecFile<data::VtsRec> f;
    ASSERT_EQ(f.create(dir.file("VRLSET.DAT")), svc::kOk);
  }
  Station s;
  s.ctx.program_dir = dir.path();
  svc::RecFile<data::VtsRec> vts;
  common::read_setup(s.ctx, vts, "VRLSET FILE NOT FOUND");
  // An empty file gains a record on the first read, so there is a position to keep in setup_pos.
  EXPECT_EQ(vts.records(), 1);
  EXPECT_NE(s.ctx.setup_pos, 0);
  EXPECT_TRUE(s.ctx.setup.COMPANY.blank());
  EXPECT_EQ(s.ctx.user1_caption, "User 1");
  EXPECT_EQ(s.ctx.user2_caption, "User 2");
  EXPECT_TRUE(s.ctx.beeps_off());  // a blank setting is not "Y"
}

TEST(ReadSetup, TheRecordSetsBeepsAndTheWorkingCopies) {
  TempDir dir;
  {
    svc::RecFile<data::VtsRec> f;
    ASSERT_EQ(f.create(dir.file("VRLSET.DAT")), svc::kOk);
    ASSERT_EQ(f.open(dir.file("VRLSET.DAT")), svc::kOk);
    f.rec.BEEPS = "Y";
    f.rec.OP_MODE = "R";
    f.rec.GLOBAL_CODE = "1000-ADM";
    f.rec.USER1_LABEL = "Shift";
    f.rec.DEF_BREAKS = svc::time_of(0, 30);
    ASSERT_EQ(f.add(), svc::kOk);
  }
  Station s;
  s.ctx.program_dir = dir.path();
  // Set against the record's "Y" beforehand, so the check shows that the setting switches the
  // beeps back on.
  s.ctx.set_beeps_off(true);
  svc::RecFile<data::VtsRec> vts;
  common::read_setup(s.ctx, vts, "VRLSET FILE NOT FOUND");
  EXPECT_FALSE(s.ctx.beeps_off());
  EXPECT_EQ(s.ctx.op_mode, "R");
  EXPECT_EQ(s.ctx.global_code, "1000-ADM");
  EXPECT_EQ(s.ctx.user1_caption, "Shift");
  // The second label was left blank in the record, and each caption falls back to its default
  // separately.
  EXPECT_EQ(s.ctx.user2_caption, "User 2");
  EXPECT_EQ(s.ctx.def_breaks, svc::time_of(0, 30));
}

TEST(ReadSetup, AMissingSetupFileHaltsWithTheCallersMessage) {
  TempDir dir;
  Station s;
  s.ctx.program_dir = dir.path();
  svc::RecFile<data::VtsRec> vts;
  int code = -1;
  s.d.run([&] {
    try {
      common::read_setup(s.ctx, vts, "VRLSET FILE NOT FOUND");
    } catch (const svc::ProgramExit& e) {
      code = e.code();
    }
  });
  // No key was queued, so the halt window is still up and ProgramExit has not been thrown. An exit
  // code here would mean the program ended before the message could be read.
  EXPECT_EQ(code, -1);  // waiting on the halt window
  EXPECT_TRUE(s.d.shows("VRLSET FILE NOT FOUND")) << s.d.dump();
}

TEST(FileNames, FromTheDataDirectoryOrTheirOwnPlaces) {
  data::VtsRec s;
  // With a blank record the setup file comes from the program directory and the others from the
  // data directory.
  common::FileNames n = common::file_names(s, "/prog/", "/data/");
  EXPECT_EQ(n.VRLSET, "/prog/VRLSET.DAT");
  EXPECT_EQ(n.EMPWIN, "/data/EMPWIN.DAT");
  EXPECT_EQ(n.VTIME, "/data/VTIME.DAT");
  EXPECT_EQ(n.TIMETRX, "/data/TIMETRX.DAT");
  EXPECT_EQ(n.VRLLIB, "/data/VRLLIB.DAT");
  EXPECT_EQ(n.DBFILES, "/data/DBFILES.DAT");

  // Each path moves only its own file, so CODES stays in the data directory. A missing slash is
  // added: "/people" gives "/people/EMPWIN.DAT".
  s.EMP_PATH = "/people";
  s.TC_PATH = "/archive/";
  s.TC_FILE = "VT2023";
  s.SCH_PATH = "/plans";
  s.SCH_FILE = "TRX2023";
  n = common::file_names(s, "/prog/", "/data/");
  EXPECT_EQ(n.EMPWIN, "/people/EMPWIN.DAT");
  EXPECT_EQ(n.VTIME, "/archive/VT2023.DAT");
  EXPECT_EQ(n.TIMETRX, "/plans/TRX2023.DAT");
  EXPECT_EQ(n.CODES, "/data/CODES.DAT");

  // A base name that could leave its directory names no file at all.
  s.TC_FILE = "../x";
  // Once a path is set, a blank file name is no longer replaced by the standard one and the result
  // is empty.
  s.SCH_FILE.clear();
  n = common::file_names(s, "/prog/", "/data/");
  EXPECT_EQ(n.VTIME, "");
  EXPECT_EQ(n.TIMETRX, "");
}

TEST(ValidBaseName, OneToEightLettersDigitsOrUnderscores) {
  // Spaces after a name are ignored, as in a padded field, but a space before or inside it is
  // refused.
  for (const char* ok : {"VTIME", "VT_2023", "A", "ABCDEFGH", "VTIME   "}) EXPECT_TRUE(common::valid_base_name(ok)) << ok;
  for (const char* bad : {"", "ABCDEFGHI", "../X", "A/B", "A.B", " A", "A B"})
    EXPECT_FALSE(common::valid_base_name(bad)) << bad;
}

}  // namespace
