#pragma once
// The station's message center. An employee sees the regular messages and
// the private ones he sent or received, never the system's sign-on and
// exit texts nor other people's private messages. He changes only what he
// sent, deletes only what he sent or received, and reads the rest.

#include "station/context.h"

namespace station {

// Whether the message belongs in the signed-on employee's list.
bool listed_for(const Context& ctx, const data::VrlRec& m);

// The list of messages, newest last page first.
void MESG_TBL(Context& ctx);

// The message form on ctx.VRL.rec, driven by ctx.action: 1 add, 2 change,
// 3 delete, 6 view only. ctx.action is 0 afterwards when the form wrote
// (or, viewing, was finished with a key).
void MESG_UPD(Context& ctx);

// Shows the message in ctx.VRL.rec with a greeting by the time of day and
// waits for a key. Writes nothing.
void SYSMESS(Context& ctx);

// "Good Morning" before 12:00, "Good Afternoon" before 18:00, else
// "Good Evening", then the first name.
std::string greeting(svc::Time now, const data::NameGroup& name);

}  // namespace station
