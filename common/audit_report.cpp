/*
 * Turns journal entries into two reports, a listing of the entries and a table of what rounding
 * did to punch times, each as text or CSV. Both scans read the journal once in record order and
 * drop entries through the same filter. The listing is written while reading; the rounding is
 * first summed into rows, which a separate call prints. A scan counts as complete only when it
 * ends with kErrNoMore. Either scan changes the order, position and current record of the handle
 * it is given.
 */
#include "common/audit_report.h"

#include <charconv>
#include <cstdio>
#include <algorithm>
#include <unordered_map>

#include "common/names.h"
#include "services/core/picture.h"

namespace common {
namespace {

// Clears `ok` on a bad number but never sets it, so one flag can cover several calls. A minus sign
// passes here, so the caller has to check the range.
int number(std::string_view s, bool& ok) {
  int n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  ok = ok && ec == std::errc{} && p == s.data() + s.size() && !s.empty();
  return n;
}

std::string clock_text(svc::Date d, svc::Time t) {
  if (d == 0) return "";
  std::string s = svc::format_date(d);
  if (t > 0) {
    // Times count hundredths of a second from 1, with 0 for no time: 2880001 becomes 28800
    // seconds, shown as 08:00:00.
    long secs = (t - 1) / 100;
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
    s += buf;
  }
  return s;
}

std::string recorded_text(svc::Date d, svc::Time t) {
  if (d == 0) return "";
  return svc::format_date(d) + " " + svc::format_time24(t);
}

std::string csv_field(std::string_view v) {
  // Only a comma, a quote or a line break makes quotes necessary. Quotes inside are doubled, so
  // a"b is written as "a""b".
  bool quote = v.find_first_of(",\"\r\n") != std::string_view::npos;
  if (!quote) return std::string(v);
  std::string s = "\"";
  for (char c : v) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + '"';
}

void csv_row(std::ostream& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out << ',';
    out << csv_field(fields[i]);
  }
  out << "\r\n";
}

std::string iso(svc::Date d) {
  if (d == 0) return "";
  svc::Ymd y = svc::ymd_of(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y.year, y.month, y.day);
  return buf;
}

std::string iso_time(svc::Time t, bool seconds) {
  // Midnight is 1, not 0, so it still prints as 00:00 while a missing time stays empty.
  if (t <= 0) return "";
  long s = (t - 1) / 100;
  char buf[16];
  if (seconds) std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 3600, s / 60 % 60);
  return buf;
}

// Both ends of the date range are included, and a 0 leaves that end open. The caller picks the
// date to test: the listing uses the entry's date, the rounding the clock date of the punch.
bool takes(const AuditFilter& f, const data::JrnRec& e, svc::Date when) {
  if (!f.employee.empty() && e.EMP.clipped() != f.employee) return false;
  if (f.from != 0 && when < f.from) return false;
  if (f.to != 0 && when > f.to) return false;
  return true;
}

std::int64_t seconds_of(svc::Date d, svc::Time t) {
  // Counting from the day number keeps differences right across midnight: 23:58 recorded as 00:00
  // of the next day gives 120. The cast comes before the multiplication because day numbers above
  // 24855 times 86400 do not fit 32 bits.
  return static_cast<std::int64_t>(d) * 86400 + (t > 0 ? (t - 1) / 100 : 0);
}

std::string who(const data::JrnRec& e) {
  std::string s = "#" + e.EMP.str();
  std::string n = last_first(e.EMPNAME);
  // A name that comes back empty or as a bare ", " is left out, so only the number shows.
  if (n != ", " && !n.empty()) s += " " + n;
  return s;
}

}  // namespace

// Takes 2024-03-07, 3/7/2024 or 3/7/24. Parts that are not numbers and dates that do not exist
// give nothing.
std::optional<svc::Date> parse_cli_date(std::string_view s, int reference_year) {
  bool ok = true;
  int y = 0, m = 0, d = 0;
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    y = number(s.substr(0, 4), ok);
    m = number(s.substr(5, 2), ok);
    d = number(s.substr(8, 2), ok);
  } else {
    auto a = s.find('/');
    auto b = a == std::string_view::npos ? a : s.find('/', a + 1);
    // Also catches a text with no slash at all, since `b` then takes over npos from `a`.
    if (b == std::string_view::npos) return std::nullopt;
    m = number(s.substr(0, a), ok);
    d = number(s.substr(a + 1, b - a - 1), ok);
    std::string_view ys = s.substr(b + 1);
    y = number(ys, ok);
    // Only a two-digit year is expanded, with the help of the reference year; any length other
    // than two or four is refused.
    if (ys.size() == 2) y = svc::expand_year(y, reference_year);
    else if (ys.size() != 4) ok = false;
  }
  // The month is checked before days_in_month() is called with it, so that call gets 1 to 12 only.
  // This also stops negative parts such as "-3/7/2024".
  if (!ok || m < 1 || m > 12 || y < 1801 || y > 9999 || d < 1 || d > svc::days_in_month(m, y)) return std::nullopt;
  return svc::date_of(m, d, y);
}

// Returns the number of entries written, or -1 when the scan broke off; what was written by then
// stays in `out`. The CSV heading appears even when no entry passes the filter.
std::int64_t write_log(svc::RecFile<data::JrnRec>& j, const AuditFilter& f, std::ostream& out, bool csv) {
  if (csv)
    csv_row(out, {"date", "time", "kind", "user", "station", "employee", "name", "punch", "raw_date", "raw_time",
                  "recorded_date", "recorded_time", "abs_code", "account", "before", "after", "reason", "detail",
                  "count"});
  std::int64_t n = 0;
  j.set_order(0);
  int rc;
  while ((rc = j.next()) == svc::kOk) {
    const data::JrnRec& e = j.rec;
    if (!takes(f, e, e.DATE)) continue;
    ++n;
    if (csv) {
      csv_row(out, {iso(e.DATE), iso_time(e.TIME, true), e.KIND.str(), e.USERID.str(), e.STATION.str(), e.EMP.str(),
                    e.EMP.blank() ? "" : last_first(e.EMPNAME), e.PUNCH.str(), iso(e.RAW_DATE),
                    iso_time(e.RAW_TIME, true), iso(e.REC_DATE), iso_time(e.REC_TIME, false), e.ABS_CODE.str(),
                    e.ACCOUNT.str(), e.BEFORE.str(), e.AFTER.str(), e.REASON.str(), e.DETAIL.str(),
                    e.COUNT != 0 ? std::to_string(e.COUNT) : ""});
      continue;
    }
    std::string line = clock_text(e.DATE, e.TIME) + "  " + e.KIND.str();
    // Pads to column 28 so that the employees line up; the max keeps a longer line from being cut.
    line.resize(std::max<std::size_t>(line.size(), 28), ' ');
    if (!e.EMP.blank()) line += who(e) + "  ";
    if (!e.USERID.blank()) line += "by " + e.USERID.str() + " ";
    if (!e.STATION.blank()) line += "at " + e.STATION.str();
    out << line << "\n";
    // Only these two kinds get the line that sets the time read beside the time recorded.
    if (e.KIND == data::journal_kind::kPunch || e.KIND == data::journal_kind::kOpenIn) {
      out << "    " << (e.PUNCH == "O" ? "Out" : "In ") << "  read " << clock_text(e.RAW_DATE, e.RAW_TIME)
          << "  recorded " << recorded_text(e.REC_DATE, e.REC_TIME);
      if (!e.ACCOUNT.blank()) out << "  account " << e.ACCOUNT.str();
      if (!e.ABS_CODE.blank()) out << "  code " << e.ABS_CODE.str();
      out << "\n";
    }
    if (!e.BEFORE.blank()) out << "    before: " << e.BEFORE.str() << "\n";
    if (!e.AFTER.blank()) out << "    after:  " << e.AFTER.str() << "\n";
    if (!e.REASON.blank()) out << "    reason: " << e.REASON.str() << "\n";
    if (!e.DETAIL.blank() || e.COUNT != 0) {
      out << "    " << e.DETAIL.str();
      if (e.COUNT != 0) out << (e.DETAIL.blank() ? "" : "; ") << e.COUNT << " records";
      out << "\n";
    }
  }
  j.stop();
  // Any code but kErrNoMore means the journal was not read to its end, so the count would be too
  // low.
  return rc == svc::kErrNoMore ? n : -1;
}

bool rounding_rows(svc::RecFile<data::JrnRec>& j, const AuditFilter& f, std::vector<RoundingRow>& rows) {
  rows.clear();
  // One pass in record order (the file's own order, the fastest read),
  // summing into a row per employee and week; sorted at the end.
  std::unordered_map<std::string, std::size_t> at;
  std::string key;
  j.set_order(0);
  int rc;
  while ((rc = j.next()) == svc::kOk) {
    const data::JrnRec& e = j.rec;
    if (e.KIND != data::journal_kind::kPunch || e.RAW_DATE == 0) continue;
    if (!takes(f, e, e.RAW_DATE)) continue;
    // Goes back to the day with weekday 0, so a punch on weekday 3 moves back three days. The
    // clock date decides, so a punch rounded past midnight stays in the week it was made.
    const svc::Date week = e.RAW_DATE - svc::weekday_of(e.RAW_DATE);
    key.assign(e.EMP.view());
    // The week goes in as raw bytes of fixed length at the end, so two different pairs of employee
    // and week cannot give the same key.
    key.append(reinterpret_cast<const char*>(&week), sizeof week);
    // The map holds an index and not a pointer, because push_back may move the rows. For a new key
    // the index is the size before the row is added, which is where it lands.
    auto [it, fresh] = at.try_emplace(key, rows.size());
    if (fresh) {
      RoundingRow r;
      r.employee = e.EMP.str();
      r.name = last_first(e.EMPNAME);
      r.week = week;
      rows.push_back(std::move(r));
    }
    RoundingRow& r = rows[it->second];
    // Positive when the recorded time is later than the clock: 07:53 recorded as 08:00 gives 420.
    std::int64_t d = seconds_of(e.REC_DATE, e.REC_TIME) - seconds_of(e.RAW_DATE, e.RAW_TIME);
    if (e.PUNCH == "O") {
      ++r.out_punches;
      r.out_seconds += d;
    } else {
      ++r.in_punches;
      r.in_seconds += d;
    }
  }
  j.stop();
  // On a failed read the rows hold partial sums, unsorted, and must not be printed.
  if (rc != svc::kErrNoMore) return false;
  std::sort(rows.begin(), rows.end(), [](const RoundingRow& a, const RoundingRow& b) {
    // Employees compare as text, not as numbers; the weeks of one employee run from old to new.
    return a.employee != b.employee ? a.employee < b.employee : a.week < b.week;
  });
  return true;
}

std::string minutes_text(std::int64_t seconds) {
  // Hundredths of a minute, half away from zero.
  std::int64_t a = seconds < 0 ? -seconds : seconds;
  // Adding 30 before dividing by 60 rounds to the nearest hundredth: 100 seconds give 10030 / 60 =
  // 167, shown as 1.67. Even one second gives 2, so "-0.00" cannot occur.
  std::int64_t h = (a * 100 + 30) / 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", seconds < 0 ? "-" : "", static_cast<long long>(h / 100),
                static_cast<long long>(h % 100));
  return buf;
}

std::string hours_text_of(std::int64_t seconds) {
  std::int64_t a = seconds < 0 ? -seconds : seconds;
  std::int64_t h = (a * 100 + 1800) / 3600;
  char buf[32];
  // Up to 17 seconds round to 0 hundredths of an hour, so the sign is dropped there to avoid
  // "-0.00"; -18 seconds give "-0.01".
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", seconds < 0 && h != 0 ? "-" : "", static_cast<long long>(h / 100),
                static_cast<long long>(h % 100));
  return buf;
}

void write_rounding(const std::vector<RoundingRow>& rows, std::ostream& out, bool csv) {
  // The totals add up seconds, not the rounded texts, so they can differ from the sum of the
  // printed column: three rows of 100 seconds show 1.67 each, but the total is 5.00.
  RoundingRow total;
  for (const auto& r : rows) {
    total.in_punches += r.in_punches;
    total.out_punches += r.out_punches;
    total.in_seconds += r.in_seconds;
    total.out_seconds += r.out_seconds;
  }
  if (csv) {
    csv_row(out, {"employee", "name", "week", "in_punches", "in_minutes", "out_punches", "out_minutes",
                  "net_paid_minutes", "net_paid_hours"});
    auto row = [&](const RoundingRow& r, std::string emp, std::string name, std::string week) {
      csv_row(out, {std::move(emp), std::move(name), std::move(week), std::to_string(r.in_punches),
                    minutes_text(r.in_seconds), std::to_string(r.out_punches), minutes_text(r.out_seconds),
                    minutes_text(r.net_seconds()), hours_text_of(r.net_seconds())});
    };
    for (const auto& r : rows) row(r, r.employee, r.name, iso(r.week));
    row(total, "TOTAL", "", "");
    return;
  }
  char buf[160];
  out << "Rounding of punch times: recorded minus clock, in minutes\n"
         "(paid = Out - In: positive when the employee is paid for more than the clock shows)\n\n";
  std::snprintf(buf, sizeof buf, "%-9s %-17s %-8s %4s %8s %4s %8s %8s %6s\n", "Employee", "Name", "Week of", "Ins",
                "In min", "Outs", "Out min", "Paid min", "Hours");
  out << buf;
  out << std::string(80, '-') << "\n";
  for (const auto& r : rows) {
    // The precisions cut a long employee number or name to its column, so the figures after it
    // stay in line; the CSV form keeps both whole.
    std::snprintf(buf, sizeof buf, "%-9.9s %-17.17s %-8s %4lld %8s %4lld %8s %8s %6s\n", r.employee.c_str(),
                  r.name.c_str(), svc::format_date(r.week).c_str(), static_cast<long long>(r.in_punches),
                  minutes_text(r.in_seconds).c_str(), static_cast<long long>(r.out_punches),
                  minutes_text(r.out_seconds).c_str(), minutes_text(r.net_seconds()).c_str(),
                  hours_text_of(r.net_seconds()).c_str());
    out << buf;
  }
  out << std::string(80, '-') << "\n";
  std::snprintf(buf, sizeof buf, "%-9s %-17s %-8s %4lld %8s %4lld %8s %8s %6s\n", "TOTAL", "", "",
                static_cast<long long>(total.in_punches), minutes_text(total.in_seconds).c_str(),
                static_cast<long long>(total.out_punches), minutes_text(total.out_seconds).c_str(),
                minutes_text(total.net_seconds()).c_str(), hours_text_of(total.net_seconds()).c_str());
  out << buf;
}

}  // namespace common
