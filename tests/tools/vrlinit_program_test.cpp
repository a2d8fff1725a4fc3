// The vrlinit program as users and scripts run it, and the test sites the
// end-to-end harness makes with it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/password.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::run_program;
using testing_support::run_vrlinit;
using testing_support::TempDir;
namespace fs = std::filesystem;

bool have(const char* tool) { return run_program({"sh", "-c", std::string("command -v ") + tool}).status == 0; }

std::string sql(const std::string& db, const std::string& query) {
  auto r = run_program({"sqlite3", db, query});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

TEST(VrlinitProgram, ExplainsItsCommandLine) {
  auto help = run_program({testing_support::vrlinit_path(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: vrlinit [options] PROGRAM_DIR [DATA_DIR]"), std::string::npos) << help.output;

  auto bad = run_program({testing_support::vrlinit_path(), "--size", "lots", "x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("--size takes EMPLOYEES:PUNCHES"), std::string::npos) << bad.output;

  TempDir dir;
  auto pw = run_program({testing_support::vrlinit_path(), "--admin-user", "A", "--admin-password", "12345678901",
                         dir.path() + "site"});
  EXPECT_EQ(pw.status, 2);
  EXPECT_FALSE(fs::exists(dir.path() + "site"));
}

TEST(VrlinitProgram, MakesASiteTheDatabaseToolReadsAndRefusesToOverwriteIt) {
  if (!have("sqlite3")) GTEST_SKIP() << "the sqlite3 tool is not installed";
  TempDir dir;
  std::string site = dir.path() + "site/";
  auto r = run_vrlinit({site});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sql(site + "DATA/VTIME.DAT", "select count(*) from VTIME"), "0\n");
  EXPECT_EQ(sql(site + "DATA/MESYS.DAT", "select count(*) from MESYS"), "42\n");
  EXPECT_EQ(sql(site + "DATA/VRLLIB.DAT", "select count(*) from VRLLIB where NUMBER = POS"), "31\n");
  EXPECT_EQ(sql(site + "DATA/EMPWIN.DAT", "select USERID, LEVEL from EMPWIN"), "ADMIN|1\n");
  EXPECT_EQ(sql(site + "VRLSET.DAT", "select DATA_PATH from VRLSET"), site + "DATA/\n");

  auto again = run_vrlinit({site});
  EXPECT_EQ(again.status, 3);
  EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;

  auto forced = run_vrlinit({"--force", "--company", "Second Try", site});
  EXPECT_EQ(forced.status, 0) << forced.output;
  EXPECT_EQ(sql(site + "VRLSET.DAT", "select COMPANY from VRLSET"), "Second Try\n");
}

// Every directory 2770 and every file 0660, whatever the caller's umask;
// --fix-permissions closes a site opened since.
TEST(VrlinitProgram, MakesTheSiteForItsOwnerAndGroupAloneAndClosesAnOpenedOne) {
  TempDir dir;
  std::string site = dir.path() + "site/";
  auto r = run_program({"sh", "-c", "umask 022 && exec \"$0\" --admin-user A --admin-password pw \"$1\"",
                        testing_support::vrlinit_path(), site});
  ASSERT_EQ(r.status, 0) << r.output;
  auto check = [&] {
    int seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(site)) {
      struct stat st {};
      ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
      const unsigned want = S_ISDIR(st.st_mode) ? 02770u : 0660u;
      EXPECT_EQ(st.st_mode & 07777, want) << e.path();
      EXPECT_EQ(st.st_gid, ::getgid()) << e.path();
      ++seen;
    }
    EXPECT_GT(seen, 15);
  };
  check();

  for (const char* p : {"", "DATA", "DATA/EMPWIN.DAT", "VRLSET.DAT"}) ::chmod((site + p).c_str(), 0755);
  auto fix = run_program({testing_support::vrlinit_path(), "--fix-permissions", site});
  EXPECT_EQ(fix.status, 0) << fix.output;
  EXPECT_NE(fix.output.find("4 entries"), std::string::npos) << fix.output;
  check();

  // A directory that is no site's is left as it was.
  const std::string other = dir.path() + "notes/";
  fs::create_directories(other);
  { std::ofstream(other + "tool.sh") << "#!/bin/sh\n"; }
  ::chmod((other + "tool.sh").c_str(), 0755);
  auto stray = run_program({testing_support::vrlinit_path(), "--fix-permissions", other});
  EXPECT_EQ(stray.status, 1) << stray.output;
  EXPECT_NE(stray.output.find("is not a site's program or data directory"), std::string::npos) << stray.output;
  struct stat tool {};
  ASSERT_EQ(::stat((other + "tool.sh").c_str(), &tool), 0);
  EXPECT_EQ(tool.st_mode & 07777, 0755u);

  auto nogroup = run_program({testing_support::vrlinit_path(), "--group", "no-such-group-here", "--admin-user", "A",
                              "--admin-password", "pw", dir.path() + "other"});
  EXPECT_EQ(nogroup.status, 1);
  EXPECT_NE(nogroup.output.find("no group named no-such-group-here"), std::string::npos) << nogroup.output;
  EXPECT_FALSE(fs::exists(dir.path() + "other"));
}

// A site's directories get its group and mode 2770: a directory that
// already holds other files (a home directory, "/") is left as it was. An
// empty one, or one already in the site's mode (an unfinished run), is used.
TEST(VrlinitProgram, LeavesADirectoryThatHoldsOtherFilesAsItWas) {
  TempDir dir;
  const std::string home = dir.path() + "home/";
  fs::create_directories(home);
  { std::ofstream(home + "notes.txt") << "mine\n"; }
  ::chmod(home.c_str(), 0755);
  auto mode = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };

  for (const auto& args : {std::vector<std::string>{home}, std::vector<std::string>{dir.path() + "prog/", home}}) {
    auto r = run_vrlinit(args);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(home + " already holds other files"), std::string::npos) << r.output;
    EXPECT_EQ(mode(home), 0755u);
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(dir.path() + "prog"));
  }

  const std::string empty = dir.path() + "empty/";
  fs::create_directories(empty);
  ::chmod(empty.c_str(), 0755);
  auto made = run_vrlinit({empty});
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(mode(empty), 02770u);

  // An unfinished run left the site's mode and a file, but no record file.
  const std::string partial = dir.path() + "partial/";
  fs::create_directories(partial);
  ::chmod(partial.c_str(), 02770);
  { std::ofstream(partial + "VRL.CFG") << "\n"; }
  auto again = run_vrlinit({partial});
  EXPECT_EQ(again.status, 0) << again.output;
}

TEST(DemoSites, EachTestGetsItsOwnCopyPointingAtItself) {
  auto a = testing_support::demo_site();
  auto b = testing_support::demo_site();
  ASSERT_TRUE(a && b);
  ASSERT_NE(a->program_dir, b->program_dir);
  for (const auto* s : {a.get(), b.get()}) {
    svc::RecFile<data::VtsRec> vts;
    ASSERT_EQ(vts.open(s->program_file("VRLSET.DAT")), svc::kOk);
    vts.set_order();
    ASSERT_EQ(vts.next(), svc::kOk);
    EXPECT_EQ(vts.rec.DATA_PATH.str(), s->data_dir);
    std::string ports = testing_support::read_file(s->program_file("VRLPORTS.CFG"));
    EXPECT_NE(ports.find("LPT1 = file:" + s->program_dir + "LPT1.PRN"), std::string::npos) << ports;
  }
  // A change in one copy is not seen in the other.
  {
    svc::RecFile<data::VtoRec> vto;
    ASSERT_EQ(vto.open(a->data_file("VTODO")), svc::kOk);
    vto.rec.NOTE = "only in a";
    ASSERT_EQ(vto.add(), svc::kOk);
  }
  svc::RecFile<data::VtoRec> va, vb;
  ASSERT_EQ(va.open(a->data_file("VTODO")), svc::kOk);
  ASSERT_EQ(vb.open(b->data_file("VTODO")), svc::kOk);
  EXPECT_EQ(va.records(), vb.records() + 1);
  EXPECT_GT(vb.records(), 0);
}

TEST(DemoSites, AreDatedByTheFakeClock) {
  auto s = testing_support::demo_site("2026-12-22 07:53:00");
  ASSERT_TRUE(s);
  svc::Date day = svc::date_of(12, 22, 2026);
  svc::RecFile<data::VtiRec> vti;
  ASSERT_EQ(vti.open(s->data_file("VTIME")), svc::kOk);
  svc::Date latest = 0;
  vti.set_order();
  while (vti.next() == svc::kOk) latest = std::max(latest, vti.rec.DATE);
  // Monday the 21st is the last working day before that Tuesday.
  EXPECT_EQ(latest, day - 1);
}

}  // namespace
