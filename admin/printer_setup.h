#pragma once
// The printer settings kept by vrl: the default printers of the setup
// record (PRT_SETUP, with the pick list of printer models PRT_LST) and the
// bar-code settings of the two label entries of the report library
// (BC_SETUP, which the report library table opens for them).

#include "admin/context.h"

namespace admin {

// "Default Printer Setup". Needs level 1.
void PRT_SETUP(Context& ctx);

// "Printer Table": the printer models. With ctx.action 4 a pick list that
// starts at the name in the PRINTERS buffer; a pick leaves the model in the
// buffer and sets the action to 0.
void PRT_LST(Context& ctx);

// "Bar Code Setup" of the label entry in the VRLLIB buffer (its record
// position is ctx.DEF.position()); the action is 0 after a write.
void BC_SETUP(Context& ctx);

}  // namespace admin
