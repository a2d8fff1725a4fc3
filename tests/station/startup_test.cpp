// The station's start: its switches, its files and copies of the setup,
// and the main loop in Stay and Return mode.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "services/sys/program.h"
#include "services/tui/keys.h"
#include "station/idle.h"
#include "station/startup.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using station::parse_switches;
using testing_support::Keys;
namespace key = svc::key;

TEST(Switches, ReadFromTheCommandLine) {
  auto sw = parse_switches(" /M=Back at 1pm/V=0");
  EXPECT_TRUE(sw.message_set);
  EXPECT_EQ(sw.message, "Back at 1pm");
  EXPECT_TRUE(sw.blanker_off);
  EXPECT_FALSE(sw.beeps_off);

  sw = parse_switches(" /U=SMITH");
  EXPECT_EQ(sw.user, "");
  EXPECT_EQ(sw.password, "");

  sw = parse_switches(" /u=smith/secret /a=3 /b=no");
  EXPECT_EQ(sw.user, "SMITH");
  EXPECT_EQ(sw.password, "SECRET");
  EXPECT_EQ(sw.access, "3");
  EXPECT_TRUE(sw.beeps_off);
  EXPECT_FALSE(sw.message_set);

  // The next switch after a blank is not part of the sign-on value.
  sw = parse_switches(" /U=SMITH /A=3");
  EXPECT_EQ(sw.user, "");
  sw = parse_switches(" /U=SMITH/ABCDEFGHIJKLM");
  EXPECT_EQ(sw.password, "ABCDEFGHIJ");

  sw = parse_switches(" \"/M=A very long blanker message of more than thirty\"");
  EXPECT_EQ(sw.message, "A very long blanker message of");
  EXPECT_EQ(station::framed_blanker_message("Hi", true), "\xC4\xCD Hi \xCD\xC4");
}

class StartupTest : public StationTest {
 protected:
  // The program runs in its program directory, as at a station.
  struct InDirectory {
    std::filesystem::path was = std::filesystem::current_path();
    explicit InDirectory(const std::string& dir) { std::filesystem::current_path(dir); }
    ~InDirectory() { std::filesystem::current_path(was); }
  };
  bool run_station(std::string tail, std::initializer_list<Keys> script) {
    InDirectory in(program_dir);
    common::DosServices with_tail(std::move(tail));
    station::Context c(d.con(), d.clock(), with_tail);
    c.random = svc::Random(3);
    d.keys(script);
    return d.run([&] {
      exit_code = svc::run_main([&] {
        station::VRLCARD(c);
        return 0;
      });
      broadcast = c.broadcast;
      beeps_off = c.beeps_off();
    });
  }
  int exit_code = -1;
  bool broadcast = false;
  bool beeps_off = false;
};

TEST_F(StartupTest, StayModeComesBackToTheSignOnScreen) {
  add_person(kMaria);
  EXPECT_FALSE(run_station("", {".MARIA", key::kEnter}));
  auto punches = all<data::VtiRec>("VTIME");
  ASSERT_EQ(punches.size(), 1u);
  EXPECT_EQ(punches[0].PUNCH, "I");
  EXPECT_TRUE(d.shows("Enter UserId")) << d.dump();
  EXPECT_TRUE(d.shows("Please Enter your User Id"));
  EXPECT_EQ(d.backend().pauses(), 4);  // VTS:BC_DELAY of 2 seconds
}

// vrl's archive switch names another time-card file in the setup record:
// the station punches into it from the next sign-on, without a restart.
TEST_F(StartupTest, TheNextSignOnFollowsAnArchiveSwitch) {
  add_person(kMaria);
  {
    svc::RecFile<data::VtiRec> fresh;
    ASSERT_EQ(fresh.create(data_dir + "NEWTIME.DAT"), svc::kOk);
  }
  open_station();
  d.keys({".MARIA", key::kEnter});
  ASSERT_TRUE(d.run([&] { EXPECT_TRUE(station::serve_employee(ctx)); }));
  setup([&](data::VtsRec& v) {
    v.TC_PATH = data_dir;
    v.TC_FILE = "NEWTIME";
  });
  d.keys({Keys::later(), ".MARIA", key::kEnter});
  ASSERT_TRUE(d.run([&] { EXPECT_TRUE(station::serve_employee(ctx)); }));
  EXPECT_EQ(all<data::VtiRec>("VTIME").size(), 1u);
  auto moved = all<data::VtiRec>("NEWTIME");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].PUNCH, "I") << "a new file starts her time card afresh";
}

TEST_F(StartupTest, AltEEndsTheStation) {
  add_person(kMaria);
  EXPECT_TRUE(run_station("", {".MARIA", key::kEnter, Keys::later(), key::kEsc, ".MARIA", key::kEnter,
                                   Keys::later(), key::kAlt('E')}));
  EXPECT_EQ(exit_code, 0);
  auto punches = all<data::VtiRec>("VTIME");
  ASSERT_EQ(punches.size(), 2u);
  EXPECT_EQ(punches[1].PUNCH, "O");
}

TEST_F(StartupTest, CommandLineSignOnServesOneEmployee) {
  add_person(kErik);
  // Straight to the menu; Esc marks Exit and Enter leaves it, which ends the station.
  EXPECT_TRUE(run_station(" /U=ERIK/erik1 /A=2 /B=NO", {key::kEsc, key::kEnter}));
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(beeps_off);
}

TEST_F(StartupTest, BroadcastFlagAndBeepsFromTheSetup) {
  add_person(kErik);
  add_message(&kDiane, nullptr, "E", "Good night");
  setup([](data::VtsRec& v) { v.BEEPS = "N"; });
  EXPECT_TRUE(run_station("", {key::kAlt('E')}));
  EXPECT_TRUE(broadcast);
  EXPECT_TRUE(beeps_off);
}

TEST_F(StartupTest, AFailedTransactionReturnsToTheSignOnInStayMode) {
  add_person(kMaria);
  open_station();
  ctx.VTI.close();  // every read of the punch now fails
  d.keys({".MARIA", key::kEnter, 'x'});
  bool served = false;
  EXPECT_TRUE(d.run([&] { served = station::serve_employee(ctx); }));
  EXPECT_TRUE(served);
  EXPECT_TRUE(d.shows("Sorry, this transaction could not be completed:")) << d.dump();
  // A station serving one employee ends with the fault instead.
  ctx.op_mode = "R";
  d.keys({".MARIA", key::kEnter});
  EXPECT_THROW(d.run([&] { station::serve_employee(ctx); }), std::runtime_error);
}

TEST_F(StartupTest, AMissingFileEndsTheStation) {
  ASSERT_EQ(svc::remove_file(data_file("VCOMM")), svc::kOk);
  EXPECT_FALSE(run_station("", {}));
  EXPECT_TRUE(d.shows("Program Halt!")) << d.dump();
  EXPECT_TRUE(d.shows("FILE ERROR - VCOMM"));
  EXPECT_TRUE(run_station("", {key::kEnter}));
  EXPECT_EQ(exit_code, 1);
}

TEST_F(StartupTest, ScheduleGroupHasItsOwnErrorText) {
  open_station();
  ASSERT_EQ(svc::remove_file(data_file("TIMETRX")), svc::kOk);
  EXPECT_FALSE(d.run([&] { station::G_OPENFILES(ctx, 4, false); }));
  EXPECT_TRUE(d.shows("FILE ERROR - SCHEDULE FILE")) << d.dump();
}

}  // namespace
