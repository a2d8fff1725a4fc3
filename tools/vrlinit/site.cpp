/*
 * Builds a complete site from the options: it checks them, resolves the two directories, then
 * writes the program files, the record files with their delivered contents and the administrator's
 * record. create_site drives the whole sequence and keeps its checks ahead of the first change on
 * disk. While a SiteServer object lives, the same record-file code works on server tables instead
 * of SQLite files, so that object has to exist before a record file is touched. Faults travel up
 * as SiteError. The permission repair, the identity checks and the name parsing stand apart and
 * can be called alone.
 */
#include "tools/vrlinit/site.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "common/config.h"
#include "data/journal.h"
#include "data/password.h"
#include "services/sys/permissions.h"
#include "services/sys/ports.h"
#include "tools/vrlinit/company.h"
#include "tools/vrlinit/delivered.h"
#include "tools/vrlinit/embedded.h"
#include "tools/vrlinit/files.h"
#include "tools/vrlinit/guide.h"
#include "tools/vrlmigrate/migrate.h"

namespace vrlinit {
namespace fs = std::filesystem;

namespace {

// Compared in resolve_paths with the path including its closing "/", so 59 characters and the
// slash just fit.
constexpr std::size_t kDataPathWidth = 60;  // VTS:DATA_PATH
constexpr const char* kAdminEmp = "0001";
constexpr std::string_view kHelpFiles[] = {"VRL.HLP", "VRLCARD.HLP", "VRLPRINT.HLP"};
constexpr std::string_view kPorts[] = {"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2"};

// Relative paths start at the current directory, and ".." is resolved in the text alone, without
// looking at links: run in /srv, "a/../vrl" gives "/srv/vrl/". Callers append file names directly,
// so the closing slash matters.
std::string as_dir(const fs::path& p) {
  std::string s = fs::absolute(p).lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// With the error_code a path that cannot be examined counts as absent instead of throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// While it lives, every record file opened or made is on the server
// `conninfo` names (SQLite files when blank), as in the programs.
struct SiteServer {
  // The settings belong to the process, and the destructor blanks them rather than restoring
  // earlier ones. Two of these with a server must therefore not overlap: the end of the inner one
  // would send the outer one's files back to SQLite.
  SiteServer(const std::string& conninfo, const std::string& program_dir) : on(!conninfo.empty()) {
    if (!on) return;
    svc::set_site_server(conninfo);
    svc::set_site_home(program_dir);
  }
  ~SiteServer() {
    if (!on) return;
    svc::set_site_server({});
    svc::set_site_home({});
  }
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;
  bool on;
};

// A record file with the sidecars SQLite and the open-for-one-station lock
// leave beside it, or its table on the server.
void remove_record_file(const std::string& path, bool server) {
  // A table that is not there is no error, so this can run over the full list of names after an
  // unfinished run.
  if (server) {
    if (svc::file_exists(path) && svc::remove_file(path) != svc::kOk)
      throw SiteError(path + ": the old table cannot be removed from the server");
    return;
  }
  std::error_code ec;
  // The -wal and -shm files belong to the old database; left behind, they could be taken for the
  // log of the new one of the same name. Removing a missing file is no error.
  for (const char* suffix : {"", "-wal", "-shm", ".lck"}) fs::remove(path + suffix, ec);
}

void write_text(const std::string& path, std::string_view bytes) {
  // A file of a replaced site goes first, so that the new one gets the
  // site's mode instead of keeping the old one's.
  std::error_code ec;
  fs::remove(path, ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a disk that fills up on the last bytes still shows in the
  // stream state tested next.
  f.close();
  if (!f && (errno == ENOSPC || errno == EDQUOT)) throw SiteError(svc::fault_text(svc::kErrDiskFull, path));
  if (!f) throw SiteError("cannot write " + path);
}

gid_t site_group(const std::string& name) {
  gid_t gid = svc::group_id(name);
  if (gid == static_cast<gid_t>(-1)) throw SiteError("there is no group named " + name);
  return gid;
}

void make_dir(const std::string& dir, gid_t gid) {
  if (auto why = svc::make_site_dir(dir, gid); !why.empty()) throw SiteError(why);
}

// A site's directories get the site's group and mode, so a directory that
// already holds someone's files (a home directory, "/") is not taken over.
// One that already has the site's mode is the rest of an unfinished run.
void refuse_foreign_dir(const std::string& dir) {
  std::error_code ec;
  // A directory that does not exist yet passes, as make_dir creates it later, and so does an empty
  // one.
  if (!fs::is_directory(dir, ec) || fs::is_empty(dir, ec) || ec) return;
  struct stat st {};
  // The mask 07777 drops the file type but keeps the set-group-id bit, so the mode must match in
  // full.
  if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 07777) == svc::kSiteDirMode) return;
  throw SiteError(dir + " already holds other files; a site is made in a new or empty directory");
}

// Printers and ports are paired by position: the first default printer gets LPT1, the fourth LPT4.
// DATA_PATH fits its field because resolve_paths has refused longer paths.
data::VtsRec setup_record(const SitePaths& paths, const Options& opt) {
  data::VtsRec v;
  v.COMPANY = opt.company;
  v.PRINT_TO = "A";
  data::Text<20>* names[] = {&v.PRINTER1, &v.PRINTER2, &v.PRINTER3, &v.PRINTER4};
  data::Text<4>* ports[] = {&v.PORT1, &v.PORT2, &v.PORT3, &v.PORT4};
  for (std::size_t i = 0; i < 4; ++i) {
    *names[i] = kDefaultPrinters[i];
    *ports[i] = kPorts[i];
  }
  v.BEEPS = "Y";
  v.OP_MODE = "S";
  v.ACCT_METHOD = "S";
  v.ACCT_CODES = "U";
  v.BC_DELAY = 3;
  v.DATA_PATH = paths.data_dir;
  v.TICKLER = "Y";
  v.EMP_FILTER = "A";
  v.FORM_FEED = "Y";
  v.PAGE_LEN = 60;
  v.SPOOL = "N";
  return v;
}

// The dates come from the clock passed in, so a fixed clock gives the same record again. The
// password is left out here; create_site adds it as a verifier.
data::EmpRec admin_record(const Admin& a, const svc::Clock& clock) {
  data::EmpRec e;
  e.EMPNAME.LAST = a.last;
  e.EMPNAME.FIRST = a.first;
  e.EMP = kAdminEmp;
  e.STATUS = "FTIME";
  e.EXEMPT = "Y";
  e.TITLE = "Administrator";
  e.HIRED = clock.today();
  e.SENIORITY = clock.today();
  e.USERID = a.user_id;
  e.LEVEL = 1;
  return e;
}

// The site settings, each with its default in a comment; the demo company
// turns the forgotten punch-out rule on.
std::string site_settings(bool demo, const std::string& database) {
  std::string s =
      "# Vorlane! site settings (see vrl.cfg(5)). A setting left out has its default.\n"
      "\n"
      "# The switch that signs on at level 1 while no level-1 user has a password.\n"
      "# RESCUE_SWITCH = KORMEX\n"
      "\n"
      "# YES: changing or deleting a punch in vrl asks for a reason (journaled).\n"
      "# CHANGE_REASON = NO\n"
      "\n"
      "# A punch-in older than this many hours is a forgotten punch-out: the\n"
      "# station punches In for a new shift and tells the supervisor.\n";
  s += demo ? "MAX_SHIFT_HOURS = 16\n" : "# MAX_SHIFT_HOURS = 16\n";
  s += "\n"
       "# The PostgreSQL server that holds the data files, as a connection string\n"
       "# without a password (that goes in ~/.pgpass or PGPASSWORD). Left out: the\n"
       "# SQLite files of the data directory. Move a site with vrlmigrate(1).\n";
  // A blank `database` leaves an example that stays a comment; otherwise the line is active and
  // names the server for the programs.
  s += database.empty() ? "# DATABASE = host=db1 dbname=vrl user=vrl\n" : "DATABASE = " + database + "\n";
  return s;
}

// Needs the program directory to exist, and the SiteServer in place, because VRLSET.DAT is a
// record file and goes to the server with the data files.
void write_program_files(const SitePaths& paths, const Options& opt) {
  for (auto name : kHelpFiles) {
    auto text = embedded(name);
    // An empty text means the help file is missing from the program itself, so making the site
    // stops instead of delivering an empty file.
    if (text.empty()) throw SiteError("vrlinit was built without " + std::string(name));
    write_text(paths.program_dir + std::string(name), text);
  }
  write_text(paths.program_dir + "USERGIDE.DOC", user_guide_doc(embedded("USERGIDE.TXT")));
  // The port reader's own default: every port to a file in the program
  // directory, with the other kinds shown in comments.
  write_text(paths.program_dir + std::string(svc::kPortConfigName), svc::default_port_config(paths.program_dir));

  write_text(paths.program_dir + std::string(common::kConfigName), site_settings(opt.demo, opt.database));

  svc::RecFile<data::VtsRec> vts;
  std::string path = paths.program_dir + "VRLSET.DAT";
  must(vts, vts.create(path), "create");
  must(vts, vts.open(path), "open");
  vts.rec = setup_record(paths, opt);
  // Comes after setup_record so that the demo's values replace the general ones.
  if (opt.demo) demo_setup(vts.rec);
  must(vts, vts.add(), "add");
  vts.close();
}

}  // namespace

// A blank group becomes gid -1, which stands for keeping the group. The work goes on to a count
// and a list of errors, so a false result can still mean that many entries were changed.
bool fix_site_permissions(const std::string& dir, const std::string& group, std::ostream& log) {
  const gid_t gid = group.empty() ? static_cast<gid_t>(-1) : site_group(group);
  if (!fs::is_directory(dir)) throw SiteError(dir + " is not a directory");
  // Everything below DIR becomes 2770 or 0660: a directory given by mistake
  // ("/", a home directory) would lose its modes, so DIR must be a site's.
  const std::string base = as_dir(dir);
  // Either directory of a site is accepted: the program directory by VRL.CFG or VRLSET.DAT, the
  // data directory by one of the data files. The test comes before the first change.
  bool site = exists(base + "VRL.CFG") || exists(base + "VRLSET.DAT");
  for (auto name : kDataFiles) site = site || exists(base + std::string(name) + ".DAT");
  if (!site) throw SiteError(dir + " is not a site's program or data directory; nothing was changed");
  svc::PermissionFix fix = svc::fix_permissions(dir, gid);
  for (const auto& e : fix.errors) log << "cannot change " << e << "\n";
  log << fix.changed << (fix.changed == 1 ? " entry" : " entries") << " of " << dir
      << " changed: directories 2770, files 0660\n";
  return fix.errors.empty();
}

std::string user_id_problem(std::string_view id) {
  if (svc::clip_view(id).empty()) return "the administrator's user id may not be blank";
  if (id.size() > 10) return "a user id has at most 10 characters";
  for (unsigned char c : id) {
    // A "." marks a badge read at the station, a "/" ends the id on the
    // command lines the programs pass on, and blanks cannot be told apart
    // from the padding of the field.
    if (c == '.' || c == '/' || c == ' ') return "a user id may not contain '.', '/' or blanks";
    // Together with the test above, this leaves the codes 33 to 126. The bytes of a UTF-8 letter
    // such as é lie above that and are refused.
    if (c < 32 || c > 126) return "a user id is made of letters, digits and punctuation";
  }
  return "";
}

// The length counts bytes, not letters. Unlike in a user id, blanks within the password and bytes
// above 127 are accepted, so a UTF-8 é uses two of the ten.
std::string password_problem(std::string_view password) {
  if (svc::clip_view(password).empty()) return "the password may not be blank";
  if (password.size() > 10) return "a password has 1 to 10 characters";
  for (unsigned char c : password)
    if (c < 32 || c == 127) return "a password may not contain control characters";
  return "";
}

void parse_name(std::string_view text, Admin& admin) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
  };
  // The first comma divides the name: "A , B, C" gives last "A" and first "B, C". Without a comma
  // substr takes the whole text as the last name. "Administrator" steps in when both parts are
  // blank, so ",B" keeps a blank last name.
  auto comma = text.find(',');
  admin.last = trim(text.substr(0, comma));
  admin.first = comma == std::string_view::npos ? "" : trim(text.substr(comma + 1));
  if (admin.last.empty() && admin.first.empty()) admin.last = "Administrator";
}

SitePaths resolve_paths(const Options& opt) {
  if (opt.program_dir.empty()) throw SiteError("no program directory given");
  SitePaths p;
  p.program_dir = as_dir(opt.program_dir);
  // A program directory /srv/vrl without a data directory gives /srv/vrl/DATA/, 14 characters. A
  // path that is too long is refused rather than cut, since a cut path would name another
  // directory.
  p.data_dir = opt.data_dir.empty() ? p.program_dir + "DATA/" : as_dir(opt.data_dir);
  if (p.data_dir.size() > kDataPathWidth)
    throw SiteError("the data directory " + p.data_dir + " is longer than the " + std::to_string(kDataPathWidth) +
                    " characters the setup record holds; choose a shorter one");
  return p;
}

void refuse_foreign_dirs(const SitePaths& paths) {
  refuse_foreign_dir(paths.program_dir);
  refuse_foreign_dir(paths.data_dir);
}

// The setup record is looked for first, then the data files, so a run that stopped before writing
// VRLSET.DAT is still found by what it left. The SiteServer ends with this call, before
// create_site makes its own.
std::string existing_site_file(const SitePaths& paths, const std::string& database) {
  SiteServer server(database, paths.program_dir);
  auto there = [&](const std::string& f) { return server.on ? svc::file_exists(f) : exists(f); };
  std::string setup = paths.program_dir + "VRLSET.DAT";
  if (there(setup)) return setup;
  for (auto base : kDataFiles) {
    std::string f = paths.data_dir + std::string(base) + ".DAT";
    if (there(f)) return f;
  }
  return "";
}

Outcome create_site(const Options& opt, const svc::Clock& clock, std::ostream& log) {
  // From here to the foreign-directory check nothing is changed, so a bad option or an existing
  // site leaves the disk as it was.
  if (auto why = user_id_problem(opt.admin.user_id); !why.empty()) throw SiteError(why);
  if (auto why = password_problem(opt.admin.password); !why.empty()) throw SiteError(why);
  SitePaths paths = resolve_paths(opt);
  const gid_t gid = site_group(opt.group);
  if (!opt.database.empty())
    if (auto why = vrlmigrate::conninfo_problem(opt.database); !why.empty()) throw SiteError(why);

  if (!existing_site_file(paths, opt.database).empty()) {
    if (!opt.force) return Outcome::SiteExists;
    log << "Replacing the site in " << paths.program_dir << "\n";
  } else {
    // Asked just when no site was found: the directories of a site being replaced hold files by
    // nature and would be refused.
    refuse_foreign_dirs(paths);
  }
  // Declared before `files`, so it outlives the record files opened below.
  SiteServer server(opt.database, paths.program_dir);
  // Runs with --force even when no site was found, which clears sidecars left without their record
  // file.
  if (opt.force) {
    remove_record_file(paths.program_dir + "VRLSET.DAT", server.on);
    for (auto base : kDataFiles) remove_record_file(paths.data_dir + std::string(base) + ".DAT", server.on);
  }
  // The program directory comes first because the data directory lies inside it by default.
  make_dir(paths.program_dir, gid);
  make_dir(paths.data_dir, gid);
  log << "Program directory: " << paths.program_dir << "\n"
      << "Data directory:    " << paths.data_dir << "\n";
  if (server.on) log << "Data files on the server: " << opt.database << "\n";

  write_program_files(paths, opt);

  DataFiles files;
  files.create_all(paths.data_dir);
  add_report_library(files.def);
  add_printers(files.pri);
  add_tokens(files.tok);
  add_windows(files.mes);

  data::EmpRec admin = admin_record(opt.admin, clock);
  // The demo's changes to the record come before the password is set, so the verifier of the
  // chosen password is what gets stored.
  if (opt.demo || opt.size) demo_admin(admin);
  admin.PASSWORD = data::make_verifier(opt.admin.password);
  add(files.emp, admin);

  // With both --demo and a size given, the demo company wins and the bulk data is not made.
  if (opt.demo) {
    add_demo_codes(files);
    add_demo_company(files, admin, clock, log);
  } else if (opt.size) {
    add_demo_codes(files);
    add_bulk(files, *opt.size, clock, log);
  }
  files.close_all();
  log << "Site ready. Start the programs from " << paths.program_dir << "\n";
  return Outcome::Created;
}

// Leaves every file open for the adds that follow in create_site; close_all ends that. The loop
// has to finish before the journal is made, because the journal needs the open handle of the
// time-card file.
void DataFiles::create_all(const std::string& dir) {
  each([&](auto& f) {
    std::string path = dir + std::string(f.base()) + ".DAT";
    must(f, f.create(path), "create");
    must(f, f.open(path), "open");
  });
  // The punch journal lives inside the time-card file.
  svc::RecFile<data::JrnRec> journal;
  must(journal, data::open_journal(journal, vti), "create the journal of");
}

void DataFiles::close_all() {
  each([](auto& f) { f.close(); });
}

}  // namespace vrlinit
