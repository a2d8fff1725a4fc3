#pragma once
// The administrator's maintenance of user ids, passwords and access levels.

#include "admin/context.h"

namespace admin {

// The table of every employee with his user id and level: Ins gives the
// highlighted employee a new user entry, Enter changes it, Del takes it
// away (never the signed-on user's own).
void SHOUSER(Context& ctx);

// The user form for the employee in ctx.EMP's buffer (read by its
// position), driven by ctx.action: 1 add (from level 0 and a blank user id
// and password), 2 change, 3 delete (level 0, user id and password blanked;
// the employee stays). ctx.action is 0 afterwards when it wrote.
void UPDUSER(Context& ctx);

}  // namespace admin
