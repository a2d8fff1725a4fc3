// vbcprint's print cycle: the labels of the chosen employees, one across on
// continuous stock or three across on sheets of 30.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/badge.h"
#include "common/bc_setup.h"
#include "common/delivery.h"
#include "common/report_dialogs.h"
#include "common/signon.h"
#include "labels/rows_ahead.h"
#include "labels/vbcprint.h"
#include "services/barcode/command.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/sys/ports.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace labels {
namespace {
namespace key = svc::key;
using data::EmpRec;

constexpr std::size_t kMaxName = 27;
constexpr std::size_t kMaxData = 12;
constexpr int kSheetRows = 10;

// The fields of an employee a label prints.
const std::vector<std::string_view> kLabelFields = {"EMPNAME", "EMP", "USERID"};

// The progress window of a print run. It draws only when the figure moves:
// at most a hundred times a run, however many labels.
class Progress {
 public:
  explicit Progress(svc::Console& con) : con_(con), w_(con, 9, 24, 8, 34, svc::Frame::Double, svc::kWindowAttr) {
    w_.center(2, "Building Index... Please Wait");
    w_.center(6, "(Press ESC to Cancel)");
    show(0);
  }
  void show(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == shown_) return;
    shown_ = percent;
    std::string bar(static_cast<std::size_t>(percent / 5), '\xB2');
    bar.resize(20, ' ');
    w_.put(3, 7, bar);
    w_.center(4, std::to_string(percent) + "%");
    con_.refresh();
  }
  void note(std::string_view text) {
    w_.center(5, text);
    con_.refresh();
  }

 private:
  svc::Console& con_;
  svc::Window w_;
  int shown_ = -1;
};

// The print to the output port: every write goes through the bar-code
// library, whose output is gathered and goes to the port's target in large
// writes. Once a run outgrows one of them, the writes go on a thread of
// their own, so that the next lines are drawn while the system takes the
// last ones; a write fault then shows at the next large write or at the
// close, and stops the run there as it did at the write that met it.
class Output {
 public:
  explicit Output(Context& ctx)
      : ctx_(ctx), writer_(ctx.cups), delivery_(ctx, rs_, ctx.PRI, {}) {
    rs_.PRINTER_PORT = ctx.DEVICE;
    rs_.PRINT_WAIT = ctx.PRINT_WAIT;
    delivery_.cups = ctx.cups;
  }
  ~Output() { stop_writes(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool open() {
    ports_ = svc::load_port_config(ctx_.program_dir);
    delivery_.ports = ports_;
    const svc::PortTarget* t = ports_.find(ctx_.DEVICE);
    if (!t) return fail(svc::kSysFileNotFound, "no printer is set up for port " + ctx_.DEVICE);
    spooled_ = t->kind == svc::PortTarget::Kind::Cups;
    if (writer_.open(*t) != 0) return fail(writer_.errcode(), writer_.error());
    buf_.clear();
    buf_.reserve(kBufferSize);
    return true;
  }

  // PRINTR_READY of the port. A spooler takes the job whole, so its queue is
  // asked once a run.
  int ready() {
    if (spooled_ && checked_) return common::kReady;
    int r = delivery_.PRINTR_READY();
    if (r == common::kReady) checked_ = true;
    return r;
  }

  // One print line, CR LF added; with `trap` its bar-code commands are
  // expanded.
  bool line(std::string_view text, bool trap) {
    line_.assign(text);
    line_ += "\r\n";
    return raw(line_, trap);
  }
  // What the library's printer keeps from line to line, ended (the macros
  // of rows planned ahead and never printed), as at the end of the output.
  bool end_kept() {
    ctx_.lib.finish(buf_);
    return buf_.size() < kFlushAt || flush();
  }
  // Bytes the library has already made (a row printed ahead).
  bool put(std::string_view bytes) {
    buf_.append(bytes);
    return buf_.size() < kFlushAt || flush();
  }
  bool raw(std::string_view bytes, bool trap = false) {
    if (trap) ctx_.lib.trap();
    // A line the library refuses adds nothing to the output.
    if (!ctx_.lib.write(bytes, buf_)) return fail(svc::kSysFailed, ctx_.lib.error());
    return buf_.size() < kFlushAt || flush();
  }

  bool close() {
    if (!writer_.is_open()) return true;
    ctx_.lib.finish(buf_);
    bool ok = flush(true);
    ok = stop_writes() && ok;
    if (writer_.close() != 0 && ok) ok = fail(writer_.errcode(), writer_.error());
    return ok;
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  static constexpr std::size_t kBufferSize = kFlushAt + kFlushAt / 4;
  // Large writes handed over and not yet written, at most: the run is never
  // far ahead of its printer.
  static constexpr std::size_t kInFlight = 4;

  // `last`: the close's; a run that never outgrew one large write writes
  // it here, without a thread.
  bool flush(bool last = false) {
    if (buf_.empty()) return reported();
    if (!thread_.joinable() && !last) start_writes();
    if (!thread_.joinable()) {
      const int rc = writer_.write(buf_);
      buf_.clear();
      return rc == 0 || fail(writer_.errcode(), writer_.error());
    }
    {
      std::unique_lock<std::mutex> g(m_);
      room_.wait(g, [&] { return queue_.size() < kInFlight; });
      queue_.push_back(std::move(buf_));
      if (!spare_.empty()) {
        buf_ = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    work_.notify_one();
    buf_.clear();
    buf_.reserve(kBufferSize);
    return reported();
  }

  // A write fault the thread met since the last look, reported once.
  bool reported() {
    std::lock_guard<std::mutex> g(m_);
    if (failed_ == 0) return true;
    const int err = failed_;
    failed_ = 0;
    return fail(err, std::move(failed_text_));
  }

  void start_writes() {
    try {
      thread_ = std::thread([this] { write_on(); });
    } catch (const std::system_error&) {
      // No thread to be had: the writes go on here, one by one.
    }
  }

  void write_on() {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      work_.wait(g, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      std::string bytes = std::move(queue_.front());
      queue_.pop_front();
      g.unlock();
      const int rc = writer_.write(bytes);
      g.lock();
      if (rc != 0 && failed_ == 0) {
        failed_ = writer_.errcode();
        failed_text_ = writer_.error();
      }
      bytes.clear();
      spare_.push_back(std::move(bytes));
      room_.notify_one();
    }
  }

  // Waits for the writes handed over; false when one of them failed.
  bool stop_writes() {
    if (!thread_.joinable()) return true;
    {
      std::lock_guard<std::mutex> g(m_);
      stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
    const bool ok = reported();
    stopping_ = false;
    return ok;
  }

  bool fail(int err, std::string text) {
    ctx_.err = err;
    ctx_.err_text = std::move(text);
    return false;
  }

  Context& ctx_;
  common::ReportRunState rs_;
  svc::PortConfig ports_;
  svc::PortWriter writer_;  // the thread's alone while it runs
  common::Delivery delivery_;
  std::string buf_;   // output not yet handed over
  std::string line_;  // the line being printed
  bool spooled_ = false;
  bool checked_ = false;
  // The writing thread and what it shares, guarded by m_.
  std::thread thread_;
  std::mutex m_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::deque<std::string> queue_;
  std::vector<std::string> spare_;
  bool stopping_ = false;
  int failed_ = 0;
  std::string failed_text_;
};

// The badge data of an employee, with a fresh badge code stored first when
// the site's badges are revocable. False (with ctx.err) when the code could
// not be stored.
bool badge_for(Context& ctx, svc::RecordRow<Context::LabelEmp>& row, std::string& data) {
  if (!ctx.revocable) {
    data = common::badge_data(row.rec.USERID.view());
    return true;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (ctx.EMP.get_pos(row.pos) != svc::kOk) break;
    const EmpRec saved = ctx.EMP.rec;
    const std::string code = common::new_badge_code();
    ctx.EMP.rec.BADGE = code;
    svc::SaveOutcome o = svc::save_checked(ctx.EMP, svc::WriteAction::Change, row.pos, saved);
    if (o == svc::SaveOutcome::Written) {
      row.rec = {ctx.EMP.rec.EMPNAME, ctx.EMP.rec.USERID};
      data = common::badge_data(row.rec.USERID.view(), code);
      return true;
    }
    if (o != svc::SaveOutcome::Changed) break;  // changed meanwhile: take the new record and try again
  }
  ctx.err = ctx.EMP.errcode() != 0 ? ctx.EMP.errcode() : svc::kErrNoRecord;
  ctx.err_text = "EMPWIN: the badge code of " + row.rec.USERID.str() + " could not be stored: " + ctx.EMP.error();
  return false;
}


// What the run asks while it prints: Esc, the printer.
enum class Go { On, Cancel };

class Run {
 public:
  // `ahead`: the rows made ahead, whose threads have the library set up.
  explicit Run(Context& ctx, RowsAhead* ahead = nullptr)
      : ctx_(ctx), ahead_(ahead && ahead->started() ? ahead : nullptr), progress_(ctx.con), out_(ctx) {}

  bool start() {
    if (!ahead_) ctx_.lib.setup(ctx_.settings);
    ctx_.err = 0;
    if (!out_.open()) {
      STOP_ON_ERR(ctx_, 0);
      end(false);
      return false;
    }
    return true;
  }

  // Esc pressed meanwhile, and the printer's readiness.
  Go check() {
    while (ctx_.con.key_waiting()) {
      if (ctx_.con.get_key() == key::kEsc && common::ASK_OK(ctx_, "Cancel Report")) return Go::Cancel;
    }
    for (;;) {
      int r = out_.ready();
      if (r == common::kReady) break;
      if (r == common::kGiveUp) {
        if (common::ASK_OK(ctx_, "Cancel Report")) return Go::Cancel;
        break;
      }
      progress_.note("  (Waiting for printer)   ");
      std::this_thread::sleep_for(std::chrono::milliseconds(ctx_.print_wait_ms()));
      progress_.note("");
    }
    return Go::On;
  }

  // After a print line: the error window, then whether to go on.
  Go after_print(bool ok) {
    if (ok) return Go::On;
    STOP_ON_ERR(ctx_, 0);
    ctx_.err = 0;
    return common::ASK_OK(ctx_, "Cancel Report") ? Go::Cancel : Go::On;
  }

  Output& out() { return out_; }
  void shown(std::size_t done, std::size_t total) {
    progress_.show(total == 0 ? 100 : static_cast<int>(done * 100 / total));
  }

  // Counts printed lines; a page break at the page length.
  bool lines(int n) {
    line_no_ += n;
    if (ctx_.PAGE_LEN > 0 && line_no_ >= ctx_.PAGE_LEN) {
      line_no_ = 0;
      return out_.raw("\f");
    }
    return true;
  }
  int line_no() const { return line_no_; }
  void set_line_no(int n) { line_no_ = n; }
  void reset_page() { line_no_ = 0; }

  // Closes the print and releases the library; NO_DATA when nothing was
  // printed (unless cancelled).
  void end(bool report_empty) {
    if (ahead_) ahead_->stop();  // the library is this thread's again
    if (!out_.close()) STOP_ON_ERR(ctx_, 0);
    ctx_.err = 0;
    ctx_.lib.release();
    if (report_empty && printed == 0) common::NO_DATA(ctx_);
  }

  std::size_t printed = 0;

 private:
  Context& ctx_;
  RowsAhead* ahead_;
  Progress progress_;
  Output out_;
  int line_no_ = 0;
};

bool choose(Context& ctx, RowsAhead* rows = nullptr) {
  common::QbeFiles files;
  files.EMP = &ctx.EMP;
  files.codes = {&ctx.COD, &ctx.CM1, &ctx.CM2};
  if (common::QBE_EMP1(ctx, ctx.qbe, files, 1)) return false;
  return GET_LBLS(ctx, rows) == 0;
}

}  // namespace

std::string label_name(const data::NameGroup& e) {
  std::string n = svc::clip(e.FIRST.view()) + " " + svc::clip(e.LAST.view());
  if (n.size() > kMaxName) n.resize(kMaxName);
  return n;
}

void choose_employees(Context& ctx, bool encode_ahead, RowsAhead* rows) {
  ctx.chosen.clear();
  // Room for every employee at once: a run of thousands grows no copies.
  if (const std::int64_t n = ctx.EMP.records(); n > 0) ctx.chosen.reserve(static_cast<std::size_t>(n));
  // Badges of revocable codes get their code when printed: nothing to encode before.
  encode_ahead = encode_ahead && !ctx.revocable && !rows;
  const int type = ctx.settings.library_type();
  const common::QbeRec& q = ctx.qbe;
  auto& emp = ctx.EMP;
  const char order = q.SORT.blank() ? '1' : q.SORT.view()[0];
  const std::string one = svc::clip(q.EMP.view());
  svc::KeyId k = EmpRec::NAME_KEY;
  emp.clear(svc::Fill::Low);
  switch (order) {
    case '2': k = EmpRec::EMP_KEY; break;
    case '3': k = EmpRec::DEPT_NDX; break;
    case '4': k = EmpRec::USER1_NDX; break;
    case '5': k = EmpRec::USER2_NDX; break;
    default:
      if (!one.empty()) {
        // One chosen employee: from that number, up to the first other one.
        k = EmpRec::EMP_KEY;
        emp.rec.EMP = one;
      }
      break;
  }
  if (k == EmpRec::DEPT_NDX || k == EmpRec::USER1_NDX || k == EmpRec::USER2_NDX) {
    const EmpRec low = emp.rec;
    // Reading along a key never built still works, only slower.
    (void)emp.build_index(k);
    emp.rec = low;
  }
  // The run reads only what a label and the filter look at; a badge code is
  // stored from a full read of its record (badge_for).
  std::vector<std::string_view> fields = common::qbe_emp_fields(q);
  fields.insert(fields.end(), kLabelFields.begin(), kLabelFields.end());
  emp.read_only(fields);
  emp.set(k);
  for (;;) {
    int rc = emp.next();
    if (rc != svc::kOk) break;
    const EmpRec& e = emp.rec;
    if (order == '1' && !one.empty() && svc::clip(e.EMP.view()) != one) break;
    if (q.in_use() && common::ANL_QBE(q, 1, e) != 0) continue;
    if (e.USERID.blank()) continue;
    ctx.chosen.push_back({{e.EMPNAME, e.USERID}, emp.position()});
    if (rows) rows->add(ctx.chosen.back().rec);
    if (encode_ahead) ctx.lib.ahead(type, common::badge_data(e.USERID.view()));
  }
  emp.stop();
  if (rows) rows->close(ctx.chosen.size());
  if (encode_ahead) ctx.lib.ahead_flush();
  emp.read_only({});
}

int GET_LBLS(Context& ctx, RowsAhead* rows) {
  svc::Window w(ctx.con, 9, 19, 8, 44, svc::Frame::Double, svc::kWindowAttr);
  w.center(2, "Counting Labels... Please Wait");
  ctx.con.refresh();
  choose_employees(ctx, true, rows);
  const std::size_t n = ctx.chosen.size();
  w.put(2, 2, std::string(40, ' '));
  w.center(2, "There are " + std::to_string(n) + " labels to print.");
  w.put(4, 14, " Yes ", svc::kKeyAttr);
  w.put(4, 25, " No ");
  w.center(6, "Press YES to Continue or NO to Cancel");
  ctx.beep();
  int k = ctx.con.get_key();
  if ((k == 'Y' || k == 'y') && n >= 1) return 0;
  ctx.lib.ahead_stop();
  return 1;
}

int STOP_ON_ERR(Context& ctx, int kind) {
  if (ctx.err == 0) return 0;
  svc::Window w(ctx.con, 9, 10, 6, 60, svc::Frame::Double, svc::kWindowAttr,
                kind == 1 ? " Data File Access Error " : " Bar Code Printing Error ");
  w.put(2, 3, svc::sub("Error... " + ctx.err_text, 1, 56));
  w.center(4, "Press any key");
  ctx.beep();
  ctx.con.get_key();
  return 1;
}

void BC_LABEL(Context& ctx) {
  if (!choose(ctx)) return;
  Run run(ctx);
  if (!run.start()) return;
  const bool names = ctx.entry.PRINT_NAME == "Y";
  const std::int16_t density = ctx.settings.density;
  const int filler = std::max(0, label_lines(ctx) - 2 - bar_extra_lines(ctx));
  std::size_t done = 0;
  for (auto& row : ctx.chosen) {
    run.shown(done++, ctx.chosen.size());
    if (run.check() == Go::Cancel) return run.end(false);
    std::string data;
    if (!badge_for(ctx, row, data)) {
      STOP_ON_ERR(ctx, 1);
      ctx.err = 0;
      if (common::ASK_OK(ctx, "Cancel Report")) return run.end(false);
      continue;
    }
    ctx.lib.settings().density = data.size() > 10 ? 1 : density;
    bool ok = run.out().line(names ? std::string(kMargin) + label_name(row.rec.EMPNAME) : std::string(), false) &&
              run.out().line(std::string(kMargin) + bc::make_command(data, " "), true);
    for (int i = 0; ok && i < filler; ++i) ok = run.out().line("", false);
    ctx.lib.settings().density = density;
    if (run.after_print(ok) == Go::Cancel) return run.end(false);
    if (ok) ++run.printed;
    if (!run.lines(2 + bar_extra_lines(ctx) + filler)) {
      if (run.after_print(false) == Go::Cancel) return run.end(false);
    }
  }
  run.shown(done, ctx.chosen.size());
  run.end(true);
}

std::string sheet_name_line(const LabelText (&row)[3], bool print_name) {
  if (!print_name) return {};
  std::string line;
  for (int i = 0; i < 3; ++i) {
    std::string n = std::string(kMargin) + row[i].name;
    n.resize(kMaxName + kMargin.size() - 1, ' ');
    line += n;
  }
  return svc::clip(line);
}

std::string sheet_code_line(const LabelText (&row)[3]) {
  return code_line(10, row, [](const std::string&) { return 2.0; });
}

void BS_LABEL(Context& ctx) {
  std::shared_ptr<RowsAhead> ahead;
  if (ctx.rows_ahead && RowsAhead::suits(ctx)) ahead = std::make_shared<RowsAhead>(ctx);
  // Its makers end after the run, while the next question is asked.
  struct Retire {
    Context& ctx;
    std::shared_ptr<RowsAhead>& rows;
    ~Retire() {
      if (rows) ctx.retired = std::move(rows);
    }
  } retire{ctx, ahead};
  if (!choose(ctx, ahead.get())) {
    if (ahead && ahead->started()) {
      ahead->stop();
      ctx.lib.release();  // what it printed ahead never went out
    }
    return;
  }
  Run run(ctx, ahead.get());
  if (!run.start()) return;
  const SheetLayout layout = SheetLayout::of(ctx);
  LabelText row[3];
  int in_row = 0;
  int rows_done = 0;
  bool cancelled = false;

  // Prints one row of up to three labels; false when the run is cancelled.
  auto print_row = [&]() -> bool {
    if (run.check() == Go::Cancel) return false;
    ctx.lib.settings().density = row_density(row, layout.density);
    const std::string code = code_line(layout.cpi, row, [&](const std::string& d) { return ctx.lib.width_inches(d); });
    bool ok = print_row_lines(run.out(), sheet_name_line(row, layout.names), code, layout);
    ctx.lib.settings().density = layout.density;
    if (run.after_print(ok) == Go::Cancel) return false;
    if (ok)
      for (const auto& l : row) run.printed += l.data.empty() ? 0 : 1;
    ++rows_done;
    if (!run.lines(layout.row_lines) && run.after_print(false) == Go::Cancel) return false;
    return true;
  };

  const std::size_t total = ctx.chosen.size();
  std::size_t done = 0;
  if (ahead && ahead->started()) {
    // The rows printed ahead go out as they are, with the checks of each row.
    RowsAhead::Row r;
    for (std::size_t i = 0;; ++i) {
      run.shown(done, total);
      if (run.check() == Go::Cancel) return run.end(false);
      if (!ahead->take(i, r)) break;
      const bool ok = run.out().put(r.bytes);
      if (run.after_print(ok) == Go::Cancel) return run.end(false);
      if (ok) run.printed += r.labels;
      ++rows_done;
      run.set_line_no(r.line_no);
      done += r.labels;
    }
    ahead->stop();  // the rest, if any, in line
    if (ahead->planned_past(static_cast<std::size_t>(rows_done)) && !run.out().end_kept() && run.after_print(false) == Go::Cancel)
      return run.end(false);
  }
  for (std::size_t at = done; at < total; ++at) {
    auto& emp = ctx.chosen[at];
    run.shown(done++, total);
    std::string data;
    if (!badge_for(ctx, emp, data)) {
      STOP_ON_ERR(ctx, 1);
      ctx.err = 0;
      if (common::ASK_OK(ctx, "Cancel Report")) {
        cancelled = true;
        break;
      }
      continue;
    }
    row[in_row++] = LabelText{label_name(emp.rec.EMPNAME), data};
    if (in_row == 3) {
      if (!print_row()) {
        cancelled = true;
        break;
      }
      for (auto& l : row) l = LabelText{};
      in_row = 0;
    }
  }
  if (cancelled) return run.end(false);
  if (in_row == 1 && rows_done == 0 && total == 1) {
    // One employee: the whole sheet is his badge.
    row[1] = row[0];
    row[2] = row[0];
    for (int r = 0; r < kSheetRows; ++r)
      if (!print_row()) return run.end(false);
    run.printed = static_cast<std::size_t>(kSheetRows * 3);
  } else if (in_row > 0) {
    if (!print_row()) return run.end(false);
  }
  if (run.printed > 0) {
    bool ok = true;
    if (ctx.PAGE_LEN > 0 && run.line_no() > 0 && ctx.PAGE_LEN - run.line_no() > 7) {
      for (int n = run.line_no(); ok && n < ctx.PAGE_LEN - 6; ++n) ok = run.out().line("", false);
    }
    if (ok && run.line_no() > 0) ok = run.out().raw("\f");
    if (!ok) run.after_print(false);
  }
  run.shown(done, total);
  run.end(true);
}

void CALL_IT(Context& ctx) {
  bool accepted = false;
  for (;;) {
    int rc;
    if (ctx.LIB_NO > 0) {
      if (ctx.DEF.get_pos(ctx.LIB_NO) != svc::kOk) {
        ctx.err = ctx.DEF.errcode();
        ctx.err_text = ctx.DEF.error();
        STOP_ON_ERR(ctx, 1);
        return;
      }
      ctx.REPORT_ID = ctx.DEF.rec.REPORT;
      rc = BC_SETUP(ctx, ctx.REPORT_ID == common::kContinuous ? 1 : 2);
    } else {
      rc = BC_SETUP(ctx, 0);
    }
    if (rc == 0) accepted = true;
    if (rc == 1) {
      if (common::ASK_OK(ctx, "Quit VPrint & Return")) return;
      // Printing needs settings: without any accepted yet, the form again.
      if (!accepted) {
        ctx.LIB_NO = 0;
        continue;
      }
    }
    if (ctx.REPORT_ID == common::kContinuous) BC_LABEL(ctx);
    else BS_LABEL(ctx);

    svc::Window w(ctx.con, 11, 20, 3, 42, svc::Frame::Double, svc::kWindowAttr);
    w.center(2, "Would you like to print more labels?");
    ctx.con.refresh();
    for (;;) {
      int k = ctx.con.get_key();
      if (k == 'N' || k == 'n') return;
      if (k == 'Y' || k == 'y') break;
      ctx.beep();
    }
    ctx.LIB_NO = 0;
  }
}

}  // namespace labels
