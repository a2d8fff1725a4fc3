// vrlinit --database and vrlmigrate on the test server: a site made on the
// server holds what a site of files holds; a site moved to the server and
// back keeps every record at its position, its keys, its archive copies and
// journals; a site in use is refused; a stopped run is started over.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

#include "common/config.h"
#include "common/startup.h"
#include "data/journal.h"
#include "data/punch_id.h"
#include "tests/harness/tmux.h"
#include "tests/tools/site_fixture.h"
#include "tools/vrlmigrate/migrate.h"

namespace {

using namespace vrlinit_test;
using testing_support::run_program;
namespace fs = std::filesystem;

// A schema of its own on the test server for each test, so that the tests
// of a run never see each other's tables; dropped at the end.
class OnServer : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VRL_TEST_PG");
    if (!base || !*base) GTEST_SKIP() << "VRL_TEST_PG names no test server";
    static std::atomic<int> n{0};
    schema_ = "vrlmigrate_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    base_ = base;
    psql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    conninfo_ = base_ + " options='-c search_path=" + schema_ + "'";
  }
  void TearDown() override {
    svc::set_site_server({});
    svc::set_site_home({});
    if (!schema_.empty()) psql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }
  void psql(const std::string& sql) {
    auto r = run_program({"psql", "-qAtX", "-v", "ON_ERROR_STOP=1", base_, "-c", sql});
    ASSERT_EQ(r.status, 0) << r.output;
  }

  vrlmigrate::Options to_server(const MadeSite& s) const {
    return {vrlmigrate::Direction::ToServer, conninfo_, s.paths.program_dir};
  }
  vrlmigrate::Options to_files(const MadeSite& s) const {
    return {vrlmigrate::Direction::ToFiles, "", s.paths.program_dir};
  }
  int migrate(const vrlmigrate::Options& o, std::string* said = nullptr) {
    std::ostringstream out, err;
    int rc = vrlmigrate::migrate(o, out, err);
    svc::set_site_server({});
    if (said) *said = out.str() + err.str();
    return rc;
  }
  std::string database_setting(const MadeSite& s) const {
    return common::Config::load(s.paths.program_dir).get("DATABASE", "");
  }

  std::string base_, schema_, conninfo_;
};

// Every record of a file with its position, on the server or in the file.
template <class T>
std::map<svc::RecPos, T> records(const std::string& path, const std::string& server) {
  svc::RecFile<T> f;
  if (server.empty()) f.use_files();
  else f.use_server(server);
  std::map<svc::RecPos, T> out;
  EXPECT_EQ(f.open(path), svc::kOk) << path << ": " << f.error();
  f.set_order();
  while (f.next() == svc::kOk) out[f.position()] = f.rec;
  return out;
}

template <class T, class Open>
std::map<svc::RecPos, T> guest_records(const std::string& host, const std::string& server, Open&& open) {
  svc::RecFile<data::VtiRec> h;
  svc::RecFile<T> g;
  if (server.empty()) h.use_files();
  else h.use_server(server);
  std::map<svc::RecPos, T> out;
  EXPECT_EQ(h.open(host), svc::kOk) << host << ": " << h.error();
  EXPECT_EQ(open(g, h), svc::kOk) << g.error();
  g.set_order();
  while (g.next() == svc::kOk) out[g.position()] = g.rec;
  return out;
}

// The demo site with gaps in its time-card positions, an archive copy in a
// directory of its own listed in the library, and journal entries in both.
struct DemoWithArchive {
  MadeSite site;
  std::string archive;  // the copy's file
  explicit DemoWithArchive() {
    make_site(site, [](vrlinit::Options& o) { o.demo = true; });
    svc::RecFile<data::VtiRec> vti;
    EXPECT_EQ(vti.open(site.data("VTIME")), svc::kOk);
    vti.set_order();
    std::vector<svc::RecPos> gone;
    for (int i = 0; i < 3 && vti.next() == svc::kOk; ++i) gone.push_back(vti.position());
    vti.stop();
    for (auto p : gone) EXPECT_EQ(vti.get_pos(p) == svc::kOk ? vti.del() : vti.errcode(), svc::kOk) << vti.error();
    // A punch a station kept while away from its server, and replayed.
    svc::RecFile<data::PidRec> ids;
    EXPECT_EQ(data::open_punch_ids(ids, vti), svc::kOk);
    data::PidRec id;
    id.ID = data::new_punch_id();
    id.EMP = "1001";
    EXPECT_EQ(data::add_punch_id(ids, id), svc::kOk) << ids.error();
    vti.close();

    const std::string dir = site.dir.path() + "ARCH2025/";
    fs::create_directories(dir);
    archive = dir + "OLD2025.DAT";
    svc::RecFile<data::VtiRec> copy;
    svc::RecFile<data::JrnRec> j;
    EXPECT_EQ(copy.create(archive), svc::kOk);
    EXPECT_EQ(copy.open(archive), svc::kOk);
    for (int i = 0; i < 4; ++i) {
      copy.clear();
      copy.rec.EMP = "1001";
      copy.rec.EMPNAME.LAST = "Old";
      copy.rec.DATE = kToday - 400 + i;
      copy.rec.PUNCH = i % 2 ? "O" : "I";
      EXPECT_EQ(copy.add(), svc::kOk);
    }
    EXPECT_EQ(data::open_journal(j, copy), svc::kOk);
    data::JrnRec e;
    e.KIND = data::journal_kind::kArchive;
    e.DETAIL = "copied into OLD2025";
    EXPECT_EQ(data::append_journal(j, e), svc::kOk);
    copy.close();

    svc::RecFile<data::DbfRec> dbf;
    EXPECT_EQ(dbf.open(site.data("DBFILES")), svc::kOk);
    dbf.clear();
    dbf.rec.KIND = "VTI";
    dbf.rec.FILENAME = "OLD2025";
    dbf.rec.PATH = dir;
    EXPECT_EQ(dbf.add(), svc::kOk);
  }
};

auto open_journal = [](auto& g, auto& h) { return data::open_journal(g, h); };
auto open_ids = [](auto& g, auto& h) { return data::open_punch_ids(g, h); };

TEST_F(OnServer, VrlinitMakesTheSameSiteOnTheServerAsInFiles) {
  MadeSite files, server;
  make_site(files, [](vrlinit::Options& o) { o.demo = true; });
  make_site(server, [&](vrlinit::Options& o) {
    o.demo = true;
    o.database = conninfo_;
  });
  EXPECT_EQ(database_setting(server), conninfo_);
  EXPECT_EQ(database_setting(files), "");
  EXPECT_FALSE(fs::exists(server.data("VTIME"))) << "a server site keeps no data file in its directory";

  EXPECT_EQ(records<data::VtiRec>(server.data("VTIME"), conninfo_), records<data::VtiRec>(files.data("VTIME"), ""));
  EXPECT_EQ(records<data::MesRec>(server.data("MESYS"), conninfo_), records<data::MesRec>(files.data("MESYS"), ""));
  EXPECT_EQ(records<data::DefRec>(server.data("VRLLIB"), conninfo_), records<data::DefRec>(files.data("VRLLIB"), ""));
  EXPECT_EQ(records<data::EmpRec>(server.data("EMPWIN"), conninfo_).size(),
            records<data::EmpRec>(files.data("EMPWIN"), "").size());
  svc::set_site_home(server.paths.program_dir);  // as the programs name the setup file
  auto setup = records<data::VtsRec>(server.program("VRLSET.DAT"), conninfo_);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup.begin()->second.DATA_PATH.str(), server.paths.data_dir);

  // A second vrlinit finds the site on the server and leaves it alone.
  svc::FixedClock clock(kToday, kNow);
  std::ostringstream log;
  vrlinit::Options again = options_for(server);
  again.database = conninfo_;
  EXPECT_EQ(vrlinit::create_site(again, clock, log), vrlinit::Outcome::SiteExists);
  svc::set_site_server({});
}

TEST_F(OnServer, ASiteMovesToTheServerAndBackWithPositionsKeysArchivesAndCounts) {
  DemoWithArchive d;
  const MadeSite& s = d.site;
  const auto vtime = records<data::VtiRec>(s.data("VTIME"), "");
  const auto emp = records<data::EmpRec>(s.data("EMPWIN"), "");
  const auto archive = records<data::VtiRec>(d.archive, "");
  const auto journal = guest_records<data::JrnRec>(d.archive, "", open_journal);
  const auto ids = guest_records<data::PidRec>(s.data("VTIME"), "", open_ids);
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_EQ(vtime.count(1), 0u) << "the first positions were deleted";

  std::string said;
  ASSERT_EQ(migrate(to_server(s), &said), vrlmigrate::kDone) << said;
  EXPECT_NE(said.find("every count is the same"), std::string::npos) << said;
  EXPECT_NE(said.find("ARCH2025/OLD2025.DAT VJOURNAL: 1 record"), std::string::npos) << said;
  EXPECT_EQ(database_setting(s), conninfo_);

  {
    // The site opens as a program opens it: from its VRL.CFG.
    svc::set_site_home({});
    ASSERT_EQ(common::apply_site_database(s.paths.program_dir, nullptr), 0);
    svc::RecFile<data::VtsRec> vts;
    ASSERT_EQ(vts.open(s.program("VRLSET.DAT")), svc::kOk) << vts.error();
    EXPECT_EQ(vts.records(), 1);
    svc::set_site_server({});
  }
  EXPECT_EQ(records<data::VtiRec>(s.data("VTIME"), conninfo_), vtime);
  EXPECT_EQ(records<data::EmpRec>(s.data("EMPWIN"), conninfo_), emp);
  EXPECT_EQ(records<data::VtiRec>(d.archive, conninfo_), archive);
  EXPECT_EQ(guest_records<data::JrnRec>(d.archive, conninfo_, open_journal), journal);
  EXPECT_EQ(guest_records<data::PidRec>(s.data("VTIME"), conninfo_, open_ids), ids);
  {
    // Keys: a unique key refuses a second entry, a keyed read finds the
    // record, and a new record gets a position never used before.
    svc::RecFile<data::EmpRec> e;
    e.use_server(conninfo_);
    ASSERT_EQ(e.open(s.data("EMPWIN")), svc::kOk) << e.error();
    const data::EmpRec first = emp.begin()->second;
    e.rec = first;
    EXPECT_EQ(e.add(), svc::kErrDuplicate);
    e.clear();
    e.rec.EMP = first.EMP;
    ASSERT_EQ(e.get(data::EmpRec::EMP_KEY), svc::kOk) << e.error();
    EXPECT_EQ(e.position(), emp.begin()->first);
    svc::RecFile<data::VtiRec> v;
    v.use_server(conninfo_);
    ASSERT_EQ(v.open(s.data("VTIME")), svc::kOk);
    v.clear();
    v.rec.EMP = "9999";
    v.rec.EMPNAME.LAST = "After";
    ASSERT_EQ(v.add(), svc::kOk) << v.error();
    EXPECT_GT(v.position(), vtime.rbegin()->first);
  }
  const auto on_server = records<data::VtiRec>(s.data("VTIME"), conninfo_);
  // A server site's archive directory need not exist on this machine.
  fs::remove_all(fs::path(d.archive).parent_path());

  ASSERT_EQ(migrate(to_files(s), &said), vrlmigrate::kDone) << said;
  EXPECT_EQ(database_setting(s), "");
  EXPECT_EQ(records<data::VtiRec>(s.data("VTIME"), ""), on_server);
  EXPECT_EQ(records<data::EmpRec>(s.data("EMPWIN"), ""), emp);
  EXPECT_EQ(records<data::VtiRec>(d.archive, ""), archive);
  EXPECT_EQ(guest_records<data::JrnRec>(d.archive, "", open_journal), journal);
  EXPECT_EQ(guest_records<data::PidRec>(s.data("VTIME"), "", open_ids), ids);
  EXPECT_EQ(common::Config::load(s.paths.program_dir).get("MAX_SHIFT_HOURS", ""), "16") << "other settings kept";
}

TEST_F(OnServer, ASiteInUseIsRefusedAndAStoppedRunIsStartedOver) {
  MadeSite s;
  make_site(s, [](vrlinit::Options& o) { o.demo = true; });
  const auto vtime = records<data::VtiRec>(s.data("VTIME"), "");
  {
    svc::RecFile<data::VtiRec> station;  // a program at work on the site
    ASSERT_EQ(station.open(s.data("VTIME")), svc::kOk);
    std::string said;
    EXPECT_EQ(migrate(to_server(s), &said), vrlmigrate::kInUse);
    EXPECT_NE(said.find("a program has the site open"), std::string::npos) << said;
    EXPECT_EQ(database_setting(s), "");
  }
  {
    // What a stopped run left: a table of the time cards with other records.
    svc::RecFile<data::VtiRec> left;
    left.use_server(conninfo_);
    ASSERT_EQ(left.create(s.data("VTIME")), svc::kOk) << left.error();
    ASSERT_EQ(left.open(s.data("VTIME")), svc::kOk);
    left.rec.EMP = "LEFTOVER";
    ASSERT_EQ(left.add(), svc::kOk);
  }
  std::string said;
  ASSERT_EQ(migrate(to_server(s), &said), vrlmigrate::kDone) << said;
  EXPECT_EQ(records<data::VtiRec>(s.data("VTIME"), conninfo_), vtime);

  // On the server already: a second move there is refused, nothing touched.
  EXPECT_EQ(migrate(to_server(s), &said), vrlmigrate::kFailed);
  EXPECT_NE(said.find("on a server already"), std::string::npos) << said;
}

TEST_F(OnServer, AnUnreachableServerLeavesTheSiteAsItWas) {
  MadeSite s;
  make_site(s);
  vrlmigrate::Options o = to_server(s);
  o.conninfo = "host=/nonexistent/socket dbname=vrl user=vrl connect_timeout=2";
  std::string said;
  EXPECT_EQ(migrate(o, &said), vrlmigrate::kFailed);
  EXPECT_NE(said.find("not switched"), std::string::npos) << said;
  EXPECT_EQ(database_setting(s), "");
  EXPECT_FALSE(records<data::EmpRec>(s.data("EMPWIN"), "").empty());
}

}  // namespace
