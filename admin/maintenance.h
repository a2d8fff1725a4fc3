#pragma once
// Maintenance of the data files (the SYSOP menu's " Maintenance "): the
// purges by date of the punch, schedule, message and to-do files, and the
// packs of the employee, punch and schedule files.
//
// Every purge runs inside its file's lock, one transaction: stopped halfway
// it leaves the file as it was. A pack opens its file for this station
// alone and is refused ("SHARING VIOLATION!") while another station has
// it open.

#include <cstdint>
#include <functional>

#include "admin/context.h"
#include "services/core/datetime.h"

namespace admin {

// The dates of a purge, both included; a start of 0 means no lower bound.
struct PurgeRange {
  svc::Date start = 0;
  svc::Date end = 0;
};

// Free memory of this machine in bytes (what the system can still hand
// out without swapping); the packs check their thresholds against it.
std::int64_t free_memory_bytes();

// What the maintenance form works with besides the context.
struct Maintenance {
  PurgeRange range;
  std::function<std::int64_t()> free_memory = free_memory_bytes;
};

// The purges.
enum PurgeKind : int { kPurgeTimeCards = 1, kPurgeSchedules = 2, kPurgeMessages = 3, kPurgeToDo = 4 };

// The maintenance form, "VRL! Maintenance Options". Needs access level 1.
// The first form keeps its purge range for the one call; the second keeps
// it in `m` for as long as the caller does.
void MAIN_OPTS(Context& ctx);
void MAIN_OPTS(Context& ctx, Maintenance& m);

// Asks for the purge dates: the start blank and the end yesterday when it
// opens. Completing a date field sets that date of `range`. Returns 1 when
// the purge goes ahead, 0 when it is abandoned (Esc).
int PGE_DATES(Context& ctx, PurgeRange& range);

// One purge without questions: the progress window, the lock, the scan.
// Returns the number of records deleted, or -1 when the file could not be
// locked (nothing is changed then). A failed scan ends the program.
long purge_records(Context& ctx, int kind, const PurgeRange& range);

}  // namespace admin
