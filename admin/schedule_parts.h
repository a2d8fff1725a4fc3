#pragma once
// What the schedule screens of both families share (admin/schedule_day.cpp:
// the schedules of one date; admin/schedule_emp.cpp: those of one employee).

#include <cstdint>
#include <vector>

#include "admin/context.h"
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
