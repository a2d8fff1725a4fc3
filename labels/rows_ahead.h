#pragma once
// The rows of a sheet run, printed in line or made ahead.
//
// A sheet run reads its employees first and counts them; only then does it
// print. Ahead, while the read goes on, one thread plans the rows in order
// through the run's bar-code library (what each row does to what the
// printer keeps from line to line, the PCL macros, and where the pages end),
// and maker threads make each row of three (names, badge data, the bar codes
// encoded and drawn, the lines laid out) and draw its bytes from its plan,
// exactly as the print would. The print then sends each row as it comes to
// it, with the same checks between rows.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "labels/context.h"
#include "labels/vbcprint.h"

namespace labels {

inline constexpr double kSheetPitch = 2.75;  // inches from one sheet label's left edge to the next
inline constexpr std::string_view kMargin = "  ";

// Lines a label (or a row of sheet labels) takes: the name line, the bar
// code line and what the bars take beyond one line; the stock is an inch
// from one label to the next.
int label_lines(const Context& ctx);
int bar_extra_lines(const Context& ctx);

// How the rows of a sheet run print.
struct SheetLayout {
  bool names = true;         // the name line carries the names
  std::int16_t density = 1;  // the run's density; a row of longer codes prints at 1
  int filler = 0;            // blank lines after the bars
  int row_lines = 2;         // lines a row takes on the page
  int page_len = 0;          // lines a page; 0 none
  double cpi = 10;
  static SheetLayout of(const Context& ctx);
};

// The density a row prints at: 1 when one of its codes is longer than ten
// characters.
std::int16_t row_density(const LabelText (&row)[3], std::int16_t density);

// The bar-code line of a sheet row: each command starts at its label's left
// edge, as near as whole characters allow; `width` gives a code's width in
// inches.
std::string code_line(double cpi, const LabelText (&row)[3], const std::function<double(const std::string&)>& width);

// A row's lines through the run's library to `out` (anything with
// line(text, trap)), its name and code lines already laid out; false at the
// first line the library refuses.
template <class Out>
bool print_row_lines(Out& out, const std::string& names, const std::string& code, const SheetLayout& l) {
  bool ok = out.line(names, false) && out.line(code, true);
  for (int i = 0; ok && i < l.filler; ++i) ok = out.line("", false);
  return ok;
}

class RowsAhead {
 public:
  // Rows past this many (4,098 labels) print in line: what waits in memory
  // for the print stays a few megabytes.
  static constexpr std::size_t kMaxRows = 1366;

  // Whether a run can print ahead: not with revocable badges (each code is
  // stored as its badge prints) nor on PostScript, whose document changes
  // with every write.
  static bool suits(const Context& ctx);

  explicit RowsAhead(Context& ctx) : ctx_(ctx) {}
  ~RowsAhead() { end_threads(); }
  RowsAhead(const RowsAhead&) = delete;
  RowsAhead& operator=(const RowsAhead&) = delete;

  // An employee chosen, in the order chosen. The first one sets the run's
  // library up and starts the threads; the library is the planner's until
  // stop().
  void add(const Context::LabelEmp& e);
  // Every employee added: the last row goes too, unless the run has a
  // single employee (his sheet is printed in line).
  void close(std::size_t chosen);
  bool started() const { return started_; }

  struct Row {
    std::string bytes;   // what the library makes of the row, with the page end after it
    int line_no = 0;     // the line of the page after it
    std::size_t labels = 0;
  };
  // Row `i`, waiting for it; false when it was not printed ahead (past the
  // limit, or the encoder refused one of its codes: printed in line, it
  // meets that again), and then for every row after it too.
  bool take(std::size_t i, Row& out);

  // Ends the planner: the library is the caller's again. The makers let go
  // of what they made and end by themselves; the destructor waits for them
  // (a run keeps this past its end, Context::retired, so that no one waits).
  void stop();
  // Whether the library has planned rows beyond the first `taken` (a row
  // it could not make stopped the print ahead): what its printer keeps from
  // line to line must then be ended (Library::finish) before the rest
  // prints in line.
  bool planned_past(std::size_t taken) const { return planned_rows_.load() > taken; }

 private:
  static constexpr std::size_t kChunk = 64;
  static constexpr std::size_t kBatch = 4;
  static constexpr int kSpinMicros = 50;
  enum class State { Given, Drawn, Refused };
  // What a row becomes: made by the thread that makes it, in its own memory.
  struct Work {
    LabelText text[3];
    std::int16_t density = 0;
    std::string names;
    std::string code;
    bc::MadeSymbol made[3];
    Row row;
  };
  // A cache line of its own each: the caller fills the next rows while
  // the threads work on the last.
  struct alignas(64) Job {
    Context::LabelEmp emp[3];
    std::size_t n = 0;
    std::atomic<State> state{State::Given};
    std::unique_ptr<Work> work;
    // The planner's: how the row uses the printer's state, and the page.
    bc::LinePlan plan;
    int line_no = 0;
    bool page_end = false;
    std::atomic<bool> planned{false};
  };

  Job& job(std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  void give_row();
  // Names, data, symbols and lines of a job; false when a code is refused.
  bool make(bc::SymbolMaker& maker, Job& j);
  // The row's bytes from its plan, once planned; false when it is not.
  bool draw(bc::SymbolMaker& maker, Job& j);
  void make_on();  // a maker thread
  void plan_on();  // the planning thread
  void start();
  void end_threads();
  // A condition threads sleep on, with the number asleep. What they wait
  // for changes without the lock (atomics); a sleeper counts itself, then
  // looks again, before it sleeps, and a change is followed by a look at the
  // count: one of the two sees the other. Waking a thread costs its waker a
  // system call, which the rows cannot afford each time.
  struct Gate {
    std::condition_variable cv;
    std::atomic<int> sleepers{0};
  };
  // Waits until `ready` (which reads only atomics) holds.
  template <class Ready>
  void await(Gate& gate, Ready ready);
  // After a change: wakes a sleeper of `gate`, if there is one.
  void wake(Gate& gate, bool all = false);

  Context& ctx_;
  SheetLayout layout_;
  bc::Settings settings_;
  std::array<std::unique_ptr<Job[]>, (kMaxRows + kChunk - 1) / kChunk> chunks_;
  std::size_t filling_ = 0;  // employees in the row being filled (caller only)
  std::thread planner_;
  std::vector<std::thread> makers_;
  bool started_ = false;

  std::mutex m_;
  Gate work_;     // makers: jobs given, or the end
  Gate planned_;  // makers: a row planned, or the planner done
  Gate given_gate_;  // the planner: a row given, or the end
  Gate drawn_;    // the caller: a row drawn or refused
  std::atomic<std::size_t> given_{0};
  std::atomic<std::size_t> next_make_{0};  // changed with m_ held: jobs are claimed under it
  std::atomic<std::size_t> planned_rows_{0};
  std::atomic<bool> closed_{false};
  std::atomic<bool> planner_done_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace labels
