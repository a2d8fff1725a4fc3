#pragma once
// vrlexport: what payroll needs from the time-card file, as CSV.
//
// The punches are read in the order of the time-card report by employee
// (VTI:EMP_KEY: name, employee, date, time), tested with the same filter
// test (ANL_QBE kind 7) and paired by the same common::PunchPairing, so the
// export and the report never disagree. Pair hours follow the report's
// arithmetic: the span of ELAPTIME, whole minutes, hours with two decimals
// rounded half up from the exact total.
//
// A pair's hours belong to its punch-out's account and work code (the
// record that carries them in the time-card reports) and, for the day and
// week totals, to the date of its punch-in (the day the shift began).
//
// The site's files are opened shared and only read: nothing is written
// into the site, and stations may punch meanwhile.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/qbe.h"
#include "services/core/datetime.h"

namespace vrlexport {

enum class Mode { Pairs, Totals };
enum class Period { Day, Week, Whole };

struct Options {
  Mode mode = Mode::Pairs;
  Period period = Period::Day;
  bool by_account = false;
  int week_start = 0;  // 0 Sunday .. 6 Saturday
  svc::Date from = 0;
  svc::Date to = 0;
  std::string employee;
  std::string dept;     // a list, "," between codes
  std::string archive;  // an archive copy's name in the archive library
  std::string output;   // empty: standard output
  std::string program_dir;
};

struct ParsedArgs {
  Options options;
  std::string error;  // set for bad options: usage and exit code 2
};

ParsedArgs parse_args(const std::vector<std::string>& args, int reference_year);
std::string usage();

// The filter record the options stand for.
common::QbeRec filter_of(const Options& o);

// The time-card file of the site under `program_dir` (its active file, or
// the archive copy named); an error text when it cannot be found.
struct Source {
  std::string path;
  std::string error;
};
Source find_timecards(const Options& o);

// Writes the CSV for the time-card file at `path`. Returns an error text,
// empty on success.
std::string write_csv(const Options& o, const std::string& path, std::ostream& out);

// One field of a CSV row (RFC 4180): quoted when it holds a comma, a quote
// or a line break, quotes doubled.
std::string csv_field(std::string_view s);

}  // namespace vrlexport
