#pragma once
// The sign-on pieces every program shares: the command-line sign-on
// (VALID_USER), the level check of every procedure (CHKLOG, DENIEDLEVEL)
// and the password form of the signed-on user (UPDPSWD). Passwords are
// checked through their salted verifiers without regard to letter case;
// nothing here shows or logs a password or a verifier.

#include <string_view>

#include "common/context.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

using EmpFile = svc::RecFile<data::EmpRec>;

// Whether `entry` is the password of the employee in `emp`.
bool password_matches(const data::EmpRec& emp, std::string_view entry);

// The command-line sign-on: 1 when `user_id` is on file with exactly the
// access level `level` (one character, "1" to "3") and `password` checks;
// the user's employee number and name are then taken into ctx.user (the
// caller has set the user id and level). 0 otherwise, and always for an
// employee of level 0, who is not a user.
int VALID_USER(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view password,
               std::string_view level);

// Whether the signed-on user may run a procedure that needs
// ctx.required_level: 0 granted; 1 refused, after DENIEDLEVEL. Nobody
// signed on (level 0) is refused whatever a procedure needs.
int CHKLOG(ProgramContext& ctx);

// "Sorry, access to this procedure requires a higher level of
// authorization!"; waits for a key.
void DENIEDLEVEL(ProgramContext& ctx);

// The password form of the employee in the buffer of `emp` (read by the
// caller, so that emp.position() is its record), driven by ctx.action
// (2 change; 1 add and 3 delete only change the message). A blank entry keeps
// the old password. The save is guarded against another station's change;
// ctx.action is 0 afterwards when the record was written.
void UPDPSWD(ProgramContext& ctx, EmpFile& emp);

// ---- the programs that vrl starts ----
//
// Their command lines carry "/U=" (the user id) and "/A=" (the level),
// which anybody could type. A child program's start-up therefore calls
//
//     CHILD_SIGNON(ctx, emp, user_id, level, ctx.dos.ENVIRONMENT(kTicketVariable))
//
// with the two values of its command line and the ticket vrl gave it
// (common/ticket.h; vrl issues it with issue_ticket just before it starts
// the child and puts its token in the child's environment). The identity
// is taken without a question only when the ticket redeems for exactly
// that user id and level and the employee file still holds that user at
// that level. Otherwise (started by hand, a ticket used up, expired or for
// somebody else) the child asks for the user id and password
// (PASSWORD_SIGNON). Returns 1 with ctx.user set (USERID, LEVEL, EMP,
// EMPNAME), 0 when nobody signed on (the child then ends).
int CHILD_SIGNON(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view level,
                 std::string_view token);

// The question for user id (starting from `user_id`) and password, for a
// program that has no sign-on screen of its own: three tries, Esc gives up.
// The level is the one stored with the user; an employee of level 0 is not
// a user. Returns 1 with ctx.user set, 0 otherwise.
int PASSWORD_SIGNON(ProgramContext& ctx, EmpFile& emp, std::string_view user_id);

}  // namespace common
