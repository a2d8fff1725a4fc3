/*
 * Turns the text of the settings file into a map from upper-cased names to values and answers
 * lookups in it. Config::load reads the file and hands its text to Config::parse. ConfigCopy keeps
 * one parsed Config and calls load again only when the file looks different or was last read too
 * soon after a change.
 */
#include "common/config.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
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
    // Only the first "=" splits the line, so "DATABASE = host=srv" keeps "host=srv" whole as its
    // value. A name given twice ends with the later value.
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

// The reference is to the copy held here, so a later call that reads the file again changes what
// it shows.
const Config& ConfigCopy::get(const std::string& program_dir) {
  std::string path = program_dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kConfigName;
  Look now;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    now.exists = true;
    now.dev = st.st_dev;
    now.ino = st.st_ino;
    now.size = st.st_size;
    now.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    now.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  }
  if (valid_ && settled_ && dir_ == program_dir && now == look_) return config_;
  config_ = now.exists ? Config::load(program_dir) : Config{};
  valid_ = true;
  dir_ = program_dir;
  look_ = now;
  // The file system's clock moves in steps: a change in the same step as
  // this reading would leave the times as they are.
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  const long long read_ns = static_cast<long long>(clock.tv_sec) * 1000000000LL + clock.tv_nsec;
  constexpr long long kStepNs = 2000000000LL;
  // A file changed at 10.0 s and read at 11.5 s is not settled, as 10.0 is not below 9.5, and the
  // next call reads it again; read at 12.5 s it is settled. A missing file needs no wait, since
  // its appearing changes `exists`.
  settled_ = !now.exists || std::max(now.mtime_ns, now.ctime_ns) < read_ns - kStepNs;
  return config_;
}

bool Config::has(std::string_view name) const { return values_.count(svc::upper(name)) != 0; }

// A name set to nothing gives "", not the fallback; this is how an empty rescue word differs from
// an absent one.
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
