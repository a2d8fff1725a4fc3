#pragma once
// What the schedule screens of both families share (admin/schedule_day.cpp:
// the schedules of one date; admin/schedule_emp.cpp: those of one employee).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "admin/context.h"
#include "admin/picks.h"
#include "common/startup.h"
#include "data/records.h"
#include "services/recfile/checked_write.h"
#include "services/recfile/recfile.h"
#include "services/tui/form.h"
#include "services/tui/row_source.h"

namespace admin::schedule {

using Row = svc::RecordRow<data::TrxRec>;
inline constexpr int kPageRows = 12;
inline constexpr const char* kChanged = "CHANGED BY ANOTHER STATION - RETRY";

// The break and hours a schedule form shows. The break is not stored: for a
// record read it is the one that gives the stored hours, so that saving
// unchanged keeps them.
struct FormHours {
  svc::Time brk = 0;
  std::int32_t net = 0;   // the hours the form writes
  svc::Time shown = 0;    // as the hours field shows them
  // From the record's stored hours.
  void take(const data::TrxRec& rec);
  // From the record's times less the break.
  void count(const data::TrxRec& rec);
};

// The hours a schedule form starts with: an add proposes the last times
// entered, the default work code and the global account, with the hours of
// those times less the default break; a record read keeps its hours.
FormHours start_hours(Context& ctx, data::TrxRec& rec, bool add);

// The break field left with `k`: F5 keeps the cursor there; another key
// counts the hours again and shows them in `shown`.
void leave_break(svc::Form& f, int k, svc::Form::FieldId field, svc::Form::FieldId shown, FormHours& hours,
                 const data::TrxRec& rec);

// Another station changed the schedule since the form read it: the form
// says so and takes the record as it is now (in ctx.TRX's buffer).
void take_changed(Context& ctx, svc::Form& f, data::TrxRec& rec, data::TrxRec& saved, FormHours& hours);

// A code field's F5: the list of the field's kind started at its code; a code picked
// replaces it, and the cursor stays on the field.
template <std::size_t N>
void pick_into_field(Context& ctx, svc::Form& f, svc::Form::FieldId field, int kind, svc::Text<N>& code) {
  f.update(field);
  pick_code_into(ctx, kind, code);
  f.display(field);
  f.select(field);
}

// Writes the records of one schedule: the first is added or, for a change,
// put over the record at `pos` after the check against other stations;
// a second one (the other half of a split) is always added. `tags` name the
// writes for the error stop: plain, first half, second half.
struct WriteTags {
  const char* plain;
  const char* first_half;
  const char* second_half;
};
svc::SaveOutcome write_parts(Context& ctx, const std::vector<data::TrxRec>& parts, bool change, svc::RecPos pos,
                             const data::TrxRec& saved, const WriteTags& tags, std::int64_t* hours = nullptr);

// A form's save of the one schedule it shows: a delete, or the record split
// at midnight as the account method says and written as an add or over the
// record at `pos`. False when another station changed the record since the
// form read it (ctx.TRX then holds it as it is now); true, with ctx.action
// 0, when it was saved. A failed delete stops with `del` (null: the file's
// error text); a failed write with `write`'s tags, or `moved` for a shift
// that moved whole to the next date.
struct SaveTags {
  const char* del = nullptr;
  WriteTags write{};
  const char* moved = nullptr;
};
bool save_schedule(Context& ctx, int action, const data::TrxRec& rec, const FormHours& hours, svc::RecPos pos,
                   const data::TrxRec& saved, const SaveTags& tags);

}  // namespace admin::schedule
