/*
 * Builds, takes apart and judges the data on employee badges. A code from new_badge_code() goes
 * into badge_data() for printing; split_badge_code() separates it again when a badge is read, and
 * badge_code_accepted() compares it with the employee's BADGE field.
 */
#include "common/badge.h"

#include <sodium.h>

#include <stdexcept>

#include "services/core/strings.h"

namespace common {
namespace {
constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";  // 32 symbols
}

bool revocable_badges(const Config& cfg) {
  std::string v = svc::upper(svc::clip(cfg.get(kRevocableBadges, "NO")));
  return v == "YES" || v == "Y" || v == "ON" || v == "1" || v == "TRUE";
}

std::string new_badge_code() {
  // sodium_init() returns 1 when the library is already initialised, so only a negative result is
  // a failure.
  if (sodium_init() < 0) throw std::runtime_error("no random source for badge codes");
  std::string code;
  for (std::size_t i = 0; i < kBadgeCodeLength; ++i)
    code += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  return code;
}

std::string badge_data(std::string_view user_id, std::string_view code) {
  std::string d = ".." + svc::clip(user_id);
  if (!code.empty()) d += "." + std::string(code);
  return d;
}

BadgeParts split_badge_code(std::string_view read) {
  BadgeParts p;
  std::size_t dot = read.rfind('.');
  if (dot == std::string_view::npos) {
    p.user_id = std::string(read);
    return p;
  }
  p.user_id = std::string(read.substr(0, dot));
  p.code = std::string(read.substr(dot + 1));
  return p;
}

bool badge_code_accepted(const data::EmpRec& e, std::string_view code, bool revocable) {
  if (!revocable) return true;
  const std::string stored = svc::clip(e.BADGE.view());
  // With revocable badges, an employee without a stored code is refused even if the badge has
  // none. The lengths must match because sodium_memcmp() reads the same number of bytes from both.
  if (stored.empty() || stored.size() != code.size()) return false;
  return sodium_memcmp(stored.data(), code.data(), stored.size()) == 0;
}

}  // namespace common
