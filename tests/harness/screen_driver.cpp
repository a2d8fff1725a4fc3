/*
 * Queues key scripts on a headless backend, runs a procedure on the console that reads them, and
 * searches or prints the screen afterwards. The console owns the backend; the driver keeps a plain
 * pointer to it, valid as long as the console lives.
 */
#include "tests/harness/screen_driver.h"

#include <memory>

#include "services/core/cp437.h"
#include "services/core/text.h"

namespace testing_support {
namespace {

std::unique_ptr<svc::HeadlessBackend> make_backend(svc::FixedClock& clock, svc::HeadlessBackend*& out) {
  auto b = std::make_unique<svc::HeadlessBackend>(clock);
  out = b.get();
  return b;
}

}  // namespace

Keys::Keys(std::string_view utf8) {
  // The cast keeps codes above 127 positive: é is 130 in code page 437 and would be -126 as a
  // signed char.
  for (char c : svc::utf8_to_cp437(utf8)) items.push_back(svc::ScriptItem::Key(static_cast<unsigned char>(c)));
}

Keys Keys::idle(long polls, int hundredths_each) {
  Keys k;
  k.items.push_back(svc::ScriptItem::Idle(polls, hundredths_each));
  return k;
}

// Members are initialised in the order they are declared, so backend_ is null first and then set
// by make_backend while con_ is built. With backend_ declared after con_, the null would overwrite
// the pointer.
ScreenDriver::ScreenDriver(svc::Date today, svc::Time now)
    : clock_(today, now), backend_(nullptr), con_(make_backend(clock_, backend_), clock_) {}

void ScreenDriver::keys(std::initializer_list<Keys> script) {
  for (const Keys& k : script)
    for (const svc::ScriptItem& it : k.items) backend_->push(it);
}

void ScreenDriver::keys(const std::vector<Keys>& script) {
  for (const Keys& k : script)
    for (const svc::ScriptItem& it : k.items) backend_->push(it);
}

bool ScreenDriver::run(const std::function<void()>& procedure) {
  try {
    procedure();
    return true;
  } catch (const svc::ScriptEnded&) {
    return false;
  }
}

std::string ScreenDriver::row(int r) const {
  return std::string(svc::clip_view(backend_->row(r)));
}

std::string ScreenDriver::current_row(int r) const {
  return std::string(svc::clip_view(svc::cp437_to_utf8(con_.screen().text(r))));
}

std::string ScreenDriver::dump() const {
  std::string s;
  for (int r = 1; r <= svc::Screen::kRows; ++r) s += row(r) + "\n";
  return s;
}

std::pair<int, int> ScreenDriver::find(std::string_view utf8) const {
  // The search runs in code page 437, where one byte is one column, so p + 1 is the column. UTF-8
  // characters of several bytes would shift it.
  std::string needle = svc::utf8_to_cp437(utf8);
  for (int r = 1; r <= svc::Screen::kRows; ++r) {
    std::string line = backend_->shown().text(r);
    auto p = line.find(needle);
    if (p != std::string::npos) return {r, static_cast<int>(p) + 1};
  }
  return {0, 0};
}

}  // namespace testing_support
