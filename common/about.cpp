/*
 * Builds the texts a program prints about itself and answers the switches that ask for them. The
 * switch check gives an exit code once it has printed something and nothing when the program
 * should go on. The overloads without a stream only pass std::cout or std::cerr to the ones that
 * take one.
 */
#include "common/about.h"

#include <iostream>

#include "services/recfile/engine_version.h"
#include "services/tui/terminal_version.h"

#ifndef VRL_VERSION
// Used when the build defines no VRL_VERSION. A string literal lives as long as the program, so
// project_version() can return a view of it.
#define VRL_VERSION "unknown"
#endif

namespace common {

std::string_view project_version() { return VRL_VERSION; }

std::string version_text(const About& about) {
  std::string s;
  s += std::string(about.name) + " (Vorlane!) " + std::string(project_version()) + "\n";
  s += "  " + svc::engine_version() + "\n";
  s += "  " + svc::terminal_library_version() + "\n";
  s += about.extra_versions;
  return s;
}

std::string help_text(const About& about) {
  std::string s;
  s += std::string(about.name) + " - " + std::string(about.summary) + "\n\n";
  s += about.usage;
  // The test for empty comes first because back() on an empty view is undefined.
  if (!about.usage.empty() && about.usage.back() != '\n') s += "\n";
  s += "\n  --help      show this text and end\n"
       "  --version   show the version and the libraries in use and end\n"
       "\nSee man " + std::string(about.name) + ".\n";
  return s;
}

std::optional<int> answer_info_switches(int argc, char** argv, const About& about,
                                        std::ostream& out) {
  // A null pointer must be caught here, before a string_view is made from it.
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  std::string_view a = argv[1];
  if (a == "--help" || a == "-h") {
    out << help_text(about);
    return 0;
  }
  if (a == "--version") {
    out << version_text(about);
    return 0;
  }
  return std::nullopt;
}

std::optional<int> answer_info_switches(int argc, char** argv, const About& about) {
  return answer_info_switches(argc, argv, about, std::cout);
}

int usage_error(std::string_view name, std::string_view why, std::string_view usage, std::ostream& err) {
  err << name << ": " << why << "\n\n" << usage;
  return 2;
}

int usage_error(std::string_view name, std::string_view why, std::string_view usage) {
  return usage_error(name, why, usage, std::cerr);
}

}  // namespace common
