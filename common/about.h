#pragma once
// --help and --version for every program: answered before a terminal or a
// site is touched, so they work from a script, a package test or a pipe.
//
//   if (auto rc = common::answer_info_switches(argc, argv, kAbout)) return *rc;
//
// at the top of main(). Only the first argument counts, so a switch such as
// "/U=--HELP" can never be taken for one.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace common {

struct About {
  std::string_view name;     // "vrlcard"
  std::string_view summary;  // one line: what the program is
  std::string_view usage;    // the switches and options, already formatted
  std::string extra_versions = {};  // further "library version" lines, for example the bar-code library
};

// The project version, "2.4".
std::string_view project_version();
std::string version_text(const About& about);
std::string help_text(const About& about);

// 0 after printing help or version for "--help"/"-h"/"--version" as the
// first argument; nothing otherwise.
std::optional<int> answer_info_switches(int argc, char** argv, const About& about,
                                        std::ostream& out);
std::optional<int> answer_info_switches(int argc, char** argv, const About& about);

// A bad command line of a tool: "NAME: WHY", a blank line and `usage` on
// `err` (standard error unless given). Returns 2, the exit code for it.
int usage_error(std::string_view name, std::string_view why, std::string_view usage, std::ostream& err);
int usage_error(std::string_view name, std::string_view why, std::string_view usage);

}  // namespace common
