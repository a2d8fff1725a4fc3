/*
 * Sends a finished report to the viewer, a text file, a printer port or a spool file. ROUTE_FILE
 * picks the way; COPY_FILE and PRNT_FILE settle the copies and the destination and hand over to
 * WRITE_FILE, which reads the report in blocks, translates each block with the printer's sequences
 * and writes it out. The request travels in rs_ (COPIES, FROM_PAGE, TO_PAGE), where 0 copies means
 * that none has been made yet. The printer's sequences and the port list are kept between calls.
 */
#include "common/delivery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/page_range.h"
#include "common/report_dialogs.h"
#include "common/report_file.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {
namespace {

namespace key = svc::key;

constexpr std::size_t kBlock = 65536;
// Twenty cells stand for 100 percent, so one cell is worth 5, the divisor in update().
constexpr int kCells = 20;
constexpr char kCell = '\xB2';
constexpr svc::Attr kNoticeAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);

// The progress window of WRITE_FILE.
class PrintProgress {
 public:
  explicit PrintProgress(svc::Console& con) : con_(con), w_(con, 8, 20, 10, 42, svc::Frame::Double, svc::kWindowAttr, " Printing Report ") {
    w_.put(4, 4, "0");
    w_.put(4, 36, "100%");
    w_.fill(4, 7, 1, kCells, '\xB0', svc::kWindowAttr);
    w_.center(8, "Press ESC to Cancel");
    show_percent();
  }
  void message(std::string_view text) {
    w_.put(2, 2, std::string(40, ' '));
    w_.center(2, text);
    con_.refresh();
  }
  // Bytes done of the total.
  void update(std::uint64_t done, std::uint64_t total) {
    // An empty total counts as finished, which also avoids a division by zero.
    int pct = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (pct > 100) pct = 100;
    if (pct == pct_) return;
    pct_ = pct;
    // One block may move the bar by several cells, so the loop catches up: at 37 percent it draws
    // until 7 cells stand.
    while (cells_ < kCells && cells_ + 1 <= pct_ / 5) {
      w_.put(4, 7 + cells_, std::string(1, kCell));
      ++cells_;
    }
    show_percent();
    con_.refresh();
  }
  int percent() const { return pct_; }

 private:
  void show_percent() { w_.center(6, " " + std::to_string(pct_) + "% "); }

  svc::Console& con_;
  svc::Window w_;
  int pct_ = 0;
  int cells_ = 0;
};

void error_window(ProgramContext& ctx, std::string_view line1, std::string_view line2, std::string_view why) {
  svc::Window w(ctx.con, 8, 14, 10, 54, svc::Frame::Double, kNoticeAttr, " PRINTING ERROR ");
  w.center(2, line1);
  w.center(3, line2);
  w.center(5, svc::sub("Error - " + std::string(why), 1, 50));
  w.center(8, "Press any key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

// A plain file written whole (text files, spool files).
class FdSink {
 public:
  // Covers the early returns of WRITE_FILE. After an explicit close() fd_ is -1, and this second
  // call does nothing.
  ~FdSink() { close(); }
  bool open(const std::string& path, bool truncate) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. A text
    // file is emptied first, while a spool file, already created empty, is appended to.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    fd_ = ::open(path.c_str(), flags, 0660);
    if (fd_ < 0) {
      why_ = path + ": " + std::strerror(errno);
      return false;
    }
    // Held while it is written, so that a spool clean-up elsewhere leaves it alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return true;
  }
  // A single write may take only part of the bytes, so the rest is offered again until nothing is
  // left; an interrupted call is simply repeated.
  bool write(std::string_view b) {
    while (!b.empty()) {
      ssize_t n = ::write(fd_, b.data(), b.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why_ = n < 0 ? std::strerror(errno) : "disk full";
        return false;
      }
      b.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool close() {
    if (fd_ < 0) return true;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    if (!ok) why_ = std::strerror(errno);
    return ok;
  }
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};

}  // namespace

Delivery::Delivery(ProgramContext& ctx, ReportRunState& rs, svc::RecFile<data::PriRec>& printers, Hooks hooks)
    : ctx_(ctx), rs_(rs), pri_(printers), hooks_(std::move(hooks)) {}

void Delivery::ROUTE_FILE(const std::string& file, int route) {
  if (route == kRouteScreen) {
    if (hooks_.show_file) hooks_.show_file(file, 1);
  } else if (route == kRoutePrinter) {
    PRNT_FILE(file);
  } else if (route == kRouteFile) {
    COPY_FILE(file);
  }
  if (rs_.REPORT_ID == "USER GUIDE" && route == kRouteScreen) return;
  // The delivered report goes; the next report gets a new file of its own.
  release_report_file(rs_.REPORT_FILE);
  svc::Random& rnd = random ? *random : own_random_;
  rs_.REPORT_FILE = claim_report_file(ctx_.program_dir, rnd);
}

void Delivery::COPY_FILE(const std::string& file) {
  if (rs_.OUT_FILE.empty()) {
    if (hooks_.get_filename) rs_.OUT_FILE = hooks_.get_filename();
    if (rs_.OUT_FILE.empty()) return;
  }
  // Page numbers of 0 make WRITE_FILE take the whole report, and COPIES must be at least 1 or it
  // would return at once.
  rs_.FROM_PAGE = 0;
  rs_.TO_PAGE = 0;
  rs_.COPIES = 1;
  WRITE_FILE(file, rs_.OUT_FILE, kToTextFile);
  // Forgotten after use, so that the next report asks for a name again.
  rs_.OUT_FILE.clear();
}

bool Delivery::PRNT_FILE(const std::string& file) {
  // A count already set skips the dialog; a 0 coming back from it means the user cancelled.
  if (rs_.COPIES == 0) {
    rs_.COPIES = GET_CPY();
    if (rs_.COPIES == 0) return false;
  }
  if (ctx_.setup.SPOOL == "Y" && CHK_SPOOL()) {
    std::string spool;
    {
      // The window lives only in this block, so it is gone before WRITE_FILE opens its progress
      // window.
      svc::Window w(ctx_.con, 11, 26, 3, 30, svc::Frame::Single, svc::kWindowAttr);
      w.center(2, " Loading DOS Spooler...");
      ctx_.con.refresh();
      spool_cleanup();
      spool = new_spool_file();
      if (!spool.empty()) {
        svc::RecFile<data::SplRec> spl;
        if (spl.open(spool_list_path()) == svc::kOk) {
          spl.clear();
          auto slash = spool.rfind('/');
          spl.rec.SPNAME = spool.substr(slash + 1);
          spl.rec.DATE = ctx_.clock.today();
          // The list only lets a later run clean the file up; a spool file
          // missing from it is left behind, never lost, so the print goes on.
          (void)spl.add();
          spl.close();
        }
      }
    }
    // Without a spool file the report goes straight to the printer port below.
    if (!spool.empty()) return WRITE_FILE(file, spool, kToSpool);
  }
  return WRITE_FILE(file, std::string(rs_.PRINTER_PORT.clipped()), kToPort);
}

// The port list is loaded on first use and then kept; the answer is null when PRINTER_PORT has no
// entry in it.
const svc::PortTarget* Delivery::port_target() {
  if (!ports) ports = svc::load_port_config(ctx_.program_dir);
  return ports->find(rs_.PRINTER_PORT.clipped());
}

// Asks PRINTR_READY again and again until the printer is ready (true) or the user gives up
// (false), pausing between the answers. `show` may be empty, as it is before the progress window
// exists.
bool Delivery::printer_check(int mode, std::function<void(std::string_view)> show) {
  (void)mode;
  for (;;) {
    int r = PRINTR_READY();
    if (r == kReady) {
      if (show) show("Now Printing... Please Wait");
      ready_tries_ = 0;
      return true;
    }
    if (r == kGiveUp) return false;
    if (show) show("  (Waiting for printer)   ");
    // The pause is made of silent beeps of at most 500 ms: a wait_ms of 1200 gives 500, 500 and
    // 200.
    for (int left = wait_ms; left > 0; left -= 500) ctx_.con.beep(0, left > 500 ? 500 : left);
    if (wait_ms <= 0) ctx_.con.beep(0, 0);
  }
}

bool Delivery::WRITE_FILE(const std::string& source, const std::string& destination, int mode) {
  ready_tries_ = 0;
  // Ends a failed or cancelled print: with COPIES back at 0, the next PRNT_FILE opens the options
  // dialog again instead of reusing this request.
  auto give_up = [&] {
    rs_.COPIES = 0;
    rs_.FROM_PAGE = 0;
    rs_.TO_PAGE = 0;
    return false;
  };
  if (rs_.COPIES == 0 || svc::clip_view(source).empty() || svc::clip_view(destination).empty()) return false;
  if (mode != kToTextFile && !printer_check(mode, {})) return give_up();

  struct stat st{};
  if (::stat(source.c_str(), &st) != 0) {
    error_window(ctx_, "The report could not be read:", source, std::strerror(errno));
    return give_up();
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t total = size * static_cast<std::uint64_t>(rs_.COPIES);
  int src = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (src < 0) {
    error_window(ctx_, "The report could not be read:", source, std::strerror(errno));
    return give_up();
  }
  // Closes the report on every return from here on.
  struct SrcCloser {
    int fd;
    ~SrcCloser() { ::close(fd); }
  } src_closer{src};

  // The destination.
  FdSink sink;
  svc::PortWriter port(cups);
  const svc::PortTarget* target = nullptr;
  if (mode == kToTextFile || mode == kToSpool) {
    if (!sink.open(destination, mode == kToTextFile)) {
      error_window(ctx_, "The output file could not be written:", destination, sink.why());
      return give_up();
    }
  } else {
    target = port_target();
    if (target == nullptr || port.open(*target) != 0) {
      error_window(ctx_, "The printer port could not be opened:", destination,
                   target == nullptr ? "no printer is set up for this port" : port.error());
      return give_up();
    }
  }
  // Lets the copy loop write without caring whether a port or a plain file is behind it.
  auto put = [&](std::string_view b) { return mode == kToPort ? port.write(b) == 0 : sink.write(b); };

  load_printer();
  // A printer that was not found has no sequences, and the translator is told so with a null
  // pointer.
  TokenTranslator tr(found_ ? &seqs_ : nullptr);

  PrintProgress progress(ctx_.con);
  ByteRange range{0, size};
  // The scan is skipped when the range is the whole report: of 5 pages, 0 to 0 or 1 to 5 needs
  // none, while 2 to 5 does.
  if (!(rs_.FROM_PAGE < 2 && (rs_.TO_PAGE == 0 || rs_.TO_PAGE == rs_.PAGES_DONE))) {
    progress.message("   Scanning Selected Pages... Please Wait");
    page_range(source, rs_.FROM_PAGE, rs_.TO_PAGE, rs_.PAGES_DONE, range);
  }
  progress.message("Now Printing... Please Wait");

  std::vector<char> buf(kBlock);
  std::string out;
  out.reserve(kBlock * 2);
  // Only a port of the Device kind is asked for readiness before each block; for other ports the
  // check at the start has to do.
  const bool check_device = mode == kToPort && target && target->kind == svc::PortTarget::Kind::Device;
  bool failed = false;
  std::string why;
  for (int copy = 1; copy <= rs_.COPIES && !failed; ++copy) {
    // Each copy starts with a fresh translator and a seek back to the start of the range, as one
    // descriptor serves all the copies.
    tr.reset();
    std::uint64_t pos = range.start;
    if (::lseek(src, static_cast<off_t>(pos), SEEK_SET) < 0) break;
    while (pos < range.end) {
      // A waiting key: Esc asks whether to stop; other keys are dropped.
      while (ctx_.con.key_waiting()) {
        int k = ctx_.con.get_key();
        if (k != key::kEsc) continue;
        if (ASK_OK(ctx_, "Quit Printing Report")) {
          // The notice goes out as it stands, past the translator, and before the destination is
          // closed.
          put(kCancelNotice);
          if (mode == kToPort) port.close();
          sink.close();
          return give_up();
        }
      }
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, range.end - pos));
      ssize_t n = ::read(src, buf.data(), want);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pos += static_cast<std::uint64_t>(n);
      out.clear();
      tr.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)), out);
      if (check_device && !printer_check(mode, [&](std::string_view t) { progress.message(t); })) {
        if (mode == kToPort) port.close();
        return give_up();
      }
      if (!put(out)) {
        failed = true;
        why = mode == kToPort ? port.error() : sink.why();
        break;
      }
      // Progress counts file positions: with 1000 bytes and 2 copies, position 500 of the second
      // copy is 1500 of 2000, or 75 percent.
      progress.update(static_cast<std::uint64_t>(copy - 1) * size + pos, total);
    }
  }
  // A page range that stops before the end of the file leaves the last update short of 100, so the
  // bar is filled here.
  progress.update(total, total);

  // Closing can still report a write error, so success is decided only after it. It also has to
  // come before the spool file is handed to the spooler.
  if (!failed) {
    if (mode == kToPort) {
      if (port.close() != 0) {
        failed = true;
        why = port.error();
      }
    } else if (!sink.close()) {
      failed = true;
      why = sink.why();
    }
  }
  if (failed) {
    error_window(ctx_, "The report could not be written to", destination, why);
    return give_up();
  }
  if (mode == kToSpool) {
    // The port's own queue when it is a spooler queue, else the default one.
    const svc::PortTarget* t = port_target();
    std::string queue = t && t->kind == svc::PortTarget::Kind::Cups ? t->where : std::string();
    svc::CupsAnswer a = svc::cups_submit_raw(destination, queue, cups);
    if (!a.ok) {
      ctx_.beep();
      svc::Window w(ctx_.con, 8, 14, 10, 54, svc::Frame::Double, kNoticeAttr, " PRINTING ERROR ");
      w.center(2, "An attempt was made to send this report to");
      w.center(3, "the DOS Print Spool and was unsuccessful.");
      w.center(5, svc::sub("Error - " + a.text, 1, 50));
      w.center(8, "Press any key to Continue");
      ctx_.con.get_key();
    }
  }
  rs_.COPIES = 0;
  rs_.FROM_PAGE = 0;
  rs_.TO_PAGE = 0;
  return true;
}

// Remembers the last name looked up, found or not, so an unknown printer does not cost a read for
// each call. The old sequences are dropped first, so they cannot pass for those of the new
// printer.
void Delivery::load_printer() {
  std::string name(rs_.PRINTER_NAME.clipped());
  if (loaded_ && name == loaded_name_) return;
  loaded_ = true;
  loaded_name_ = name;
  found_ = false;
  seqs_ = Sequences{};
  if (name.empty() || !pri_.is_open()) return;
  pri_.clear();
  pri_.rec.NAME = name;
  if (pri_.get(data::PriRec::NAME_KEY) != svc::kOk) return;
  found_ = true;
  seqs_ = sequences_of(pri_.rec);
}

std::string Delivery::GETCTLSTR(int n) {
  load_printer();
  // Sequence numbers run from 1 to 35 and index seqs_ directly; any other number gives an empty
  // string.
  if (!found_ || n < 1 || n > 35) return {};
  return seqs_[static_cast<std::size_t>(n)];
}

}  // namespace common
