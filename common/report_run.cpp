/*
 * Carries one report from the route menu to delivery and prints its set-up line and title.
 * ReportRun owns the output, the pager on top of it and the progress window, and reaches dialogs
 * and delivery through its host. The cancelled and failed flags link the steps: reading or writing
 * sets them, and finish() routes the file only when both are still false. Closing the output can
 * itself set the failed flag, so it comes before that decision.
 */
#include "common/report_run.h"

#include <algorithm>

#include "services/core/strings.h"
#include "services/tui/keys.h"

namespace common {
namespace {
constexpr int kTop = 9;
constexpr int kLeft = 20;
constexpr int kRows = 9;
constexpr int kCols = 40;
constexpr int kInner = kCols - 2;
constexpr int kBarRow = 6;
// (40 - 20) / 2 + 1 = 11: the bar fills columns 11 to 30, with ten columns left on either side.
constexpr int kBarCol = (kCols - ReportProgress::kCells) / 2 + 1;
// Keys are looked at every so many records (and on every move of the bar):
// often enough that Esc answers at once, rarely enough to cost nothing.
constexpr std::int64_t kKeyEvery = 64;

// The fields without a number (b, c, d) take the values print_setup passes, in that order; the
// numbered ones are fixed. Each section is built once and reused.
const svc::Section& setup_section(bool timecard) {
  using namespace svc::rpt;
  static const svc::Section kPlain{{"aa bb cc dd ee"}, {code('a', 1), code('b'), code('c'), code('d'), code('e', 19)}};
  static const svc::Section kCard{{"aa ff bb cc dd ee"},
                                  {code('a', 1), code('f', 28), code('b'), code('c'), code('d'), code('e', 19)}};
  return timecard ? kCard : kPlain;
}
}  // namespace

ReportProgress::ReportProgress(svc::Console& con, std::string_view message)
    : con_(con), win_(con, kTop, kLeft, kRows, kCols, svc::Frame::Double, svc::kWindowAttr) {
  set_message(message);
  win_.put(3, 2, svc::center("Building report", kInner));
  win_.put(4, 2, svc::center("(Press ESC to Cancel)", kInner));
  draw();
}

void ReportProgress::set_message(std::string_view text) {
  win_.put(2, 2, svc::center(text, kInner));
  con_.refresh();
}

void ReportProgress::start(std::int64_t total) {
  total_ = total;
  count_ = 0;
  percent_ = 0;
  cells_ = 0;
  draw();
}

// Redraws only when the whole percentage changes. With a total of 250, record 30 gives 12% and two
// cells; a total of 0 shows 100% from the first step.
void ReportProgress::step() {
  ++count_;
  // Records added while the report runs may take the count past the total.
  int p = total_ > 0 ? static_cast<int>(std::min<std::int64_t>(count_ * 100 / total_, 999)) : 100;
  if (p == percent_) return;
  percent_ = p;
  while (cells_ < kCells && cells_ + 1 <= percent_ / 5) ++cells_;
  draw();
}

void ReportProgress::draw() {
  std::string bar(static_cast<std::size_t>(kCells), ' ');
  std::fill_n(bar.begin(), cells_, kFilled);
  win_.put(kBarRow, kBarCol, bar);
  win_.put(kBarRow + 1, 2, svc::center(std::to_string(percent_) + "%", kInner));
  con_.refresh();
}

// The pager is built on out_, so out_ must stay declared before pager_ in the class. The host's
// state is read here already and must be ready.
ReportRun::ReportRun(ReportHost& host, svc::Console& con)
    : host_(host), con_(con), pager_(out_, host.state().page_len()) {}

// Covers a report that returns early without calling finish().
ReportRun::~ReportRun() { close_all(); }

bool ReportRun::choose_route(std::string_view report_id) {
  route_ = host_.ASK_ROUTE();
  if (route_ == kRouteNone) return false;
  // CHK_OPTS returns true for a cancel, the reverse of ASK_OK.
  if (route_ == kRoutePrinter && host_.CHK_OPTS(report_id)) return false;
  state().PAGES_DONE = 0;
  // The options may have changed the page length.
  pager_.set_page_len(state().page_len());
  return true;
}

void ReportRun::open_progress(std::string_view message) {
  progress_ = std::make_unique<ReportProgress>(con_, message);
}

void ReportRun::set_message(std::string_view text) {
  if (progress_) progress_->set_message(text);
}

void ReportRun::start(std::int64_t total) {
  if (progress_) progress_->start(total);
}

bool ReportRun::step() {
  if (cancelled_) return false;
  int before = progress_ ? progress_->percent() : 0;
  if (progress_) progress_->step();
  bool moved = progress_ && progress_->percent() != before;
  std::int64_t n = progress_ ? progress_->count() : 0;
  // Besides moves of the bar, this lets records 1, 65, 129 and so on through to the key check.
  // Without a progress window n stays 0, so keys are not read and Esc cannot cancel.
  if (!moved && n % kKeyEvery != 1) return true;
  // Empties the key queue: other keys are dropped, and answering No to the question carries on
  // with the next key.
  while (con_.key_waiting()) {
    int k = con_.get_key();
    if (k == svc::key::kEsc && host_.ASK_OK("Cancel Report")) {
      cancelled_ = true;
      return false;
    }
  }
  return true;
}

bool ReportRun::open_output() {
  int rc = out_.open(state().REPORT_FILE);
  if (rc != 0) {
    fail(state().REPORT_FILE, out_.error());
    return false;
  }
  return true;
}

// May run twice, from finish() and again from the destructor; the second time finds nothing open.
void ReportRun::close_all() {
  if (out_.is_open()) {
    int rc = out_.close();
    // A close error is shown only if the run was not cancelled and no earlier fault was reported,
    // so the user sees one message at most from here.
    if (rc != 0 && !cancelled_ && !failed_) fail(state().REPORT_FILE, out_.error());
  }
  progress_.reset();
}

void ReportRun::finish(bool details) {
  // Write errors met while paging are reported before the close, which then stays silent.
  if (pager_.failed() && !failed_) fail(state().REPORT_FILE, out_.error());
  close_all();
  if (cancelled_ || failed_) return;
  if (!details) {
    host_.NO_DATA();
    return;
  }
  // Set before ROUTE_FILE so that the page count is in the state when delivery starts.
  state().PAGES_DONE = out_.page_no();
  host_.ROUTE_FILE(state().REPORT_FILE, route_);
}

void ReportRun::fail(std::string_view what, std::string_view error) {
  failed_ = true;
  // Takes the progress window down before the error window opens.
  progress_.reset();
  std::string line = svc::clip(std::string(what) + ": " + std::string(error));
  if (static_cast<int>(line.size()) > 70) line.resize(70);
  svc::Window w(con_, 10, 4, 5, 74, svc::Frame::Double, svc::kWindowAttr, "Report Not Written");
  w.put(2, 2, svc::center(line, 70));
  w.put(3, 2, svc::center("PRESS ANY KEY", 70));
  con_.refresh();
  (void)con_.get_key();  // any key closes the window
}

void print_setup(svc::Pager& pg, const ReportRunState& st, bool timecard) {
  pg.print(setup_section(timecard), {st.PITCH_CODE, st.ITALIC_CODE, st.QUALITY_CODE});
}

void print_title(svc::Pager& pg, const ReportRunState& st, const TitleGeometry& g) {
  using namespace svc::rpt;
  std::string title = svc::center(st.TITLE.clipped(), 40);
  // Negative widths become 0; converted to size_t they would ask for an enormous string.
  auto pad = [](int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); };
  // Any value but "N", a blank one included, prints the box.
  if (st.BOX_TITLE == "N") {
    std::vector<std::string> lines(static_cast<std::size_t>(g.plain_before), "");
    // The two-character code ends just before the title: plain_col 21 gives 18 blanks, the code in
    // columns 19 and 20, and the title in 21 to 60.
    lines.push_back(pad(g.plain_col - 3) + "<<" + std::string(40, '~') + ">>");
    for (int i = 0; i < g.plain_after; ++i) lines.emplace_back("");
    svc::Section s(lines, {code('<', 22), text('~'), code('>', 23)});
    pg.print(s, {title});
    return;
  }
  // Repeats a string rather than a char because the box-drawing characters take several bytes in
  // UTF-8.
  auto rule = [](std::string_view piece, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += piece;
    return r;
  };
  std::string left = pad(g.box_left - 1);
  std::string inner_blank = pad(g.box_inner);
  // Blanks between the left edge and the title: box_left 18 and box_title_col 21 give 2. With
  // box_inner 44, 44 - 2 - 40 = 2 remain on the right.
  int before = g.box_title_col - g.box_left - 1;
  // The shadow starts on the second line and sits one column right of the box. box_inner must hold
  // the leading blanks plus 40, or the title line's right edge moves out of line.
  std::vector<std::string> lines = {
      left + "┌" + rule("─", g.box_inner) + "┐",
      left + "│" + inner_blank + "│█",
      left + "│" + pad(before) + std::string(40, '~') + pad(g.box_inner - before - 40) + "│█",
      left + "│" + inner_blank + "│█",
      left + "└" + rule("─", g.box_inner) + "┘█",
      pad(g.box_left + 1) + rule("▀", g.box_inner + 1),
  };
  if (g.box_blank_after) lines.emplace_back("");
  svc::Section s(lines, {text('~')});
  pg.print(s, {title});
}

}  // namespace common
