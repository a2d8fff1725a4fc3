#pragma once
// Badges: the bar-code data of an employee's badge and, when the site has
// revocable badges, the badge code that makes a badge good.
//
// A badge carries two periods and the user id ("..JONES"). With the
// setting REVOCABLE_BADGES = YES in VRL.CFG every badge printed also carries
// a period and the employee's current badge code ("..JONES.K7P2Q"); the code
// is drawn at random when the badge is printed and stored with the employee,
// so printing a new badge makes the old one worthless, and nobody can make a
// badge from a user id alone. The setting is off by default: badges printed
// before keep working.

#include <string>
#include <string_view>

#include "common/config.h"
#include "data/records.h"

namespace common {

inline constexpr std::string_view kRevocableBadges = "REVOCABLE_BADGES";
inline constexpr std::size_t kBadgeCodeLength = 5;

// Whether the site's badges carry a badge code ("YES", "Y", "ON", "1").
bool revocable_badges(const Config& cfg);

// A fresh badge code: kBadgeCodeLength letters and digits from the system's
// random source (no 0/O or 1/I, which a reader would misread by eye).
std::string new_badge_code();

// The bar-code data of a badge: ".." and the clipped user id, then "." and
// `code` when there is one.
std::string badge_data(std::string_view user_id, std::string_view code = {});

// A badge read with its periods removed ("JONES.K7P2Q"), as user id and
// code: the code is what follows the last period; no period, no code.
struct BadgeParts {
  std::string user_id;
  std::string code;
};
BadgeParts split_badge_code(std::string_view read);

// Whether a badge bearing `code` is good for the employee: always when the
// site's badges are not revocable; otherwise only when the employee has a
// badge code and `code` is exactly it.
bool badge_code_accepted(const data::EmpRec& e, std::string_view code, bool revocable);

}  // namespace common
