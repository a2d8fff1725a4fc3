// The station away from its server: the kept punches, their replay (in
// order, once, with the rules as of each punch's time) and the offline
// sign-on from the station's own copy. These run on the local files; the
// server's own answer (the lost connection) is tested on the test server.

#include <gtest/gtest.h>

#include <set>

#include "data/journal.h"
#include "data/punch_id.h"
#include "services/tui/keys.h"
#include "station/idle.h"
#include "station/offline.h"
#include "station/punch.h"
#include "station/signon.h"
#include "station/startup.h"
#include "tests/station/station_fixture.h"

namespace {

using namespace station_test;
using station::offline::QueRec;
using station::offline::Replay;
using testing_support::Keys;
namespace key = svc::key;
namespace offline = station::offline;

class OfflineTest : public StationTest {
 protected:
  void SetUp() override {
    add_person(kMaria);
    add_person(kTom);
    setup([](data::VtsRec& v) { v.BC_DELAY = 0; });
  }
  void start() {
    open_station();
    ctx.on_server = true;
    offline::open_queue(ctx);
    ASSERT_TRUE(ctx.QUE.is_open()) << ctx.QUE.error();
  }
  // Runs one employee's turn at the station on the script.
  void serve(std::initializer_list<Keys> script) {
    d.keys(script);
    d.run([&] { station::serve_employee(ctx); });
    ctx.user.clear();
  }
  void at(int h, int m) { d.clock().set(today(), svc::time_of(h, m)); }
  std::vector<QueRec> queue() { return all_in(ctx.QUE); }
  template <class T>
  std::vector<T> all_in(svc::RecFile<T>& f) {
    std::vector<T> out;
    f.set_order();
    while (f.next() == svc::kOk) out.push_back(f.rec);
    f.stop();
    return out;
  }
  std::vector<data::VtiRec> punches_of(const Person& p) {
    std::vector<data::VtiRec> out;
    for (const auto& r : all<data::VtiRec>("VTIME"))
      if (r.EMP == p.emp) out.push_back(r);
    return out;
  }
};

TEST_F(OfflineTest, ABadgeSignedOnBeforeIsKeptInOrderWithFreshIds) {
  start();
  // Online once: the station keeps Maria's sign-on data.
  serve({"..MARIA", key::kEnter});
  ASSERT_EQ(punches_of(kMaria).size(), 1u);
  EXPECT_EQ(punches_of(kMaria)[0].PUNCH, "I");

  offline::go_offline(ctx);
  at(10, 15);
  serve({"..MARIA", key::kEnter});
  EXPECT_TRUE(d.shows("Maria Anderson has Punched Out at 10:15AM")) << d.dump();
  EXPECT_TRUE(d.shows("OFFLINE - punches are kept"));
  at(10, 40);
  serve({"..MARIA", key::kEnter});
  EXPECT_TRUE(d.shows("Maria Anderson has Punched In at 10:40AM")) << d.dump();
  // Tom never signed on here: not on record while the server is away.
  serve({"..TOM", key::kEnter});
  EXPECT_TRUE(d.shows("is not on record")) << d.dump();

  EXPECT_EQ(punches_of(kMaria).size(), 1u);  // nothing reached the time cards
  const auto q = queue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].PUNCH, "O");
  EXPECT_EQ(q[0].RAW_TIME, svc::time_of(10, 15));
  EXPECT_EQ(q[1].PUNCH, "I");
  EXPECT_EQ(q[0].ID.clipped().size(), 32u);
  EXPECT_EQ(q[0].ID.clipped().find_first_not_of("0123456789abcdef"), std::string_view::npos);
  EXPECT_NE(q[0].ID, q[1].ID);

  // The sign-on screen says it while the station is away.
  d.keys({Keys::idle(3)});
  d.run([&] { station::SIGNON(ctx); });
  EXPECT_NE(d.row(21).find("OFFLINE - punches are kept"), std::string::npos) << d.dump();
}

TEST_F(OfflineTest, AKeyboardSignOnChecksTheKeptPasswordAndConfirms) {
  start();
  serve({"..MARIA", key::kEnter});  // In, online
  ASSERT_EQ(punches_of(kMaria).size(), 1u) << d.dump();
  offline::go_offline(ctx);
  serve({"MARIA", key::kEnter, "wrong", key::kEnter});
  EXPECT_TRUE(d.shows("Password  is not on record")) << d.dump();
  ctx.user.clear();
  // Esc at the confirmation keeps nothing; Enter keeps the Out.
  serve({"MARIA", key::kEnter, "maria1", key::kEnter, key::kEnter, key::kEsc});
  EXPECT_TRUE(queue().empty());
  serve({"MARIA", key::kEnter, "maria1", key::kEnter, key::kEnter, key::kEnter});
  ASSERT_EQ(queue().size(), 1u) << d.dump();
  EXPECT_EQ(queue()[0].PUNCH, "O");
}

TEST_F(OfflineTest, TheReplayFilesEachPunchOnceEvenAfterAStopBeforeTheDequeue) {
  start();
  serve({"..MARIA", key::kEnter});  // In 9:00, online
  offline::go_offline(ctx);
  at(12, 0);
  serve({"..MARIA", key::kEnter});  // Out 12:00
  at(12, 30);
  serve({"..MARIA", key::kEnter});  // In 12:30
  auto q = queue();
  ASSERT_EQ(q.size(), 2u);

  // The first one filed, and the station stopped before taking it off.
  EXPECT_EQ(offline::replay_one(ctx, q[0]), Replay::Filed) << ctx.VTI.error();
  EXPECT_EQ(offline::replay_one(ctx, q[0]), Replay::OnFile);
  EXPECT_EQ(offline::replay_queue(ctx, false), 2);
  EXPECT_TRUE(queue().empty());
  EXPECT_FALSE(ctx.offline);  // nothing left and the files answer

  const auto p = punches_of(kMaria);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].PUNCH, "O");
  EXPECT_EQ(p[1].ATIME, svc::time_of(12, 0));
  EXPECT_EQ(p[2].PUNCH, "I");
  EXPECT_EQ(p[2].ATIME, svc::time_of(12, 30));
  EXPECT_EQ(p[1].ACCOUNT, p[0].ACCOUNT);

  // Each id once, and a journal entry for each punch with the clock as read.
  std::set<std::string> ids;
  for (const auto& r : all_in(ctx.PID)) ids.insert(r.ID.str());
  EXPECT_EQ(ids.size(), 3u);
  for (const auto& e : q) EXPECT_EQ(ids.count(e.ID.str()), 1u);
  int journaled = 0;
  for (const auto& e : all_in(ctx.JRN))
    if (e.KIND == data::journal_kind::kPunch && e.EMP == kMaria.emp) ++journaled;
  EXPECT_EQ(journaled, 3);
}

TEST_F(OfflineTest, TheReplayDecidesDirectionAndRoundingAsOfThePunchTime) {
  setup([](data::VtsRec& v) {
    v.TOL_HOUR = 7 * svc::kMinute;
    v.BC_DELAY = 0;
  });
  add_punch(kMaria, today() - 1, svc::time_of(17, 0), "O", "2000-PRD");
  start();
  serve({"..MARIA", key::kEnter});  // 9:00 In online: the station knows her
  ASSERT_EQ(punches_of(kMaria).size(), 2u);
  offline::go_offline(ctx);
  // Kept while away: an Out at 11:55 (rounded to 12:00) and an In at 12:40.
  at(11, 55);
  serve({"..MARIA", key::kEnter});
  at(12, 40);
  serve({"..MARIA", key::kEnter});
  // Meanwhile another station, on the server, filed an Out at 12:10 and
  // took her 9:00 In away again (a supervisor's correction).
  {
    svc::RecFile<data::VtiRec> other;
    ASSERT_EQ(other.open(data_file("VTIME")), svc::kOk);
    other.set_order();
    ASSERT_EQ(other.next(), svc::kOk);
    ASSERT_EQ(other.next(), svc::kOk);
    ASSERT_EQ(other.rec.ATIME, svc::time_of(9, 0));
    ASSERT_EQ(other.del(), svc::kOk);
  }
  add_punch(kMaria, today(), svc::time_of(12, 10), "O", "2000-PRD");

  EXPECT_EQ(offline::replay_queue(ctx, false), 2) << ctx.VTI.error();
  const auto p = punches_of(kMaria);
  ASSERT_EQ(p.size(), 4u);
  // As of 12:00 her last punch is yesterday's Out: the kept Out is an In.
  EXPECT_EQ(p[2].PUNCH, "I");
  EXPECT_EQ(p[2].ATIME, svc::time_of(12, 0));
  // As of 12:40 the last is the 12:10 Out: an In, as kept.
  EXPECT_EQ(p[3].PUNCH, "I");
  EXPECT_EQ(p[3].ATIME, svc::time_of(12, 40));
}

TEST_F(OfflineTest, TheIdleSignOnScreenReplaysAndTakesTheNoticeAway) {
  start();
  serve({"..MARIA", key::kEnter});
  offline::go_offline(ctx);
  at(10, 0);
  serve({"..MARIA", key::kEnter});
  ASSERT_EQ(queue().size(), 1u);
  station::arm_idle(ctx);
  // A key every second: nobody is replayed over while typing.
  d.keys({Keys::idle(1), "E", Keys::idle(1), "R"});
  d.run([&] { station::SIGNON(ctx); });
  EXPECT_EQ(queue().size(), 1u);
  EXPECT_NE(d.row(21).find("OFFLINE - punches are kept"), std::string::npos) << d.dump();
  d.keys({Keys::idle(4)});
  d.run([&] { station::SIGNON(ctx); });
  EXPECT_TRUE(queue().empty());
  EXPECT_FALSE(ctx.offline);
  EXPECT_EQ(d.row(21).find("OFFLINE"), std::string::npos) << d.dump();
  EXPECT_EQ(punches_of(kMaria).size(), 2u);
}

TEST_F(OfflineTest, AnIdOnFileUndoesThePunchTransaction) {
  start();
  sign_on(kMaria);
  station::PunchPlan plan = station::prepare_punch(ctx);
  data::VtiRec punch = ctx.VTI.rec;
  station::stamp_punch(ctx, punch);
  plan.punch_id = data::new_punch_id();
  std::optional<data::VtiRec> on_file;
  ASSERT_EQ(station::record_punch(ctx, punch, plan, on_file), common::PunchAdd::Added) << ctx.VTI.error();
  // The same id again, as a replay racing another station's would bring it.
  plan = station::prepare_punch(ctx);
  punch = ctx.VTI.rec;
  station::stamp_punch(ctx, punch);
  plan.punch_id = all_in(ctx.PID).at(0).ID.str();
  EXPECT_EQ(station::record_punch(ctx, punch, plan, on_file), common::PunchAdd::Failed);
  EXPECT_EQ(ctx.VTI.errcode(), svc::kErrDuplicate);
  EXPECT_EQ(punches_of(kMaria).size(), 1u);
  EXPECT_EQ(all_in(ctx.JRN).size(), 1u);
}

TEST_F(OfflineTest, AReplayStopsAtAFailureAndKeepsTheRest) {
  start();
  serve({"..MARIA", key::kEnter});
  offline::go_offline(ctx);
  at(10, 0);
  serve({"..MARIA", key::kEnter});
  // The same id kept twice (a punch tried twice) is one entry.
  const QueRec first = queue()[0];
  data::VtiRec again;
  again.EMP = first.EMP;
  again.EMPNAME = first.EMPNAME;
  again.PUNCH = first.PUNCH;
  EXPECT_EQ(offline::keep(ctx, again, {first.RAW_DATE, first.RAW_TIME}, first.ID.str()), svc::kOk);
  EXPECT_EQ(queue().size(), 1u);
  // With the time-card file closed the replay fails and the entry stays.
  ctx.JRN.close();
  ctx.PID.close();
  ctx.VTI.close();
  EXPECT_EQ(offline::replay_queue(ctx, false), 0);
  EXPECT_EQ(queue().size(), 1u);
  EXPECT_TRUE(ctx.offline);
}

}  // namespace
