#pragma once
// Sites for end-to-end tests, made by the vrlinit of the build tree.
//
// demo_site() makes a demo site (vrlinit --demo) once per test process and
// clock, and hands every caller a fresh copy of it in a temporary directory
// of its own, with its setup record and port file pointing at the copy.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/tempdir.h"
#include "tests/harness/tmux.h"

namespace testing_support {

// The first administrator of every test site.
inline constexpr std::string_view kAdminUser = "ADMIN";
inline constexpr std::string_view kAdminPassword = "vorlane";
// The password of every demo user is the user id in lower case followed by
// "1" (DIANE / diane1); the README lists them.

// A program of the build tree, for example build_file("vrl") or
// build_file("tools/vrlinit").
std::string build_file(std::string_view relative);
std::string vrlinit_path();

struct Site {
  TempDir dir;
  std::string program_dir;  // the copy's program directory, ending in "/"
  std::string data_dir;     // its data directory, ending in "/"

  std::string data_file(std::string_view base) const { return data_dir + std::string(base) + ".DAT"; }
  std::string program_file(std::string_view name) const { return program_dir + std::string(name); }
};

// A fresh copy of the demo site. With `fake_time` ("YYYY-MM-DD hh:mm:ss")
// the site was made under that clock, so its dates fit a program run under
// the same fake time. Fails the test (and returns null) when vrlinit fails.
std::unique_ptr<Site> demo_site(const std::string& fake_time = "");

// Runs vrlinit with `args` (the program directory and options) and the
// test administrator's options, under `fake_time` when given.
RunResult run_vrlinit(const std::vector<std::string>& args, const std::string& fake_time = "");

}  // namespace testing_support
