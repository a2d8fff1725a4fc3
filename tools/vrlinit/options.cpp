/*
 * Turns the command line into a ParsedArgs in one pass over the arguments, followed by checks that
 * need the whole line. Problems are not thrown: the first one is kept as text in the result, and
 * the caller decides what to print and which exit code to use. Values are checked as they are
 * read, while directories are collected and counted at the end. The have_ flags record which
 * administrator details were given as options.
 */
#include "tools/vrlinit/options.h"

#include <cctype>
#include <charconv>

#include "tools/vrlmigrate/migrate.h"

namespace vrlinit {
namespace {

// Accepts a whole string of decimal digits. "12x" fails because parsing stops before the end, "-5"
// parses but fails the sign test, and a number too large for 64 bits sets ec.
bool parse_count(std::string_view s, std::int64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

// "EMPLOYEES:PUNCHES", for example 1000:1000000.
bool parse_size(std::string_view s, BulkSize& size) {
  auto colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  std::int64_t e = 0, p = 0;
  // Both halves must be complete numbers: "5:" fails on the empty half and "1:2:3" fails because
  // "2:3" stops at its colon.
  if (!parse_count(s.substr(0, colon), e) || !parse_count(s.substr(colon + 1), p)) return false;
  // At least one employee is required, while zero punches are allowed. The upper limit also keeps
  // the cast to int in range.
  if (e < 1 || e > 999999) return false;
  size.employees = static_cast<int>(e);
  size.punches = p;
  return true;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string usage() {
  return "Usage: vrlinit [options] PROGRAM_DIR [DATA_DIR]\n"
         "       vrlinit --fix-permissions DIR [--group NAME]\n"
         "\n"
         "Creates a Vorlane! site: the program directory PROGRAM_DIR with the setup\n"
         "file VRLSET.DAT, the printer ports VRLPORTS.CFG, the help files and the user\n"
         "guide, and the data directory DATA_DIR (default PROGRAM_DIR/DATA/) with every\n"
         "data file and the report library, printer models and help windows. The first\n"
         "administrator is asked for on the terminal unless given by options.\n"
         "The directories are made 2770 and the files 0660 for the owner and the\n"
         "site's group: nobody else can read or change them. Both directories must be\n"
         "new or empty; one that already holds other files is refused.\n"
         "\n"
         "Options:\n"
         "  --admin-user ID          the administrator's user id (1 to 10 characters)\n"
         "  --admin-password PW      the administrator's password (1 to 10 characters)\n"
         "  --admin-name LAST,FIRST  the administrator's name (default Administrator)\n"
         "  --company NAME           the company name printed on reports\n"
         "  --demo                   add a sample company to try every screen and report\n"
         "  --size EMPLOYEES:PUNCHES add a large company for benchmarks, e.g. 1000:1000000\n"
         "  --database CONNINFO      keep the data files on a PostgreSQL server, for\n"
         "                           example \"host=db1 dbname=vrl user=vrl\"; the\n"
         "                           password goes in ~/.pgpass or PGPASSWORD, never here\n"
         "  --group NAME             the group of the site's users (default: yours)\n"
         "  --fix-permissions DIR    close DIR, a site's program or data directory, and\n"
         "                           everything in it to other users\n"
         "  --force                  replace an existing site (its data is lost)\n"
         "  --help                   show this text\n"
         "  --version                show the version and the libraries in use\n"
         "\n"
         "Exit codes: 0 done, 1 failure, 2 bad command line, 3 a site already exists.\n";
}

ParsedArgs parse_args(const std::vector<std::string>& args) {
  ParsedArgs r;
  std::vector<std::string> positional;
  // Keeps the first message and lets the loop run on, so a --help later on the line is still seen.
  auto fail = [&](std::string why) {
    if (r.error.empty()) r.error = std::move(why);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even if it starts with a dash, and advances i so that
    // the loop does not read it again as an option. When the line ends first, it records the error
    // and leaves out untouched.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        fail(a + " needs a value");
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      r.help = true;
    } else if (a == "--force") {
      r.options.force = true;
    } else if (a == "--demo") {
      r.options.demo = true;
    } else if (a == "--size") {
      BulkSize size;
      if (value(v)) {
        if (parse_size(v, size)) r.options.size = size;
        else fail("--size takes EMPLOYEES:PUNCHES, for example 1000:1000000");
      }
    } else if (a == "--admin-user") {
      if (value(v)) {
        // Upper-cased before the check, so the form that is stored is the form that was tested.
        // The password below keeps its case.
        r.options.admin.user_id = upper(v);
        r.have_user = true;
        if (auto why = user_id_problem(r.options.admin.user_id); !why.empty()) fail(why);
      }
    } else if (a == "--admin-password") {
      if (value(v)) {
        r.options.admin.password = v;
        r.have_password = true;
        if (auto why = password_problem(v); !why.empty()) fail(why);
      }
    } else if (a == "--admin-name") {
      if (value(v)) {
        parse_name(v, r.options.admin);
        r.have_name = true;
      }
    } else if (a == "--database") {
      if (value(v)) {
        r.options.database = v;
        if (auto why = vrlmigrate::conninfo_problem(v); !why.empty()) fail(why);
      }
    } else if (a == "--group") {
      if (value(v)) r.options.group = v;
    } else if (a == "--fix-permissions") {
      if (value(v)) r.options.fix_dir = v;
    } else if (a == "--company") {
      if (value(v)) r.options.company = v;
    } else if (a.size() > 1 && a[0] == '-') {
      fail("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  // Help needs no directories, so the checks below must not run and complain about them.
  if (r.help) return r;
  // Fixing permissions works on its own directory and returns before a program directory is
  // demanded.
  if (!r.options.fix_dir.empty()) {
    if (!positional.empty()) fail("--fix-permissions takes no other directory");
    return r;
  }
  // Checked after the loop because the two options may come in either order.
  if (r.options.demo && r.options.size) fail("choose one of --demo and --size");
  if (positional.empty()) fail("no program directory given");
  if (positional.size() > 2) fail("too many directories given");
  if (!positional.empty()) r.options.program_dir = positional[0];
  // With one directory given, data_dir stays as it was, and the usage text names PROGRAM_DIR/DATA/
  // as the default.
  if (positional.size() > 1) r.options.data_dir = positional[1];
  // Without --admin-name the empty name goes through the same routine as a typed one.
  if (!r.have_name) parse_name("", r.options.admin);
  return r;
}

}  // namespace vrlinit
