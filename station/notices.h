#pragma once
// The station's own copies of the standard notices: DO_RECS ends only on
// Y or N (Esc beeps like any other key), and NO_RECS speaks of schedules.

#include "station/context.h"

namespace station {

// Asks whether to enter a first record; 'Y' or 'N'. `kind` chooses the
// first line as everywhere (4 messages, 5 to-do notes, other: any data).
char DO_RECS(Context& ctx, int kind = 0);

// The station calls it with 1 only: "You have no schedules on file".
void NO_RECS(Context& ctx, int kind);

}  // namespace station
