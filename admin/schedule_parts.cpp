/*
 * Carries a schedule form's hours and its record from the first display to the file. start_hours
 * sets up the break and hours, leave_break counts them again after an edit, and save_schedule
 * divides the shift and hands the parts to write_parts. ctx.TRX is shared by them all: its buffer
 * holds the record to be written, and callers read its position afterwards. When a save reports a
 * change by another station, the form must call take_changed before it tries again, since that
 * renews `saved`.
 */
#include "admin/schedule_parts.h"

#include "common/hours.h"
#include "services/tui/keys.h"

namespace admin::schedule {

using data::TrxRec;

void FormHours::take(const TrxRec& rec) {
  // The present break goes in as the last argument, so the default set by start_hours reaches
  // break_of.
  brk = common::break_of(rec.START, rec.END, rec.HOURS, brk);
  net = rec.HOURS;
  shown = common::shown_hours(net);
}

void FormHours::count(const TrxRec& rec) {
  net = common::net_hours(rec.START, rec.END, brk);
  shown = common::shown_hours(net);
}

void leave_break(svc::Form& f, int k, svc::Form::FieldId field, svc::Form::FieldId shown, FormHours& hours,
                 const TrxRec& rec) {
  if (k == svc::key::kF(5)) {
    f.select(field);
    return;
  }
  hours.count(rec);
  f.display(shown);
}

void take_changed(Context& ctx, svc::Form& f, TrxRec& rec, TrxRec& saved, FormHours& hours) {
  f.message(kChanged);
  ctx.beep();
  saved = ctx.TRX.rec;
  rec = saved;
  hours.take(rec);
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

bool save_schedule(Context& ctx, int action, const TrxRec& rec, const FormHours& hours, svc::RecPos pos,
                   const TrxRec& saved, const SaveTags& tags) {
  if (action == common::kDelete) {
    ctx.TRX.rec = rec;
    const svc::SaveOutcome outcome = svc::save_checked(ctx.TRX, svc::WriteAction::Delete, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) return false;
    if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.TRX, tags.del ? tags.del : ctx.TRX.error());
    ctx.action = common::kDone;
    return true;
  }
  const auto parts = common::overnight(rec, hours.brk, ctx.acct_method.view());
  WriteTags write = tags.write;
  if (tags.moved && parts.front().DATE != rec.DATE) write.plain = tags.moved;
  if (write_parts(ctx, parts, action == common::kChange, pos, saved, write) == svc::SaveOutcome::Changed) return false;
  ctx.action = common::kDone;
  return true;
}

svc::SaveOutcome write_parts(Context& ctx, const std::vector<TrxRec>& parts, bool change, svc::RecPos pos,
                             const TrxRec& saved, const WriteTags& tags, std::int64_t* hours) {
  // `parts` must hold at least one record, as front() is taken unchecked; only the first two are
  // written.
  const bool split = parts.size() > 1;
  ctx.TRX.rec = parts.front();
  svc::SaveOutcome outcome = svc::SaveOutcome::Written;
  if (change) {
    outcome = svc::save_checked(ctx.TRX, svc::WriteAction::Change, pos, saved);
    // Leaves before the second half is added, so a refused change puts nothing new in the file.
    if (outcome == svc::SaveOutcome::Changed) return outcome;
  } else if (ctx.TRX.add() != svc::kOk) {
    outcome = svc::SaveOutcome::Failed;
  }
  if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.TRX, split ? tags.first_half : tags.plain);
  const svc::RecPos first = ctx.TRX.position();
  // Adds to the caller's sum and does not clear it, so one total can run over many schedules.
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
