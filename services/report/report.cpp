#include "services/report/report.h"

namespace svc {
namespace {
// Bytes gathered before a write to the file: large enough that a report of
// a million lines costs few system calls.
constexpr std::size_t kFlushAt = 64 * 1024;
}  // namespace

Report::~Report() {
  // A destructor cannot report: callers that need to know call close().
  if (file_.is_open()) (void)close();
}

int Report::open(const std::string& path) {
  // The report before it is given up for the new one.
  if (file_.is_open()) (void)close();
  err_.clear();
  buf_.clear();
  line_no_ = 1;
  page_no_ = 1;
  if (file_.create(path) != kSysOk) return err_.assign(file_.errcode(), file_.error());
  return kSysOk;
}

int Report::close() {
  if (!file_.is_open()) return err_.errcode() == kSysOk ? kSysOk : err_.errcode();
  if (err_.errcode() == kSysOk) (void)flush();  // a failure is kept in err_
  int rc = file_.close();
  if (rc != kSysOk && err_.errcode() == kSysOk) err_.assign(rc, file_.error());
  buf_.clear();
  return err_.errcode();
}

int Report::put(std::string_view bytes) {
  if (err_.errcode() != kSysOk) return err_.errcode();
  if (!file_.is_open()) return err_.fail(kSysNotOpen);
  buf_ += bytes;
  if (buf_.size() >= kFlushAt) return flush();
  return kSysOk;
}

int Report::flush() {
  if (buf_.empty()) return kSysOk;
  int rc = file_.append(buf_);
  buf_.clear();
  if (rc != kSysOk) return err_.assign(rc, file_.error());
  return kSysOk;
}

int Report::print(const Section& s, std::span<const rpt::Value> values) {
  if (err_.errcode() != kSysOk) return err_.errcode();
  if (!file_.is_open()) return err_.fail(kSysNotOpen);
  // Rendered straight into the buffer (render checks its values before it
  // writes anything).
  s.render(buf_, values, codes_, kReportLineEnd);
  if (s.kind() == SectionKind::PageFooter) buf_ += kFormFeed;
  if (buf_.size() >= kFlushAt) {
    int rc = flush();
    if (rc != kSysOk) return rc;
  }
  if (s.kind() == SectionKind::PageFooter) {
    ++page_no_;
    line_no_ = 1;
  } else {
    line_no_ += s.lines();
  }
  return kSysOk;
}

int Report::print_line(std::string_view text) {
  std::string out(text);
  out += kReportLineEnd;
  int rc = put(out);
  if (rc == kSysOk) ++line_no_;
  return rc;
}

int Report::write_text(std::string_view bytes) { return put(bytes); }

int Report::write_code(int n) { return put(PrinterCodes::token(n)); }

int Report::errcode() const { return err_.errcode(); }
const std::string& Report::error() const { return err_.error(); }

}  // namespace svc
