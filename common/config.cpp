#include "common/config.h"

#include <fstream>
#include <sstream>

#include "services/core/strings.h"

namespace common {

Config Config::parse(std::string_view text) {
  Config c;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = svc::trim_space(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name = svc::upper(svc::trim_space(line.substr(0, eq)));
    if (name.empty()) continue;
    c.values_[name] = std::string(svc::trim_space(line.substr(eq + 1)));
  }
  return c;
}

Config Config::load(const std::string& program_dir) {
  std::string path = program_dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kConfigName;
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

bool Config::has(std::string_view name) const { return values_.count(svc::upper(name)) != 0; }

std::string Config::get(std::string_view name, std::string_view fallback) const {
  auto it = values_.find(svc::upper(name));
  return it == values_.end() ? std::string(fallback) : it->second;
}

std::string Config::rescue_switch() const {
  std::string word = svc::upper(get(kRescueSwitch, kRescueSwitchDefault));
  // A leading "/" is the switch character itself, not part of the word.
  while (!word.empty() && word.front() == '/') word.erase(0, 1);
  return word;
}

}  // namespace common
