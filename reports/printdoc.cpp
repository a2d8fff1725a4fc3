/*
 * Shows, prints or saves the user guide. For the screen the guide itself goes to ROUTE_FILE; for
 * the other routes it is first copied record by record into the run's report file, which is routed
 * only after it has been closed without error. A missing guide, a write error and an empty guide
 * each end the run with a message.
 */
#include "reports/printdoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/progress.h"
#include "services/core/strings.h"
#include "services/report/report.h"
#include "services/tui/window.h"

namespace reports {
namespace {

constexpr std::size_t kRecord = 80;

void missing_guide(Context& ctx) {
  svc::Window w(ctx.con, 11, 17, 3, 48, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "Could not find USERGIDE.DOC - Press any key");
  ctx.beep();
  ctx.con.get_key();
}

void write_error(Context& ctx, const std::string& why) {
  svc::Window w(ctx.con, 10, 14, 6, 54, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "The report could not be written:");
  w.center(3, svc::sub(why, 1, 50));
  w.center(5, "Press any key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

}  // namespace

void PRINTDOC(Context& ctx) {
  auto& host = ctx.host();
  auto& rs = host.state();
  const std::string guide = ctx.program_dir + kUserGuideFile;
  int fd = ::open(guide.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing_guide(ctx);
    return;
  }
  // Holds a reference to fd, not a copy, so that the screen route can close the file early and set
  // fd to -1 without a second close.
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};

  rs.PAGES_DONE = 0;
  int route = host.ASK_ROUTE();
  if (route == common::kRouteNone) return;
  // Printing options matter only to the printer, so the other routes skip the form.
  if (route == common::kRoutePrinter && host.CHK_OPTS("USER GUIDE")) return;
  if (route == common::kRouteScreen) {
    ::close(fd);
    fd = -1;
    host.ROUTE_FILE(guide, route);
    return;
  }

  struct stat st{};
  ::fstat(fd, &st);
  // Rounded up so that a short last record counts: 161 bytes make 3 records.
  const std::int64_t records = (static_cast<std::int64_t>(st.st_size) + kRecord - 1) / kRecord;
  svc::Report out;
  long printed = 0;
  {
    common::ProgressWindow progress(ctx.con, " User Guide ", "Scanning File... Please Wait");
    progress.set_file(kUserGuideFile);
    progress.start(records);
    if (out.open(rs.REPORT_FILE) != 0) {
      write_error(ctx, out.error());
      return;
    }
    std::string rec(kRecord, '\0');
    for (;;) {
      std::size_t got = 0;
      // A read may return fewer bytes than asked for, so the record is filled in a loop; only a
      // record still short afterwards is the last one.
      while (got < kRecord) {
        ssize_t n = ::read(fd, rec.data() + got, kRecord - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      if (got == 0) break;
      std::string_view r(rec.data(), got);
      ++printed;
      progress.step();
      int wrc = 0;
      // The line end and form feed take the place of the whole record, whose other bytes are not
      // copied. Page and line numbers are moved on by hand, and PAGES_DONE is taken from that page
      // number.
      if (r.find('\x0c') != std::string_view::npos) {
        // The page-footer section: an empty line that ends the page.
        wrc = out.write_text(svc::kReportLineEnd);
        if (wrc == 0) wrc = out.write_text(std::string_view("\x0c", 1));
        out.set_page_no(out.page_no() + 1);
        out.set_line_no(1);
      } else {
        wrc = out.write_text(r);
      }
      // The writer keeps its first error; close() below reports it.
      if (wrc != 0 || got < kRecord) break;
    }
    (void)out.print_line("");  // an error here is kept for close() as well
    if (out.close() != 0) {
      write_error(ctx, out.error());
      return;
    }
  }
  if (printed == 0) {
    host.NO_DATA();
    return;
  }
  rs.PAGES_DONE = out.page_no();
  host.ROUTE_FILE(rs.REPORT_FILE, route);
}

}  // namespace reports
