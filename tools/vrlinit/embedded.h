#pragma once
// The text files that vrlinit carries: the help files of the three programs
// (VRL.HLP, VRLCARD.HLP, VRLPRINT.HLP) and the user guide source
// (USERGIDE.TXT). They are compiled in from tools/vrlinit/help and
// tools/vrlinit/guide at build time.

#include <span>
#include <string_view>

namespace vrlinit {

struct EmbeddedFile {
  std::string_view name;   // file name, for example "VRL.HLP"
  std::string_view bytes;  // its contents
};

std::span<const EmbeddedFile> embedded_files();

// The contents of one embedded file; empty when there is none of that name.
inline std::string_view embedded(std::string_view name) {
  for (const auto& f : embedded_files())
    if (f.name == name) return f.bytes;
  return {};
}

}  // namespace vrlinit
