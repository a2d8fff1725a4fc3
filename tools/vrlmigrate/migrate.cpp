/*
 * Copies a site's record files from one side, SQLite files or server tables, to the other and then
 * switches the DATABASE setting. migrate reads the present setting, and copy_site lets a Run copy
 * file after file, starting with the setup record that tells where the rest lie. Run keeps both
 * handles of each copied file open, so verify can compare the counts and the exclusive opens keep
 * other programs out. Replacing VRL.CFG is the step that commits: a Failure before it leaves the
 * programs on the old side. The source handles are released after that step.
 */
#include "tools/vrlmigrate/migrate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/config.h"
#include "common/intent.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/journal.h"
#include "data/punch_id.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/permissions.h"

namespace vrlmigrate {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDatabase = "DATABASE";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// The code becomes the exit code of the program; migrate catches this at the top and prints the
// text.
struct Failure : std::runtime_error {
  int code;
  Failure(int c, const std::string& why) : std::runtime_error(why), code(c) {}
};

std::string count_text(std::int64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, counting it, are a multiple of three: in
    // 1234567 that is at i = 1 (six left) and i = 4 (three left), giving "1,234,567 records".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + (n == 1 ? " record" : " records");
}

// A file's name as the site knows it on either side: its directory and name.
std::string short_name(const std::string& path) {
  // "/srv/vrl/DATA/VTIME.DAT" becomes "DATA/VTIME.DAT"; a bare file name stays as it is.
  fs::path p(path);
  std::string dir = p.parent_path().filename().string();
  return dir.empty() ? p.filename().string() : dir + "/" + p.filename().string();
}

// One file copied: its source and target handles, kept open to the end,
// and the tables kept inside it.
struct Copied {
  // The common base lets one list hold pairs of different record types, and the virtual destructor
  // lets that list free them.
  virtual ~Copied() = default;
  std::string label;
  virtual std::int64_t source_count() = 0;
  virtual std::int64_t target_count() = 0;
  virtual std::string source_error() = 0;
  virtual std::string target_error() = 0;
  virtual void close_target() = 0;
};

// The guests are declared after the two handles, so they are also destroyed before them.
// close_target clears the guests entirely, their source handles included, which is why verify has
// to run earlier: afterwards the guests would be missing from its count.
template <class T>
struct Pair : Copied {
  svc::RecFile<T> from, to;
  std::vector<std::unique_ptr<Copied>> guests;  // closed before their hosts
  std::int64_t source_count() override { return from.records(); }
  std::int64_t target_count() override { return to.records(); }
  std::string source_error() override { return from.error(); }
  std::string target_error() override { return to.error(); }
  void close_target() override {
    guests.clear();
    to.close();
  }
};

// Holds what was copied so far and the paths already seen. The calls follow a fixed order: the
// copies, verify, close_targets, release. If a Failure ends the run midway, the destructor closes
// what is open.
class Run {
 public:
  Run(const Options& o, std::ostream& out) : opt_(o), out_(out) {}

  // source and target make opposite choices from the same direction, one handle at a time, so both
  // sides can be open in one process.
  template <class T>
  void source(svc::RecFile<T>& f) const {
    if (opt_.direction == Direction::ToServer) f.use_files();
    else f.use_server(opt_.conninfo);
  }
  template <class T>
  void target(svc::RecFile<T>& f) const {
    if (opt_.direction == Direction::ToServer) f.use_server(opt_.conninfo);
    else f.use_files();
  }

  // Copies the file at `path`; nullptr when it is not there and need not
  // be. A file copied already (two names for one) is not copied again.
  template <class T>
  Pair<T>* copy(const std::string& path, bool required) {
    // The path is noted before the file is opened, so a missing file is not tried again either. A
    // null result thus means absent or already handled, and callers with optional files must test
    // for it.
    if (!seen_.insert(fs::path(path).lexically_normal().string()).second) return nullptr;
    auto p = std::make_unique<Pair<T>>();
    p->label = short_name(path);
    source(p->from);
    // Exclusive, and held until release(): a record written to the source after its copy would be
    // lost at the switch.
    int rc = p->from.open(path, svc::OpenMode::Exclusive);
    if (rc == svc::kErrFileNotFound && !required) {
      out_ << "  " << p->label << ": not there, nothing to copy\n";
      return nullptr;
    }
    if (rc == svc::kErrInUse)
      throw Failure(kInUse, "a program has the site open (" + p->from.error() +
                                "); end every program of the site and run vrlmigrate again");
    if (rc != svc::kOk) throw Failure(kFailed, path + ": " + p->from.error());
    make_target(p->to, path);
    copy_records(*p, p->label);
    // The pointer stays good until release(): when files_ grows, it moves the owning pointers and
    // not the Pair objects.
    Pair<T>* raw = p.get();
    files_.push_back(std::move(p));
    return raw;
  }

  // A table kept inside a time-card file (the punch journal, the stations'
  // punch ids), opened within each side's handle by `open` (made there when
  // missing) and copied after its host.
  template <class G, class Open>
  void copy_guest(Pair<data::VtiRec>& host, Open&& open) {
    // The guest is given to its host after a complete copy, so verify finds it there and
    // close_target closes it before the time-card file.
    auto g = std::make_unique<Pair<G>>();
    g->label = host.label + " " + std::string(G::decl().base);
    if (open(g->from, host.from) != svc::kOk) throw Failure(kFailed, g->label + ": " + g->from.error());
    if (open(g->to, host.to) != svc::kOk) throw Failure(kFailed, g->label + ": " + g->to.error());
    copy_records(*g, g->label);
    host.guests.push_back(std::move(g));
  }

  // Every count on both sides; throws at the first that differs.
  std::pair<int, std::int64_t> verify() {
    // Guests count as tables of their own: a time-card file with its journal and punch ids adds
    // three to the total.
    int tables = 0;
    std::int64_t records = 0;
    auto check = [&](Copied& c) {
      std::int64_t a = c.source_count(), b = c.target_count();
      // A negative count is a failed count. Without these tests two failures could compare as
      // equal.
      if (a < 0) throw Failure(kFailed, c.label + ": cannot count the source: " + c.source_error());
      if (b < 0) throw Failure(kFailed, c.label + ": cannot count the copy: " + c.target_error());
      if (a != b)
        throw Failure(kFailed, c.label + ": the copy holds " + count_text(b) + ", the source " + count_text(a));
      ++tables;
      records += a;
    };
    for (auto& f : files_) {
      check(*f);
      // The common base does not show guests, and time-card files are the ones that get them, so
      // the cast picks those out.
      if (auto* vti = dynamic_cast<Pair<data::VtiRec>*>(f.get()))
        for (auto& g : vti->guests) check(*g);
    }
    return {tables, records};
  }

  // Closes the copies (sources stay open until release()).
  void close_targets() {
    // Last copied, first closed. This happens before VRL.CFG names the copies, so the programs do
    // not find them held open.
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) (*it)->close_target();
  }
  void release() {
    while (!files_.empty()) files_.pop_back();
  }

 private:
  template <class T>
  void make_target(svc::RecFile<T>& to, const std::string& path) {
    // Sets the side for this handle. file_exists and remove_file below take just a path and go by
    // the process-wide setting, which migrate points at the same side.
    target(to);
    // What an earlier, stopped run (or an earlier stay on this side) left.
    if (svc::file_exists(path)) {
      if (svc::remove_file(path) != svc::kOk)
        throw Failure(kFailed, path + ": the old copy cannot be removed");
    }
    if (opt_.direction == Direction::ToFiles) {
      // An archive directory named on the server may never have been made here.
      const std::string dir = fs::path(path).parent_path().string();
      std::error_code ec;
      if (!fs::is_directory(dir, ec))
        if (auto why = svc::make_site_dir(dir, static_cast<gid_t>(-1)); !why.empty()) throw Failure(kFailed, why);
    }
    // The old copy is gone by now, so the records go into a new, empty file.
    if (to.create(path) != svc::kOk) throw Failure(kFailed, path + ": " + to.error());
    if (to.open(path, svc::OpenMode::Exclusive) != svc::kOk) throw Failure(kFailed, path + ": " + to.error());
  }

  template <class T>
  void copy_records(Pair<T>& p, const std::string& label) {
    if (svc::copy_records(p.from, p.to) != svc::kOk) {
      // A copy can fail on either side; the target's error is shown when it has one, otherwise the
      // source's.
      std::string why = p.to.errcode() != svc::kOk ? p.to.error() : p.from.error();
      throw Failure(kFailed, label + ": " + why);
    }
    out_ << "  " << label << ": " << count_text(p.to.records()) << "\n";
    // Flushed so that progress shows after each table during a long copy.
    out_.flush();
  }

  // A reference, so the options must outlive the Run and have their connection string filled in
  // before the first copy.
  const Options& opt_;
  std::ostream& out_;
  std::set<std::string> seen_;
  std::vector<std::unique_ptr<Copied>> files_;
};

// The fallback takes the place of a blank path field; other paths are given a closing slash so
// that a file name can follow.
std::string dir_of(std::string_view text, const std::string& fallback) {
  std::string d = trim(svc::clip_view(text));
  return d.empty() ? fallback : common::with_slash(d);
}

// Writes `path` in full under a temporary name, then renames it into place.
void replace_file(const std::string& path, const std::string& text) {
  // The temporary file lies in the same directory, so the rename stays within one file system and
  // swaps the file in one step: a reader sees the old text or the new, not a part.
  const std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Failure(kFailed, temp + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than offered, so the loop goes on from `done`; a call interrupted
    // by a signal is simply repeated.
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  // The contents reach the disk before the rename. In the other order a power cut could leave the
  // final name on an incomplete file.
  bool ok = done == text.size() && ::fsync(fd) == 0;
  // close stands first in the condition so that it runs even when the write has failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    // Kept before unlink, which may change errno.
    int e = errno;
    ::unlink(temp.c_str());
    throw Failure(kFailed, path + " cannot be written: " + std::strerror(e));
  }
  std::string dir = fs::path(path).parent_path().string();
  if (int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    (void)::fsync(d);  // the rename itself survives a power cut
    ::close(d);
  }
}

// A missing file reads as empty text. To migrate that is a site without a DATABASE setting, so a
// move to the server then writes a new VRL.CFG.
std::string read_text(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The setup record is copied first because its fields give the data directory and the file names
// for the rest. Setup, employees and the time-card file in use must exist; the others may be
// absent.
void copy_site(Run& run, const std::string& program_dir) {
  auto* vts = run.copy<data::VtsRec>(program_dir + "VRLSET.DAT", true);
  // The copy has already read through this handle, so the order is set anew to begin at the first
  // record.
  vts->from.set_order();
  if (vts->from.next() != svc::kOk) throw Failure(kFailed, program_dir + "VRLSET.DAT holds no setup record");
  const data::VtsRec setup = vts->from.rec;
  vts->from.stop();
  const std::string data_dir = dir_of(setup.DATA_PATH.clipped(), program_dir);
  const common::FileNames n = common::file_names(setup, program_dir, data_dir);

  run.copy<data::EmpRec>(n.EMPWIN, true);
  run.copy<data::VrlRec>(n.VCOMM, false);
  run.copy<data::VtoRec>(n.VTODO, false);
  run.copy<data::MesRec>(n.MESYS, false);
  run.copy<data::CodRec>(n.CODES, false);
  run.copy<data::Cm1Rec>(n.CODES1, false);
  run.copy<data::Cm2Rec>(n.CODES2, false);
  run.copy<data::DefRec>(n.VRLLIB, false);
  run.copy<data::PriRec>(n.PRINTERS, false);
  run.copy<data::TokRec>(n.PRTCODE, false);
  run.copy<common::IntentRec>(common::journal_path(data_dir), false);

  // The time-card files: the one in use, the data directory's own, and
  // every archive copy in the library.
  std::vector<std::string> timecards{n.VTIME, data_dir + "VTIME.DAT"};
  // The source handle is still open after the copy and serves to read the library's list. The
  // paths are gathered here and copied after the scan has ended.
  if (auto* dbf = run.copy<data::DbfRec>(n.DBFILES, false)) {
    dbf->from.set_order();
    while (dbf->from.next() == svc::kOk) {
      const data::DbfRec& e = dbf->from.rec;
      if (e.KIND != "VTI" || !common::valid_base_name(e.FILENAME.clipped())) continue;
      // An entry with a blank PATH lies in the data directory: FILENAME "OLD1" gives the data
      // directory followed by "OLD1.DAT".
      timecards.push_back(dir_of(e.PATH.clipped(), data_dir) + e.FILENAME.str() + ".DAT");
    }
    dbf->from.stop();
  }
  for (std::size_t i = 0; i < timecards.size(); ++i) {
    // The first entry is the file in use and is required; a listed archive may be gone. A null
    // result also covers a name met twice, whose guests were copied the first time.
    auto* vti = run.copy<data::VtiRec>(timecards[i], i == 0);
    if (!vti) continue;
    run.copy_guest<data::JrnRec>(*vti, [](auto& g, auto& h) { return data::open_journal(g, h); });
    run.copy_guest<data::PidRec>(*vti, [](auto& g, auto& h) { return data::open_punch_ids(g, h); });
  }
  run.copy<data::TrxRec>(n.TIMETRX, false);
  // When the setup already names this file, copy() finds the path in its set and does nothing.
  run.copy<data::TrxRec>(data_dir + "TIMETRX.DAT", false);
}

}  // namespace

// Serves the string typed on the command line as well as the one read back from VRL.CFG.
std::string conninfo_problem(const std::string& conninfo) {
  if (trim(conninfo).empty()) return "the connection string is blank";
  return svc::server_setting_problem(conninfo);
}

std::string usage() {
  return "Usage: vrlmigrate --to-server CONNINFO PROGRAM_DIR\n"
         "       vrlmigrate --to-files PROGRAM_DIR\n"
         "\n"
         "Moves the data files of the Vorlane! site in PROGRAM_DIR between SQLite files\n"
         "and a PostgreSQL server: every data file, the archive copies the library\n"
         "lists and the punch journals, with their record positions and keys. When\n"
         "every record count matches, the DATABASE setting of VRL.CFG is switched:\n"
         "the programs use the other side from their next start. The side copied from\n"
         "is left as it was; tables or files of the same names on the other side are\n"
         "replaced. Every program of the site must be ended first.\n"
         "\n"
         "CONNINFO is a connection string such as \"host=db1 dbname=vrl user=vrl\". It\n"
         "may not carry a password: put the password in ~/.pgpass (or the file\n"
         "PGPASSFILE names) or in PGPASSWORD.\n"
         "\n"
         "Options:\n"
         "  --to-server CONNINFO  copy the SQLite files to the server and switch to it\n"
         "  --to-files            copy the server's tables to SQLite files and switch\n"
         "\n"
         "Exit codes: 0 done, 1 failure (the site is left as it was), 2 bad command\n"
         "line, 3 a program has the site open.\n";
}

ParsedArgs parse_args(const std::vector<std::string>& args) {
  ParsedArgs r;
  std::vector<std::string> positional;
  // The first error is kept: a lone "--to-server" reports the missing connection string, not the
  // missing directory noticed later.
  auto fail = [&](std::string why) {
    if (r.error.empty()) r.error = std::move(why);
  };
  auto choose = [&](Direction d) {
    // Giving the same switch twice is refused too, because the direction is no longer None.
    if (r.options.direction != Direction::None) fail("choose one of --to-server and --to-files");
    r.options.direction = d;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--to-server") {
      choose(Direction::ToServer);
      // The next argument is taken as it stands, even if it begins with "-", and the index moves
      // past it so that it is not read as the directory.
      if (i + 1 >= args.size()) fail("--to-server needs a connection string");
      else r.options.conninfo = args[++i];
    } else if (a == "--to-files") {
      choose(Direction::ToFiles);
    } else if (a.size() > 1 && a[0] == '-') {
      fail("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (r.options.direction == Direction::None) fail("choose one of --to-server and --to-files");
  if (r.options.direction == Direction::ToServer && r.error.empty())
    if (auto why = conninfo_problem(r.options.conninfo); !why.empty()) fail(why);
  if (positional.empty()) fail("no program directory given");
  if (positional.size() > 1) fail("too many directories given");
  if (!positional.empty()) r.options.program_dir = positional[0];
  return r;
}

// Returns the text with DATABASE set to `conninfo`, or without the setting when that is blank. The
// first active line is replaced where it stands, further ones are dropped, and other lines are
// kept.
std::string with_database(const std::string& cfg_text, const std::string& conninfo) {
  std::istringstream in(cfg_text);
  std::string out, line;
  bool placed = false;
  const std::string setting = std::string(kDatabase) + " = " + conninfo + "\n";
  const std::string note = "# The server that holds the site's data files (vrlmigrate, vrlinit --database).\n";
  while (std::getline(in, line)) {
    std::string t = trim(line);
    auto eq = t.find('=');
    // Letter case and blanks around the name do not matter, so "database=x" is found, while a line
    // starting with "#" stays a comment.
    if (!t.starts_with("#") && eq != std::string::npos && upper(trim(t.substr(0, eq))) == kDatabase) {
      if (!conninfo.empty() && !placed) out += setting;
      else if (conninfo.empty() && out.ends_with("\n" + note)) out.resize(out.size() - note.size() - 1);
      // Set even when the setting is being removed; it stops a second DATABASE line from being
      // written.
      placed = true;
      continue;
    }
    // getline took the line end off. A last line that had none gains one, so text added below
    // starts on its own line.
    out += line + "\n";
  }
  if (!conninfo.empty() && !placed) {
    // The blank line set before the note is the extra character taken off again above: "A = 1\n"
    // becomes "A = 1\n\n" with note and setting, and removing the setting gives "A = 1\n" back.
    if (!out.empty() && !out.ends_with("\n\n")) out += "\n";
    out += note + setting;
  }
  return out;
}

int migrate(const Options& o, std::ostream& out, std::ostream& err) {
  // A copy of its own, since moving to files takes the connection string from VRL.CFG and not from
  // the command line.
  Options opt = o;
  try {
    std::error_code ec;
    if (!fs::is_directory(opt.program_dir, ec)) throw Failure(kFailed, opt.program_dir + " is not a directory");
    const std::string program_dir = common::with_slash(fs::absolute(opt.program_dir).lexically_normal().string());
    const std::string cfg_path = program_dir + std::string(common::kConfigName);
    const std::string cfg_text = read_text(cfg_path);
    // A blank value means the site is on SQLite files. Both directions test it, so a site is not
    // copied onto the side it already uses.
    const std::string current = trim(common::Config::parse(cfg_text).get(kDatabase, ""));
    if (opt.direction == Direction::ToServer && !current.empty())
      throw Failure(kFailed, "the site is on a server already (" + cfg_path + ": DATABASE = " + current + ")");
    if (opt.direction == Direction::ToFiles) {
      if (current.empty()) throw Failure(kFailed, "the site's data files are SQLite files already (" + cfg_path + ")");
      if (auto why = conninfo_problem(current); !why.empty()) throw Failure(kFailed, cfg_path + ": " + why);
      opt.conninfo = current;
    }
    // The target side is the process's own: removing what an earlier run
    // left there and making the new tables or files.
    svc::set_site_server(opt.direction == Direction::ToServer ? opt.conninfo : std::string());
    // The setup file goes by its name alone on the server, as the programs name it.
    svc::set_site_home(program_dir);

    out << (opt.direction == Direction::ToServer ? "Copying the SQLite files of " + program_dir + " to the server\n"
                                                 : "Copying the site " + program_dir + " from the server to SQLite files\n");
    Run run(opt, out);
    copy_site(run, program_dir);
    // A differing count throws here, before VRL.CFG is touched.
    auto [tables, records] = run.verify();
    out << "Checked: " << tables << (tables == 1 ? " table, " : " tables, ") << count_text(records)
        << "; every count is the same on both sides.\n";
    run.close_targets();
    // Uses the text read at the start, so the other settings and comments carry over.
    replace_file(cfg_path, with_database(cfg_text, opt.direction == Direction::ToServer ? opt.conninfo : ""));
    // The sources stay locked until the switch is made, so no program can start on the old side
    // and write there in between.
    run.release();
    out << (opt.direction == Direction::ToServer
                ? "VRL.CFG names the server now: the programs use it from their next start.\n"
                  "The SQLite files were left as they were and are no longer used.\n"
                : "VRL.CFG names no server now: the programs use the SQLite files from their next start.\n"
                  "The server's tables were left as they were and are no longer used.\n");
    return kDone;
  } catch (const Failure& f) {
    err << "vrlmigrate: " << f.what() << "\n";
    // Left out for a site in use, whose message already says what to do.
    if (f.code == kFailed) err << "vrlmigrate: the site was not switched; it stays as it was\n";
    return f.code;
  }
}

}  // namespace vrlmigrate
