#pragma once
// The caller check at the start of a program that vrl launches (vrlprint,
// vbcprint): the one-time ticket vrl handed over, else the password; and
// the rescue switch exactly as vrl honours it (the configured word, only
// while the site has no administrator with a password).

#include <string>
#include <string_view>

#include "common/context.h"
#include "common/signon.h"

namespace common {

// Whether the employee file holds a user who can sign on as an
// administrator (user id, level 1, a password).
bool site_has_administrator(EmpFile& emp);

// True with ctx.user set when the caller is somebody; `ticket` is used up.
bool check_child_user(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view level,
                      std::string& ticket);

}  // namespace common
