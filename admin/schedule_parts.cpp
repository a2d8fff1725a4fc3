#include "admin/schedule_parts.h"

#include "common/hours.h"

namespace admin::schedule {

using data::TrxRec;

void FormHours::take(const TrxRec& rec) {
  brk = common::break_of(rec.START, rec.END, rec.HOURS, brk);
  net = rec.HOURS;
  shown = common::shown_hours(net);
}

void FormHours::count(const TrxRec& rec) {
  net = common::net_hours(rec.START, rec.END, brk);
  shown = common::shown_hours(net);
}

FormHours start_hours(Context& ctx, TrxRec& rec, bool add) {
  FormHours hours{.brk = ctx.def_breaks};
  if (!add) {
    hours.take(rec);
    return hours;
  }
  rec.START = ctx.last_start;
  rec.END = ctx.last_end;
  rec.ACCOUNT = ctx.global_code;
  rec.WORK_CODE = ctx.def_wcode;
  hours.count(rec);
  rec.HOURS = hours.net;
  return hours;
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

}  // namespace admin::schedule
