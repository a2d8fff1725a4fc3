/*
 * Gives a test its own demo site by copying a master that vrlinit builds once for each clock
 * string, then points the copy's setup record and port file at the copy's directory. The masters
 * are shared by the whole process under a mutex. Problems are reported as test failures, and a
 * null result means there is no site to use.
 */
#include "tests/harness/site.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace testing_support {
namespace fs = std::filesystem;

namespace {

// The master copies, one per clock, kept until the test process ends.
struct Masters {
  std::mutex mu;
  std::map<std::string, std::unique_ptr<TempDir>> by_time;
};
Masters& masters() {
  static Masters m;
  return m;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again: "a" to "ab" turns "aa" into "abab". `from` must not be empty, since an empty
  // string is found at every position.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

}  // namespace

std::string build_file(std::string_view relative) { return std::string(VRL_BUILD_DIR) + "/" + std::string(relative); }

std::string vrlinit_path() { return build_file("tools/vrlinit"); }

RunResult run_vrlinit(const std::vector<std::string>& args, const std::string& fake_time) {
  std::vector<std::string> argv = {vrlinit_path(),    "--admin-user", std::string(kAdminUser), "--admin-password",
                                   std::string(kAdminPassword), "--admin-name",  "Administrator,Site"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions opt;
  opt.fake_time = fake_time;
  return run_program(argv, opt);
}

std::unique_ptr<Site> demo_site(const std::string& fake_time) {
  std::string master;
  {
    // Held while vrlinit runs, so two threads asking for the same clock share one master. The
    // copying below happens outside the lock.
    std::lock_guard<std::mutex> lock(masters().mu);
    auto& slot = masters().by_time[fake_time];
    if (!slot) {
      auto dir = std::make_unique<TempDir>();
      RunResult r = run_vrlinit({"--demo", dir->path() + "site"}, fake_time);
      if (r.status != 0) {
        ADD_FAILURE() << "vrlinit --demo failed (" << r.status << "):\n" << r.output;
        return nullptr;
      }
      // Stored only after vrlinit succeeded: a failed run leaves the slot empty and the next call
      // tries again.
      slot = std::move(dir);
    }
    master = slot->path() + "site/";
  }

  auto site = std::make_unique<Site>();
  site->program_dir = site->dir.path() + "site/";
  site->data_dir = site->program_dir + "DATA/";
  std::error_code ec;
  fs::copy(master, site->program_dir, fs::copy_options::recursive, ec);
  if (ec) {
    ADD_FAILURE() << "cannot copy the demo site: " << ec.message();
    return nullptr;
  }

  // The copy's setup names the copy's data directory, and its ports write
  // into the copy.
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(site->program_file("VRLSET.DAT")) != svc::kOk) {
    ADD_FAILURE() << "cannot open the copy's VRLSET.DAT: " << vts.error();
    return nullptr;
  }
  vts.set_order();
  if (vts.next() != svc::kOk) {
    ADD_FAILURE() << "the copy's VRLSET.DAT is empty";
    return nullptr;
  }
  // The record was read by next() above, so put() writes it back with the other fields as the demo
  // set them.
  vts.rec.DATA_PATH = site->data_dir;
  // The shortest badge confirmation pause that still shows its message long
  // enough to be read: the demo's 3 seconds would only make every badge test wait.
  vts.rec.BC_DELAY = 1;
  if (vts.put() != svc::kOk) ADD_FAILURE() << "cannot update the copy's VRLSET.DAT: " << vts.error();
  vts.close();

  std::string cfg = site->program_file("VRLPORTS.CFG");
  // Both paths end in a slash, so with masters in /tmp/a/site/ and the copy in /tmp/b/site/,
  // /tmp/a/site/X becomes /tmp/b/site/X.
  write_file(cfg, replace_all(read_file(cfg), master, site->program_dir));
  return site;
}

}  // namespace testing_support
