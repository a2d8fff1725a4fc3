// vrlaudit: reads the punch journal of a site. See `vrlaudit --help`.

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "common/about.h"
#include "common/audit_report.h"
#include "common/site.h"
#include "data/journal.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace {

const common::About kAbout{
    "vrlaudit", "the Vorlane! punch journal: history, chain check and rounding summary",
    "Usage: vrlaudit [--dir PROGRAM_DIR] [--file NAME] COMMAND [OPTIONS]\n"
    "\n"
    "Reads the punch journal kept inside the site's time-card file; writes nothing.\n"
    "The program directory (holding VRLSET.DAT) is the current one unless --dir\n"
    "names another; --file reads the journal of another time-card file of the\n"
    "data directory (an archive copy, by its base name).\n"
    "\n"
    "Commands:\n"
    "  log        the history: punches with the clock read and the time recorded,\n"
    "             changes and deletions with who, when, before, after and why\n"
    "  verify     checks the hash chain; exit code 1 at the first broken entry\n"
    "  rounding   per employee and week, recorded minus clock minutes over In and\n"
    "             over Out punches and the paid minutes and hours gained or lost\n"
    "\n"
    "Options of log and rounding:\n"
    "  --employee N          one employee, by number\n"
    "  --from DATE           from this date (yyyy-mm-dd, mm/dd/yy or mm/dd/yyyy)\n"
    "  --to DATE             up to this date\n"
    "  --csv                 CSV (RFC 4180, a header row) instead of readable lines\n"
    "\n"
    "Exit codes: 0 done, 1 the chain is broken or the site cannot be read,\n"
    "2 a bad command line.\n"};

struct Args {
  std::string dir = ".";
  std::string file;
  std::string command;
  common::AuditFilter filter;
  bool csv = false;
  std::string error;
};

int this_year() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

Args parse(int argc, char** argv) {
  Args a;
  std::vector<std::string> v(argv + 1, argv + argc);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string& s = v[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= v.size()) {
        a.error = s + " needs a value";
        return false;
      }
      out = v[++i];
      return true;
    };
    std::string val;
    if (s == "--dir") {
      value(a.dir);
    } else if (s == "--file") {
      if (value(a.file) && !common::valid_base_name(a.file)) a.error = "--file takes a base name such as VTIME";
    } else if (s == "--employee") {
      value(a.filter.employee);
    } else if (s == "--from" || s == "--to") {
      if (!value(val)) break;
      auto d = common::parse_cli_date(val, this_year());
      if (!d) a.error = "not a date: " + val;
      else (s == "--from" ? a.filter.from : a.filter.to) = *d;
    } else if (s == "--csv") {
      a.csv = true;
    } else if (a.command.empty() && (s == "log" || s == "verify" || s == "rounding")) {
      a.command = s;
    } else {
      a.error = "unknown argument: " + s;
    }
    if (!a.error.empty()) break;
  }
  if (a.error.empty() && a.command.empty()) a.error = "no command given";
  if (a.error.empty() && a.command == "verify" && (a.csv || !a.filter.employee.empty() || a.filter.from || a.filter.to))
    a.error = "verify takes no options";
  if (a.error.empty() && a.filter.from && a.filter.to && a.filter.from > a.filter.to)
    a.error = "--from is after --to";
  return a;
}

// The time-card file of the site: the one the setup record names, or --file.
bool time_card_path(const Args& a, std::string& path, std::string& why) {
  std::string dir = a.dir;
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  svc::RecFile<data::VtsRec> vts;
  if (vts.open(dir + "VRLSET.DAT") != svc::kOk) {
    why = "no site here: " + dir + "VRLSET.DAT: " + vts.error();
    return false;
  }
  vts.set_order(0);
  data::VtsRec setup;
  if (vts.next() == svc::kOk) setup = vts.rec;
  vts.close();
  std::string data_dir = setup.DATA_PATH.blank() ? dir : setup.DATA_PATH.str();
  if (data_dir.back() != '/') data_dir += '/';
  if (!a.file.empty()) {
    path = data_dir + a.file + ".DAT";
    return true;
  }
  path = common::file_names(setup, dir, data_dir).VTIME;
  if (path.empty()) {
    why = "the setup record names no valid time-card file";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto rc = common::answer_info_switches(argc, argv, kAbout)) return *rc;
  Args a = parse(argc, argv);
  if (!a.error.empty()) return common::usage_error(kAbout.name, a.error, common::help_text(kAbout));
  std::string path, why;
  if (!time_card_path(a, path, why)) {
    std::cerr << "vrlaudit: " << why << "\n";
    return 1;
  }
  svc::RecFile<data::VtiRec> vtime;
  svc::RecFile<data::JrnRec> journal;
  if (vtime.open(path) != svc::kOk) {
    std::cerr << "vrlaudit: " << path << ": " << vtime.error() << "\n";
    return 1;
  }
  if (data::open_journal(journal, vtime) != svc::kOk) {
    std::cerr << "vrlaudit: the journal of " << path << ": " << journal.error() << "\n";
    return 1;
  }
  if (a.command == "verify") {
    data::ChainCheck c = data::verify_chain(journal);
    if (c.ok) {
      std::cout << path << ": " << c.entries << " journal entries, chain intact\n";
      return 0;
    }
    std::cout << path << ": the chain is broken at entry " << c.broken_at << ": " << c.why << "\n";
    return 1;
  }
  if (a.command == "log") {
    if (common::write_log(journal, a.filter, std::cout, a.csv) < 0) {
      std::cerr << "vrlaudit: " << journal.error() << "\n";
      return 1;
    }
    return 0;
  }
  std::vector<common::RoundingRow> rows;
  if (!common::rounding_rows(journal, a.filter, rows)) {
    std::cerr << "vrlaudit: " << journal.error() << "\n";
    return 1;
  }
  common::write_rounding(rows, std::cout, a.csv);
  return 0;
}
