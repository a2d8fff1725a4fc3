/*
 * Runs the report viewer and its search form from scripted keys and reads the result off a
 * simulated screen. ShowRun writes a 100-line report, queues the keys and tells whether the viewer
 * returned. Most checks expect false: the keys run out while the viewer waits, which leaves its
 * screen there to be read. A new ShowRun for each key sequence starts the viewer at the top again.
 */
#include "common/show_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/context.h"
#include "common/dos.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::Keys;
using testing_support::ScreenDriver;
using testing_support::TempDir;
namespace key = svc::key;

struct ShowRun {
  TempDir dir;
  ScreenDriver d;
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  std::string path = dir.file("RPT.TXT");

  ShowRun() {
    std::string s;
    for (int i = 1; i <= 100; ++i) s += "line " + std::to_string(i) + (i == 70 ? " GRAND TOTAL" : "") + "\r\n";
    testing_support::write_file(path, s);
  }
  bool show(std::initializer_list<Keys> keys) {
    d.keys(keys);
    return d.run([&] { common::SHOW_FILE(ctx, path, 1); });
  }
};

TEST(ShowFile, KeysDriveTheViewerAndTheStatusLine) {
  ShowRun r;
  EXPECT_FALSE(r.show({key::kPgDn}));
  EXPECT_EQ(r.d.row(1), "line 25");
  EXPECT_NE(r.d.row(25).find("Line: 25"), std::string::npos) << r.d.dump();
  EXPECT_NE(r.d.row(25).find("F1 Help"), std::string::npos);
  EXPECT_NE(r.d.row(25).find("ESC Quit"), std::string::npos);

  ShowRun end;
  EXPECT_FALSE(end.show({key::kEnd}));
  EXPECT_EQ(end.d.row(23), "line 100");
  EXPECT_NE(end.d.row(24).find("End of Report"), std::string::npos);

  ShowRun search;
  // Lower-case "total" finds "TOTAL", since the second Enter accepts the default of ignoring case.
  EXPECT_FALSE(search.show({key::kAlt('S'), "total", key::kEnter, key::kEnter}));
  EXPECT_EQ(search.d.row(1), "line 70 GRAND TOTAL");
  EXPECT_NE(search.d.row(25).find("Line: 70"), std::string::npos);

  ShowRun jump;
  EXPECT_FALSE(jump.show({key::kAlt('J'), key::kBackspace, key::kBackspace, "0", key::kEnter}));
  EXPECT_EQ(jump.d.row(1), "line 1");
  ShowRun far;
  EXPECT_FALSE(far.show({key::kAlt('J'), "5000", key::kEnter}));
  EXPECT_EQ(far.d.row(1), "line 100");

  ShowRun quit;
  EXPECT_TRUE(quit.show({key::kDown, 'x', key::kEsc}));
  EXPECT_EQ(quit.d.beeps(), 1);  // a key without a command
  EXPECT_EQ(quit.d.current_row(1), "");  // the screen restored
}

TEST(ShowFile, AMissingFileShowsTheErrorWindow) {
  ShowRun r;
  // show() reads the path when it is called, so changing it after construction is enough.
  r.path = r.dir.file("GONE.TXT");
  EXPECT_TRUE(r.show({' '}));
  EXPECT_TRUE(r.d.shows("** Error **")) << r.d.dump();
  EXPECT_TRUE(r.d.shows("Press any key to continue..."));
}

TEST(GetSearch, EscKeepsTheTextAndTurnsCaseOff) {
  ScreenDriver d;
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  svc::Text<50> text("earlier");
  int flag = 1;
  d.keys({"XYZ", key::kEnter, key::kEsc});
  // Starts as true, so the false below must come from GET_SEARCH.
  bool done = true;
  EXPECT_TRUE(d.run([&] { done = common::GET_SEARCH(ctx, text, flag); }));
  EXPECT_FALSE(done);
  EXPECT_EQ(text, "earlier");
  EXPECT_EQ(flag, 0);

  d.keys({key::kEnter, key::kRight, key::kEnter});  // keep the text, choose "Yes"
  EXPECT_TRUE(d.run([&] { done = common::GET_SEARCH(ctx, text, flag); }));
  EXPECT_TRUE(done);
  EXPECT_EQ(flag, 1);
}

}  // namespace
