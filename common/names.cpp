/*
 * Joins the parts of a name group into display text, with full_name built on last_first so both
 * share one order.
 */
#include "common/names.h"

namespace common {

std::string last_first(const data::NameGroup& n) { return n.LAST.str() + ", " + n.FIRST.str(); }

std::string first_last(const data::NameGroup& n) { return n.FIRST.str() + " " + n.LAST.str(); }

std::string full_name(const data::NameGroup& n) {
  std::string s = last_first(n);
  if (!n.MID.blank()) s += " " + n.MID.str();
  return s;
}

}  // namespace common
