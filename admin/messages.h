#pragma once
// The message file VCOMM in the administrator's program: the message table
// (MESG_TBL) and the form of one message (MESG_UPD). Users write one another
// messages here, and the administrator the texts the employee stations show
// (type "S" on the sign-on screen, type "E" at every Out punch).

#include "admin/context.h"

namespace admin {

// "Time Card E-Mail Message Table": every message in date order, except the
// private messages of which the signed-on user is neither the sender nor
// the addressee. Needs level 1. Opens VCOMM for its run and closes it on
// every way out.
void MESG_TBL(Context& ctx);

// "E-Mail Message Update": the message in ctx.VRL.rec (read by the caller,
// so ctx.VRL.position() is its record) with ctx.action 1 add, 2 change or
// 3 delete; ctx.action is 0 afterwards when the message was written.
// Opened for a change by its addressee, the message is saved as viewed.
// Refused with a notice while the employee file is empty.
void MESG_UPD(Context& ctx);

// The type word of a message type: "Regular", "Private", "System", and
// "Exit" for any other letter; and the subject a blank subject takes.
const char* type_word(char type);
const char* default_subject(char type);

}  // namespace admin
