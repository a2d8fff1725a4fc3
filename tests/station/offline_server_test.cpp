// The station losing its server for real: the site's files on a database
// server of this test's own, stopped between two punches and started again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/startup.h"
#include "services/recfile/recfile.h"
#include "services/tui/keys.h"
#include "services/sys/program.h"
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

// The server lost while an employee looks at his records (not while he
// signs on or punches): the station does not halt; it goes offline, says
// so, and takes his punch at his next sign-on into the queue.
TEST_F(OfflineServerTest, AServerLostWhileAScreenReadsRecordsTakesTheStationOffline) {
  add_person(kErik);
  // Signed on once with the server there, so the station knows him.
  serve({"ERIK", key::kEnter, "erik1", key::kEnter, key::kEnter, key::kEsc, key::kEnter});
  ASSERT_FALSE(ctx.offline);
  ASSERT_FALSE(d.shows("Program Halt!")) << d.dump();

  // On the menu the server goes; then he opens his time card.
  bool stopped = false;
  d.con().set_idle([&] {
    if (!stopped) stopped = server.stop();
  });
  d.keys({"ERIK", key::kEnter, "erik1", key::kEnter, key::kEnter, Keys::idle(1, 0), key::kEnter, Keys::later(), 'x'});
  bool served = false;
  ASSERT_TRUE(d.run([&] { served = station::serve_employee(ctx); })) << d.dump();
  d.con().clear_idle();
  ctx.user.clear();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(served);
  EXPECT_TRUE(d.shows("The database server cannot be reached just now.")) << d.dump();
  EXPECT_TRUE(d.shows("OFFLINE - punches are kept"));
  EXPECT_TRUE(ctx.offline);

  // A screen's first open of a file goes the same way: no halt.
  EXPECT_THROW(station::G_OPENFILES(ctx, 2, false), offline::ServerLost);

  d.clock().set(today(), svc::time_of(12, 0));
  serve({"ERIK", key::kEnter, "erik1", key::kEnter, key::kEnter, key::kEnter});
  EXPECT_TRUE(d.shows("Erik Lindqvist has Punched In at 12:00PM")) << d.dump();
  EXPECT_EQ(ctx.QUE.records(), 1);
  ASSERT_TRUE(server.start()) << server.last_output();
  EXPECT_EQ(offline::replay_queue(ctx, false), 1) << ctx.VTI.error();
  EXPECT_FALSE(ctx.offline);
  EXPECT_EQ(directions(), "I");
}

// A station that has never worked with its server (no setup copy) and is
// started while it is away waits for it, saying so, and starts once it
// answers; Esc ends the wait.
TEST_F(OfflineServerTest, AStationThatNeverMetItsServerWaitsForItToAnswer) {
  ctx.QUE.close();
  ASSERT_TRUE(std::filesystem::remove(program_dir + offline::kQueueFile));
  ASSERT_TRUE(server.stop());

  {
    common::DosServices dos2{""};
    station::Context away(d.con(), d.clock(), dos2);
    away.program_dir = program_dir;
    d.keys({Keys::idle(3, 0), key::kEsc});
    try {
      station::G_OPENFILES(away, 1, false);
      ADD_FAILURE() << "started without its server";
    } catch (const svc::ProgramExit& e) {
      EXPECT_EQ(e.code(), 1);
    }
    EXPECT_GE(d.backend().idle_polls(), 3);
  }

  // Started again; the server comes back while it waits.
  d.backend().clear_script();
  d.keys({Keys::idle(5000000, 0), key::kEsc});
  common::DosServices dos3{""};
  station::Context later(d.con(), d.clock(), dos3);
  later.program_dir = program_dir;
  const long polls_before = d.backend().idle_polls();
  bool started = false;
  std::string failure;
  std::thread station([&] {
    try {
      station::G_OPENFILES(later, 1, false);
      started = true;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bool back = server.start();
  station.join();
  ASSERT_TRUE(back) << server.last_output();
  ASSERT_TRUE(started) << failure << d.dump();
  EXPECT_GT(d.backend().idle_polls(), polls_before) << "it waited";
  // The last frame shown is the one it waited with.
  EXPECT_TRUE(d.shows("The database server cannot be reached:")) << d.dump();
  EXPECT_TRUE(d.shows("Trying again every 5 seconds  -  ESC to Stop")) << d.dump();
  EXPECT_TRUE(later.VTS.is_open());
  EXPECT_TRUE(later.VTI.is_open());
  EXPECT_FALSE(later.offline);
  EXPECT_EQ(later.setup.COMPANY, "Test Company");
  d.backend().clear_script();
}

}  // namespace
