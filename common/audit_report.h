#pragma once
// What the journal tells: the history of punches (the log), the check of
// its chain, and the rounding summary an employer needs to show that
// rounding punch times is neutral over time. Shared by the command-line
// tool vrlaudit and the administrator's Audit entry.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/journal.h"

namespace common {

struct AuditFilter {
  std::string employee;  // blank: every employee
  svc::Date from = 0;    // 0: no bound
  svc::Date to = 0;
};

// A date typed on a command line: yyyy-mm-dd, mm/dd/yy or mm/dd/yyyy.
std::optional<svc::Date> parse_cli_date(std::string_view s, int reference_year);

// The log of the entries the filter takes (by the date each entry was
// written), oldest first: as readable lines, or as CSV with a header row.
// Returns the number of entries written, or -1 when the journal could not be
// read (the journal's handle holds the reason).
std::int64_t write_log(svc::RecFile<data::JrnRec>& j, const AuditFilter& f, std::ostream& out, bool csv);

// The rounding of the station punches of one employee in one week (the
// week from Sunday): the sums of recorded minus raw time, in seconds, over
// the In and over the Out punches. Paid time gained by the employee is
// out − in: an In recorded later, or an Out recorded earlier, than the clock
// read costs him.
struct RoundingRow {
  std::string employee;
  std::string name;  // "Last, First"
  svc::Date week = 0;
  std::int64_t in_punches = 0;
  std::int64_t out_punches = 0;
  std::int64_t in_seconds = 0;
  std::int64_t out_seconds = 0;
  std::int64_t net_seconds() const { return out_seconds - in_seconds; }
};

// By employee number, then week. False when the journal could not be read.
bool rounding_rows(svc::RecFile<data::JrnRec>& j, const AuditFilter& f, std::vector<RoundingRow>& rows);

// The summary with a total line: as a readable table or as CSV.
void write_rounding(const std::vector<RoundingRow>& rows, std::ostream& out, bool csv);

// Signed seconds as minutes with two decimals ("-7.50") and as hours with
// two decimals rounded half away from zero ("-0.13").
std::string minutes_text(std::int64_t seconds);
std::string hours_text_of(std::int64_t seconds);

}  // namespace common
