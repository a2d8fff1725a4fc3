#pragma once
// The standard notices: the network warning before maintenance
// (EXCLUSIVE), "no employees yet" (NO_RECS) and the offer to enter a first
// record into an empty file (DO_RECS).

#include "common/context.h"

namespace common {

// "This procedure requires exclusive control over all data files..."; one
// beep, waits for a key.
void EXCLUSIVE(ProgramContext& ctx);

// "Employee Records Not Found!"; one beep, waits for a key.
void NO_RECS(ProgramContext& ctx);

// Asks whether to enter a first record; the first line is chosen by `kind`
// (1 employees, 2 schedules, 3 time cards, 4 messages, 5 to-do notes,
// 6 employee account code setup, other: any data). Returns 'Y' or 'N'.
// Y/y answers 'Y', N/n answers 'N', and so does Esc unless `esc_answers_no`
// is false (the employee station, where only Y and N end it); any other key
// beeps and waits again.
char DO_RECS(ProgramContext& ctx, int kind = 0, bool esc_answers_no = true);

}  // namespace common
