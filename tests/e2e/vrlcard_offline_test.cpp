// The station away from its server, on a real terminal: the demo site on a
// database server of this test's own, the built vrlcard in tmux, the
// server stopped in the middle of a run of badge punches and started again.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/punch_id.h"
#include "data/records.h"
#include "services/core/datetime.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"
#include "tests/station/private_server.h"

namespace {

using namespace testing_support;

constexpr const char* kMorning = "2026-12-22 07:53:00";
const svc::Date kToday = svc::date_of(12, 22, 2026);

TEST(VrlcardOffline, PunchesGoOnWhileTheServerIsAwayAndAreFiledOnce) {
  PrivateServer server("offline");
  ASSERT_TRUE(server.start()) << server.last_output();
  TempDir dir;
  const std::string program_dir = dir.path() + "site/";
  RunResult made = run_vrlinit({"--demo", "--database", server.conninfo(), program_dir}, kMorning);
  ASSERT_EQ(made.status, 0) << made.output;

  TmuxOptions opt;
  opt.cwd = program_dir;
  opt.fake_time = kMorning;
  Tmux t({"/bin/sh", "-c", "\"$0\"; echo \"vrlcard exit $?\"; sleep 60", build_file("vrlcard")}, opt);
  auto badge = [&](const char* user, const char* shown) {
    ASSERT_TRUE(t.wait_for("Enter UserId"));
    t.type(std::string("..") + user);
    t.key("Enter");
    ASSERT_TRUE(t.wait_for(shown));
  };
  // Online: the station signs both on and keeps what it needs of them.
  badge("MARIA", "Maria Anderson has Punched In");
  badge("TOM", "Tom Baker has Punched In");

  ASSERT_TRUE(server.stop());
  badge("MARIA", "Maria Anderson has Punched Out");
  EXPECT_NE(t.screen().find("OFFLINE - punches are kept"), std::string::npos) << t.screen();
  badge("TOM", "Tom Baker has Punched Out");
  badge("MARIA", "Maria Anderson has Punched In");
  ASSERT_TRUE(t.wait_for("Enter UserId"));
  EXPECT_NE(t.screen().find("OFFLINE - punches are kept"), std::string::npos) << t.screen();

  ASSERT_TRUE(server.start()) << server.last_output();
  // The replay runs at the sign-on screen's clock ticks; the notice goes
  // when the queue is empty.
  ASSERT_TRUE(t.wait_gone("OFFLINE - punches are kept", std::chrono::seconds(30)));
  badge("MARIA", "Maria Anderson has Punched Out");
  ASSERT_TRUE(t.wait_for("Enter UserId"));
  t.key("M-e");
  EXPECT_TRUE(t.wait_for("vrlcard exit 0"));

  std::map<std::string, std::string> punches;  // employee -> directions in filing order
  {
    svc::RecFile<data::VtiRec> vti;
    vti.use_server(server.conninfo());
    ASSERT_EQ(vti.open(program_dir + "DATA/VTIME.DAT"), svc::kOk) << vti.error();
    vti.set_order();
    while (vti.next() == svc::kOk)
      if (vti.rec.DATE == kToday && (vti.rec.EMP == "1007" || vti.rec.EMP == "1008"))
        punches[vti.rec.EMP.str()] += vti.rec.PUNCH.str();
    svc::RecFile<data::PidRec> ids;
    ASSERT_EQ(data::open_punch_ids(ids, vti), svc::kOk) << ids.error();
    std::set<std::string> seen;
    ids.set_order();
    while (ids.next() == svc::kOk) EXPECT_TRUE(seen.insert(ids.rec.ID.str()).second);
    EXPECT_EQ(seen.size(), 6u);
  }
  EXPECT_EQ(punches["1007"], "IOIO");
  EXPECT_EQ(punches["1008"], "IO");
}

}  // namespace
