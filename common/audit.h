#pragma once
// What the programs write into the punch journal (data/journal.h) and the
// site settings that govern it.

#include <string>
#include <string_view>

#include "common/config.h"
#include "common/context.h"
#include "data/journal.h"
#include "data/records.h"
#include "services/recfile/checked_write.h"

namespace common {

// VRL.CFG: "CHANGE_REASON = YES" makes the time-card form ask why a punch
// is changed or deleted (off by default).
inline constexpr std::string_view kChangeReason = "CHANGE_REASON";
// VRL.CFG: "MAX_SHIFT_HOURS = 16" makes a punch-in older than that many
// hours a forgotten punch-out: the station punches In again (off by
// default, or 0).
inline constexpr std::string_view kMaxShiftHours = "MAX_SHIFT_HOURS";

bool asks_change_reason(const Config& cfg);
// The limit in hours, 0 when the setting is off or not a number 1-999.
int max_shift_hours(const Config& cfg);

// A new entry of `kind`: the clock (not rounded), the signed-on user and
// this terminal.
data::JrnRec journal_entry(const ProgramContext& ctx, std::string_view kind);

// The punch's own fields: whose time card, the direction, the codes and the
// time recorded.
void describe_punch(data::JrnRec& e, const data::VtiRec& r);

// What a time-card save of vrl writes with it (svc::save_checked's `also`):
// the entry of the add, change or delete, with the record before and after
// and the reason, in the same transaction as the write.
struct JournalSave {
  ProgramContext& ctx;
  svc::RecFile<data::JrnRec>& journal;
  svc::RecFile<data::VtiRec>& vtime;
  svc::WriteAction action;
  svc::Text<60> reason;
  int operator()(svc::SaveOutcome o, const data::VtiRec* before);
};

// Appends `e` to the journal of `vtime` inside vtime's open lock or hold.
// On failure the journal's error is copied into vtime's handle (so the
// caller's error text names it) and returned.
int journal_append(svc::RecFile<data::JrnRec>& journal, svc::RecFile<data::VtiRec>& vtime, data::JrnRec e);

// Asks for the reason of a change or delete (one line of 60). False when
// the operator pressed Esc: nothing is saved then.
bool ask_reason(ProgramContext& ctx, svc::Text<60>& reason);

}  // namespace common
