#include "services/barcode/library.h"

#include "services/barcode/command.h"

namespace bc {

Library::Library() = default;
Library::~Library() = default;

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
  cache_.clear();
}

Driver* Library::driver() {
  if (!driver_ || driver_code_ != settings_.printer) {
    driver_ = make_driver(settings_.printer);
    driver_code_ = settings_.printer;
  }
  return driver_.get();
}

const Symbol* Library::symbol(int type, const std::string& data, bool check) {
  std::string key = std::to_string(type) + (check ? "+" : "-") + data;
  auto it = cache_.find(key);
  if (it != cache_.end()) return &it->second;
  Symbol s;
  if (!encode(type, data, check, s, error_)) return nullptr;
  if (cache_.size() >= 4096) cache_.clear();
  return &cache_.emplace(std::move(key), std::move(s)).first->second;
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
  if (std::string why = check_settings(settings_); !why.empty()) {
    error_ = why;
    return false;
  }
  Driver* d = driver();
  if (!d) {
    error_ = "printer type " + std::to_string(settings_.printer) + " has no graphics";
    return false;
  }
  std::vector<Piece> pieces = split_line(bytes, error_);
  if (!error_.empty()) return false;
  std::vector<DrawPiece> draw;
  draw.reserve(pieces.size());
  const int type = settings_.library_type();
  for (auto& p : pieces) {
    DrawPiece dp;
    dp.text = std::move(p.text);
    if (p.command) {
      const bool check = p.command->options[0] != 0;
      dp.symbol = symbol(type, p.command->data, check);
      if (!dp.symbol) return false;
      dp.key = std::to_string(type) + (check ? "+" : "-") + p.command->data;
    }
    draw.push_back(std::move(dp));
  }
  d->line(draw, settings_, out);
  return true;
}

double Library::width_inches(std::string_view data) {
  error_.clear();
  const Symbol* sym = symbol(settings_.library_type(), std::string(data), false);
  if (!sym) return 0;
  const Geometry g = geometry(settings_.printer);
  if (g.hdpi <= 0) return 0;
  const double narrow = settings_.printer == kPostScript ? settings_.density * 72.0 / 120.0
                                                         : static_cast<double>(narrow_dots(settings_.density, g.hdpi));
  const double per_inch = settings_.printer == kPostScript ? 72.0 : g.hdpi;
  double w = 0;
  for (const auto& e : elements(*sym, 0, narrow, wide_ratio(settings_.ratio))) w += e.width;
  return w / per_inch;
}

void Library::finish(std::string& out) {
  if (idle_) return;
  if (Driver* d = driver()) d->finish(out);
}

}  // namespace bc
