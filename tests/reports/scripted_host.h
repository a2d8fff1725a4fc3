#pragma once
// A report host for tests: answers the route menu, the print options and
// the yes/no windows from a script and keeps what the run delivered.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_state.h"
#include "services/core/cp437.h"
#include "tests/harness/tempdir.h"

namespace testing_support {

class ScriptedHost : public common::ReportHost {
 public:
  explicit ScriptedHost(std::string report_file, int route = common::kRouteFile) : route_(route) {
    st_.REPORT_FILE = std::move(report_file);
  }

  common::ReportRunState& state() override { return st_; }
  int ASK_ROUTE() override {
    ++route_asked;
    st_.ROUTE = route_;
    st_.PAGES_DONE = 0;
    return route_;
  }
  bool CHK_OPTS(std::string_view id) override {
    options_for.emplace_back(id);
    if (cancel_options) return true;
    st_.options_shown = true;
    return false;
  }
  bool ASK_OK(std::string_view q) override {
    questions.emplace_back(q);
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void NO_DATA() override { ++no_data; }
  void ROUTE_FILE(const std::string& file, int route) override {
    routed.push_back({file, route, st_.PAGES_DONE});
  }

  struct Delivery {
    std::string file;
    int route;
    long pages;
  };

  int route_;
  bool cancel_options = false;
  std::deque<bool> answers;
  int route_asked = 0;
  int no_data = 0;
  std::vector<std::string> options_for;
  std::vector<std::string> questions;
  std::vector<Delivery> routed;

 private:
  common::ReportRunState st_;
};

// A report file in the readable form the goldens are kept in. The form is
// one-to-one, so comparing it compares the bytes: a printer-code token is
// <n>, CR LF ends a line, the form feed is <FF>, a lone CR or LF is <CR> or
// <LF>, "<" itself is <lt>, and code page 437 characters are UTF-8.
inline std::string visible(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x07' && i + 1 < bytes.size()) {
      out += "<" + std::to_string(static_cast<int>(static_cast<unsigned char>(bytes[++i]))) + ">";
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "\n";
      ++i;
    } else if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c == '\x0c') {
      out += "<FF>";
    } else if (c == '<') {
      out += "<lt>";
    } else {
      out += svc::cp437_to_utf8(std::string_view(&bytes[i], 1));
    }
  }
  return out;
}

// The golden of a report: tests/reports/golden/<name>.txt in the readable
// form. On a difference the report as printed is left in the build tree
// (golden_actual/<name>.txt) to be read against the golden; a golden is
// never written by the tests.
inline ::testing::AssertionResult matches_golden(const std::string& name, const std::string& report_bytes) {
  std::string want = read_file(std::string(VRL_SOURCE_DIR) + "/tests/reports/golden/" + name + ".txt");
  std::string got = visible(report_bytes);
  if (want == got) return ::testing::AssertionSuccess();
  std::string dir = std::string(VRL_BUILD_DIR) + "/golden_actual/";
  std::filesystem::create_directories(dir);
  write_file(dir + name + ".txt", got);
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  std::size_t line = static_cast<std::size_t>(std::count(got.begin(), got.begin() + static_cast<long>(at), '\n')) + 1;
  return ::testing::AssertionFailure() << name << " differs from its golden at line " << line << "; the report is in "
                                       << dir << name << ".txt";
}

}  // namespace testing_support
