/*
 * Appends a single journal entry for a whole rewrite, with its detail text and record count, and
 * reports a failed append through CHKERR.
 */
#include "admin/rewrite.h"
#include "common/audit.h"

namespace admin {

void journal_rewrite(Context& ctx, std::string_view kind, std::string_view detail, long count,
                     std::string_view prefix) {
  data::JrnRec e = common::journal_entry(ctx, kind);
  e.DETAIL = detail;
  e.COUNT = static_cast<data::Long>(count);
  if (common::journal_append(ctx.JRN, ctx.VTI, std::move(e)) != svc::kOk)
    common::CHKERR(ctx, ctx.VTI, std::string(prefix) + ctx.VTI.error());
}

}  // namespace admin
