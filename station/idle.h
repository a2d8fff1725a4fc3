#pragma once
// The station's idle procedure: while it waits for a key it keeps the date
// and time on screen current, and after 100 seconds without a key it
// blanks the screen and lets the blanker message wander over it.

#include "station/context.h"

namespace station {

// Seconds without a key before the screen blanks.
inline constexpr int kBlankAfterTicks = 100;
// The blanker's timing, in keyboard polls.
inline constexpr long kBlankerShowPolls = 10000;
inline constexpr long kBlankerGapPolls = 3000;

// Called by the console while it waits for a key, once armed. Returns at
// once when a key is waiting (the key stays for the screen); a key that
// wakes a blanked screen is dropped.
void BLANKER_IDLE(Context& ctx);

// Arms BLANKER_IDLE as the console's idle procedure.
void arm_idle(Context& ctx);

// Writes the date and time at the places of the current screen kind,
// where the screen shows their labels (a window over the labels hides
// the clock as well).
void write_clock(Context& ctx);

// The blanker message "/M=" text or the default, framed.
std::string framed_blanker_message(std::string_view text, bool from_switch);

}  // namespace station
