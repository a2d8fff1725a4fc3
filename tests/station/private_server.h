#pragma once
// A database server of one test's own, which the test may stop and start
// again (the shared test server must stay up for every other test): a
// private cluster made by scripts/pg-cluster under the build directory,
// reached over its own Unix socket only, removed when the object goes.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/harness/tmux.h"

namespace testing_support {

class PrivateServer {
 public:
  explicit PrivateServer(const std::string& name)
      : dir_(std::string(VRL_BUILD_DIR) + "/pgtest-" + name + "-" + std::to_string(::getpid())) {}
  ~PrivateServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // Makes the cluster the first time; true when it answers. The output of
  // a failed start is in last_output().
  bool start() {
    RunResult r = run_program({script(), "start", dir_});
    output_ = r.output;
    if (r.status != 0) return false;
    conninfo_ = r.output.substr(0, r.output.find('\n'));
    return !conninfo_.empty();
  }
  bool stop() { return run_program({script(), "stop", dir_}).status == 0; }

  const std::string& conninfo() const { return conninfo_; }
  const std::string& last_output() const { return output_; }

 private:
  static std::string script() { return std::string(VRL_SOURCE_DIR) + "/scripts/pg-cluster"; }
  std::string dir_;
  std::string conninfo_;
  std::string output_;
};

}  // namespace testing_support
