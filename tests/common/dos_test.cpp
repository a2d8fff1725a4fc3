#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "common/dos.h"
#include "services/sys/program.h"
#include "tests/harness/tempdir.h"

namespace {

using common::DosSearchRecord;
using common::DosServices;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Trailing blanks go, the leading one stays. The limit is 128 characters with that blank: 1 + 127
// is kept whole, 1 + 128 gives an empty line instead of a shortened one, and neither sets an
// error.
TEST(Dos, CommandLineKeepsTheLeadingBlankAndDropsLongTails) {
  struct Case {
    std::string tail;
    std::string want;
  } cases[] = {
      {"", ""},  // started without arguments
      {svc::command_tail({"/B=NO", "/P=3"}), " /B=NO /P=3"},
      {" /U=ADMIN      ", " /U=ADMIN"},
      {" " + std::string(127, 'x'), " " + std::string(127, 'x')},
      {" " + std::string(128, 'x'), ""},
  };
  for (const auto& c : cases) {
    DosServices dos(c.tail);
    EXPECT_EQ(dos.COMMAND_LINE(), c.want);
    EXPECT_EQ(dos.errcode(), 0);
  }
}

// Case is ignored on both sides, and a trailing equals sign or blanks in the name asked for do not
// matter. A value over 128 characters is cut, unlike a long command line, which is dropped.
TEST(Dos, EnvironmentFindsANameInAnyCase) {
  DosServices dos("", std::vector<std::string>{"HOME=/home/x", "PATH=/bin:/usr/bin", "lower=1",
                                                "LONG=" + std::string(200, 'v')});
  for (const char* name : {"path", "PATH", "path=", "Path   "}) EXPECT_EQ(dos.ENVIRONMENT(name), "/bin:/usr/bin") << name;
  EXPECT_EQ(dos.ENVIRONMENT("LOWER"), "1");
  EXPECT_EQ(dos.ENVIRONMENT("PAT"), "");  // a prefix of a name is not the name
  EXPECT_EQ(dos.ENVIRONMENT("NOPE"), "");
  EXPECT_EQ(dos.ENVIRONMENT(std::string(256, 'P')), "");
  EXPECT_EQ(dos.ENVIRONMENT("long"), std::string(128, 'v'));

  ::setenv("VRL_DOS_TEST", "live", 1);
  // Without a list of its own the object reads the process environment, so the variable is set
  // before it is built.
  DosServices live("");
  EXPECT_EQ(live.ENVIRONMENT("vrl_dos_test"), "live");
  ::unsetenv("VRL_DOS_TEST");
}

TEST(Dos, GodosEndsThroughTheProgramsMain) {
  DosServices dos("");
  // The lambda has no return statement: GODOS leaves by throwing ProgramExit, and run_main turns
  // that into the exit code.
  EXPECT_EQ(svc::run_main([&]() -> int { dos.GODOS(1); }), 1);

  int seen = -1;
  dos.set_exit_handler([&](int code) { seen = code; });
  EXPECT_THROW(dos.GODOS(3), svc::ProgramExit);  // does not come back even if the handler does
  EXPECT_EQ(seen, 3);
}

class DosDir : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir.file("A.DAT"), "12345");
    write_file(dir.file("b.dat"), "");
    write_file(dir.file("C.TXT"), "x");
    // Longer than the twelve characters of an 8.3 name, so searches must leave it out.
    write_file(dir.file("LONGERTHAN12.DAT"), "");
    std::filesystem::create_directory(dir.file("SUB.DAT"));
    // 2024-03-05 14:37:58 local time
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 37;
    tm.tm_sec = 58;
    // Lets mktime work out daylight saving, so that the hour stays 14 in whatever zone the test
    // runs.
    tm.tm_isdst = -1;
    timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ::utimes(dir.file("A.DAT").c_str(), tv);
  }
  // SETDIR already finds the first match and the first NEXTDIR delivers it again, so the loop
  // loses no entry. For the same reason the error of SETDIR needs no check here: the first NEXTDIR
  // repeats it and ends the loop.
  std::vector<std::string> list(DosServices& dos, const std::string& pattern, int& last_error) {
    std::vector<std::string> names;
    DosSearchRecord rec;
    dos.SETDIR(pattern, rec);
    for (;;) {
      dos.NEXTDIR(rec);
      if (dos.errcode() != 0) break;
      names.emplace_back(rec.name());
    }
    last_error = dos.errcode();
    return names;
  }
  TempDir dir;
};

TEST_F(DosDir, SearchListsMatchingEntriesThenReports18) {
  DosServices dos("");
  int err = 0;
  auto names = list(dos, dir.path() + "*.DAT", err);
  // The pattern ignores case, but the order is by byte value, which puts b.dat after the capitals.
  // Names are padded to 13 characters.
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT        ", "SUB.DAT      ", "b.dat        "}));
  EXPECT_EQ(err, svc::kSysNoMoreFiles);
  EXPECT_EQ(list(dos, dir.path() + "*.*", err).size(), 4u);

  DosSearchRecord rec;
  dos.SETDIR(dir.path() + "A.DAT", rec);
  ASSERT_EQ(dos.errcode(), 0);
  EXPECT_EQ(rec.name(), "A.DAT        ");
  EXPECT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec.attribute(), common::kAttrArchive);
  // Seconds are stored halved, 58 / 2 = 29, and the year below counts from 1980, 2024 - 1980 = 44.
  EXPECT_EQ(rec.time(), (14 << 11) | (37 << 5) | 29);
  EXPECT_EQ(rec.date(), (44 << 9) | (3 << 5) | 5);
  EXPECT_EQ(std::string(rec.bytes.data(), 21), std::string(21, '\0'));

  dos.SETDIR(dir.path() + "SUB.*", rec);
  EXPECT_EQ(rec.attribute() & common::kAttrDirectory, common::kAttrDirectory);
}

TEST_F(DosDir, AFailedSearchRepeatsItsErrorOnTheFirstNextdir) {
  struct Case {
    std::string pattern;
    int error;
  } cases[] = {
      {dir.path() + "*.XYZ", svc::kSysNoMoreFiles},
      {dir.path() + "NODIR/*.DAT", svc::kSysPathNotFound},
      {dir.path() + std::string(130, 'x'), svc::kSysPathNotFound},  // pattern too long
  };
  for (const auto& c : cases) {
    DosServices dos("");
    DosSearchRecord rec;
    dos.SETDIR(c.pattern, rec);
    EXPECT_EQ(dos.errcode(), c.error) << c.pattern;
    dos.NEXTDIR(rec);
    EXPECT_EQ(dos.errcode(), c.error) << c.pattern;
    // The search's own error is given once; from here on it is simply at its end.
    dos.NEXTDIR(rec);
    EXPECT_EQ(dos.errcode(), svc::kSysNoMoreFiles);
  }
}

TEST_F(DosDir, MakeAndRemoveDirectories) {
  DosServices dos("");
  std::string d = dir.file("ARCHIVE");
  dos.MAKEDIR(d + "   ");  // trailing blanks of a fixed-length text are dropped
  EXPECT_EQ(dos.errcode(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(d));
  dos.MAKEDIR(d);
  EXPECT_EQ(dos.errcode(), svc::kSysAccessDenied);  // exists already
  dos.MAKEDIR(dir.file("NO/SUCH/ONE"));
  EXPECT_EQ(dos.errcode(), svc::kSysPathNotFound);  // one level only
  dos.MAKEDIR("/" + std::string(128, 'x'));
  EXPECT_EQ(dos.errcode(), svc::kSysPathNotFound);

  // A trailing slash is accepted.
  dos.REMOVEDIR(dir.file("SUB.DAT/"));
  EXPECT_EQ(dos.errcode(), 0);
  write_file(d + "/F", "");
  dos.REMOVEDIR(d);
  EXPECT_EQ(dos.errcode(), svc::kSysAccessDenied);  // not empty
  dos.REMOVEDIR(dir.file("GONE"));
  EXPECT_EQ(dos.errcode(), svc::kSysPathNotFound);
  dos.REMOVEDIR(".");
  EXPECT_EQ(dos.errcode(), svc::kSysCurrentDirectory);
}

TEST_F(DosDir, FreeSpaceOfThePathsFileSystem) {
  DosServices dos("");
  EXPECT_GT(dos.GET_FREE(dir.path()), 0);
  EXPECT_EQ(dos.errcode(), 0);
  EXPECT_EQ(dos.GET_FREE(dir.file("NO/SUCH")), -1);
  // Other tests write to the same disk meanwhile: the two answers agree within a margin.
  const auto here = dos.GET_FREE("."), blank = dos.GET_FREE("");
  // The margin is 1 GiB; an empty path means the current directory's file system.
  EXPECT_NEAR(static_cast<double>(blank), static_cast<double>(here), 1024.0 * 1024 * 1024);
}

// The spooler's clients, as the test tells them to answer.
svc::CupsCommands fake_cups(const TempDir& dir, const char* scheduler_text, int lp_exit = 0) {
  write_file(dir.file("lpstat"), std::string("#!/bin/sh\necho '") + scheduler_text + "'\n");
  // Writes its arguments to lp.args, so the file's existence shows that lp ran and its text shows
  // how. A nonzero lp_exit also puts a message on the error output.
  write_file(dir.file("lp"), "#!/bin/sh\necho \"$@\" > '" + dir.file("lp.args") + "'\n" +
                                 (lp_exit ? "echo 'lp: Error - No default destination.' >&2\n" : "") +
                                 "exit " + std::to_string(lp_exit) + "\n");
  ::chmod(dir.file("lpstat").c_str(), 0755);
  ::chmod(dir.file("lp").c_str(), 0755);
  return {dir.file("lp"), dir.file("lpstat")};
}

TEST_F(DosDir, SpoolWithoutASchedulerSubmitsNothing) {
  DosServices dos("");
  dos.set_cups_commands(fake_cups(dir, "scheduler is not running"));
  dos.SPOOL(dir.file("A.DAT"));
  EXPECT_EQ(dos.errcode(), svc::kSysAccessDenied);
  EXPECT_FALSE(std::filesystem::exists(dir.file("lp.args")));

  // Commands that cannot be started give the same error as a stopped scheduler.
  dos.set_cups_commands({"/nonexistent/lp", "/nonexistent/lpstat"});  // no spooler installed
  dos.SPOOL(dir.file("A.DAT"));
  EXPECT_EQ(dos.errcode(), svc::kSysAccessDenied);
}

TEST_F(DosDir, SpoolSubmitsARawJob) {
  DosServices dos("");
  dos.set_cups_commands(fake_cups(dir, "scheduler is running"));
  dos.SPOOL(dir.file("A.DAT") + "  ");
  EXPECT_EQ(dos.errcode(), 0) << dos.error();
  // The double dash ends the options, so a file name beginning with a dash is not taken for one.
  // The trailing blanks passed in are gone.
  EXPECT_EQ(read_file(dir.file("lp.args")), "-o raw -- " + dir.file("A.DAT") + "\n");

  dos.SPOOL("/" + std::string(128, 'x'));
  EXPECT_EQ(dos.errcode(), svc::kSysFileNotFound);  // name too long
  dos.SPOOL(dir.file("MISSING.SPF"));
  EXPECT_EQ(dos.errcode(), svc::kSysFileNotFound);

  dos.set_cups_commands(fake_cups(dir, "scheduler is running", 1));
  dos.SPOOL(dir.file("A.DAT"));
  EXPECT_EQ(dos.errcode(), svc::kSysAccessDenied);
  // The code is the same as without a scheduler; the text from lp is what tells the two failures
  // apart.
  EXPECT_NE(dos.error().find("No default destination"), std::string::npos);
}

}  // namespace
