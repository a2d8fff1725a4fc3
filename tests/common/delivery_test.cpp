// Delivering a report file: page ranges by page marks, copies, printer
// tokens translated with the chosen printer's sequences, the cancel notice,
// a printer that stays busy, output files that cannot be written, and the
// spooler route into a real scheduler.

#include "common/delivery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/dos.h"
#include "common/page_range.h"
#include "common/report_file.h"
#include "services/tui/keys.h"
#include "tests/harness/screen_driver.h"
#include "tests/harness/tempdir.h"

extern char** environ;

namespace {

using testing_support::Keys;
using testing_support::read_file;
using testing_support::ScreenDriver;
using testing_support::TempDir;
using testing_support::write_file;
namespace key = svc::key;
using namespace std::chrono_literals;

// Four pages; page 2 holds the token of code 12, whose code byte is a form
// feed and no page mark. Codes 19 and 22 show the reordered sequences.
const std::string kReport = std::string("one\x07\x0F\r\n\x0C") + "two\x07\x13\x07\x0C\r\n\x0C" +
                            "three\x07\x16\r\n\x0C" + "four\r\n";
const std::string kPages23 = "two<S21><12>\r\n\x0C" "three<S19>\r\n\x0C";

struct DeliveryRun {
  TempDir dir;
  ScreenDriver d;
  common::DosServices dos{""};
  common::ProgramContext ctx{d.con(), d.clock(), dos};
  common::ReportRunState rs;
  svc::RecFile<data::PriRec> pri;
  std::unique_ptr<common::Delivery> delivery;
  std::string report = dir.file("VRL1234.TMP");

  explicit DeliveryRun(const std::string& lpt1 = "file:LPT1.PRN") {
    ctx.program_dir = dir.path();
    write_file(dir.file("VRLPORTS.CFG"), "LPT1 = " + lpt1 + "\n");
    write_file(report, kReport);
    EXPECT_EQ(pri.create(dir.file("PRINTERS.DAT")), svc::kOk);
    EXPECT_EQ(pri.open(dir.file("PRINTERS.DAT")), svc::kOk);
    pri.clear();
    pri.rec.NAME = "TEST PRINTER";
    pri.rec.set_sequence(12, "<12>");
    pri.rec.set_sequence(15, "<B>");
    pri.rec.set_sequence(19, "<S19>");
    pri.rec.set_sequence(21, "<S21>");
    EXPECT_EQ(pri.add(), svc::kOk) << pri.error();
    rs.PRINTER_NAME = "TEST PRINTER";
    rs.PRINTER_PORT = "LPT1";
    rs.PAGES_DONE = 4;
    delivery = std::make_unique<common::Delivery>(ctx, rs, pri, common::Delivery::Hooks{});
    delivery->wait_ms = 0;
  }
  bool write(int mode, const std::string& to, std::initializer_list<Keys> keys = {}) {
    d.keys(keys);
    bool ok = false;
    d.run([&] { ok = delivery->WRITE_FILE(report, to, mode); });
    return ok;
  }
};

TEST(PageRange, MarksAreFoundInEveryBlockSizeAndACodeByteIsNoMark) {
  TempDir dir;
  const std::string path = dir.file("R.TMP");
  write_file(path, kReport);
  const std::uint64_t p2 = kReport.find("two"), p3 = kReport.find("three"), p4 = kReport.find("four");
  struct Case {
    long from, to;
    std::uint64_t start, end;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, kReport.size()},  {2, 3, p2, p4}, {2, 2, p2, p3},
      {4, 4, p4, kReport.size()}, {3, 0, p3, kReport.size()},
      {9, 0, kReport.size(), kReport.size()},  // past the last page: nothing
  };
  // Blocks of 1 to 7 bytes put the token byte and its code byte in
  // different reads.
  for (std::size_t block = 1; block <= 7; ++block)
    for (const Case& c : cases) {
      common::ByteRange r;
      ASSERT_TRUE(common::page_range(path, c.from, c.to, 4, r, block));
      EXPECT_EQ(r.start, c.start) << c.from << "-" << c.to << " block " << block;
      EXPECT_EQ(r.end, c.end) << c.from << "-" << c.to << " block " << block;
    }
  common::ByteRange r;
  EXPECT_FALSE(common::page_range(dir.file("MISSING"), 1, 2, 4, r));
}

TEST(PageRange, WithoutFormFeedsThePageNumberLineEndsAPage) {
  TempDir dir;
  const std::string path = dir.file("R.TMP");
  const std::string a = "head\r\nbody\r\n   Page Number 1\r\n";
  const std::string b = "body\r\n   Page Number 2\r\n";
  write_file(path, a + b + "tail\r\n");
  common::ByteRange r;
  ASSERT_TRUE(common::page_range(path, 2, 2, 3, r, 5));
  EXPECT_EQ(r.start, a.size());
  EXPECT_EQ(r.end, a.size() + b.size());
}

TEST(ReportDelivery, APortGetsThePageRangeEachCopyAndTheTranslatedTokens) {
  DeliveryRun r;
  r.rs.COPIES = 2;
  r.rs.FROM_PAGE = 2;
  r.rs.TO_PAGE = 3;
  ASSERT_TRUE(r.write(common::kToPort, "LPT1")) << r.d.dump();
  EXPECT_EQ(read_file(r.dir.file("LPT1.PRN")), kPages23 + kPages23);

  // A text file with no printer chosen: the whole report, the tokens gone.
  DeliveryRun t;
  t.rs.PRINTER_NAME = "NO SELECTION";
  t.rs.COPIES = 1;
  ASSERT_TRUE(t.write(common::kToTextFile, t.dir.file("OUT.TXT")));
  EXPECT_EQ(read_file(t.dir.file("OUT.TXT")), "one\r\n\x0Ctwo\r\n\x0Cthree\r\n\x0C" "four\r\n");
}

TEST(ReportDelivery, EscAndYesStopsPrintingWithTheCancelNotice) {
  DeliveryRun r;
  r.rs.COPIES = 3;
  ASSERT_FALSE(r.write(common::kToPort, "LPT1", {key::kEsc, "Y"}));
  const std::string out = read_file(r.dir.file("LPT1.PRN"));
  ASSERT_GE(out.size(), common::kCancelNotice.size());
  EXPECT_EQ(out.substr(out.size() - common::kCancelNotice.size()), common::kCancelNotice);
  EXPECT_EQ(r.rs.COPIES, 0);  // asked again next time
}

TEST(ReportDelivery, APrinterThatIsNotThereReachesTheErrorWindow) {
  // A device that is not there answers at once; Abort gives up.
  DeliveryRun r("device:/dev/null/none");
  r.rs.COPIES = 1;
  r.delivery->ready_limit = 3;
  EXPECT_FALSE(r.write(common::kToPort, "LPT1", {"A"}));
  EXPECT_TRUE(r.d.shows("Error on")) << r.d.dump();
}

TEST(ReportDelivery, AnOutputFileThatCannotBeWrittenIsReported) {
  DeliveryRun r;
  r.rs.COPIES = 1;
  const std::string dir_as_file = r.dir.path();
  for (const std::string& to : {dir_as_file, r.dir.file("NO/SUCH/DIR.TXT")}) {
    EXPECT_FALSE(r.write(common::kToTextFile, to, {key::kEnter})) << to;
    EXPECT_TRUE(r.d.shows("The output file could not be written:")) << r.d.dump();
  }
}

TEST(ReportFile, ADeadRunsFileIsLeftAloneAndEveryClaimIsNew) {
  TempDir dir;
  // Seeded so that the first number drawn is known, then taken by a "dead run".
  svc::Random probe(7);
  const std::string first = dir.path() + "VRL" + std::to_string(probe.between(1000, 9999)) + ".TMP";
  write_file(first, "another run's report");
  svc::Random rnd(7);
  std::string mine = common::claim_report_file(dir.path(), rnd);
  ASSERT_FALSE(mine.empty());
  EXPECT_NE(mine, first);
  EXPECT_EQ(read_file(first), "another run's report");
  struct stat st{};
  ASSERT_EQ(::stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  {
    common::ReportFileGuard guard(mine);
  }
  EXPECT_NE(::access(first.c_str(), F_OK), -1);
  EXPECT_TRUE(mine.empty());
}

TEST(OutFile, TheNamesATextFileMayAndMayNotHave) {
  TempDir dir;
  const std::string prog = dir.path();
  std::filesystem::create_directories(prog + "DATA");
  std::filesystem::create_directories(prog + "SUB");
  common::FileNames names;
  names.VRLSET = prog + "VRLSET.DAT";
  names.EMPWIN = prog + "DATA/EMPWIN.DAT";
  for (const char* f : {"VRLSET.DAT", "DATA/EMPWIN.DAT", "VRLPRINT.HLP", "USERGIDE.DOC", "OLD.TXT", "VRL5555.TMP"})
    write_file(prog + f, "x");
  std::filesystem::create_symlink(prog + "DATA/EMPWIN.DAT", prog + "LINK.TXT");
  using C = common::OutFileCheck;
  struct Case {
    std::string typed;
    C check;
    std::string path;  // expected full path when not refused
  };
  const std::vector<Case> cases = {
      {"NEW.TXT", C::WillCreate, prog + "NEW.TXT"},
      {"  SUB/NEW.TXT ", C::WillCreate, prog + "SUB/NEW.TXT"},
      {"OLD.TXT", C::WillOverwrite, prog + "OLD.TXT"},
      {prog + "SUB/ABS.TXT", C::WillCreate, prog + "SUB/ABS.TXT"},
      {"", C::Bad, ""},
      {"../OUT.TXT", C::Bad, ""},
      {"SUB/../OLD.TXT", C::Bad, ""},
      {"SUB", C::Bad, ""},                 // a directory
      {"SUB/", C::Bad, ""},
      {"NOPE/NEW.TXT", C::Bad, ""},        // no such directory
      {"VRLSET.DAT", C::Bad, ""},          // the site's own files
      {"DATA/EMPWIN.DAT", C::Bad, ""},
      {"DATA/NEWFILE.DAT", C::Bad, ""},    // a data file's name in a data directory
      {"VRLPRINT.HLP", C::Bad, ""},
      {"USERGIDE.DOC", C::Bad, ""},
      {"VRL5555.TMP", C::Bad, ""},         // another run's report file
      {"VRL1234.TMP", C::Bad, ""},         // this run's
      {"LINK.TXT", C::Bad, ""},            // a link to a data file
  };
  for (const Case& c : cases) {
    common::OutFileAnswer a = common::check_out_file(c.typed, prog, names, prog + "VRL1234.TMP");
    EXPECT_EQ(a.check, c.check) << "'" << c.typed << "'";
    if (c.check != C::Bad) {
      EXPECT_EQ(a.path, c.path) << c.typed;
    }
  }
}

TEST(SpoolFiles, EarlierDaysAreCleanedUpUnlessInUseOrNotOurs) {
  DeliveryRun r;
  const svc::Date today = r.d.clock().today();
  svc::RecFile<data::SplRec> spl;
  ASSERT_EQ(spl.create(r.delivery->spool_list_path()), svc::kOk);
  ASSERT_EQ(spl.open(r.delivery->spool_list_path()), svc::kOk);
  struct Entry {
    const char* name;
    svc::Date date;
  };
  for (const Entry& e : {Entry{"SP1111.SPF", today - 1}, Entry{"SP2222.SPF", today}, Entry{"SP3333.SPF", today - 2},
                         Entry{"OTHER.TXT", today - 1}}) {
    write_file(r.dir.file(e.name), "x");
    spl.clear();
    spl.rec.SPNAME = e.name;
    spl.rec.DATE = e.date;
    ASSERT_EQ(spl.add(), svc::kOk);
  }
  spl.close();
  // SP3333 is still being written by another run.
  int held = ::open(r.dir.file("SP3333.SPF").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  r.delivery->spool_cleanup();
  ::close(held);
  EXPECT_NE(::access(r.dir.file("SP1111.SPF").c_str(), F_OK), 0);
  EXPECT_EQ(::access(r.dir.file("SP2222.SPF").c_str(), F_OK), 0);
  EXPECT_EQ(::access(r.dir.file("SP3333.SPF").c_str(), F_OK), 0);
  EXPECT_EQ(::access(r.dir.file("OTHER.TXT").c_str(), F_OK), 0);  // not a spool file's name
  std::vector<std::string> left;
  ASSERT_EQ(spl.open(r.delivery->spool_list_path()), svc::kOk);
  spl.set_order();
  while (spl.next() == svc::kOk) left.emplace_back(spl.rec.SPNAME.clipped());
  EXPECT_EQ(left, (std::vector<std::string>{"SP2222.SPF", "SP3333.SPF"}));

  // A new spool file never takes an existing name.
  std::string made = r.delivery->new_spool_file();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(read_file(made), "");
}

// ---- the spooler route into a private scheduler ----

// A scheduler of our own: its configuration, spool and state in a
// temporary directory, its socket there, and one raw queue whose device
// writes each job into a file.
class PrivateCups {
 public:
  PrivateCups() {
    const char* found = nullptr;
    for (const char* p : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
      if (::access(p, X_OK) == 0) found = p;
    if (!found) {
      why_ = "cupsd is not installed (package cups)";
      return;
    }
    const std::string r = dir_.path();
    // The scheduler's own user must reach them whatever umask the tests
    // before this one left (the site's is for its users only).
    for (const char* d : {"spool", "cache", "state", "log", "tmp", "out", "bin", "bin/backend"}) {
      std::filesystem::create_directories(r + d);
      ::chmod((r + d).c_str(), 0755);
    }
    ::chmod(r.c_str(), 0755);
    for (const char* d : {"daemon", "filter", "notifier"})
      std::filesystem::create_directory_symlink(std::string("/usr/lib/cups/") + d, r + "bin/" + d);
    // The device: the job's bytes, appended unchanged to the file of the URI.
    write_file(r + "bin/backend/tofile",
               "#!/bin/sh\n"
               "[ $# -eq 0 ] && { echo 'file tofile \"Unknown\" \"Job into a file\"'; exit 0; }\n"
               "out=\"${DEVICE_URI#tofile:}\"\n"
               "if [ -n \"$6\" ]; then exec cat \"$6\" >> \"$out\"; else exec cat >> \"$out\"; fi\n");
    ::chmod((r + "bin/backend/tofile").c_str(), 0700);
    socket_ = r + "cups.sock";
    write_file(r + "cupsd.conf", "Listen " + socket_ +
                                     "\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    write_file(r + "cups-files.conf", "ServerRoot " + r + "\nServerBin " + r + "bin\nRequestRoot " + r +
                                          "spool\nCacheDir " + r + "cache\nStateDir " + r + "state\nTempDir " + r +
                                          "tmp\nAccessLog " + r + "log/access_log\nErrorLog " + r +
                                          "log/error_log\nPageLog " + r + "log/page_log\nPrintcap " + r +
                                          "printcap\n");
    std::vector<std::string> args{found, "-f", "-c", r + "cupsd.conf", "-s", r + "cups-files.conf"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, found, nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = 0;
      why_ = "cupsd could not be started";
      return;
    }
    saved_server_ = std::getenv("CUPS_SERVER") ? std::getenv("CUPS_SERVER") : "";
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    for (int i = 0; i < 100 && !svc::cups_scheduler_running(); ++i) std::this_thread::sleep_for(100ms);
    if (!svc::cups_scheduler_running()) {
      why_ = "the private cupsd did not answer: " + read_file(r + "log/error_log");
      return;
    }
    output_ = r + "out/queue.bin";
    if (run({"lpadmin", "-p", "vrlq", "-v", "tofile:" + output_, "-E"}) != 0) why_ = "lpadmin refused the queue";
  }
  ~PrivateCups() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (saved_server_.empty()) ::unsetenv("CUPS_SERVER");
    else ::setenv("CUPS_SERVER", saved_server_.c_str(), 1);
  }
  // Empty when the scheduler and its queue are ready; else why not.
  const std::string& why_not() const { return why_; }
  const std::string& output() const { return output_; }
  // Waits until the queue's file holds `size` bytes (or 20 s pass).
  std::string wait_output(std::size_t size) const {
    for (int i = 0; i < 200; ++i) {
      if (std::filesystem::exists(output_) && std::filesystem::file_size(output_) >= size) break;
      std::this_thread::sleep_for(100ms);
    }
    return std::filesystem::exists(output_) ? read_file(output_) : std::string();
  }

  // Runs an administration command of the spooler; its exit code.
  int admin(const std::vector<std::string>& args) const { return run(args); }

 private:
  static int run(const std::vector<std::string>& args) {
    svc::RunOptions opt;
    opt.search_path = true;
    opt.capture_output = true;
    svc::RunResult r = svc::run_program(args[0], std::vector<std::string>(args.begin() + 1, args.end()), opt);
    return r.status == svc::RunResult::Status::Exited ? r.exit_code : -1;
  }

  TempDir dir_;
  pid_t pid_ = 0;
  std::string socket_;
  std::string output_;
  std::string saved_server_;
  std::string why_;
};

TEST(ReportDeliveryCups, TwoCopiesOfAPageRangeReachTheQueueThroughTheSpooler) {
  PrivateCups cups;
  if (!cups.why_not().empty()) GTEST_SKIP() << "no private print scheduler: " << cups.why_not();
  DeliveryRun r("cups:vrlq");
  r.ctx.setup.SPOOL = "Y";
  r.rs.COPIES = 2;
  r.rs.FROM_PAGE = 2;
  r.rs.TO_PAGE = 3;
  bool ok = false;
  r.d.run([&] { ok = r.delivery->PRNT_FILE(r.report); });
  ASSERT_TRUE(ok) << r.d.dump();
  const std::string expect = kPages23 + kPages23;
  EXPECT_EQ(cups.wait_output(expect.size()), expect);
  // The spool file was listed for the clean-up of a later day.
  svc::RecFile<data::SplRec> spl;
  ASSERT_EQ(spl.open(r.delivery->spool_list_path()), svc::kOk);
  spl.set_order();
  ASSERT_EQ(spl.next(), svc::kOk);
  EXPECT_TRUE(common::is_report_file_name("VRL1234.TMP"));
  EXPECT_EQ(spl.rec.SPNAME.view().substr(0, 2), "SP");

  // A stopped queue is a printer that is not ready: the error window, and
  // Abort gives up without a job.
  ASSERT_EQ(cups.admin({"cupsdisable", "vrlq"}), 0);
  DeliveryRun q("cups:vrlq");
  q.rs.COPIES = 1;
  q.d.keys({"A"});
  ok = true;
  q.d.run([&] { ok = q.delivery->PRNT_FILE(q.report); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(q.d.shows("Error on")) << q.d.dump();
}

}  // namespace
