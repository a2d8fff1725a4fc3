#include "admin/schedule_parts.h"

#include <string>

#include "common/calendar.h"
#include "common/hours.h"
#include "common/lookup.h"
#include "services/tui/keys.h"

namespace admin::schedule {

using data::TrxRec;
using svc::kKeyAttr;

bool pick_code(Context& ctx, int kind) {
  const int keep = ctx.action;
  ctx.action = common::kSelect;
  common::LOOKUP(ctx, common::CodeFiles{&ctx.COD, &ctx.CM1, &ctx.CM2}, kind);
  const bool picked = ctx.action == common::kDone;
  ctx.action = keep;
  return picked;
}

svc::Date calendar(Context& ctx, bool pick) {
  const int keep = ctx.action;
  if (pick) ctx.action = common::kSelect;
  common::CAL(ctx);
  const bool picked = pick && ctx.action == common::kDone;
  ctx.action = keep;
  return picked ? ctx.cal_date : 0;
}

svc::SaveOutcome write_parts(Context& ctx, const std::vector<TrxRec>& parts, bool change, svc::RecPos pos,
                             const TrxRec& saved, const WriteTags& tags, std::int64_t* hours) {
  const bool split = parts.size() > 1;
  ctx.TRX.rec = parts.front();
  svc::SaveOutcome outcome = svc::SaveOutcome::Written;
  if (change) {
    outcome = svc::save_checked(ctx.TRX, svc::WriteAction::Change, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) return outcome;
  } else if (ctx.TRX.add() != svc::kOk) {
    outcome = svc::SaveOutcome::Failed;
  }
  if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.TRX, split ? tags.first_half : tags.plain);
  const svc::RecPos first = ctx.TRX.position();
  if (hours) *hours += common::counted_hours(parts.front().HOURS);
  if (split) {
    ctx.TRX.rec = parts[1];
    if (ctx.TRX.add() != svc::kOk) common::CHKERR(ctx, ctx.TRX, tags.second_half);
    if (hours) *hours += common::counted_hours(parts[1].HOURS);
    // The caller goes on with the record on the date it asked for.
    if (ctx.TRX.get_pos(first) != svc::kOk) common::CHKERR(ctx, ctx.TRX, tags.first_half);
  }
  return outcome;
}

void frame_legend(svc::Form& f, int row, int col, std::initializer_list<std::pair<const char*, const char*>> keys) {
  for (const auto& [k, text] : keys) {
    std::string shown_key = std::string(" ") + k + " ";
    std::string word = std::string(text) + " ";
    f.text(row, col, shown_key, kKeyAttr);
    col += static_cast<int>(shown_key.size());
    f.text(row, col, word);
    col += static_cast<int>(word.size());
  }
}

}  // namespace admin::schedule
