// 1,000 badges on sheets of 30 to a file port, by the label program's own
// print run (filter, count, rows of three through the bar-code library to
// the port), timed against zint encoding the same 1,000 symbols alone in
// the same run. The goal is a ratio within 2.
//
// Usage: bench_badge_bench [runs] [employees]

#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/dos.h"
#include "labels/context.h"
#include "labels/vbcprint.h"
#include "services/core/clock.h"
#include "services/tui/console.h"
#include "services/tui/headless.h"
#include "services/tui/keys.h"
#include "tools/vrlinit/site.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// The badges of the site, as vbcprint prints them.
std::vector<std::string> badge_data(labels::Context& ctx) {
  std::vector<std::string> out;
  for (const auto& r : ctx.chosen) out.push_back(".." + r.rec.USERID.str());
  return out;
}

double zint_alone(const std::vector<std::string>& data) {
  auto t = Clock::now();
  for (const auto& d : data) {
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_CODE39;
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(d.data()), static_cast<int>(d.size())) >= ZINT_ERROR)
      fail(std::string("zint: ") + z->errtxt);
    ZBarcode_Delete(z);
  }
  return seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int employees = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  const std::string dir = fs::temp_directory_path().string() + "/vrlbadges/";
  fs::remove_all(dir);
  vrlinit::Options opt;
  opt.program_dir = dir;
  opt.force = true;
  opt.size = vrlinit::BulkSize{employees - 1, 0};  // and the administrator
  opt.admin = {"ADMIN", "vorlane", "Administrator", "Site"};
  svc::FixedClock clock(svc::date_of(12, 1, 2026), svc::time_of(9, 0));
  std::ostringstream log;
  try {
    vrlinit::create_site(opt, clock, log);
  } catch (const std::exception& e) {
    fail(std::string("site: ") + e.what());
  }

  double best_run = 1e9;
  double best_zint = 1e9;
  std::size_t labels = 0;
  std::uintmax_t bytes = 0;
  for (int r = 0; r < runs; ++r) {
    fs::remove(dir + "LPT1.PRN");
    auto backend = std::make_unique<svc::HeadlessBackend>(clock);
    svc::HeadlessBackend& keys = *backend;
    svc::Console con(std::move(backend), clock);
    common::DosServices dos("");
    labels::Context ctx(con, clock, dos);
    ctx.program_dir = dir;
    ctx.print_wait_override_ms = 0;
    labels::G_OPENFILES(ctx);
    ctx.user.USERID = "ADMIN";
    ctx.user.LEVEL = 1;
    // The set-up form and the filter accepted as they are, then Y to print.
    keys.push_key(svc::key::kF(9));
    if (labels::BC_SETUP(ctx, 2) != 0) fail("the set-up form was not accepted");
    keys.push_key(svc::key::kF(9));
    keys.push_key('y');
    keys.push_idle(1000000, 0);
    auto t = Clock::now();
    labels::BS_LABEL(ctx);
    best_run = std::min(best_run, seconds_since(t));
    labels = ctx.chosen.size();
    bytes = fs::file_size(dir + "LPT1.PRN");
    best_zint = std::min(best_zint, zint_alone(badge_data(ctx)));
  }
  std::printf("badges on sheets to a file port: %zu labels, %ju bytes\n", labels, bytes);
  std::printf("  vbcprint run    %8.2f ms\n", best_run * 1000);
  std::printf("  zint alone      %8.2f ms\n", best_zint * 1000);
  std::printf("  ratio           %8.2f (goal: within 2)\n", best_run / best_zint);
  fs::remove_all(dir);
  return 0;
}
