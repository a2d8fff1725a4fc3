#pragma once
// The employee menu of levels 1 and 2: time cards, schedules, to-do notes,
// messages, exit.

#include "station/context.h"

namespace station {

// Runs until the employee chooses Exit. After a badge sign-on it opens the
// time-card table at once; with VTS:TICKLER "Y" it announces due to-do
// notes first.
void MAIN_2(Context& ctx);

}  // namespace station
