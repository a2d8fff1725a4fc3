#pragma once
// Signing on to the administrator program and off again.

#include <string_view>

#include "admin/context.h"
#include "common/signon.h"

namespace admin {

// The sign-on screen: user id and password typed key by key (shown as "*",
// up to 10 characters each, moving on by themselves when full). Six failures
// of either kind give up. Only a level-1 user passes. Returns 1 with
// ctx.user set, or 0 (the program ends).
int SIGNON(Context& ctx);

// Clears the signed-on identity at the end of a run.
void LOGOFF(Context& ctx);

// Whether the employee file holds a user who can sign on as an
// administrator: a user id, level 1 and a password set.
bool site_has_administrator(common::EmpFile& emp);

// The rescue switch: when the command line holds "/" and the configured
// word (VRL.CFG, RESCUE_SWITCH) and the site has no administrator, signs on
// as that word at level 1 without a password and returns true. At any
// other time it returns false and changes nothing.
bool rescue_sign_on(Context& ctx);

}  // namespace admin
