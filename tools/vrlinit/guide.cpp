/*
 * Turns the guide source into fixed-length records, one source line at a time; a last line without
 * a newline still gets its record.
 */
#include "tools/vrlinit/guide.h"

namespace vrlinit {

std::string user_guide_doc(std::string_view text) {
  constexpr std::size_t width = kGuideRecord - 2;
  std::string out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Other text on a form-feed line is dropped.
    std::string rec = line.find('\f') != std::string_view::npos ? std::string("\f") : std::string(line.substr(0, width));
    rec.resize(width, ' ');
    out += rec;
    out += "\r\n";
  }
  return out;
}

}  // namespace vrlinit
