#pragma once
// The question the to-do checks ask for each note that is due: read it now?

#include "common/context.h"

namespace common {

// "You have a To-Do Note to Read!" when `count` is 1, "You Have Another
// To-Do Note to Read!" for the later ones, and "Would you like to read it
// now?" with Yes and No. Beeps (unless beeps are off) as it opens. Y or y
// answers 'Y', N or n answers 'N'; any other key beeps and waits again.
char REMINDER(ProgramContext& ctx, int count);

}  // namespace common
