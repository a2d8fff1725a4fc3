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
// caller has set the user id and level). 0 otherwise.
int VALID_USER(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view password,
               std::string_view level);

// Whether the signed-on user may run a procedure that needs
// ctx.required_level: 0 granted; 1 refused, after DENIEDLEVEL.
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

}  // namespace common
