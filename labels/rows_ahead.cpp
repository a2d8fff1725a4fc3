#include "labels/rows_ahead.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "common/badge.h"
#include "services/barcode/command.h"
#include "services/barcode/graphics.h"

namespace labels {

int label_lines(const Context& ctx) { return std::max<int>(ctx.settings.lpi, 2); }
int bar_extra_lines(const Context& ctx) {
  const double inches = ctx.settings.height / 8.0;
  return std::max(0, static_cast<int>(std::ceil(inches * ctx.settings.lpi)) - 1);
}

SheetLayout SheetLayout::of(const Context& ctx) {
  SheetLayout l;
  l.names = ctx.entry.PRINT_NAME == "Y";
  l.density = ctx.settings.density;
  l.filler = std::max(0, label_lines(ctx) - 2 - bar_extra_lines(ctx));
  l.row_lines = 2 + bar_extra_lines(ctx) + l.filler;
  l.page_len = ctx.PAGE_LEN;
  l.cpi = ctx.settings.cpi;
  return l;
}

std::int16_t row_density(const LabelText (&row)[3], std::int16_t density) {
  for (const auto& l : row)
    if (l.data.size() > 10) return 1;
  return density;
}

std::string code_line(double cpi, const LabelText (&row)[3], const std::function<double(const std::string&)>& width) {
  std::string line;
  double at = 0;  // inches already taken on the line
  for (int i = 0; i < 3; ++i) {
    const std::string& d = row[i].data;
    if (d.empty() || d == "..") continue;
    const double edge = i * kSheetPitch + static_cast<double>(kMargin.size()) / cpi;
    const int blanks = std::max(i == 0 ? 0 : 1, static_cast<int>(std::lround((edge - at) * cpi)));
    line += std::string(static_cast<std::size_t>(blanks), ' ');
    at += blanks / cpi;
    line += bc::make_command(d, " ");
    at += width(d);
  }
  return line;
}

bool RowsAhead::suits(const Context& ctx) { return !ctx.revocable && ctx.settings.printer != bc::kPostScript; }


template <class Ready>
void RowsAhead::await(Gate& gate, Ready ready) {
  // Rows come every few microseconds while the run is read: a thread put to
  // sleep takes longer than that to wake, so it looks a moment first.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicros);
  for (unsigned n = 1; !ready(); ++n) {
    if (n % 64 == 0 && std::chrono::steady_clock::now() > until) {
      std::unique_lock<std::mutex> g(m_);
      ++gate.sleepers;
      gate.cv.wait(g, ready);
      --gate.sleepers;
      return;
    }
    std::this_thread::yield();  // a spinner placed on the reader's processor gives it back
  }
}

void RowsAhead::wake(Gate& gate, bool all) {
  if (gate.sleepers.load() == 0) return;
  std::lock_guard<std::mutex> g(m_);  // a sleeper is asleep, or looks again after this
  if (all) gate.cv.notify_all();
  else gate.cv.notify_one();
}

void RowsAhead::start() {
  layout_ = SheetLayout::of(ctx_);
  settings_ = ctx_.settings;
  ctx_.lib.setup(ctx_.settings);
  // The planner, and makers for the processors left: a thousand rows are a
  // few milliseconds of work, and past four makers they slow each other
  // (and the read) more than they help.
  const unsigned cpus = std::thread::hardware_concurrency();
  const unsigned makers = std::clamp(cpus > 2 ? cpus - 2 : 1u, 1u, 4u);
  try {
    planner_ = std::thread([this] { plan_on(); });
    for (unsigned i = 0; i < makers; ++i) makers_.emplace_back([this] { make_on(); });
  } catch (const std::system_error&) {
    // Fewer makers; with no planner or none at all the rows print in line.
  }
  started_ = planner_.joinable() && !makers_.empty();
  if (!started_) end_threads();
}

void RowsAhead::add(const Context::LabelEmp& e) {
  const std::size_t i = given_.load();
  if (i >= std::min(kMaxRows, ctx_.rows_ahead_max) || stopping_.load()) return;
  if (!started_) {
    if (i > 0 || filling_ > 0) return;  // no thread could be had
    start();
    if (!started_) return;
  }
  if (filling_ == 0 && !chunks_[i / kChunk]) chunks_[i / kChunk] = std::make_unique<Job[]>(kChunk);
  Job& j = job(i);
  j.emp[filling_++] = e;
  j.n = filling_;
  if (filling_ == 3) give_row();
}

void RowsAhead::give_row() {
  filling_ = 0;
  const std::size_t n = given_.load() + 1;
  given_.store(n);
  // Makers and the planner take rows a batch at a time.
  if (n - next_make_.load() >= kBatch) wake(work_);
  if (n - planned_rows_.load() >= kBatch) wake(given_gate_);
}

void RowsAhead::close(std::size_t chosen) {
  if (!started_) return;
  if (filling_ > 0 && chosen > 1) give_row();
  filling_ = 0;
  closed_.store(true);
  wake(work_, true);
  wake(given_gate_);
  wake(drawn_);
}

bool RowsAhead::make(bc::SymbolMaker& maker, Job& j) {
  j.work = std::make_unique<Work>();
  Work& w = *j.work;
  for (std::size_t k = 0; k < j.n; ++k)
    w.text[k] = LabelText{label_name(j.emp[k].EMPNAME), common::badge_data(j.emp[k].USERID.view())};
  w.density = row_density(w.text, layout_.density);
  w.names = sheet_name_line(w.text, layout_.names);
  bc::Settings s = settings_;
  s.density = w.density;
  std::string error;
  for (std::size_t k = 0; k < j.n; ++k) {
    // A code the encoder refuses: the row prints in line and shows why.
    if (!maker.make(s, w.text[k].data, false, w.made[k], error)) return false;
  }
  std::size_t k = 0;
  w.code = code_line(layout_.cpi, w.text, [&](const std::string&) {
    return bc::Library::width_inches(w.made[k++].symbol, s);
  });
  return true;
}

bool RowsAhead::draw(bc::SymbolMaker& maker, Job& j) {
  await(planned_, [&] { return j.planned.load() || planner_done_.load() || stopping_.load(); });
  if (!j.planned.load()) return false;
  Work& w = *j.work;
  bc::Settings s = settings_;
  s.density = w.density;
  Row& row = w.row;
  // Room for the row at once: its text, each bar code's drawing and a
  // little for the printer's commands around them.
  std::size_t size = w.names.size() + w.code.size() + 2 * (2 + layout_.filler) + 64;
  for (std::size_t k = 0; k < j.n; ++k) size += w.made[k].drawn.bytes.size() + 96;
  row.bytes.reserve(size);
  // Lines without a command pass the library unchanged (PostScript, which
  // would change them, prints in line).
  row.bytes += w.names;
  row.bytes += "\r\n";
  std::string line = w.code;
  line += "\r\n";
  std::string error;
  if (!maker.draw_line(s, line, std::span<const bc::MadeSymbol>(w.made, j.n), j.plan, row.bytes, error)) return false;
  for (int i = 0; i < layout_.filler; ++i) row.bytes += "\r\n";
  if (j.page_end) row.bytes += '\f';
  row.line_no = j.line_no;
  row.labels = j.n;
  // The symbols are done with: they go here, on the thread that made them,
  // rather than all at the end of the run.
  for (auto& m : w.made) m = bc::MadeSymbol{};
  return true;
}

void RowsAhead::make_on() {
  bc::SymbolMaker maker;
  std::vector<std::pair<std::size_t, std::size_t>> mine;  // the rows made here
  for (;;) {
    await(work_, [&] {
      return stopping_.load() || given_.load() - next_make_.load() >= kBatch ||
             (closed_.load() && next_make_.load() < given_.load());
    });
    std::size_t from = 0;
    std::size_t to = 0;
    {
      std::lock_guard<std::mutex> g(m_);  // rows are claimed under it
      if (stopping_.load()) break;
      from = next_make_.load();
      to = std::min(given_.load(), from + kBatch);
      next_make_.store(to);
    }
    if (from >= to) continue;  // another maker took them
    mine.emplace_back(from, to);
    for (std::size_t i = from; i < to; ++i) {
      Job& j = job(i);
      const bool ok = make(maker, j) && draw(maker, j);
      j.state.store(ok ? State::Drawn : State::Refused);
      wake(drawn_);
    }
  }
  // The print has taken what it takes: what the rows made here hold goes
  // on this thread, beside the others, rather than on the caller's at the end.
  for (const auto& [from, to] : mine)
    for (std::size_t i = from; i < to; ++i) {
      Job& j = job(i);
      j.work.reset();
      if (j.planned.load()) std::vector<bc::LinePlan::Use>().swap(j.plan.uses);
    }
}

void RowsAhead::plan_on() {
  bc::Library& lib = ctx_.lib;
  const int type = settings_.library_type();
  std::vector<std::string> keys;
  LabelText text[3];
  int line_no = 0;
  for (std::size_t i = 0;; ++i) {
    await(given_gate_, [&] { return stopping_.load() || given_.load() - i >= kBatch || closed_.load(); });
    if (stopping_.load() || i >= given_.load()) break;
    Job& j = job(i);
    for (std::size_t k = 0; k < 3; ++k) text[k].data = k < j.n ? common::badge_data(j.emp[k].USERID.view()) : "";
    keys.clear();
    for (const auto& t : text) {
      if (t.data.empty() || t.data == "..") continue;  // as the code line leaves it out
      bc::Library::symbol_key(type, t.data, false, keys.emplace_back());
    }
    lib.settings().density = row_density(text, layout_.density);
    const bool ok = lib.plan_line(keys, j.plan);
    lib.settings().density = layout_.density;
    // Settings no line can print with: the rows print in line, and meet them.
    if (!ok) break;
    line_no += layout_.row_lines;
    j.page_end = layout_.page_len > 0 && line_no >= layout_.page_len;
    if (j.page_end) line_no = 0;
    j.line_no = line_no;
    j.planned.store(true);
    planned_rows_.store(i + 1);
    wake(planned_, true);
  }
  planner_done_.store(true);
  wake(planned_, true);
}

bool RowsAhead::take(std::size_t i, Row& out) {
  if (!started_) return false;
  await(drawn_, [&] {
    return stopping_.load() || (i < given_.load() ? job(i).state.load() != State::Given : closed_.load());
  });
  if (i >= given_.load() || job(i).state.load() != State::Drawn) return false;
  out = std::move(job(i).work->row);
  return true;
}

void RowsAhead::stop() {
  if (stopping_.load()) return;
  stopping_.store(true);
  wake(work_, true);
  wake(planned_, true);
  wake(given_gate_);
  wake(drawn_);
  if (planner_.joinable()) planner_.join();
}

void RowsAhead::end_threads() {
  stop();
  for (auto& t : makers_)
    if (t.joinable()) t.join();
  makers_.clear();
}

}  // namespace labels
