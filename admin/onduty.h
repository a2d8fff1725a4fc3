#pragma once
// The on-duty table: who is clocked in at the moment.

#include <string>

#include "admin/context.h"

namespace admin {

// Asks to start, then scans the employee file: every employee with a user
// id whose latest punch is an In goes into a scratch file of the signed-on
// user's own, which is then shown in name order with the date and time of
// that punch. Esc during the scan abandons it. The scratch file is deleted
// however the procedure ends. Leaves ctx.action as it found it.
void ONDUTY(Context& ctx);

// The scratch file's path: the program directory and the first seven
// characters of the user id followed by "@" (characters other than
// letters, digits, "_" and "-" become "_", so that an id never leads the
// path elsewhere), with ".DAT".
std::string onduty_file(const Context& ctx);

}  // namespace admin
