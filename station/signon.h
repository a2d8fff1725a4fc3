#pragma once
// The station's sign-on: the sign-on screen with its text, the keyboard
// sign-on (user id and password), the badge read (a user id containing
// "."), the command-line sign-on, and the password form of the greeting.

#include <string>
#include <string_view>

#include "station/context.h"

namespace station {

// 1 when an employee signed on (his values are in ctx.user, ctx.DEPT and
// ctx.ACCOUNT; ctx.badge_signon tells how), 0 when the station must end:
// the exit key, the fourth failure of either kind, or a command-line
// sign-on that fails. The sign-on screen stays on the screen afterwards.
int SIGNON(Context& ctx);

// Loads the sign-on text from the first message of type "S", if any.
void GET_INTRO(Context& ctx);

// The signed-on employee changes his own password.
void UPDPSWD(Context& ctx);

// What a completed user-id entry stands for: one containing "." is a badge
// read, whose first character is dropped, and once more when a "." is
// still there (a badge carries ".." before the user id).
struct UserIdEntry {
  bool badge = false;
  std::string user_id;
};
UserIdEntry read_user_id(std::string_view typed);

// The sign-on screen drawn on the bare screen (every window of an
// employee's work opens over it). `prompt` is the prompt line.
void draw_signon_screen(Context& ctx);
void signon_prompt(Context& ctx, std::string_view prompt);

}  // namespace station
