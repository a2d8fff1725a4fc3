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

std::string Library::symbol_key(int type, std::string_view data, bool check) {
  std::string key = std::to_string(type);
  key += check ? '+' : '-';
  key += data;
  return key;
}

const Symbol* Library::symbol(const std::string& key, int type, std::string_view data, bool check) {
  auto it = cache_.find(key);
  if (it != cache_.end()) return &it->second;
  Symbol s;
  if (!encode(type, data, check, s, error_)) return nullptr;
  if (cache_.size() >= 4096) cache_.clear();
  return &cache_.emplace(key, std::move(s)).first->second;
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
      dp.key = symbol_key(type, p.command->data, check);
      dp.symbol = symbol(dp.key, type, p.command->data, check);
      if (!dp.symbol) return false;
    }
    draw.push_back(std::move(dp));
  }
  d->line(draw, settings_, out);
  return true;
}

double Library::width_inches(std::string_view data) {
  error_.clear();
  const int type = settings_.library_type();
  const Symbol* sym = symbol(symbol_key(type, data, false), type, data, false);
  if (!sym) return 0;
  const Geometry g = geometry(settings_.printer);
  if (g.hdpi <= 0) return 0;
  const double narrow = settings_.printer == kPostScript ? settings_.density * 72.0 / 120.0
                                                         : static_cast<double>(narrow_dots(settings_.density, g.hdpi));
  const double per_inch = settings_.printer == kPostScript ? 72.0 : g.hdpi;
  return symbol_width(*sym, narrow, wide_ratio(settings_.ratio)) / per_inch;
}

void Library::finish(std::string& out) {
  if (idle_) return;
  if (Driver* d = driver()) d->finish(out);
}

}  // namespace bc
