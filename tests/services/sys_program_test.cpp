/*
 * Covers starting other programs and the services around that: building and splitting a command
 * tail, finding a program file, reporting how a child ended, and turning an exit request into a
 * return code. The children are ordinary system commands, so these cases need a Unix system with
 * /bin/true, /bin/sh and the like. A seeded random source is checked at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "services/sys/program.h"
#include "tests/harness/tempdir.h"

namespace {

using svc::RunResult;

TEST(CommandTail, JoinsLikeATailAndSplitsBack) {
  struct Case {
    std::vector<std::string> args;
    // Each argument is preceded by a blank. One that is empty or holds a blank or a quote is
    // quoted, with inner quotes doubled, so say "hi" becomes "say ""hi""" and splits back
    // unchanged.
    const char* tail;
  } cases[] = {
      {{}, ""},
      {{"/B=NO", "/P=3", "/U=ADMIN"}, " /B=NO /P=3 /U=ADMIN"},
      {{"/F", "my file.txt"}, " /F \"my file.txt\""},
      {{"say \"hi\""}, " \"say \"\"hi\"\"\""},
      {{""}, " \"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(svc::command_tail(c.args), c.tail);
    EXPECT_EQ(svc::split_tail(c.tail), c.args) << c.tail;
  }
  const char* argv[] = {"vrl", "/B=NO"};
  // argv[0], the program's own name, is left out of the tail.
  EXPECT_EQ(svc::command_tail(2, argv), " /B=NO");
}

TEST(RunProgram, ExitCodesAndFailuresAreDistinct) {
  RunResult t = svc::run_program("/bin/true", {});
  EXPECT_EQ(t.status, RunResult::Status::Exited);
  EXPECT_TRUE(t.ok());

  RunResult f = svc::run_program("/bin/false", {});
  EXPECT_EQ(f.status, RunResult::Status::Exited);
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_FALSE(f.ok());

  RunResult m = svc::run_program("/nonexistent/vrlprint", {});
  EXPECT_EQ(m.status, RunResult::Status::NotStarted);
  EXPECT_NE(m.error.find("vrlprint"), std::string::npos);

  // $$ is the shell's own process id, so the child dies by a signal and has no exit code of its
  // own.
  RunResult k = svc::run_program("/bin/sh", {"-c", "kill -TERM $$"});
  EXPECT_EQ(k.status, RunResult::Status::Signalled);
  EXPECT_EQ(k.signal, SIGTERM);

  RunResult three = svc::run_program("/bin/sh", {"-c", "exit 3"});
  EXPECT_EQ(three.exit_code, 3);
}

TEST(RunProgram, ArgumentsReachTheProgramUntouched) {
  svc::RunOptions o;
  o.capture_output = true;
  // No shell sees these arguments: the semicolon and $HOME stay literal, and the blank between the
  // two comes from echo.
  RunResult r = svc::run_program("/bin/echo", {"a  b; rm -rf x", "$HOME"}, o);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, "a  b; rm -rf x $HOME\n");
}

TEST(RunProgram, ExtraEnvironmentIsAddedOrReplaces) {
  ::setenv("VRL_TEST_OLD", "before", 1);
  svc::RunOptions o;
  o.capture_output = true;
  // Lets the bare name "env" be looked up on the PATH.
  o.search_path = true;
  o.env = {{"VRL_TEST_NEW", "1"}, {"VRL_TEST_OLD", "after"}};
  RunResult r = svc::run_program("env", {}, o);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_NE(r.output.find("\nVRL_TEST_NEW=1\n"), std::string::npos);
  EXPECT_NE(r.output.find("VRL_TEST_OLD=after"), std::string::npos);
  EXPECT_EQ(r.output.find("VRL_TEST_OLD=before"), std::string::npos);
  ::unsetenv("VRL_TEST_OLD");
}

TEST(FindProgram, BesideTheExecutableOrByPath) {
  std::string dir = svc::executable_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // The directory ends in a slash, so cutting its length off the path leaves the bare file name.
  std::string self = svc::executable_path().substr(dir.size());  // "services_tests"
  std::string upper = self;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_EQ(svc::find_program(self), dir + self);
  EXPECT_EQ(svc::find_program(upper), dir + self);
  EXPECT_EQ(svc::find_program(upper + ".EXE"), dir + self);
  EXPECT_EQ(svc::find_program("NO_SUCH_PROGRAM"), std::nullopt);
  EXPECT_EQ(svc::find_program("/bin/true"), "/bin/true");
  testing_support::TempDir tmp;
  testing_support::write_file(tmp.file("VRLPRINT"), "data");  // not executable
  // A file that exists but lacks execute permission counts as not found.
  EXPECT_EQ(svc::find_program(tmp.file("VRLPRINT")), std::nullopt);
}

TEST(ProgramServices, CurrentDirectoryAndExit) {
  char buf[4096];
  ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(svc::current_directory(), buf);

  EXPECT_EQ(svc::run_main([] { return 4; }), 4);
  EXPECT_EQ(svc::run_main([]() -> int { throw svc::ProgramExit(7); }), 7);
}

TEST(Random, RangeIsInclusiveAndSeedRepeats) {
  svc::Random a(42);
  svc::Random b(42);
  bool lo = false;
  bool hi = false;
  for (int i = 0; i < 1000; ++i) {
    auto v = a.between(1000, 1003);
    // Both generators must be called equally often, or their sequences drift apart.
    EXPECT_EQ(v, b.between(1000, 1003));
    ASSERT_GE(v, 1000);
    ASSERT_LE(v, 1003);
    lo = lo || v == 1000;
    hi = hi || v == 1003;
  }
  EXPECT_TRUE(lo && hi);
  EXPECT_EQ(a.between(5, 5), 5);
  // With the bounds reversed the first one is returned.
  EXPECT_EQ(a.between(9, 2), 9);
  // This range has 2^64 values, one more than a 64-bit count can hold.
  a.between(INT64_MIN, INT64_MAX);  // the whole range does not overflow
}

}  // namespace
