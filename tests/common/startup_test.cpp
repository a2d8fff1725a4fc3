/*
 * Checks what a program does before its real work: opening and locking shared files, halting on
 * errors, asking for the data path and reading the site's settings. SHAREIT is run against a
 * second handle, which plays the other station and holds the file or its lock. Errors that a
 * caller can handle come back as 0 with the code left in the file, while others go to the halt
 * window and end in ProgramExit. Station::run() turns that exit into a number so that the tests
 * can compare it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/config.h"
#include "common/context.h"
#include "common/startup.h"
#include "data/records.h"
#include "services/sys/program.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

namespace {

using testing_support::Keys;
using testing_support::ScreenDriver;
using testing_support::TempDir;
namespace key = svc::key;

struct Station {
  ScreenDriver d;
  common::DosServices dos{"", std::vector<std::string>{}};
  common::ProgramContext ctx{d.con(), d.clock(), dos};

  // Runs a procedure; the exit code when it ended the program, else -1.
  int run(const std::function<void()>& procedure) {
    // The value -1 covers two outcomes, a normal return and a procedure still waiting for a key,
    // so callers also check a result or the screen.
    int code = -1;
    d.run([&] {
      try {
        procedure();
      } catch (const svc::ProgramExit& e) {
        code = e.code();
      }
    });
    return code;
  }
};

// Small numbers, so that a file which stays in use is given up quickly. The test that waits for a
// release passes 200 first instead of 3.
constexpr common::ShareTiming kQuick{3, 10, 2, 0};

struct CodesFile {
  TempDir dir;
  std::string path = dir.file("CODES.DAT");
  // The local handle closes when the constructor ends, leaving a file with one record that others
  // can open exclusively. EXPECT is used because ASSERT cannot return from a constructor.
  CodesFile() {
    svc::RecFile<data::CodRec> f;
    EXPECT_EQ(f.create(path), svc::kOk);
    EXPECT_EQ(f.open(path), svc::kOk);
    f.rec.ABS = "W";
    EXPECT_EQ(f.add(), svc::kOk);
  }
};

TEST(Shareit, AFileOpenedForOneStationIsRetriedUnderTheNoticeThenGivenUp) {
  CodesFile file;
  svc::RecFile<data::CodRec> other;
  ASSERT_EQ(other.open(file.path, svc::OpenMode::Exclusive), svc::kOk);
  Station s;
  svc::RecFile<data::CodRec> f;
  int rc = 0;
  EXPECT_EQ(s.run([&] { rc = common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareOpen, kQuick); }), -1);
  // Giving up is not a halt: the caller gets 0 and finds the reason in errcode().
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(f.errcode(), svc::kErrInUse);
  EXPECT_TRUE(s.d.shows(common::kInUseNotice)) << s.d.dump();
  EXPECT_EQ(s.d.current_row(13), "");  // the notice is closed again
}

TEST(Shareit, TheOpenSucceedsOnceTheOtherStationLetsGo) {
  CodesFile file;
  svc::RecFile<data::CodRec> other;
  ASSERT_EQ(other.open(file.path, svc::OpenMode::Exclusive), svc::kOk);
  // The other station lets go after 60 milliseconds, while SHAREIT is already trying. The thread
  // must be joined before the test ends, since destroying a running std::thread terminates the
  // program.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    other.close();
  });
  Station s;
  svc::RecFile<data::CodRec> f;
  int rc = common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareOpen, common::ShareTiming{200, 10, 1, 0});
  later.join();
  EXPECT_EQ(rc, 1) << f.error();
  EXPECT_TRUE(f.is_open());
}

TEST(Shareit, AMissingFileFailsWithoutHalting) {
  TempDir dir;
  Station s;
  svc::RecFile<data::CodRec> f;
  int rc = 1;
  EXPECT_EQ(s.run([&] { rc = common::SHAREIT(s.ctx, f, dir.file("CODES.DAT"), "CODES", common::kShareOpen, kQuick); }),
            -1);
  EXPECT_EQ(rc, 0);
  // A missing file comes back like one in use, with 0 and a code, so the caller can choose to
  // create it or to stop.
  EXPECT_EQ(f.errcode(), svc::kErrFileNotFound);
  EXPECT_FALSE(s.d.shows("Program Halt!"));
}

TEST(Shareit, DamagedKeysAreRebuiltWithoutAMessage) {
  CodesFile file;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // An index with SQL text was made by a CREATE INDEX statement. SQLite's automatic ones have
    // none and cannot be dropped, so they are left out.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL LIMIT 1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement and is gone after sqlite3_finalize(), so the name is
    // copied first.
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(db, ("DROP INDEX \"" + name + "\"").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  svc::RecFile<data::CodRec> probe;
  // Confirms that the dropped index really gives the "build keys" error; otherwise the test would
  // pass without any rebuilding.
  ASSERT_EQ(probe.open(file.path), svc::kErrBuildKeys);
  Station s;
  svc::RecFile<data::CodRec> f;
  EXPECT_EQ(common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareOpen, kQuick), 1) << f.error();
  // Finding the record by key shows that the rebuilt index contains the data already in the file.
  f.rec.ABS = "W";
  EXPECT_EQ(f.get(data::CodRec::ABS_KEY), svc::kOk);
  EXPECT_EQ(s.d.beeps(), 0);
}

TEST(Shareit, AnyOtherOpenFailureHaltsWithTheFileNameAndTheErrorText) {
  CodesFile file;  // a CODES file where the employee file should be
  Station s;
  s.d.keys({key::kEnter});
  svc::RecFile<data::EmpRec> f;
  EXPECT_EQ(s.run([&] { common::SHAREIT(s.ctx, f, file.path, "EMPWIN", common::kShareOpen, kQuick); }), 1);
  // The first run answers the halt window and gets the exit code. This one has no key, so the
  // window stays and its text can be read.
  Station t;
  t.run([&] { common::SHAREIT(t.ctx, f, file.path, "EMPWIN", common::kShareOpen, kQuick); });
  EXPECT_TRUE(t.d.shows("Program Halt!")) << t.d.dump();
  EXPECT_TRUE(t.d.shows("SHAREFILE: EMPWIN - " + std::string(svc::rec_error_text(svc::kErrLayout))));
}

TEST(Shareit, LockingWaitsForAnotherStationsLockAndUnlockingLetsOthersIn) {
  CodesFile file;
  svc::RecFile<data::CodRec> other;
  ASSERT_EQ(other.open(file.path), svc::kOk);
  ASSERT_EQ(other.lock(0), svc::kOk);
  Station s;
  svc::RecFile<data::CodRec> f;
  ASSERT_EQ(common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareOpen, kQuick), 1);
  // Shortens the file's own waiting for a lock, so that each try fails quickly and the retries
  // stay with SHAREIT.
  f.set_busy_limit_ms(10);
  int rc = 1;
  s.run([&] { rc = common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareLock, kQuick); });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(s.d.shows(common::kInUseNotice));
  ASSERT_EQ(other.unlock(), svc::kOk);

  EXPECT_EQ(common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareLock, kQuick), 1);
  other.set_busy_limit_ms(10);
  // The lock is tried from the other handle, because only a second station can show that the first
  // one holds it.
  EXPECT_NE(other.lock(0), svc::kOk);
  EXPECT_EQ(common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareUnlock, kQuick), 1);
  EXPECT_EQ(other.lock(0), svc::kOk);
  EXPECT_EQ(other.unlock(), 0);
  // An unlock that does not commit is a failure, never reported as done.
  EXPECT_EQ(common::SHAREIT(s.ctx, f, file.path, "CODES", common::kShareUnlock, kQuick), 0);
  EXPECT_EQ(f.errcode(), svc::kErrNotLocked);

  // Action 2 opens and locks in one.
  svc::RecFile<data::CodRec> g;
  EXPECT_EQ(common::SHAREIT(s.ctx, g, file.path, "CODES", common::kShareOpenLock, kQuick), 1);
  EXPECT_TRUE(g.core().locked());
}

TEST(Chkerr, ReturnsWithoutAnErrorAndOtherwiseHaltsWithExitCode1) {
  Station s;
  EXPECT_EQ(s.run([&] { common::CHKERR(s.ctx, 0, "", "VTIME/PURGE Error: "); }), -1);
  EXPECT_EQ(s.d.beeps(), 0);

  // The text of the window is the same with and without beeps; only the count changes, from 3 to
  // 0.
  for (bool beeps_off : {false, true}) {
    Station t;
    t.ctx.set_beeps_off(beeps_off);
    t.run([&] { common::CHKERR(t.ctx, svc::kErrEngine, "disk I/O error", "VTIME/PURGE Error: disk I/O error"); });
    for (const char* line : {"Program Halt!", "An unexpected error has occurred.  Write down the information",
                             "contained in the box below, then refer to the User Guide for", "more information.",
                             "If you are unable to correct the problem, call your support",
                             "person as soon as possible.", "disk I/O error", "VTIME/PURGE Error: disk I/O error",
                             "Press any key to exit to DOS..."})
      EXPECT_TRUE(t.d.shows(line)) << line;
    EXPECT_EQ(t.d.beeps(), beeps_off ? 0 : 3);

    // The window is read in the run without keys, as a key clears the screen before the program
    // exits with 1.
    Station u;
    u.d.keys({"x"});
    EXPECT_EQ(u.run([&] { common::CHKERR(u.ctx, svc::kErrEngine, "disk I/O error", "X"); }), 1);
    EXPECT_EQ(u.d.row(12), "");  // a clear screen
  }
}

TEST(Chkerr, ALongErrorTextIsWrappedInTheBoxNotCut) {
  Station s;
  const std::string path = "/srv/vorlane/company-data/VTIME.DAT";
  const std::string err = "File Is In Use by Another Station: database is locked (" + path + ")";
  s.run([&] { common::CHKERR(s.ctx, svc::kErrEngine, err, "VTIME/PURGE Error: " + err); });
  // The words of the text in order over the box's lines, each line inside the box.
  std::string joined;
  for (int r = 1; r <= 25; ++r) {
    std::string row = s.d.row(r);
    auto bar = row.find("\u2502");  // the box's left side
    // A row needs two side lines to count as part of the box, which leaves out its top and bottom
    // edges and the rows around it.
    if (bar == std::string::npos || row.find("\u2502", bar + 1) == std::string::npos) continue;
    // The side line takes three bytes in UTF-8, hence the 3 in both places. With the bars at bytes
    // 2 and 10, the text is the five bytes from 5 to 9.
    std::string inside = row.substr(bar + 3, row.find("\u2502", bar + 1) - bar - 3);
    while (!inside.empty() && inside.back() == ' ') inside.pop_back();
    while (!inside.empty() && inside.front() == ' ') inside.erase(0, 1);
    // The wrapping replaced a space by a line end, so one space is put back between lines. Empty
    // lines add none, or the joined text would not match.
    if (!joined.empty() && !inside.empty()) joined += ' ';
    joined += inside;
  }
  EXPECT_NE(joined.find(err + " VTIME/PURGE Error: " + err), std::string::npos) << s.d.dump();
  EXPECT_TRUE(s.d.shows("Press any key to exit to DOS..."));
}

// A file that is not a database halts with its name and what to do, not
// with a "not found" from the caller.
TEST(Shareit, AFileThatIsNotADatabaseHaltsSayingItIsDamaged) {
  TempDir dir;
  // Long enough to be read as a file with content, but without the header that SQLite expects, so
  // it cannot be taken for an empty database.
  testing_support::write_file(dir.file("VTIME.DAT"), std::string(8192, 'x'));
  Station s;
  svc::RecFile<data::VtiRec> f;
  // The halt window waits for its key: the screen is read there.
  s.run([&] { common::SHAREIT(s.ctx, f, dir.file("VTIME.DAT"), "VTIME", common::kShareOpen, kQuick); });
  EXPECT_TRUE(s.d.shows("Program Halt!")) << s.d.dump();
  EXPECT_TRUE(s.d.shows("FILE IS DAMAGED:")) << s.d.dump();
  EXPECT_TRUE(s.d.shows("Restore it from a backup")) << s.d.dump();
}

TEST(OpenFiles, DataFilesOthersCanReadAreWarnedOfWithTheCommandThatClosesThem) {
  TempDir tmp;
  // path() ends in a slash, which is cut off here to name the directory itself.
  const std::string root = tmp.path().substr(0, tmp.path().size() - 1);
  Station s;
  s.ctx.data_dir = tmp.path();
  testing_support::write_file(tmp.file("EMPWIN.DAT"), "x");
  ::chmod(tmp.file("EMPWIN.DAT").c_str(), 0660);
  ::chmod(root.c_str(), 0750);
  bool shown = true;
  s.run([&] { shown = common::warn_open_files(s.ctx); });
  // Modes 0660 and 0750 give other users nothing, so there is no warning. The flag started as
  // true, so the false was really returned.
  EXPECT_FALSE(shown);

  ::chmod(tmp.file("EMPWIN.DAT").c_str(), 0644);
  ::chmod(root.c_str(), 0755);
  s.d.keys({key::kEnter});
  s.run([&] { shown = common::warn_open_files(s.ctx); });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(s.d.shows("DATA FILES ARE OPEN TO ALL USERS")) << s.d.dump();
  // Only the first 30 characters of the path are compared, so a long temporary directory name that
  // does not fit on the line cannot fail the test.
  EXPECT_TRUE(s.d.shows("vrlinit --fix-permissions " + tmp.path().substr(0, 30))) << s.d.dump();
}

TEST(GetPath, TheAnswerEndsInASlashAndEscGivesNothing) {
  struct Case {
    std::vector<Keys> keys;
    const char* answer;
  };
  // Typing at once replaces the path offered, while End first keeps it and adds to it: "/start"
  // and "/more" become "/start/more/".
  const std::vector<Case> cases = {
      {{"/srv/vorlane/data", key::kEnter}, "/srv/vorlane/data/"},
      {{"/srv/vorlane/data/", key::kEnter}, "/srv/vorlane/data/"},
      {{key::kEnd, "/more", key::kEnter}, "/start/more/"},  // starts from the path given
      {{key::kEsc}, ""},
  };
  for (const Case& c : cases) {
    Station s;
    s.d.keys(c.keys);
    // Differs from an empty string, so the Esc case shows that an empty answer was really given.
    std::string answer = "unset";
    s.run([&] { answer = common::GET_PATH(s.ctx, "/start"); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(s.d.shows("Database Location :"));
  }
}

TEST(WithSlash, AppendsOneSlashOnlyWhenNeeded) {
  // An empty path becomes the root, so a caller that treats blank as "not set" has to test for it
  // before calling this.
  EXPECT_EQ(common::with_slash(""), "/");
  EXPECT_EQ(common::with_slash("/"), "/");  // a root gets no second one
  EXPECT_EQ(common::with_slash("/site"), "/site/");
  EXPECT_EQ(common::with_slash("/site/"), "/site/");
  EXPECT_EQ(common::with_slash("/site   "), "/site/");
}

TEST(Config, SettingsByNameWithCommentsAndDefaults) {
  common::Config c = common::Config::parse(
      "# the program's settings\n"
      "  Rescue_Switch =  OpenUp  \r\n"
      "NO EQUALS SIGN HERE\n"
      "EMPTY =\n"
      "= no name\n");
  // Names are found without regard to case, and spaces and the carriage return around a value are
  // dropped. get() keeps the value's own letters; rescue_switch() turns them to capitals.
  EXPECT_EQ(c.get("RESCUE_SWITCH", "KORMEX"), "OpenUp");
  EXPECT_EQ(c.rescue_switch(), "OPENUP");
  EXPECT_TRUE(c.has("empty"));
  // A name with nothing after the equals sign counts as set, so the default is not used. The
  // rescue switch follows the same rule and can be emptied that way.
  EXPECT_EQ(c.get("EMPTY", "default"), "");
  EXPECT_EQ(c.get("MISSING", "default"), "default");
  EXPECT_FALSE(c.has("NO EQUALS SIGN HERE"));

  EXPECT_EQ(common::Config{}.rescue_switch(), "KORMEX");
  // A slash before the value is dropped, so the setting can be written as it would be typed on the
  // command line.
  EXPECT_EQ(common::Config::parse("RESCUE_SWITCH = /Help\n").rescue_switch(), "HELP");
  EXPECT_EQ(common::Config::parse("RESCUE_SWITCH =\n").rescue_switch(), "");

  TempDir dir;
  EXPECT_EQ(common::Config::load(dir.path()).rescue_switch(), "KORMEX");  // no file
  testing_support::write_file(dir.file("VRL.CFG"), "RESCUE_SWITCH = Other\n");
  EXPECT_EQ(common::Config::load(dir.path()).rescue_switch(), "OTHER");
}

// The copy kept for every sign-on follows the file: made, changed to a
// text of the same size with its old time put back, and removed.
TEST(Config, TheCopyFollowsEveryChangeOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("VRL.CFG");
  auto age = [&] {  // as if written long ago: the copy is kept from then on
    // The first entry is the access time and the second the modification time.
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  };
  common::ConfigCopy copy;
  EXPECT_EQ(copy.get(dir.path()).rescue_switch(), "KORMEX");
  testing_support::write_file(path, "RESCUE_SWITCH = One\n");
  age();
  EXPECT_EQ(copy.get(dir.path()).rescue_switch(), "ONE");
  EXPECT_EQ(copy.get(dir.path()).rescue_switch(), "ONE");
  // "One" and "Two" have the same length and age() sets the same time again, so size and
  // modification time together cannot reveal this change.
  testing_support::write_file(path, "RESCUE_SWITCH = Two\n");
  age();
  EXPECT_EQ(copy.get(dir.path()).rescue_switch(), "TWO");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(copy.get(dir.path()).rescue_switch(), "KORMEX");
}

}  // namespace

// ---- the site's DATABASE setting ----

TEST(SiteDatabase, TheSettingChoosesTheServerAndAPasswordInItIsRefused) {
  // The server and home are settings of the whole process. The destructor puts them back however
  // the test ends, so that later tests don't open their files on a server.
  struct Reset {
    ~Reset() {
      svc::set_site_server("");
      svc::set_site_home("");
    }
  } reset;
  TempDir none;
  EXPECT_EQ(common::apply_site_database(none.path()), 0) << "no VRL.CFG: the files";
  EXPECT_EQ(svc::site_server(), "");

  TempDir refused;
  testing_support::write_file(refused.file("VRL.CFG"), "DATABASE = host=db dbname=vrl password=secret\n");
  std::string why;
  // A refused setting returns an error instead of falling back to the files. The reason points to
  // the password file and must not repeat the password itself.
  EXPECT_EQ(common::apply_site_database(refused.path(), &why), svc::kErrAccessDenied);
  EXPECT_NE(why.find("password file"), std::string::npos) << why;
  EXPECT_EQ(why.find("secret"), std::string::npos) << "the secret is never shown";
  EXPECT_EQ(svc::site_server(), "") << "nothing opens on a refused setting";

  TempDir site;
  // The name is in small letters here, and everything after the first equals sign is the value, so
  // the further equals signs stay in the connection text.
  testing_support::write_file(site.file("VRL.CFG"), "# the server\ndatabase = host=db.example dbname=vrl user=clock\n");
  EXPECT_EQ(common::apply_site_database(site.path(), &why), 0) << why;
  EXPECT_EQ(svc::site_server(), "host=db.example dbname=vrl user=clock");
}
