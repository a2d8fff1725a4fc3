#pragma once
// The searches for an employee's punches in VTIME that the punch clock, the
// time-card form and the on-duty table rest on.

#include <optional>

#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

// The latest punch of an employee as the punch clock decides it: reading
// VTIME backwards along its first key from the end of this employee's
// records, the first record carrying this employee id. The employee's own
// records come first, so normally one read answers; only an employee with
// no records under this name group looks on towards the start of the file
// for a record of his id filed under an earlier name, one read for each
// name group and id before his rather than one for each record. Uses the
// file's buffer.
// Returns 0 with `found` set (nullopt when there is none), or the file's
// error code when a read failed (its error() says why).
[[nodiscard]] int latest_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name,
                               const svc::Text<9>& emp, std::optional<data::VtiRec>& found);

// The last record filed under exactly this name group and employee id (one
// indexed read), or nullopt. Returns 0, or the file's error code.
[[nodiscard]] int last_own_punch(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name,
                                 const svc::Text<9>& emp, std::optional<data::VtiRec>& found);

}  // namespace common
