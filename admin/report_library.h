#pragma once
// The report library of the Printing menu: REPORT_LST starts the report
// program (or the label program) for the chosen entry; RPT_TBL and RPT_UPD
// edit each report's print defaults.

#include "admin/context.h"
#include "data/records.h"

namespace admin {

// The two entries that the label program prints.
bool is_label_entry(const data::DefRec& d);
// Whether a user of `level` may run the entry (access 0 is everybody's).
bool may_run(const data::DefRec& d, int level);

void REPORT_LST(Context& ctx);
void RPT_TBL(Context& ctx);
// The form over the entry in ctx.DEF (ctx.action 2 change, 1 add); ctx.action
// is 0 afterwards when the entry was written.
void RPT_UPD(Context& ctx);

// The set-up form of the two label entries (entry in ctx.DEF, ctx.action 2;
// 0 afterwards when written). The bar-code set-up replaces this one place.
void LABEL_SETUP(Context& ctx);

}  // namespace admin
