// 1,000 badges on sheets of 30 to a file port, by the label program's own
// print run (filter form, employee read and filter, count, rows of three
// through the bar-code library to the port; the rows made on threads while
// the employees are read), timed against zint encoding the same 1,000
// symbols alone in the same run. The goal is a ratio within 2.
//
// Encoding alone draws nothing and writes nothing, so the run is also put
// beside what its work cannot do without, each timed in the same run:
//   employees read     choose_employees: the employee file read along its
//                      key and filtered, as the run reads it;
//   zint buffer        ZBarcode_Encode_and_Buffer: zint's own encode and
//                      raster of the same symbols at the run's size (5-dot
//                      modules, 75 lines, no text);
//   library alone      the bar-code library turning the run's 334 code lines
//                      into printer bytes in memory (encode, raster, PCL);
//   bytes written      the run's output bytes written to a file through the
//                      port writer in the run's 64 KiB writes;
//   library lines      the same with every symbol already encoded: what the
//                      run still draws once its encoding is done ahead;
//   floor              employees read + zint encode + bytes written;
//   read + write       what the run does before and after its drawing,
//                      encoding left out: the run encodes while it reads.
// Each figure and each ratio (the two sides from the same run) is given as
// the minimum and the median of the runs.
//
// Usage: bench_badge_bench [runs] [employees] [keep]
// `keep`: a path the last run's port output is copied to, to compare runs.

#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/dos.h"
#include "labels/context.h"
#include "labels/vbcprint.h"
#include "services/barcode/command.h"
#include "services/barcode/library.h"
#include "services/core/clock.h"
#include "services/sys/ports.h"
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

zint_symbol* new_symbol() {
  zint_symbol* z = ZBarcode_Create();
  z->symbology = BARCODE_CODE39;
  return z;
}

double zint_alone(const std::vector<std::string>& data) {
  auto t = Clock::now();
  for (const auto& d : data) {
    zint_symbol* z = new_symbol();
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(d.data()), static_cast<int>(d.size())) >= ZINT_ERROR)
      fail(std::string("zint: ") + z->errtxt);
    ZBarcode_Delete(z);
  }
  return seconds_since(t);
}

// zint's raster is two pixels a module at scale 1: 2.5 gives the run's
// 5-dot modules, and 15 modules of height its 75 lines.
double zint_buffer(const std::vector<std::string>& data) {
  auto t = Clock::now();
  for (const auto& d : data) {
    zint_symbol* z = new_symbol();
    z->scale = 2.5f;
    z->height = 15;
    z->show_hrt = 0;
    if (ZBarcode_Encode_and_Buffer(z, reinterpret_cast<const unsigned char*>(d.data()), static_cast<int>(d.size()),
                                   0) >= ZINT_ERROR)
      fail(std::string("zint: ") + z->errtxt);
    ZBarcode_Delete(z);
  }
  return seconds_since(t);
}

// The library on the run's code lines, three badges a line, into memory;
// `encoded`: the symbols encoded before the clock starts.
double library_alone(const bc::Settings& s, const std::vector<std::string>& data, std::size_t& bytes,
                     bool encoded = false) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    labels::LabelText row[3];
    for (std::size_t k = 0; k < 3 && i + k < data.size(); ++k) row[k].data = data[i + k];
    lines.push_back(labels::sheet_code_line(row) + "\r\n");
  }
  std::string out;
  bc::Library lib;
  if (encoded) {
    lib.setup(s);
    for (const auto& d : data)
      if (lib.width_inches(d) <= 0) fail("library: " + lib.error());
  }
  auto t = Clock::now();
  lib.setup(s);
  for (const auto& l : lines) {
    lib.trap();
    if (!lib.write(l, out)) fail("library: " + lib.error());
  }
  lib.finish(out);
  const double took = seconds_since(t);
  bytes = out.size();
  return took;
}

double bytes_written(const std::string& bytes, const std::string& path) {
  fs::remove(path);
  svc::PortWriter w;
  auto t = Clock::now();
  if (w.open(svc::PortTarget{svc::PortTarget::Kind::File, path}) != 0) fail("open: " + w.error());
  constexpr std::size_t kChunk = 64 * 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kChunk)
    if (w.write(std::string_view(bytes).substr(at, kChunk)) != 0) fail("write: " + w.error());
  if (w.close() != 0) fail("close: " + w.error());
  return seconds_since(t);
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Series {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double min() const { return *std::min_element(v.begin(), v.end()); }
  double median() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

void print_ms(const char* what, const Series& s) {
  std::printf("  %-34s %9.3f ms %9.3f ms\n", what, s.min() * 1000, s.median() * 1000);
}
void print_ratio(const char* what, const Series& s) {
  std::printf("  %-34s %9.2f    %9.2f\n", what, s.min(), s.median());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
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

  Series run, read, zint, zbuf, library, lines, written, floor, read_write;
  Series r_zint, r_zbuf, r_floor, r_library, r_read_write;
  std::size_t labels = 0;
  std::uintmax_t bytes = 0;
  std::size_t library_bytes = 0;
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
    const double t_run = seconds_since(t);
    labels = ctx.chosen.size();
    bytes = fs::file_size(dir + "LPT1.PRN");
    if (labels != static_cast<std::size_t>(employees)) fail("the run chose " + std::to_string(labels) + " employees");

    t = Clock::now();
    labels::choose_employees(ctx);
    const double t_read = seconds_since(t);
    const std::vector<std::string> data = badge_data(ctx);
    const double t_zint = zint_alone(data);
    const double t_zbuf = zint_buffer(data);
    const double t_library = library_alone(ctx.settings, data, library_bytes);
    std::size_t lines_bytes = 0;
    const double t_lines = library_alone(ctx.settings, data, lines_bytes, true);
    const double t_written = bytes_written(slurp(dir + "LPT1.PRN"), dir + "COPY.PRN");
    const double t_floor = t_read + t_zint + t_written;
    const double t_read_write = t_read + t_written;

    run.add(t_run);
    read.add(t_read);
    zint.add(t_zint);
    zbuf.add(t_zbuf);
    library.add(t_library);
    lines.add(t_lines);
    read_write.add(t_read_write);
    r_read_write.add(t_read_write / t_zint);
    written.add(t_written);
    floor.add(t_floor);
    r_zint.add(t_run / t_zint);
    r_zbuf.add(t_run / t_zbuf);
    r_floor.add(t_run / t_floor);
    r_library.add(t_library / t_zbuf);
  }
  std::printf("badges on sheets to a file port: %zu labels, %ju bytes, %d runs\n", labels, bytes, runs);
  std::printf("  %-34s %12s %12s\n", "", "min", "median");
  print_ms("vbcprint run", run);
  print_ms("employees read and filtered", read);
  print_ms("zint encode alone", zint);
  print_ms("zint encode and buffer", zbuf);
  print_ms("bar-code library alone", library);
  print_ms("output bytes written alone", written);
  print_ms("library lines, symbols encoded", lines);
  print_ms("floor (read + encode + write)", floor);
  print_ms("read + write (encoding ahead)", read_write);
  std::printf("  (library alone: %zu bytes)\n", library_bytes);
  std::printf("ratios, each from one run's pair      min       median\n");
  print_ratio("run / zint encode (goal: within 2)", r_zint);
  print_ratio("run / zint encode and buffer", r_zbuf);
  print_ratio("run / floor", r_floor);
  print_ratio("library alone / zint buffer", r_library);
  print_ratio("(read + write) / zint encode", r_read_write);
  if (argc > 3) fs::copy_file(dir + "LPT1.PRN", argv[3], fs::copy_options::overwrite_existing);
  fs::remove_all(dir);
  return 0;
}
