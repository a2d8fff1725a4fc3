/*
 * Checks the way from a configuration text to printed bytes: lines are parsed into a target for
 * each port, a writer sends a job to that target, and a status check tells whether it is ready.
 * Files and devices receive the bytes directly, while a spooler target gathers them and hands them
 * to lp when the writer closes. Shell scripts written to a temporary directory take the place of
 * lp and lpstat, so no print queue is needed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "services/sys/ports.h"
#include "tests/harness/tempdir.h"

namespace {

using svc::Port;
using svc::PortStatus;
using svc::PortTarget;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Stand-ins for the spooler's clients: lpstat answers as told, lp keeps its
// arguments and the job's bytes.
svc::CupsCommands fake_cups(const TempDir& dir, const std::string& lpstat_body, int lp_exit = 0) {
  std::string lpstat = dir.file("lpstat");
  std::string lp = dir.file("lp");
  write_file(lpstat, "#!/bin/sh\n" + lpstat_body + "\n");
  // The empty for loop walks the script's arguments and leaves the final one, the job file's path,
  // in "last". The copy has to be taken while lp runs, since the writer deletes that file after
  // submitting it. A nonzero lp_exit also puts a message on stderr, which the writer is expected
  // to pass on in its error text.
  write_file(lp, "#!/bin/sh\necho \"$@\" > '" + dir.file("lp.args") +
                     "'\nfor last; do :; done\ncp \"$last\" '" + dir.file("lp.data") + "'\n" +
                     (lp_exit ? "echo 'lp: Error - queue stopped' >&2\n" : "echo 'request id is Q-1'\n") +
                     "exit " + std::to_string(lp_exit) + "\n");
  ::chmod(lpstat.c_str(), 0755);
  ::chmod(lp.c_str(), 0755);
  // The order is lp, then lpstat. Both are plain paths, so swapping them would still compile.
  return {lp, lpstat};
}

// Body for the fake lpstat, chosen by its first argument: scheduler state, whether the queue
// accepts jobs, whether the printer is enabled, and the default destination. $2 repeats the queue
// name asked about, so one script serves whichever queue is checked.
const char* kRunningAccepting =
    "case \"$1\" in -r) echo 'scheduler is running';; -a) echo \"$2 accepting requests since Mon\";;"
    " -p) echo \"printer $2 is idle.  enabled since Mon\";;"
    " -d) echo 'system default destination: Office';; esac";

TEST(PortConfig, ReadsTargetsAndReportsBadLinesByNumber) {
  // The numbers at the right are the line numbers expected in the problem list. Comment and blank
  // lines count too, so inserting a line shifts the expectations below.
  const char* text =
      "# ports\n"                        // 1
      "\n"                               // 2
      "LPT1 = file:LPT1.PRN\n"           // 3 relative: program directory
      "lpt2: = device:/dev/usb/lp0\n"    // 4
      "LPT3 = cups:Office   # shared\n"  // 5
      "COM1=cups:\n"                     // 6
      "LPT9 = file:x\n"                  // 7 unknown port
      "LPT4 file:x\n"                    // 8 no "="
      "COM2 = tape:x\n"                  // 9 unknown kind
      "LPT1 = file:/tmp/other\n"         // 10 given twice
      "LPT4 = device:dev/lp0\n"          // 11 not absolute
      "LPT4 = cups:-x\r\n";              // 12 not a queue name
  svc::PortConfig cfg = svc::parse_port_config(text, "/site/");

  ASSERT_NE(cfg.find(Port::LPT1), nullptr);
  EXPECT_EQ(svc::describe(*cfg.find(Port::LPT1)), "file:/site/LPT1.PRN");
  EXPECT_EQ(svc::describe(*cfg.find("LPT2")), "device:/dev/usb/lp0");
  EXPECT_EQ(svc::describe(*cfg.find("lpt3")), "cups:Office");
  EXPECT_EQ(svc::describe(*cfg.find(Port::COM1)), "cups:");
  // A port whose lines were all rejected has no target, so callers of find() must be ready for
  // null.
  EXPECT_EQ(cfg.find(Port::LPT4), nullptr);
  EXPECT_EQ(cfg.find(Port::COM2), nullptr);

  std::vector<int> lines;
  for (const auto& p : cfg.problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{7, 8, 9, 10, 11, 12}));
  EXPECT_NE(cfg.problems[0].text.find("LPT9"), std::string::npos);
  EXPECT_NE(cfg.problems[3].text.find("line 3"), std::string::npos);
}

TEST(PortConfig, DefaultsSendEveryPortToAFileInTheProgramDirectory) {
  TempDir dir;
  svc::PortConfig missing = svc::load_port_config(dir.path());
  EXPECT_TRUE(missing.missing);

  write_file(dir.file("VRLPORTS.CFG"), svc::default_port_config(dir.path()));
  svc::PortConfig cfg = svc::load_port_config(dir.path());
  EXPECT_FALSE(cfg.missing);
  EXPECT_TRUE(cfg.problems.empty());
  for (std::size_t i = 0; i < svc::kPortCount; ++i) {
    auto p = static_cast<Port>(i);
    ASSERT_NE(cfg.find(p), nullptr);
    EXPECT_EQ(cfg.find(p)->kind, PortTarget::Kind::File);
    EXPECT_EQ(cfg.find(p)->where, dir.path() + std::string(svc::port_name(p)) + ".PRN");
    // Without a configuration file the same targets are filled in, so find() works even when
    // "missing" is set.
    EXPECT_EQ(missing.find(p)->where, cfg.find(p)->where);
  }
}

TEST(PortWriter, FileTargetsAreAppendedTo) {
  TempDir dir;
  PortTarget t{PortTarget::Kind::File, dir.file("LPT1.PRN")};
  // Each job gets a new writer, so the first job survives only if opening a file target keeps its
  // contents.
  for (const char* job : {"first\r\n\x0c", "second\r\n"}) {
    svc::PortWriter w;
    ASSERT_EQ(w.open(t), 0);
    ASSERT_EQ(w.write(job), 0);
    ASSERT_EQ(w.close(), 0);
  }
  EXPECT_EQ(read_file(t.where), "first\r\n\x0csecond\r\n");
}

TEST(PortWriter, DeviceErrorsAreReported) {
  svc::PortWriter w;
  EXPECT_EQ(w.open({PortTarget::Kind::Device, "/dev/no_such_printer"}), svc::kSysFileNotFound);
  ASSERT_EQ(w.open({PortTarget::Kind::Device, "/dev/full"}), 0);
  // /dev/full opens normally and refuses the data, so the error must come from write() itself and
  // not wait for close().
  EXPECT_EQ(w.write("page"), svc::kSysDiskFull);
  w.close();
  ASSERT_EQ(w.open({PortTarget::Kind::Device, "/dev/null"}), 0);
  EXPECT_EQ(w.write("page"), 0);
  EXPECT_EQ(w.close(), 0);
}

TEST(PortWriter, SpoolerTargetsBecomeOneRawJobAtClose) {
  TempDir dir;
  svc::PortWriter w(fake_cups(dir, kRunningAccepting));
  // Nothing reaches lp until close(), so the two writes below must arrive as one job.
  ASSERT_EQ(w.open({PortTarget::Kind::Cups, "Office"}), 0);
  ASSERT_EQ(w.write("\x1b@report"), 0);
  ASSERT_EQ(w.write(" end"), 0);
  ASSERT_EQ(w.close(), 0) << w.error();
  std::string args = read_file(dir.file("lp.args"));
  // The "--" ends lp's options, so what follows is taken as a file name even if it began with a
  // dash.
  EXPECT_EQ(args.rfind("-d Office -o raw -- ", 0), 0u) << args;
  EXPECT_EQ(read_file(dir.file("lp.data")), "\x1b@report end");
  // The temporary job file is gone once submitted.
  std::string tmp = args.substr(std::string("-d Office -o raw -- ").size());
  // echo ended the saved arguments with a newline, which has to go before the rest is a usable
  // path.
  tmp.pop_back();
  EXPECT_FALSE(std::filesystem::exists(tmp));

  svc::PortWriter refused(fake_cups(dir, kRunningAccepting, 1));
  ASSERT_EQ(refused.open({PortTarget::Kind::Cups, ""}), 0);
  ASSERT_EQ(refused.write("x"), 0);
  // Opening and writing succeeded, so a refusal by the spooler shows only in the result of
  // close().
  EXPECT_EQ(refused.close(), svc::kSysAccessDenied);
  EXPECT_NE(refused.error().find("queue stopped"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("lp.args")).rfind("-o raw -- ", 0), 0u);  // default destination
}

TEST(PortStatus, EachKindHasItsReadinessCheck) {
  TempDir dir;
  using S = PortStatus::State;
  struct Case {
    PortTarget target;
    // Script body for the fake lpstat; it matters only to spooler targets, and the other kinds
    // leave it empty.
    std::string lpstat;
    S want;
  } cases[] = {
      {{PortTarget::Kind::File, dir.file("LPT1.PRN")}, "", S::Ready},
      // A file port is always ready: a file that cannot be written fails when opened.
      {{PortTarget::Kind::File, dir.file("NODIR/LPT1.PRN")}, "", S::Ready},
      {{PortTarget::Kind::Device, "/dev/null"}, "", S::Ready},
      {{PortTarget::Kind::Device, "/dev/no_such_printer"}, "", S::Offline},
      {{PortTarget::Kind::Cups, "Office"}, kRunningAccepting, S::Ready},
      {{PortTarget::Kind::Cups, ""}, kRunningAccepting, S::Ready},
      {{PortTarget::Kind::Cups, "Office"}, "echo 'scheduler is not running'", S::Offline},
      {{PortTarget::Kind::Cups, "Office"},
       "case \"$1\" in -r) echo 'scheduler is running';; -a) echo 'Office not accepting requests since Mon';; esac",
       S::Offline},
      {{PortTarget::Kind::Cups, "Office"},
       "case \"$1\" in -r) echo 'scheduler is running';; -a) echo 'Office accepting requests since Mon';;"
       " -p) echo 'printer Office disabled since Mon -';; esac",
       S::Offline},
      {{PortTarget::Kind::Cups, "Nowhere"},
       "case \"$1\" in -r) echo 'scheduler is running';; -a) echo 'lpstat: Invalid destination name' >&2; exit 1;; esac",
       S::Failed},
  };
  for (const auto& c : cases) {
    PortStatus st = svc::port_status(c.target, fake_cups(dir, c.lpstat));
    EXPECT_EQ(st.state, c.want) << svc::describe(c.target) << ": " << st.text;
  }
  // No spooler client at all counts as no scheduler.
  PortStatus none = svc::port_status({PortTarget::Kind::Cups, "Office"}, {"/nonexistent/lp", "/nonexistent/lpstat"});
  EXPECT_EQ(none.state, S::Offline);
}

TEST(PortStatus, PrinterStatusLinesAsTheKernelReportsThem) {
  using S = PortStatus::State;
  // busy 0x80 (set: not busy), paper out 0x20, selected 0x10, error 0x08 (clear: error)
  struct Case {
    int status;
    S want;
  } cases[] = {
      {0x80 | 0x10 | 0x08, S::Ready},
      {0x10 | 0x08, S::Busy},
      {0x80 | 0x20 | 0x10 | 0x08, S::Offline},
      {0x80 | 0x08, S::Offline},
      {0x80 | 0x10, S::Offline},
  };
  // Rows after the first differ from the ready value 0x98 by one bit: 0x18 is busy, 0xB8 is out of
  // paper, 0x88 is not selected and 0x90 signals an error.
  for (const auto& c : cases) EXPECT_EQ(svc::lp_status(c.status, "/dev/lp0").state, c.want) << c.status;
}

}  // namespace
