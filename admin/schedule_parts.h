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

}  // namespace admin::schedule
