// The station losing its server for real: the site's files on a database
// server of this test's own, stopped between two punches and started again.

#include <gtest/gtest.h>

#include "common/startup.h"
#include "services/recfile/recfile.h"
#include "services/tui/keys.h"
#include "station/offline.h"
#include "station/startup.h"
#include "tests/harness/pg_server.h"
#include "tests/harness/tempdir.h"
#include "tests/station/private_server.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using testing_support::Keys;
using testing_support::PrivateServer;
namespace key = svc::key;
namespace offline = station::offline;

class OfflineServerTest : public StationTest {
 protected:
  void SetUp() override {
    // The station tests' server run has this test already: once is enough.
    if (testing_support::on_server()) GTEST_SKIP() << "runs on a server of its own in the files run";
    ASSERT_TRUE(server.start()) << server.last_output();
    // The site's setting, taken as a program's start-up takes it.
    testing_support::write_file(program_dir + "VRL.CFG", "DATABASE = " + server.conninfo() + "\n");
    ASSERT_EQ(common::apply_site_database(program_dir), svc::kOk);
    make_site();
    add_person(kMaria);
    setup([](data::VtsRec& v) { v.BC_DELAY = 0; });
    open_station();
    ASSERT_TRUE(ctx.on_server);
    ASSERT_TRUE(ctx.QUE.is_open()) << ctx.QUE.error();
  }
  void TearDown() override {
    svc::set_site_server({});
    svc::set_site_home({});
  }
  void serve(std::initializer_list<Keys> script) {
    d.keys(script);
    d.run([&] { station::serve_employee(ctx); });
    ctx.user.clear();
  }
  std::string directions() {
    std::string out;
    svc::RecFile<data::VtiRec> vti;
    EXPECT_EQ(vti.open(data_file("VTIME")), svc::kOk) << vti.error();
    vti.set_order();
    while (vti.next() == svc::kOk) out += vti.rec.PUNCH.str();
    return out;
  }
  PrivateServer server{"station"};
};

TEST_F(OfflineServerTest, AStationThatLosesItsServerKeepsThePunchAndFilesItOnceBack) {
  serve({"..MARIA", key::kEnter});
  ASSERT_EQ(directions(), "I");
  ASSERT_TRUE(server.stop());

  d.clock().set(today(), svc::time_of(12, 0));
  serve({"..MARIA", key::kEnter});
  EXPECT_TRUE(ctx.offline);
  EXPECT_TRUE(d.shows("Maria Anderson has Punched Out at 12:00PM")) << d.dump();
  EXPECT_TRUE(d.shows("OFFLINE - punches are kept"));
  // Still away: the replay leaves the punch where it is.
  EXPECT_EQ(offline::replay_queue(ctx, false), 0);
  EXPECT_TRUE(ctx.offline);
  EXPECT_EQ(ctx.QUE.records(), 1);

  ASSERT_TRUE(server.start()) << server.last_output();
  EXPECT_EQ(offline::replay_queue(ctx, false), 1) << ctx.VTI.error();
  EXPECT_FALSE(ctx.offline);
  EXPECT_EQ(ctx.QUE.records(), 0);
  EXPECT_EQ(directions(), "IO");
  // Back online, the next punch goes to the server at once.
  serve({"..MARIA", key::kEnter});
  EXPECT_EQ(directions(), "IOI");
}

TEST_F(OfflineServerTest, AStationStartedWhileItsServerIsAwayStartsOfflineAndOpensItsFilesLater) {
  serve({"..MARIA", key::kEnter});  // a start and a sign-on with the server there
  ASSERT_TRUE(server.stop());
  common::DosServices dos2{""};
  station::Context away(d.con(), d.clock(), dos2);
  away.program_dir = program_dir;
  ASSERT_TRUE(d.run([&] { station::G_OPENFILES(away, 1, false); })) << d.dump();
  EXPECT_TRUE(away.offline);
  EXPECT_FALSE(away.VTI.is_open());
  EXPECT_EQ(away.setup.COMPANY, "Test Company");
  d.clock().set(today(), svc::time_of(12, 0));
  d.keys({"..MARIA", key::kEnter});
  d.run([&] { station::serve_employee(away); });
  EXPECT_TRUE(d.shows("Maria Anderson has Punched Out at 12:00PM")) << d.dump();
  EXPECT_EQ(offline::replay_queue(away, false), 0);

  ASSERT_TRUE(server.start()) << server.last_output();
  EXPECT_EQ(offline::replay_queue(away, false), 1) << away.VTI.error();
  EXPECT_TRUE(away.VTI.is_open());
  EXPECT_FALSE(away.offline);
  EXPECT_EQ(directions(), "IO");
}

}  // namespace
