#include "services/barcode/library.h"

#include "services/barcode/command.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

namespace bc {


// The threads that encode and draw ahead, each with its own SymbolMaker.
// The caller hands them jobs under the lock; each takes a batch at a time,
// works outside the lock and keeps what it made to itself until the threads
// have ended. When the caller needs the symbols it works through the
// jobs not yet begun beside them, so threads that get no processor cost no
// more than encoding in line; then each symbol takes its place in the order
// given.
struct Library::Ahead {
  struct Job {
    std::string key;
    int type;
    bool check;
    std::size_t data_at;  // the data: key from here on
    Settings draw;        // the settings it is drawn at
    std::size_t index;    // its place in the order given
  };
  struct Piece {
    std::size_t index;
    Done done;
  };
  using Made = std::vector<Piece>;
  std::mutex m;
  std::condition_variable cv;
  std::vector<Job> queue;  // guarded by m
  bool done = false;       // guarded by m: nothing more comes
  std::size_t given = 0;   // jobs given, for the limit (caller only)
  std::vector<Job> pending;  // the caller's, not yet handed over
  std::vector<Made> made;    // each thread's, its own until the threads have ended
  std::vector<std::thread> threads;
  static constexpr std::size_t kBatch = 32;
  // A thousand badges take a few milliseconds of work: more threads than
  // this spend longer starting than they save.
  static constexpr unsigned kMaxThreads = 4;

  Ahead() {
    const unsigned cpus = std::thread::hardware_concurrency();
    const unsigned n = std::clamp(cpus > 1 ? cpus - 1 : 1u, 1u, kMaxThreads);
    made.resize(n);
    threads.reserve(n);
    for (unsigned i = 0; i < n; ++i) threads.emplace_back([this, i] { run(made[i]); });
  }
  ~Ahead() {
    end(true);
    join();
  }

  void hand_over() {
    if (pending.empty()) return;
    {
      std::lock_guard<std::mutex> g(m);
      queue.insert(queue.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    }
    pending.clear();
    cv.notify_one();
  }

  // Moves up to a batch of jobs from the queue into `batch`; m is held.
  void take_locked(std::vector<Job>& batch) {
    const std::size_t n = std::min(queue.size(), kBatch);
    batch.assign(std::make_move_iterator(queue.end() - static_cast<std::ptrdiff_t>(n)),
                 std::make_move_iterator(queue.end()));
    queue.resize(queue.size() - n);
  }

  bool take(std::vector<Job>& batch) {
    std::lock_guard<std::mutex> g(m);
    if (queue.empty()) return false;
    take_locked(batch);
    return true;
  }

  // Nothing more comes; with `drop` the jobs not begun are dropped, else the
  // threads work on until none is left.
  void end(bool drop) {
    {
      std::lock_guard<std::mutex> g(m);
      done = true;
      if (drop) queue.clear();
    }
    cv.notify_all();
  }

  void join() {
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }

  // Everything given, encoded and drawn (by the threads or here), in the
  // order given. The threads have ended when this returns.
  std::vector<Done> collect() {
    hand_over();
    Made mine;
    SymbolMaker maker;
    std::vector<Job> batch;
    while (take(batch)) work(maker, batch, mine);
    end(false);
    join();
    std::vector<Done> all(given);
    for (Piece& p : mine) all[p.index] = std::move(p.done);
    for (Made& t : made)
      for (Piece& p : t) all[p.index] = std::move(p.done);
    return all;
  }

  // Encodes and draws each job, as a SymbolMaker does for any library.
  static void work(SymbolMaker& maker, std::vector<Job>& jobs, Made& into) {
    std::string error;  // data the encoder refuses is met again when printed
    MadeSymbol m;
    for (Job& j : jobs) {
      Piece& p = into.emplace_back();
      p.index = j.index;
      p.done.ok = maker.make(j.draw, j.type, std::string_view(j.key).substr(j.data_at), j.check, m, error);
      p.done.key = std::move(j.key);
      p.done.cached.symbol = std::move(m.symbol);
      p.done.cached.drawn = std::move(m.drawn);
    }
  }

  void run(Made& into) {
    SymbolMaker maker;
    std::vector<Job> batch;
    for (;;) {
      {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return !queue.empty() || done; });
        if (queue.empty()) return;
        take_locked(batch);
      }
      work(maker, batch, into);
    }
  }
};

Library::Library() = default;
Library::~Library() {
  if (reaper_.joinable()) reaper_.join();
}

void Library::ahead(int type, std::string_view data, bool check) {
  if (!ahead_) ahead_ = std::make_unique<Ahead>();
  if (ahead_->given >= kAheadLimit) return;
  Ahead::Job& j = ahead_->pending.emplace_back();
  j.index = ahead_->given++;
  symbol_key(type, data, check, j.key);
  j.type = type;
  j.check = check;
  j.data_at = j.key.size() - data.size();
  j.draw = settings_;
  // Handed over in batches: a wake-up for every symbol would cost more
  // than encoding it.
  if (ahead_->pending.size() >= Ahead::kBatch) ahead_->hand_over();
}

void Library::ahead_flush() {
  if (ahead_) ahead_->hand_over();
}

void Library::ahead_stop() { ahead_.reset(); }

void Library::ahead_collect() {
  if (!ahead_) return;
  std::vector<Done> made = ahead_->collect();
  ahead_.reset();
  // Symbols of an earlier round go on in the table; the last ones found
  // pointed at their old places.
  for (Done& d : done_)
    if (d.ok) cache_.try_emplace(std::move(d.key), std::move(d.cached));
  for (Recent& r : recent_) r.symbol = nullptr;
  done_ = std::move(made);
  next_done_ = 0;
  done_index_.clear();
}

void Library::setup(const Settings& s) {
  settings_ = s;
  idle_ = false;
  error_.clear();
}

void Library::release() {
  idle_ = true;
  armed_ = false;
  driver_.reset();
  driver_code_ = 0;
  ahead_.reset();
  let_go();
}

void Library::let_go() {
  if (reaper_.joinable()) reaper_.join();
  done_index_.clear();  // it points into done_
  auto cache = std::make_unique<std::unordered_map<std::string, Cached>>(std::move(cache_));
  auto done = std::make_unique<std::vector<Done>>(std::move(done_));
  clear_cache();
  if (cache->empty() && done->empty()) return;
  try {
    reaper_ = std::thread([c = std::move(cache), d = std::move(done)]() mutable {
      c.reset();
      d.reset();
    });
  } catch (const std::system_error&) {
    // No thread to be had: they are let go here, when the lambda's copy is.
  }
}

Driver* Library::driver() {
  if (!driver_ || driver_code_ != settings_.printer) {
    driver_ = make_driver(settings_.printer);
    driver_code_ = settings_.printer;
  }
  return driver_.get();
}

void Library::symbol_key(int type, std::string_view data, bool check, std::string& key) {
  key.clear();
  if (type >= 10) key += static_cast<char>('0' + type / 10);
  key += static_cast<char>('0' + type % 10);
  key += check ? '+' : '-';
  key += data;
}

const Library::Cached* Library::symbol(const std::string& key, int type, std::string_view data, bool check) {
  // A caller that lines bar codes up asks for each one's width before the
  // line itself: the last few found are looked at first.
  for (const Recent& r : recent_)
    if (r.symbol && r.key == key) return r.symbol;
  const Cached* found = done_symbol(key);
  if (!found) {
    auto it = cache_.find(key);
    if (it != cache_.end()) found = &it->second;
  }
  if (!found && ahead_) {
    ahead_collect();
    found = done_symbol(key);
  }
  if (!found) {
    Cached c;
    if (!encoder_.encode(type, data, check, c.symbol, error_)) return nullptr;
    found = &cache_.emplace(key, std::move(c)).first->second;
  }
  Recent& r = recent_[next_recent_++ % recent_.size()];
  r.key = key;
  r.symbol = found;
  return found;
}

const Library::Cached* Library::done_symbol(const std::string& key) {
  if (done_.empty()) return nullptr;
  std::size_t at = next_done_;
  if (at >= done_.size() || done_[at].key != key) {
    if (done_index_.empty()) {
      done_index_.reserve(done_.size());
      for (std::size_t i = 0; i < done_.size(); ++i) done_index_.try_emplace(done_[i].key, i);
    }
    auto it = done_index_.find(key);
    if (it == done_index_.end()) return nullptr;
    at = it->second;
  }
  next_done_ = at + 1;
  return done_[at].ok ? &done_[at].cached : nullptr;
}

void Library::clear_cache() {
  cache_.clear();
  done_.clear();
  done_index_.clear();
  next_done_ = 0;
  for (Recent& r : recent_) r.symbol = nullptr;
}

bool Library::write(std::string_view bytes, std::string& out) {
  const bool caught = armed_;
  armed_ = false;
  error_.clear();
  if (idle_) {
    if (caught && has_command(bytes)) {
      error_ = "the bar-code library is not set up";
      return false;
    }
    out.append(bytes);
    return true;
  }
  const bool postscript = settings_.printer == kPostScript;
  if (!caught || !has_command(bytes)) {
    if (postscript) {
      if (!driver()) return out.append(bytes), true;
      driver()->plain(bytes, out);
    } else {
      out.append(bytes);
    }
    return true;
  }
  Driver* d = line_driver();
  if (!d) return false;
  if (!split_line(bytes, pieces_, error_)) return false;
  // The cache is emptied only between lines: the symbols of one line are
  // all drawn together.
  if (cache_.size() + done_.size() >= kCacheLimit) clear_cache();
  draw_.resize(pieces_.size());
  const int type = settings_.library_type();
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    DrawPiece& dp = draw_[i];
    dp.text.swap(p.text);  // the two buffers change places, for the next line
    dp.symbol = nullptr;
    dp.drawn = nullptr;
    if (p.command) {
      const bool check = p.command->options[0] != 0;
      symbol_key(type, p.command->data, check, dp.key);
      const Cached* c = symbol(dp.key, type, p.command->data, check);
      if (!c) return false;
      dp.symbol = &c->symbol;
      dp.drawn = &c->drawn;
    }
  }
  d->line(draw_, settings_, out);
  return true;
}

double Library::width_inches(std::string_view data) {
  error_.clear();
  const int type = settings_.library_type();
  if (cache_.size() + done_.size() >= kCacheLimit) clear_cache();
  symbol_key(type, data, false, key_);
  const Cached* c = symbol(key_, type, data, false);
  if (!c) return 0;
  return width_inches(c->symbol, settings_);
}

double Library::width_inches(const Symbol& sym, const Settings& s) {
  const Geometry g = geometry(s.printer);
  if (g.hdpi <= 0) return 0;
  const double narrow =
      s.printer == kPostScript ? s.density * 72.0 / 120.0 : static_cast<double>(narrow_dots(s.density, g.hdpi));
  const double per_inch = s.printer == kPostScript ? 72.0 : g.hdpi;
  return symbol_width(sym, narrow, wide_ratio(s.ratio)) / per_inch;
}

bool Library::plan_line(const std::vector<std::string>& keys, LinePlan& plan) {
  error_.clear();
  if (idle_) {
    error_ = "the bar-code library is not set up";
    return false;
  }
  Driver* d = line_driver();
  if (!d) return false;
  d->plan(keys, settings_, plan);
  return true;
}

Driver* Library::line_driver() {
  if (std::string why = check_settings(settings_); !why.empty()) {
    error_ = why;
    return nullptr;
  }
  Driver* d = driver();
  if (!d) error_ = "printer type " + std::to_string(settings_.printer) + " has no graphics";
  return d;
}

bool SymbolMaker::make(const Settings& s, int type, std::string_view data, bool check, MadeSymbol& out,
                       std::string& error) {
  Library::symbol_key(type, data, check, out.key);
  out.drawn = Drawn{};
  if (!encoder_.encode(type, data, check, out.symbol, error)) return false;
  // Settings out of range fail the line when it is met.
  if (Driver* d = driver(s.printer); d && check_settings(s).empty()) (void)d->draw_ahead(out.symbol, s, out.drawn);
  return true;
}

Driver* SymbolMaker::driver(int printer) {
  if (!driver_ || printer_ != printer) {
    driver_ = make_driver(printer);
    printer_ = printer;
  }
  return driver_.get();
}

bool SymbolMaker::draw_line(const Settings& s, std::string_view line, std::span<const MadeSymbol> made,
                            const LinePlan& plan, std::string& out, std::string& error) {
  Driver* d = driver(s.printer);
  if (!d) {
    error = "printer type " + std::to_string(s.printer) + " has no graphics";
    return false;
  }
  if (!split_line(line, pieces_, error)) return false;
  const int type = s.library_type();
  draw_.resize(pieces_.size());
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    DrawPiece& dp = draw_[i];
    dp.text.swap(p.text);
    dp.symbol = nullptr;
    dp.drawn = nullptr;
    if (!p.command) continue;
    Library::symbol_key(type, p.command->data, p.command->options[0] != 0, dp.key);
    for (const MadeSymbol& m : made)
      if (m.key == dp.key) {
        dp.symbol = &m.symbol;
        dp.drawn = &m.drawn;
        break;
      }
    if (!dp.symbol) {
      error = "the bar code of " + p.command->data + " was not made";
      return false;
    }
  }
  if (d->line_from(draw_, s, plan, out)) return true;
  error = "this printer draws its lines in the run only";
  return false;
}

void Library::finish(std::string& out) {
  if (idle_) return;
  if (Driver* d = driver()) d->finish(out);
}

}  // namespace bc
