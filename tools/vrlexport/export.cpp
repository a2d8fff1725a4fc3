/*
 * Turns the time-card file of a site into CSV, either a row per punch pair or sums of hours per
 * employee. parse_args() checks the command line, find_timecards() resolves the file through the
 * setup record or the archive library, and write_csv() scans it. The scan depends on the employee
 * key: punches must arrive grouped by employee, because the open punch and the running sums are
 * closed whenever the number changes. Pair rows are written during the scan, while totals are
 * collected and written after it. Faults travel as text, and an empty text means success.
 */
#include "tools/vrlexport/export.h"

#include <cstdio>
#include <map>
#include <ostream>

#include "common/report_time.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/records.h"
#include "services/core/cp437.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"

namespace vrlexport {
namespace {

// The position in this list is the number kept as week_start, so the order must stay Sunday first.
constexpr const char* kDays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// Takes both date forms of the command line. Date 0 means "no date" throughout, so a result of 0
// is refused as well.
std::optional<svc::Date> parse_any_date(const std::string& s, int reference_year) {
  // ISO first: yyyy-mm-dd.
  int y = 0, m = 0, d = 0;
  char extra = 0;
  // The length of 10 asks for a full yyyy-mm-dd. The trailing %c must find nothing: a result of 4
  // would mean text after the day.
  if (s.size() == 10 && std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) == 3) {
    // The month is tested first, so days_in_month() is asked only about a real month.
    if (m < 1 || m > 12 || d < 1 || d > svc::days_in_month(m, y)) return std::nullopt;
    svc::Date r = svc::date_of(m, d, y);
    if (r == 0) return std::nullopt;
    return r;
  }
  if (s.find('/') == std::string::npos) return std::nullopt;
  auto r = svc::parse_date(s, reference_year);
  if (!r || *r == 0) return std::nullopt;
  return r;
}

// Writes `n` as `width` digits, zeros in front, ending at `end`.
char* digits(char* end, unsigned n, int width) {
  for (int i = 0; i < width; ++i, n /= 10) *--end = static_cast<char>('0' + n % 10);
  return end;
}

std::string iso_date(svc::Date d) {
  if (d == 0) return {};
  auto v = svc::ymd_of(d);
  // digits() has room for exactly four digits and takes no sign, so other years go through
  // snprintf().
  if (v.year < 0 || v.year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.year, v.month, v.day);
    return buf;
  }
  // Fixed places: year at 0 to 3, dashes at 4 and 7, month at 5 and 6, day at 8 and 9.
  char buf[10];
  digits(buf + 10, static_cast<unsigned>(v.day), 2);
  buf[7] = '-';
  digits(buf + 7, static_cast<unsigned>(v.month), 2);
  buf[4] = '-';
  digits(buf + 4, static_cast<unsigned>(v.year), 4);
  return std::string(buf, 10);
}

// A time of 0 gives an empty field, as a date of 0 does in iso_date().
std::string hhmm(svc::Time t) { return t == 0 ? std::string() : svc::format_time24(t); }

std::string hours2(std::int64_t span) {
  std::int64_t h = common::hours_x100(span);
  // The sign is written separately because h / 100 loses it below one hour: -50 hundredths must
  // give "-0.50", not "0.50".
  std::string s = h < 0 ? "-" : "";
  if (h < 0) h = -h;
  s += std::to_string(h / 100);
  const auto cents = static_cast<unsigned>(h % 100);
  s += '.';
  s += static_cast<char>('0' + cents / 10);
  s += static_cast<char>('0' + cents % 10);
  return s;
}

std::string utf8(std::string_view cp437) { return svc::cp437_to_utf8(svc::clip_view(cp437)); }

// The result contains a comma, so append_field() puts the name in quotes.
std::string name_of(const data::NameGroup& n) {
  // As the reports print it: last, first and middle.
  std::string s(n.LAST.clipped());
  s += ", ";
  s += n.FIRST.clipped();
  if (!n.MID.blank()) {
    s += ' ';
    s += n.MID.clipped();
  }
  return utf8(s);
}

// A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
// doubled: a"b becomes "a""b".
void append_field(std::string& to, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    to += s;
    return;
  }
  to += '"';
  for (char c : s) {
    if (c == '"') to += '"';
    to += c;
  }
  to += '"';
}

// The rows go out in pieces of about 64 KiB.
class Csv {
 public:
  // A flush comes only at the end of a row, so the buffer may pass 64 KiB by one row; the extra
  // 1024 bytes spare a reallocation for rows of usual length.
  explicit Csv(std::ostream& out) : out_(out) { buf_.reserve(kPiece + 1024); }
  // Sends out what is left when write_csv() returns early. On the normal path flush() is called by
  // hand first, so that the stream can still be tested.
  ~Csv() { flush(); }
  // A copy would hold the same unwritten rows and send them out a second time.
  Csv(const Csv&) = delete;
  Csv& operator=(const Csv&) = delete;
  template <class... T>
  void row(const T&... fields) {
    bool first = true;
    ((first ? void() : void(buf_ += ','), append_field(buf_, std::string_view(fields)), first = false), ...);
    end_row();
  }
  // A row that begins with fields written already (`done`, without the
  // comma after it).
  template <class... T>
  void row_after(std::string_view done, const T&... fields) {
    // `done` is already escaped and goes in as it is; passing it through append_field() would
    // quote the whole of it as one field.
    buf_ += done;
    ((buf_ += ',', append_field(buf_, std::string_view(fields))), ...);
    end_row();
  }
  void flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  void end_row() {
    buf_ += "\r\n";
    if (buf_.size() >= kPiece) flush();
  }
  std::ostream& out_;
  std::string buf_;
};

// The in punch that waits for its out punch; `in` means something only while `set` is true. It is
// a copy because the next read replaces the file's record.
struct Pending {
  bool set = false;
  data::VtiRec in;
};

}  // namespace

std::string csv_field(std::string_view s) {
  std::string q;
  append_field(q, s);
  return q;
}

std::string usage() {
  return "Usage: vrlexport (--pairs | --totals day|week|period) [options]\n"
         "Writes the punches of a Vorlane! site as CSV for payroll.\n"
         "\n"
         "  --pairs              one row per punch pair; a punch without its partner\n"
         "                       is a row of its own, flagged\n"
         "  --totals PERIOD      hours per employee per day, per week or for the whole\n"
         "                       range (day, week or period)\n"
         "  --by-account         totals per account as well\n"
         "  --week-start DAY     the first day of a week: sunday (default) to saturday\n"
         "  --from DATE          the first date taken (YYYY-MM-DD or mm/dd/yy)\n"
         "  --to DATE            the last date taken\n"
         "  --employee N         one employee number\n"
         "  --dept LIST          departments, separated by \",\"\n"
         "  --archive NAME       an archive copy of the time-card file instead of the\n"
         "                       active one\n"
         "  --output FILE, -o FILE  write to FILE instead of standard output\n"
         "  --dir DIR            the program directory (default: the current directory)\n";
}

// Stops at the first mistake and returns it in `error`; the options are usable only when that is
// empty.
ParsedArgs parse_args(const std::vector<std::string>& args, int reference_year) {
  ParsedArgs p;
  Options& o = p.options;
  bool mode_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value of the present one and moves `i` past it, so the loop
    // does not see it as an option. On false the error is already set.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) {
        p.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--pairs") {
      if (mode_given) p.error = "give one of --pairs and --totals";
      o.mode = Mode::Pairs;
      mode_given = true;
    } else if (a == "--totals") {
      if (mode_given) p.error = "give one of --pairs and --totals";
      if (!value(v)) return p;
      o.mode = Mode::Totals;
      mode_given = true;
      if (v == "day")
        o.period = Period::Day;
      else if (v == "week")
        o.period = Period::Week;
      else if (v == "period")
        o.period = Period::Whole;
      else
        p.error = "--totals takes day, week or period, not \"" + v + "\"";
    } else if (a == "--by-account") {
      o.by_account = true;
    } else if (a == "--week-start") {
      if (!value(v)) return p;
      std::string l;
      for (char c : v) l += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      int found = -1;
      // Takes the full name or its first three letters in either case: "Sat" becomes "sat" and
      // gives 6.
      for (int d = 0; d < 7; ++d)
        if (l == kDays[d] || (l.size() == 3 && std::string_view(kDays[d]).substr(0, 3) == l)) found = d;
      if (found < 0) p.error = "--week-start takes a weekday name, not \"" + v + "\"";
      o.week_start = found < 0 ? 0 : found;
    } else if (a == "--from" || a == "--to") {
      if (!value(v)) return p;
      auto d = parse_any_date(v, reference_year);
      if (!d)
        p.error = a + ": \"" + v + "\" is not a date (YYYY-MM-DD or mm/dd/yy)";
      else
        (a == "--from" ? o.from : o.to) = *d;
    } else if (a == "--employee") {
      if (!value(o.employee)) return p;
      if (o.employee.empty() || o.employee.size() > 9) p.error = "--employee takes an employee number of 1 to 9 characters";
    } else if (a == "--dept") {
      if (!value(o.dept)) return p;
      if (o.dept.size() > 70) p.error = "--dept: the list is longer than 70 characters";
    } else if (a == "--archive") {
      if (!value(o.archive)) return p;
      if (!common::valid_base_name(o.archive))
        p.error = "--archive takes an archive name of 1 to 8 letters, digits or underscores";
    } else if (a == "--output" || a == "-o") {
      if (!value(o.output)) return p;
    } else if (a == "--dir") {
      if (!value(o.program_dir)) return p;
    } else {
      p.error = "unknown option \"" + a + "\"";
    }
    // Checked once for all branches, so a branch may set an error and simply run on.
    if (!p.error.empty()) return p;
  }
  if (!mode_given) p.error = "give --pairs or --totals";
  else if (o.from != 0 && o.to != 0 && o.to < o.from) p.error = "--to is before --from";
  else if (o.by_account && o.mode == Mode::Pairs) p.error = "--by-account goes with --totals";
  return p;
}

common::QbeRec filter_of(const Options& o) {
  common::QbeRec q;
  q.FROM_DATE = o.from;
  q.TO_DATE = o.to;
  q.EMP.assign(svc::upper(o.employee));
  q.DEPT.assign(svc::upper(o.dept));
  // USE is "Y" only when at least one condition was given.
  bool any = o.from != 0 || o.to != 0 || !o.employee.empty() || !o.dept.empty();
  q.USE.assign(any ? "Y" : "N");
  return q;
}

// Returns either a path or an error text. For an archive the name is looked up in the archive
// library, not guessed from the directory.
Source find_timecards(const Options& o) {
  Source s;
  std::string dir = common::with_slash(o.program_dir.empty() ? svc::current_directory() : o.program_dir);
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(dir + "VRLSET.DAT", svc::OpenMode::Shared) != svc::kOk) {
    s.error = "no site in " + dir + " (VRLSET.DAT: " + vts.error() + ")";
    return s;
  }
  vts.set_order();
  if (vts.next() != svc::kOk) {
    s.error = "the setup file of " + dir + " holds no setup record";
    return s;
  }
  std::string data_dir = vts.rec.DATA_PATH.blank() ? dir : common::with_slash(vts.rec.DATA_PATH.clipped());
  common::FileNames names = common::file_names(vts.rec, dir, data_dir);
  if (o.archive.empty()) {
    s.path = names.VTIME;
    if (s.path.empty()) s.error = "the setup names no valid time-card file";
    return s;
  }
  svc::RecFile<data::DbfRec> dbf;
  if (dbf.open(names.DBFILES, svc::OpenMode::Shared) != svc::kOk) {
    s.error = "the archive library cannot be read: " + dbf.error();
    return s;
  }
  // The record is emptied before the name goes in, so the key search is not affected by old
  // contents.
  dbf.clear();
  dbf.rec.FILENAME.assign(svc::upper(o.archive));
  if (dbf.get(data::DbfRec::NAME_KEY) != svc::kOk) {
    s.error = "no archive named " + svc::upper(o.archive) + " in the archive library";
    return s;
  }
  // An archive entry without a path of its own lies in the data directory.
  s.path = (dbf.rec.PATH.blank() ? data_dir : common::with_slash(dbf.rec.PATH.clipped())) +
           dbf.rec.FILENAME.str() + ".DAT";
  return s;
}

std::string write_csv(const Options& o, const std::string& path, std::ostream& out) {
  svc::RecFile<data::VtiRec> f;
  if (f.open(path, svc::OpenMode::Shared) != svc::kOk) return path + ": " + f.error();
  const common::QbeRec q = filter_of(o);
  Csv csv(out);
  common::PunchPairing pairing;
  Pending pending;

  // One of the two records may be null, but not both: the missing side gives empty date and time
  // fields. Employee and account come from the out punch when there is one.
  auto pair_row = [&](const data::VtiRec* in, const data::VtiRec* outp, std::int64_t span, const char* flag) {
    const data::VtiRec& r = outp != nullptr ? *outp : *in;
    csv.row(utf8(r.EMP.view()), name_of(r.EMPNAME), utf8(r.DEPT.view()), utf8(r.ACCOUNT.view()),
            utf8(r.ABS_CODE.view()), in ? iso_date(in->DATE) : "", in ? hhmm(in->ATIME) : "",
            outp ? iso_date(outp->DATE) : "", outp ? hhmm(outp->ATIME) : "", std::to_string(span / svc::kMinute),
            hours2(span), flag);
  };

  // Totals: the punches come employee by employee, so each employee's sums
  // (by account and first day of the period) are kept only until the next
  // employee begins, then moved to the rows.
  struct Who {
    std::string fields;  // employee, name and department as CSV
  };
  struct Row {
    // Index into `people`, so the employee's text is stored once however many rows there are.
    std::size_t who;
    std::string account;
    svc::Date day;
    std::int64_t span;
  };
  // Keyed by account, then by day, which is also the order of an employee's rows. Without
  // --by-account the account is empty and only the day counts.
  std::map<std::pair<std::string, svc::Date>, std::int64_t> sums;
  // The sum last added to: an employee's punches come in date order, so the
  // next pair nearly always belongs to it too.
  std::pair<std::string, svc::Date> last_key;
  // Points into `sums`. Adding to a std::map does not move its elements, so it stays good until
  // clear(), where flush resets it.
  std::int64_t* last_sum = nullptr;
  std::vector<Row> rows;
  std::vector<Who> people;
  // Files the sums under the last entry of `people`, so it must run before the next employee is
  // added. At the first employee `sums` is still empty and the index is not computed.
  auto flush = [&] {
    for (const auto& [k, span] : sums) rows.push_back({people.size() - 1, k.first, k.second, span});
    sums.clear();
    last_sum = nullptr;
  };
  svc::Date first_seen = 0, last_seen = 0;
  auto period_of = [&](svc::Date d) -> svc::Date {
    switch (o.period) {
      case Period::Day: return d;
      // Goes back to the first day of the week; the 7 keeps the remainder from being negative.
      // With week_start 1, a day numbered 0 goes back (0 - 1 + 7) % 7 = 6 days and one numbered 3
      // goes back 2.
      case Period::Week: return d - ((svc::weekday_of(d) - o.week_start + 7) % 7);
      // One key for the whole range, so all of an employee's punches fall into one sum per
      // account.
      case Period::Whole: return 0;
    }
    return d;
  };

  if (o.mode == Mode::Pairs)
    csv.row("employee", "name", "department", "account", "work_code", "in_date", "in_time", "out_date", "out_time",
            "minutes", "hours", "flag");

  // Only the fields the rows and the filter use are read. When those are
  // all in the key's index (totals without accounts, no list filter) the
  // scan never visits the records themselves, and an employee's name and
  // department are read with their first record; one view of the file
  // serves both.
  const bool every_field = o.mode == Mode::Pairs || o.by_account || !q.DEPT.blank() || !q.ACCOUNT.blank() ||
                           !q.CODE.blank();
  std::vector<std::string_view> fields = {"EMP", "DATE", "ATIME", "PUNCH"};
  if (every_field) fields.insert(fields.end(), {"EMPNAME", "DEPT", "ACCOUNT", "ABS_CODE"});
  f.read_only(fields);
  if (f.begin_read() != svc::kOk) return path + ": " + f.error();
  f.clear(svc::Fill::Low);  // from the key's first entry: no bound to test each record against
  f.set(data::VtiRec::EMP_KEY);
  f.clear();
  std::string last_emp;
  int rc;
  while ((rc = f.next()) == svc::kOk) {
    const data::VtiRec& r = f.rec;
    // A punch left out by the filter is not fed to the pairing either.
    if (q.in_use() && common::ANL_QBE(q, 7, r) != common::kQbeTake) continue;
    bool new_emp = people.empty() || r.EMP.view() != last_emp;
    if (new_emp) {
      // The scan read only the key fields, so name and department must be fetched before they are
      // put into `w` below.
      if (!every_field && f.get_pos_in_scan(f.position()) != svc::kOk) return path + ": " + f.error();
      // The earlier employee's open punch gets its row first, so that it is not paired with a
      // punch of the new one.
      if (o.mode == Mode::Pairs && pending.set) pair_row(&pending.in, nullptr, 0, "no_out");
      pending.set = false;
      flush();
      last_emp.assign(r.EMP.view());
      Who w;
      append_field(w.fields, utf8(r.EMP.view()));
      w.fields += ',';
      append_field(w.fields, name_of(r.EMPNAME));
      w.fields += ',';
      append_field(w.fields, utf8(r.DEPT.view()));
      people.push_back(std::move(w));
    }
    if (first_seen == 0 || r.DATE < first_seen) first_seen = r.DATE;
    if (r.DATE > last_seen) last_seen = r.DATE;
    common::PunchPairing::Line l = pairing.feed(r);
    // Two in punches in a row: the earlier one has no partner and goes out flagged before the new
    // one takes its place.
    if (!l.out) {
      if (o.mode == Mode::Pairs && pending.set) pair_row(&pending.in, nullptr, 0, "no_out");
      pending.set = true;
      pending.in = r;
      continue;
    }
    std::int64_t span = common::span_of(l.elapsed);
    if (o.mode == Mode::Pairs) {
      if (l.paired)
        pair_row(&pending.in, &r, span, "");
      else
        pair_row(nullptr, &r, 0, "no_in");
    } else if (l.paired) {
      // The whole span counts for the day of the in punch: in at 22:00 on Monday and out at 06:00
      // on Tuesday gives 8 hours on Monday. The account is the one of the out punch.
      const svc::Date day = period_of(l.in_date);
      const std::string_view account = o.by_account ? r.ACCOUNT.clipped() : std::string_view();
      // The map is searched only when account or day differs from the pair before.
      if (last_sum == nullptr || day != last_key.second || account != last_key.first) {
        last_key = {std::string(account), day};
        last_sum = &sums[last_key];
      }
      *last_sum += span;
    }
    pending.set = false;
  }
  // Running out of records is the normal end; any other code is a read fault and must not pass for
  // a complete export.
  if (rc != svc::kErrNoMore) return path + ": " + f.error();
  if (f.end_read() != svc::kOk) return path + ": " + f.error();
  // No further employee follows to trigger this for the last one. An employee without a complete
  // pair has no sums and so no totals row.
  flush();
  if (o.mode == Mode::Pairs) {
    if (pending.set) pair_row(&pending.in, nullptr, 0, "no_out");
    csv.flush();
    // The stream is tested only after the flush, since a failed write may show no earlier.
    return out ? std::string() : "the output could not be written";
  }

  const char* first_col = o.period == Period::Day ? "date" : o.period == Period::Week ? "week_start" : "from";
  if (o.by_account) {
    if (o.period == Period::Whole)
      csv.row("employee", "name", "department", "account", "from", "to", "minutes", "hours");
    else
      csv.row("employee", "name", "department", "account", first_col, "minutes", "hours");
  } else {
    if (o.period == Period::Whole)
      csv.row("employee", "name", "department", "from", "to", "minutes", "hours");
    else
      csv.row("employee", "name", "department", first_col, "minutes", "hours");
  }
  // The dates asked for are printed when given; an open end shows the first or last punch date
  // that passed the filter.
  const std::string from = iso_date(o.from != 0 ? o.from : first_seen);
  const std::string to = iso_date(o.to != 0 ? o.to : last_seen);
  for (const Row& k : rows) {
    const Who& w = people[k.who];
    std::string minutes = std::to_string(k.span / svc::kMinute);
    if (o.by_account) {
      if (o.period == Period::Whole)
        csv.row_after(w.fields, utf8(k.account), from, to, minutes, hours2(k.span));
      else
        csv.row_after(w.fields, utf8(k.account), iso_date(k.day), minutes, hours2(k.span));
    } else if (o.period == Period::Whole) {
      csv.row_after(w.fields, from, to, minutes, hours2(k.span));
    } else {
      csv.row_after(w.fields, iso_date(k.day), minutes, hours2(k.span));
    }
  }
  csv.flush();
  return out ? std::string() : "the output could not be written";
}

}  // namespace vrlexport
