/*
 * Copies a site's files into a dated directory while its programs run, checks such a directory
 * against its manifest, and puts its files back. backup() repeats backup_once() while a change
 * spanning files is under way; a try fills a hidden directory, notes size, checksum and row counts
 * from the copies, and becomes visible through one rename after the manifest is written. verify()
 * works out the same figures again and compares them. restore() runs verify() first, then takes
 * the locks of the record files, stages the copies beside their targets and renames them into
 * place.
 */
#include "tools/vrlbackup/backup.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "common/site.h"
#include "data/records.h"
#include "services/recfile/backup.h"
#include "services/recfile/recfile.h"
#include "services/sys/permissions.h"

namespace vrlbackup {
namespace fs = std::filesystem;

namespace {

// Written after the copies are made; backups_in() does not count a directory without it as a
// backup.
constexpr const char* kManifest = "MANIFEST";
// The hidden working directories carry the same prefix behind a dot, so backups_in() passes them
// over and the cleanup in backup_once() finds them.
constexpr const char* kPrefix = "VRL-";
// Both are optional: backup_once() skips one that the site does not have.
constexpr const char* kSettings[] = {"VRLPORTS.CFG", "VRL.CFG"};

// Callers append file names directly to the result, so the closing slash must be there. An empty
// string becomes "/".
std::string slash(std::string d) {
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

// lexically_normal() folds ".." by text alone, without looking at the disk: "/srv/site/../bak"
// becomes "/srv/bak/".
std::string absolute_dir(const std::string& d) {
  std::error_code ec;
  return slash(fs::absolute(d, ec).lexically_normal().string());
}

// One file of a backup, as its manifest line has it.
struct Entry {
  std::string kind;  // "db" or "file"
  // Path inside the backup. Its first part, DATA/, PROGRAM/ or EXTRA/, decides in restore() where
  // the file goes.
  std::string rel;
  // Path it was copied from; restore() uses it as the target only for files outside PROGRAM/ and
  // DATA/.
  std::string origin;
  std::uintmax_t bytes = 0;
  std::string sha;
  std::string tables;  // "TABLE=ROWS;..." of a record file
};

struct Manifest {
  std::string site, data, made;
  std::vector<Entry> entries;
};

// Hashes the file in pieces of 65536 bytes, so its size does not matter for memory. Gives an empty
// string when the file cannot be opened.
std::string sha256_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and sets the stream's fail bit, yet its bytes count: a
    // file of 70000 bytes gives 65536, then 4464.
    if (in.gcount() > 0)
      crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(buf.data()),
                                static_cast<unsigned long long>(in.gcount()));
  }
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&st, out);
  // Two hex digits a byte and the closing zero: 2 * 32 + 1 = 65 characters.
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

// The rows of every table of a record file, "TABLE=ROWS;..." in name order;
// with `integrity`, also the engine's full check. Empty and `why` set when
// the file cannot be read.
std::string table_counts(const std::string& path, bool integrity, std::string& why) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    why = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
    // SQLite usually hands back a handle even when the open fails, and it must be closed too;
    // closing a null one does nothing. The message is taken before this because it belongs to the
    // handle.
    sqlite3_close(db);
    return {};
  }
  std::string out;
  // Runs one statement and calls `row` for each result row. Resetting rc to SQLITE_OK keeps the
  // loop stepping, so it ends with SQLITE_DONE or with the code that stopped it; a failed prepare
  // skips the loop and is reported the same way.
  auto step_all = [&](const char* sql, auto&& row) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      row(st);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    // The first fault is kept; a later statement does not write over it.
    if (rc != SQLITE_DONE && why.empty()) why = path + ": " + sqlite3_errmsg(db);
  };
  if (integrity) {
    // The argument 1 stops the check at the first problem. A sound file answers with the single
    // row "ok".
    step_all("PRAGMA integrity_check(1)", [&](sqlite3_stmt* st) {
      const char* r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (!r || std::string(r) != "ok") why = path + ": " + (r ? r : "integrity check failed");
    });
  }
  std::vector<std::string> tables;
  // The order by name makes the text repeatable: verify() compares it as one string with the
  // manifest's. SQLite's own tables, such as sqlite_sequence, are left out.
  step_all("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
           [&](sqlite3_stmt* st) { tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
  for (const auto& t : tables) {
    // Table names cannot be bound as parameters, so the name is quoted as an identifier with inner
    // quotes doubled: a"b becomes "a""b".
    std::string q = "\"";
    for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    q += "\"";
    const std::string sql = "SELECT count(*) FROM " + q;
    step_all(sql.c_str(), [&](sqlite3_stmt* st) {
      if (!out.empty()) out += ';';
      out += t + "=" + std::to_string(sqlite3_column_int64(st, 0));
    });
  }
  sqlite3_close(db);
  // A partial count is not handed out: once `why` is set the result is empty. The caller must
  // therefore pass `why` in empty.
  return why.empty() ? out : std::string();
}

std::string now_text(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char b[64];
  std::strftime(b, sizeof b, format, &tm);
  return b;
}

// Writes the layout that read_manifest() takes apart; a change to the fields has to be made in
// both.
bool write_manifest(const std::string& path, const Manifest& m) {
  std::ofstream f(path, std::ios::trunc);
  f << "vrlbackup 1\nsite " << m.site << "\ndata " << m.data << "\nmade " << m.made << "\n";
  for (const auto& e : m.entries)
    f << e.kind << '\t' << e.rel << '\t' << e.origin << '\t' << e.bytes << '\t' << e.sha << '\t' << e.tables << '\n';
  // A full disk may show only when the buffered text is written out, so the stream is tested after
  // the flush.
  f.flush();
  return static_cast<bool>(f);
}

// Fills `m` from the text. The first line must match exactly, which also turns away an empty or
// missing file.
bool read_manifest(const std::string& path, Manifest& m, std::string& why) {
  std::ifstream f(path);
  std::string line;
  if (!std::getline(f, line) || line != "vrlbackup 1") {
    why = path + " is not a backup's manifest";
    return false;
  }
  while (std::getline(f, line)) {
    if (line.rfind("site ", 0) == 0) m.site = line.substr(5);
    else if (line.rfind("data ", 0) == 0) m.data = line.substr(5);
    else if (line.rfind("made ", 0) == 0) m.made = line.substr(5);
    else {
      std::vector<std::string> parts;
      std::stringstream ss(line);
      for (std::string p; std::getline(ss, p, '\t');) parts.push_back(p);
      // getline() yields no part after a closing tab, so an entry with an empty table list, as the
      // settings files have, splits into 5 parts instead of 6. The empty sixth is put back here.
      if (parts.size() == 5) parts.emplace_back();
      // The count is tested first because the tests after it index into `parts`. verify() and
      // restore() join the relative path to a directory, so an empty one, one starting at the root
      // or one containing ".." is refused.
      if (parts.size() != 6 || (parts[0] != "db" && parts[0] != "file") || parts[1].find("..") != std::string::npos ||
          parts[1].empty() || parts[1][0] == '/') {
        why = path + ": a line that is not a file's: " + line;
        return false;
      }
      Entry e{parts[0], parts[1], parts[2], std::strtoull(parts[3].c_str(), nullptr, 10), parts[4], parts[5]};
      m.entries.push_back(std::move(e));
    }
  }
  return true;
}

// On Linux a new or renamed directory entry is sure to be on disk only after fsync() of the
// directory itself, hence the `dir` form besides the one for files.
void sync_path(const std::string& path, bool dir) {
  int fd = ::open(path.c_str(), (dir ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Replaces `to` if it exists, so a staged copy left by a stopped restore does no harm. On failure
// `why` names the target.
bool copy_plain(const std::string& from, const std::string& to, std::string& why) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    why = (ec == std::errc::no_space_on_device ? svc::fault_text(svc::kErrDiskFull, to) : to + ": " + ec.message());
    return false;
  }
  sync_path(to, false);
  return true;
}

// Where a backup named by the user is: itself, or the newest in a DEST.
std::string backup_dir(const std::string& where) {
  const std::string d = slash(where);
  // A manifest directly in the directory wins over backups below it. When neither is found the
  // name comes back as given, and reading its manifest then fails in verify().
  if (fs::exists(d + kManifest)) return d;
  auto all = backups_in(where);
  return all.empty() ? d : slash(all.back());
}

// A site's setup record and the files it names.
bool site_files(const std::string& site_dir, data::VtsRec& setup, common::FileNames& names, std::string& data_dir,
                std::string& why) {
  svc::RecFile<data::VtsRec> vts;
  // `site_dir` must end in '/', since the file name is appended as it is.
  if (vts.open(site_dir + "VRLSET.DAT") != svc::kOk) {
    why = "no site in " + site_dir + " (" + vts.error() + ")";
    return false;
  }
  vts.set_order();
  // A setup file without a record is no failure here; `setup` then stays as the caller passed it.
  if (vts.next() == svc::kOk) setup = vts.rec;
  // A blank DATA_PATH means that the data lies in the program directory itself.
  data_dir = setup.DATA_PATH.blank() ? site_dir : slash(std::string(setup.DATA_PATH.clipped()));
  names = common::file_names(setup, site_dir, data_dir);
  return true;
}

// What the change journal (common/intent.h) holds: its changes in progress
// and how many were ever begun (positions are never given twice). A change
// that spans files is copied only whole: a backup during which this moves
// is made again.
struct JournalState {
  // Both numbers are needed. A change that begins and ends during the copying leaves `open` at 0
  // before and after, but `begun` goes from, say, 41 to 42 and the states differ.
  long long open = 0, begun = 0;
  bool operator==(const JournalState&) const = default;
};

// The journal is looked for in the directory of the employee file. No journal file gives 0 and 0,
// a settled state.
JournalState journal_state(const std::string& emp_path) {
  JournalState j;
  const std::string path = fs::path(emp_path).parent_path().string() + "/VRLJRNL.DAT";
  if (!fs::exists(path)) return j;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    // One statement reads both numbers, so they belong to the same moment. sqlite_sequence keeps
    // the highest number given out even after the rows are deleted; coalesce() covers a table that
    // never had a row.
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM VRLJRNL), "
                           "coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'VRLJRNL'), 0)",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      j.open = sqlite3_column_int64(st, 0);
      j.begun = sqlite3_column_int64(st, 1);
    } else {
      j.open = -1;  // unreadable: never taken as settled
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return j;
}

// When `unsettled` comes back true the return code is not meant for the user: backup() ignores it
// and tries again.
int backup_once(const BackupOptions& opt, std::ostream& log, bool& unsettled);

}  // namespace

int backup(const BackupOptions& opt, std::ostream& log) {
  constexpr int kTries = 20;
  // 20 tries with 3 seconds after each make the minute named in the last message, besides the time
  // spent copying. Only an unsettled journal is tried again; other failures return at once.
  for (int i = 0; i < kTries; ++i) {
    bool unsettled = false;
    const int rc = backup_once(opt, log, unsettled);
    if (!unsettled) return rc;
    log << "A change that spans files is in progress; the backup starts again in a moment\n" << std::flush;
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  log << "vrlbackup: a change that spans files stayed in progress for a minute; no backup was made\n";
  return kFailed;
}

std::vector<std::string> backups_in(const std::string& dest) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code forms end the loop quietly, so a directory that cannot be read gives an empty
  // list.
  for (fs::directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kPrefix, 0) == 0 && it->is_directory() && fs::exists(it->path() / kManifest))
      out.push_back(it->path().string());
  }
  // The names hold year, month, day and time in fixed width, so sorting by text sorts by age.
  // backup_dir() takes the last as the newest and --keep removes from the front.
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

int backup_once(const BackupOptions& opt, std::ostream& log, bool& unsettled) {
  const std::string site = absolute_dir(opt.site_dir);
  const std::string dest = absolute_dir(opt.dest);
  data::VtsRec setup;
  common::FileNames names;
  std::string data_dir, why;
  if (!site_files(site, setup, names, data_dir, why)) {
    log << "vrlbackup: " << why << "\n";
    return kFailed;
  }
  // Both strings end in '/', so the prefix test compares whole directory names: "/a/data/" is no
  // prefix of "/a/data2/". It refuses a destination inside the data directory as well as one
  // around it.
  if (data_dir.rfind(dest, 0) == 0 || dest.rfind(data_dir, 0) == 0 || dest == site) {
    log << "vrlbackup: the backups must be kept outside the site's directories\n";
    return kFailed;
  }
  // A directory the user already has (a mount point, a shared one) keeps
  // its group and mode: each backup inside it is a private directory anyway.
  std::error_code there;
  if (!fs::is_directory(dest, there))
    if (auto e = svc::make_site_dir(dest, static_cast<gid_t>(-1)); !e.empty()) {
      log << "vrlbackup: " << e << "\n";
      return kFailed;
    }
  // A backup stopped before it was complete leaves only its hidden
  // directory: it goes now.
  std::error_code ec;
  for (fs::directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(std::string(".") + kPrefix, 0) == 0) fs::remove_all(it->path(), ec);

  std::string name = kPrefix + now_text("%Y%m%d-%H%M%S");
  // A second backup within the same second gets "-2" behind its name, the next one "-3".
  for (int n = 2; fs::exists(dest + name); ++n) name = kPrefix + now_text("%Y%m%d-%H%M%S") + "-" + std::to_string(n);
  // Lies in `dest` itself, so that the rename at the end stays within one file system. The closing
  // slash lets relative paths be appended.
  const std::string work = dest + "." + name + "." + std::to_string(::getpid()) + "/";
  // The empty name stands for the working directory itself and comes first, before the directories
  // inside it.
  for (const char* sub : {"", "DATA", "PROGRAM", "EXTRA"}) {
    if (auto e = svc::make_site_dir(work + sub, static_cast<gid_t>(-1)); !e.empty()) {
      log << "vrlbackup: " << e << "\n";
      return kFailed;
    }
  }

  // Taken before the first copy and compared again after the last one; any open change, or the -1
  // of an unreadable journal, puts the backup off.
  const JournalState at_start = journal_state(names.EMPWIN);
  if (at_start.open != 0) {
    unsettled = true;
    fs::remove_all(work, ec);
    return kFailed;
  }
  Manifest m{site, data_dir, now_text("%Y-%m-%d %H:%M:%S"), {}};
  // For failures before the final rename: it removes the working directory, so nothing half made
  // stays behind.
  auto fail = [&](const std::string& text) {
    log << "vrlbackup: " << text << "\n";
    fs::remove_all(work, ec);
    return kFailed;
  };
  // Copies one record file and adds its manifest entry. It reports through the shared `why`, which
  // must be empty on entry because table_counts() treats an earlier text as its own failure.
  auto add_db = [&](const std::string& from, const std::string& rel) -> bool {
    svc::CopyResult c = svc::copy_file_consistent(from, work + rel);
    if (c.code != 0) {
      why = c.text;
      return false;
    }
    // Size, checksum and rows are taken from the copy, not from the live file, which may have
    // changed since. The braces evaluate in order, so `why` is settled when it is tested below.
    Entry e{"db", rel, from, fs::file_size(work + rel, ec), sha256_of(work + rel), table_counts(work + rel, false, why)};
    if (!why.empty()) return false;
    log << "  " << rel << "  " << e.tables << "\n" << std::flush;
    m.entries.push_back(std::move(e));
    return true;
  };

  // The data directory's record files, then those the setup keeps elsewhere.
  std::vector<std::string> files;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // The ending must be exactly ".DAT", which leaves out the engine's -wal and -shm files and the
    // .lck files beside the record files.
    if (it->is_regular_file() && n.size() > 4 && n.substr(n.size() - 4) == ".DAT" && n[0] != '.') files.push_back(n);
  }
  std::sort(files.begin(), files.end());
  for (const auto& n : files)
    if (!add_db(data_dir + n, "DATA/" + n)) return fail(why);
  int extra = 0;
  for (const std::string* p : {&names.EMPWIN, &names.VTIME, &names.TIMETRX}) {
    // A file lying in the data directory was copied by the loop above and is not taken twice.
    if (p->empty() || fs::path(*p).parent_path().string() + "/" == data_dir || !fs::exists(*p)) continue;
    // The running number keeps apart two files of the same name from different directories, as in
    // 1-X.DAT and 2-X.DAT.
    if (!add_db(*p, "EXTRA/" + std::to_string(++extra) + "-" + fs::path(*p).filename().string())) return fail(why);
  }
  if (!add_db(site + "VRLSET.DAT", "PROGRAM/VRLSET.DAT")) return fail(why);
  for (const char* s : kSettings) {
    if (!fs::exists(site + s)) continue;
    const std::string rel = std::string("PROGRAM/") + s;
    if (!copy_plain(site + s, work + rel, why)) return fail(why);
    m.entries.push_back(Entry{"file", rel, site + s, fs::file_size(work + rel, ec), sha256_of(work + rel), ""});
  }
  // Each copy is whole in itself, but the copies were made one after another. An unchanged journal
  // shows that no change spanning files began or ended between them.
  if (!(journal_state(names.EMPWIN) == at_start)) {
    unsettled = true;
    fs::remove_all(work, ec);
    return kFailed;
  }
  if (!write_manifest(work + kManifest, m)) return fail(svc::fault_text(svc::kErrDiskFull, work + kManifest));
  sync_path(work + kManifest, false);
  // The inner directories go first and the working directory last, so the entries are written out
  // before the rename makes the backup visible.
  for (const char* sub : {"DATA", "PROGRAM", "EXTRA", ""}) sync_path(work + sub, true);
  // The closing slash is cut off to give rename() the plain directory name.
  if (::rename(work.substr(0, work.size() - 1).c_str(), (dest + name).c_str()) != 0)
    return fail(dest + name + ": " + std::strerror(errno));
  sync_path(dest, true);
  log << "Backup " << dest << name << " made: " << m.entries.size() << " files\n";

  if (opt.keep > 0) {
    auto all = backups_in(dest);
    // Runs only after the new backup is in place, and that one counts among those kept: with 5
    // backups and keep 3, numbers 0 and 1 are removed.
    for (std::size_t i = 0; i + static_cast<std::size_t>(opt.keep) < all.size(); ++i) {
      fs::remove_all(all[i], ec);
      log << "Removed the older backup " << all[i] << "\n";
    }
  }
  return kOk;
}

}  // namespace

int verify(const std::string& where, std::ostream& log) {
  const std::string dir = backup_dir(where);
  Manifest m;
  std::string why;
  if (!read_manifest(dir + kManifest, m, why)) {
    // The same failure has two causes for the user: a manifest that cannot be used, or no backup
    // there at all.
    log << "vrlbackup: " << (fs::exists(dir + kManifest) ? why : "no backup in " + where) << "\n";
    return kFailed;
  }
  int bad = 0;
  for (const auto& e : m.entries) {
    const std::string path = dir + e.rel;
    std::string problem;
    std::error_code ec;
    // The cheap tests come first and the first one that fails names the problem. A bad file does
    // not end the loop, so the user sees the state of all of them.
    if (!fs::exists(path)) problem = "missing";
    else if (fs::file_size(path, ec) != e.bytes) problem = "not the size it was made with";
    else if (sha256_of(path) != e.sha) problem = "its checksum differs: it was changed or damaged";
    else if (e.kind == "db") {
      std::string err;
      // The full engine check is made here and not while backing up, where add_db() passes false.
      std::string counts = table_counts(path, true, err);
      if (!err.empty()) problem = "FILE IS DAMAGED (" + err + ")";
      else if (counts != e.tables) problem = "holds " + counts + ", the manifest says " + e.tables;
    }
    if (problem.empty()) {
      log << "  ok  " << e.rel << "\n";
    } else {
      ++bad;
      log << "  BAD " << e.rel << ": " << problem << "\n";
    }
  }
  log << (bad == 0 ? "The backup " + dir + " is whole: " + std::to_string(m.entries.size()) + " files\n"
                   : "The backup " + dir + " has " + std::to_string(bad) + " bad files: do not restore it\n");
  return bad == 0 ? kOk : kFailed;
}

int restore(const std::string& where, const std::string& site_arg, std::ostream& log) {
  const std::string dir = backup_dir(where);
  const std::string site = absolute_dir(site_arg);
  // Gets the directory already resolved, so the backup checked is the one restored even if a newer
  // one appears in DEST meanwhile.
  if (verify(dir, log) != kOk) return kFailed;
  Manifest m;
  std::string why;
  read_manifest(dir + kManifest, m, why);

  // Where each file goes: the program directory's files into the site, the
  // data directory's into the site's data directory (the one its setup
  // names, else DATA/ inside it), the others back where they were.
  std::string data_dir = site + "DATA/";
  {
    data::VtsRec setup;
    common::FileNames names;
    std::string d;
    // Read before anything is replaced: a site that already exists keeps its own data directory,
    // whatever the backup's setup names.
    if (fs::exists(site + "VRLSET.DAT") && site_files(site, setup, names, d, why)) data_dir = d;
  }
  std::vector<std::pair<std::string, std::string>> moves;  // backup file, target
  for (const auto& e : m.entries) {
    std::string target;
    // 8 and 5 are the lengths of "PROGRAM/" and "DATA/": with the data directory /b/DATA/, the
    // entry DATA/X.DAT goes to /b/DATA/X.DAT.
    if (e.rel.rfind("PROGRAM/", 0) == 0) target = site + e.rel.substr(8);
    else if (e.rel.rfind("DATA/", 0) == 0) target = data_dir + e.rel.substr(5);
    else target = e.origin;
    moves.emplace_back(dir + e.rel, target);
  }
  for (const char* d : {site.c_str(), data_dir.c_str()})
    if (auto e = svc::make_site_dir(d, static_cast<gid_t>(-1)); !e.empty()) {
      log << "vrlbackup: " << e << "\n";
      return kFailed;
    }

  // Every program holds each file it has open by its sidecar lock; taking
  // them all for this program alone proves the site closed and keeps it so
  // until the files are back.
  std::vector<int> locks;
  auto unlock_all = [&] {
    for (int fd : locks) ::close(fd);
  };
  for (const auto& [from, to] : moves) {
    if (to.size() < 4 || to.substr(to.size() - 4) != ".DAT") continue;
    // O_CREAT lets the lock be taken for a file that the site does not have yet.
    int fd = ::open((to + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // LOCK_NB answers at once instead of waiting for the other program. The lock lasts as long as
    // the descriptor stays open, so closing it in unlock_all() gives it back.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) ::close(fd);
      unlock_all();
      log << "vrlbackup: " << to << " is open in a program of the site; end every program (vrl, vrlcard, vrlprint,"
          << " vbcprint) and try again\n";
      return kInUse;
    }
    locks.push_back(fd);
  }
  // Staged beside their targets first, so that the renames at the end
  // cannot fail for room.
  for (const auto& [from, to] : moves) {
    // No target has been touched up to here, so a failure leaves the site's files as they were.
    // Staging in the target's own directory keeps the rename within one file system.
    if (!copy_plain(from, to + ".restore", why)) {
      unlock_all();
      log << "vrlbackup: " << why << "\n";
      return kFailed;
    }
  }
  std::error_code ec;
  for (const auto& [from, to] : moves) {
    // The engine's log of the old file must not be laid over the new one.
    fs::remove(to + "-wal", ec);
    fs::remove(to + "-shm", ec);
    // A failure here can leave some files new and others old. The backup itself is unchanged, so
    // another run does all the files over.
    if (::rename((to + ".restore").c_str(), to.c_str()) != 0) {
      unlock_all();
      log << "vrlbackup: " << to << ": " << std::strerror(errno) << "; run the restore again\n";
      return kFailed;
    }
    sync_path(fs::path(to).parent_path().string(), true);
  }
  unlock_all();
  // A site restored elsewhere finds its data where it is now.
  {
    svc::RecFile<data::VtsRec> vts;
    if (vts.open(site + "VRLSET.DAT") == svc::kOk) {
      vts.set_order();
      // The restored record still names the data directory of the site it came from. A backup of
      // /a/ with its data in /a/DATA/, restored into an empty /b/, has the path changed to
      // /b/DATA/.
      if (vts.next() == svc::kOk && !vts.rec.DATA_PATH.blank() && slash(std::string(vts.rec.DATA_PATH.clipped())) != data_dir) {
        vts.rec.DATA_PATH = data_dir;
        // The files are restored either way; the user is told to set the path.
        if (vts.put() != svc::kOk)
          log << "VRLSET.DAT still names the old data directory (" << vts.error() << "): set it to " << data_dir
              << "\n";
      }
    }
  }
  log << "Restored " << moves.size() << " files of " << dir << " into " << site << "\n";
  return kOk;
}

}  // namespace vrlbackup
