// The timekeeper's daily paths on a real terminal, on the demo site under a
// fixed clock: a punch made at the station corrected in the time cards, the
// employee who just punched in on the on-duty table, and a week scheduled
// by speed entry.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"
#include "services/core/datetime.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tmux.h"
#include "tests/harness/vrl_session.h"

namespace {

using namespace testing_support;

// Tuesday, December 22, 2026, before the shift.
const std::string kFakeTime = "2026-12-22 07:53:00";
const svc::Date kToday = svc::date_of(12, 22, 2026);
constexpr const char* kMaria = "1007";  // Maria Anderson, user id MARIA


class Timekeeper : public ::testing::Test {
 protected:
  void SetUp() override {
    site = demo_site(kFakeTime);
    ASSERT_TRUE(site);
  }

  // Maria punches in at the station with her badge.
  void badge_punch() {
    TmuxOptions opt;
    opt.cwd = site->program_dir;
    opt.fake_time = kFakeTime;
    Tmux t({"/bin/sh", "-c", "\"$0\"; echo \"vrlcard exit $?\"; sleep 60", build_file("vrlcard")}, opt);
    ASSERT_TRUE(t.wait_for("Enter UserId"));
    t.type("..MARIA");
    t.key("Enter");
    ASSERT_TRUE(t.wait_for("Maria Anderson has Punched In at 7:53AM"));
    ASSERT_TRUE(t.wait_for("Enter UserId"));
    t.key("M-e");
    ASSERT_TRUE(t.wait_for("vrlcard exit 0"));
  }

  // vrl signed on as the site's administrator, at the Timekeeper menu.
  std::unique_ptr<Tmux> timekeeper() {
    auto t = std::make_unique<Tmux>(std::vector<std::string>{build_file("vrl")},
                                    TmuxOptions{.cwd = site->program_dir, .env = {}, .fake_time = kFakeTime});
    if (!sign_on_to_main_menu(*t)) return nullptr;
    t->key("Enter");  // 1. Timekeeper
    if (!t->wait_for("Weekly Schedule")) return nullptr;
    return t;
  }

  std::vector<data::VtiRec> punches_today(const char* emp) {
    std::vector<data::VtiRec> out;
    for (const auto& v : read_all<data::VtiRec>(site->data_file("VTIME")))
      if (v.EMP == emp && v.DATE == kToday) out.push_back(v);
    return out;
  }

  std::unique_ptr<Site> site;
};

TEST_F(Timekeeper, CorrectsAPunchMadeAtTheStation) {
  badge_punch();
  ASSERT_EQ(punches_today(kMaria).size(), 1u);
  auto t = timekeeper();
  ASSERT_TRUE(t);
  t->key("Enter");  // TCards
  ASSERT_TRUE(t->wait_for("Employee Lookup Table"));
  t->type("Anderson");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Time Card Activity Currently on File for Maria Anderson"));
  t->key("End");  // the last page: this morning's punch is the newest
  ASSERT_TRUE(t->wait_for("12/22/26   Tue    7:53AM   Punch In"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Time Card Record will be Changed"));
  t->key("Enter");  // the date stays
  t->type("8:00AM");
  t->key("C-s");  // the accept key saves
  ASSERT_TRUE(t->wait_for("12/22/26   Tue    8:00AM   Punch In"));
  t->key("F9");
  ASSERT_TRUE(t->wait_for("Weekly Schedule"));
  auto today = punches_today(kMaria);
  ASSERT_EQ(today.size(), 1u);
  EXPECT_EQ(today[0].ATIME, svc::time_of(8, 0));
  EXPECT_EQ(today[0].PUNCH, "I");
}

TEST_F(Timekeeper, SeesTheEmployeeWhoJustPunchedInOnDuty) {
  badge_punch();
  auto t = timekeeper();
  ASSERT_TRUE(t);
  t->key("Right");  // On Duty
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Press ENTER to Search or ESC to Cancel"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("These Employees are Currently On Duty"));
  const std::string screen = t->screen();
  auto at = screen.find("Anderson, Maria");
  ASSERT_NE(at, std::string::npos) << screen;
  std::string line = screen.substr(at, screen.find('\n', at) - at);
  EXPECT_NE(line.find("12/22/26    7:53AM"), std::string::npos) << line;
  t->key("F9");
  ASSERT_TRUE(t->wait_for("Weekly Schedule"));
  // The scratch table is gone again.
  EXPECT_FALSE(std::filesystem::exists(site->program_file(std::string(kAdminUser) + "@.DAT")));
}

TEST_F(Timekeeper, SchedulesAWeekBySpeedEntry) {
  auto t = timekeeper();
  ASSERT_TRUE(t);
  t->keys({"Right", "Right", "Right", "Enter"});  // Weekly Schedule
  ASSERT_TRUE(t->wait_for("Employee Lookup Table"));
  t->type("Anderson");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Schedules Currently on File for Maria Anderson"));
  t->key("IC");  // Ins
  ASSERT_TRUE(t->wait_for("Speed Entry Schedule Form"));
  ASSERT_TRUE(t->wait_for("Schedule will be Added"));
  t->type("12/28/26");  // Monday
  t->key("Enter");
  t->type("01/03/27");  // to Sunday
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("Schedule dates may span weekends!"));
  t->key("Enter");
  ASSERT_TRUE(t->wait_gone("Schedule dates may span weekends!"));
  t->type("7:00AM");
  t->key("Enter");
  t->type("3:30PM");
  t->key("Enter");
  t->type("0:30");
  t->key("Enter");
  t->key("C-s");
  ASSERT_TRUE(t->wait_for("01/03/27   Sunday       7:00AM    3:30PM"));
  t->key("F9");
  ASSERT_TRUE(t->wait_for("Weekly Schedule"));

  std::vector<svc::Date> dates;
  for (const auto& s : read_all<data::TrxRec>(site->data_file("TIMETRX")))
    if (s.EMP == kMaria && s.START == svc::time_of(7, 0) && s.END == svc::time_of(15, 30)) {
      dates.push_back(s.DATE);
      EXPECT_EQ(s.HOURS, svc::time_of(8, 0));
    }
  ASSERT_EQ(dates.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dates[static_cast<std::size_t>(i)], svc::date_of(12, 28, 2026) + i);
}

}  // namespace
