#pragma once
// The report run every report of the report program follows:
//
//   1  the report asks for its filter (a cancel ends it);
//   2  choose_route(): the route menu, and for the printer the print
//      options; a cancel ends the report;
//   3  the report clears its totals;
//   4  open_progress(): the progress window, "Building Key... Please Wait"
//      while an index is built (building_key), then "Scanning File...";
//   5  start(total): the record count for the percentage;
//   6  the reading loop calls step() after every record read (also those
//      the filter rejects): the bar moves, and Esc asks "Cancel Report";
//   7  open_output(): the report file created empty, the pager ready, the
//      printer set-up line first (the report's page top);
//   8-11  the report prints its title, page header, groups (read_groups),
//      end fill and report footer through pager();
//   12 finish(): the report output closed, the progress window closed, then
//      NO_DATA when no detail was printed, otherwise PAGES_DONE and
//      ROUTE_FILE.
//
// A cancelled run (Esc confirmed) closes the output with what was written
// and routes nothing. A failed write (disk full) is shown and the file is
// not routed either, so a short report never looks complete.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_state.h"
#include "services/report/paged.h"
#include "services/report/report.h"
#include "services/tui/console.h"
#include "services/tui/window.h"

namespace common {

inline constexpr std::string_view kScanningFile = "Scanning File... Please Wait";
inline constexpr std::string_view kBuildingKey = "Building Key... Please Wait";

// The progress window of a report: the message line, "Building report",
// "(Press ESC to Cancel)", the percentage and a bar of 20 cells.
class ReportProgress {
 public:
  static constexpr int kCells = 20;
  static constexpr char kFilled = '\xB2';  // code page 437 shaded block

  ReportProgress(svc::Console& con, std::string_view message);
  void set_message(std::string_view text);
  void start(std::int64_t total);
  void step();
  std::int64_t count() const { return count_; }
  int percent() const { return percent_; }
  int cells() const { return cells_; }

 private:
  void draw();
  svc::Console& con_;
  svc::Window win_;
  std::int64_t total_ = 0;
  std::int64_t count_ = 0;
  int percent_ = 0;
  int cells_ = 0;
};

class ReportRun {
 public:
  ReportRun(ReportHost& host, svc::Console& con);
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  ReportHost& host() { return host_; }
  ReportRunState& state() { return host_.state(); }
  svc::Console& console() { return con_; }

  // Step 2. False when the route menu or the print options were cancelled.
  bool choose_route(std::string_view report_id);
  int route() const { return route_; }

  // Steps 4 and 5.
  void open_progress(std::string_view message = kScanningFile);
  void building_key() { set_message(kBuildingKey); }
  void scanning() { set_message(kScanningFile); }
  void set_message(std::string_view text);
  void start(std::int64_t total);
  // One record read. False once the user has confirmed "Cancel Report".
  bool step();
  bool cancelled() const { return cancelled_; }

  // Step 7: creates the report file empty (line 1, page 1); the report
  // then prints its set-up line, title and page header. False when the
  // file cannot be created (the error is shown).
  bool open_output();
  svc::Report& out() { return out_; }
  svc::Pager& pager() { return pager_; }
  int page_len() const { return pager_.page_len(); }

  // Step 12. `details` is whether any detail was printed. After a cancel it
  // only closes what is open.
  void finish(bool details);

  // A fault of the run (a file that cannot be read or written): shown in a
  // window that waits for a key; the report is not routed.
  void fail(std::string_view what, std::string_view error);
  bool failed() const { return failed_; }

 private:
  void close_all();

  ReportHost& host_;
  svc::Console& con_;
  svc::Report out_;
  svc::Pager pager_;
  std::unique_ptr<ReportProgress> progress_;
  int route_ = kRouteNone;
  bool cancelled_ = false;
  bool failed_ = false;
};

// Prints the printer set-up line: code 1, (time-card reports) code 28, then
// PITCH_CODE, ITALIC_CODE, QUALITY_CODE and code 19, each two characters,
// one blank between them.
void print_setup(svc::Pager& pg, const ReportRunState& st, bool timecard);

// The title sections: the boxed title (a single-line box with the title
// centred in 40 on its third line and a shadow) when BOX_TITLE is not "N",
// otherwise the plain title (code 22, the title, code 23, with blank lines
// before and after).
struct TitleGeometry {
  int box_left;       // column of the box's left edge
  int box_inner;      // columns inside the box
  int box_title_col;  // column of the title
  bool box_blank_after = false;
  int plain_before;
  int plain_col;
  int plain_after;
};
void print_title(svc::Pager& pg, const ReportRunState& st, const TitleGeometry& g);

// A name as the reports print it: last name, ", ", first name, a blank and
// the middle name, each clipped.
template <class NameGroup>
std::string report_name(const NameGroup& n) {
  std::string s(n.LAST.clipped());
  s += ", ";
  s += n.FIRST.clipped();
  s += ' ';
  s += n.MID.clipped();
  return s;
}

// Reading a file along its key with group changes.
//
// `next` reads the next record that the report takes (filter, progress and
// cancel inside it) and returns false at the end of the data or on a
// cancel. Groups are outermost first. After each record the first group
// whose key changed (`same` false) sets the level: the footers of that group
// and every deeper one are printed innermost first, each with the last
// record of its group, then the headers from that group inwards with the new
// record. A deeper group with closes_with_outer false is closed only by a
// change of its own key: under a new outer group its header is printed
// again but its footer waits (its totals run on). At the end of the data
// every footer is printed, innermost first; after a cancel none is.
//
// Each open group's `reprint` is registered with the pager, so that a page
// break reprints the open headers (Pager::fit). Returns the number of
// records given to `detail`.
template <class Rec>
struct Group {
  std::function<bool(const Rec&, const Rec&)> same;
  std::function<void(const Rec&)> header;   // paging check and sections
  std::function<void(const Rec&)> reprint;  // the header's sections alone
  std::function<void(const Rec&)> footer;   // paging check and sections
  bool closes_with_outer = true;
};

template <class Rec>
std::int64_t read_groups(svc::Pager& pg, const std::function<bool(Rec&)>& next, std::vector<Group<Rec>>& groups,
                         const std::function<void(const Rec&)>& detail, const std::function<bool()>& stopped) {
  auto open = [&](std::size_t i, const Rec& r) {
    Group<Rec>& g = groups[i];
    if (g.reprint)
      pg.open(i, [&g, r] { g.reprint(r); });
    else
      pg.open(i, {});
    if (g.header) g.header(r);
  };
  auto close = [&](std::size_t i, const Rec& r) {
    if (groups[i].footer) groups[i].footer(r);
  };
  Rec cur{};
  if (!next(cur)) return 0;
  for (std::size_t i = 0; i < groups.size(); ++i) open(i, cur);
  std::int64_t count = 0;
  for (;;) {
    if (pg.failed()) return count;
    detail(cur);
    ++count;
    Rec nx{};
    bool more = next(nx);
    if (stopped()) return count;
    if (!more) {
      for (std::size_t j = groups.size(); j-- > 0;) close(j, cur);
      return count;
    }
    std::size_t level = groups.size();
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (!groups[i].same(cur, nx)) {
        level = i;
        break;
      }
    if (level < groups.size()) {
      for (std::size_t j = groups.size(); j-- > level;) {
        if (j > level && !groups[j].closes_with_outer && groups[j].same(cur, nx)) continue;
        close(j, cur);
      }
      for (std::size_t j = level; j < groups.size(); ++j) open(j, nx);
    }
    cur = std::move(nx);
  }
}

}  // namespace common
