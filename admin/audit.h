#pragma once
// SYSOP "Audit": the punch journal for the administrator. The history and
// the rounding summary are written into a report file and shown in the
// report viewer (the same viewer the report program uses, so the keys are
// the ones users know from reports); the chain check answers in a window;
// the journal purge asks for a date, shows the count and asks to confirm.

#include "admin/context.h"

namespace admin {

void AUDIT(Context& ctx);

}  // namespace admin
