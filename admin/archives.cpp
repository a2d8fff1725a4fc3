#include "admin/archives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "admin/cascades.h"
#include "admin/form_rules.h"
#include "admin/picks.h"
#include "admin/record_list.h"
#include "admin/startup.h"
#include "common/audit.h"
#include "common/intent.h"
#include "common/punches.h"
#include "common/calendar.h"
#include "common/notices.h"
#include "common/signon.h"
#include "common/site.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/recfile/backup.h"
#include "services/recfile/checked_write.h"
#include "services/sys/program.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {

using Row = svc::RecordRow<data::DbfRec>;
namespace key = svc::key;

constexpr svc::Attr kAlarmAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);
// How long a write of the library or the setup record waits for another
// station's hold.
constexpr int kHoldWaitSeconds = 120;

// ---- the active time-card file ----

std::string active_dir(const Context& ctx) {
  return ctx.setup.TC_PATH.blank() ? ctx.data_dir : common::with_slash(ctx.setup.TC_PATH.clipped());
}
std::string active_base(const Context& ctx) {
  return ctx.setup.TC_PATH.blank() ? std::string(data::VtiRec::decl().base) : ctx.setup.TC_FILE.str();
}

bool same_dir(const std::string& a, const std::string& b) {
  if (common::with_slash(a) == common::with_slash(b)) return true;
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The entry that names the active time-card file.
bool is_current(const Context& ctx, const data::DbfRec& e) {
  return e.FILENAME == active_base(ctx) && same_dir(e.PATH.str(), active_dir(ctx));
}

std::string entry_file(const data::DbfRec& e) {
  return common::with_slash(e.PATH.clipped()) + e.FILENAME.str() + ".DAT";
}

void reopen_active(Context& ctx) {
  if (common::SHAREIT(ctx, ctx.VTI, ctx.names.VTIME, "VTIME", common::kShareOpen, ctx.share_timing) == 1) return;
  int err = ctx.VTI.errcode() != 0 ? ctx.VTI.errcode() : svc::kErrFileNotFound;
  common::CHKERR(ctx, err, ctx.VTI.errcode() != 0 ? ctx.VTI.error() : std::string(svc::rec_error_text(err)),
                 "VTIME FILE NOT FOUND");
}

// Whether a file can be opened as a time-card file at all, before the
// program's own handle lets go of the active one. A file another station
// holds for itself, or whose keys need building, still qualifies: the open
// waits or rebuilds.
bool opens_as_timecards(const std::string& path) {
  svc::RecFile<data::VtiRec> probe;
  int rc = probe.open(path);
  probe.close();
  return rc == svc::kOk || rc == svc::kErrInUse || rc == svc::kErrBuildKeys;
}

// The closing of DBFILES on every way out of the library.
struct OpenLibrary {
  Context& ctx;
  explicit OpenLibrary(Context& c) : ctx(c) { G_OPENFILES(ctx, 7, true); }
  ~OpenLibrary() { close_files(ctx, 7); }
  OpenLibrary(const OpenLibrary&) = delete;
  OpenLibrary& operator=(const OpenLibrary&) = delete;
};

void notice(svc::Window& w, std::string_view text) {
  w.center(2, text);
  w.console().refresh();
}

// Writes the active file's directory and name into the setup record, held
// against the other stations' writes.
void write_active(Context& ctx, const data::DbfRec& e) {
  svc::Hold hold(ctx.VTS, kHoldWaitSeconds);
  if (!hold) common::CHKERR(ctx, ctx.VTS, "VRLSET Error: " + ctx.VTS.error());
  int rc = ctx.VTS.get_pos(ctx.setup_pos);
  if (rc == svc::kOk) {
    ctx.VTS.rec.TC_PATH = common::with_slash(e.PATH.clipped());
    ctx.VTS.rec.TC_FILE = e.FILENAME;
    rc = ctx.VTS.put_at(ctx.setup_pos);
  }
  if (rc == svc::kOk) rc = hold.commit();
  if (rc != svc::kOk) {
    hold.abandon();  // let the other stations go before the halt window waits
    common::CHKERR(ctx, ctx.VTS, "VRLSET Error: " + ctx.VTS.error());
  }
  ctx.setup.TC_PATH = ctx.VTS.rec.TC_PATH;
  ctx.setup.TC_FILE = ctx.VTS.rec.TC_FILE;
  ctx.setup_stored = ctx.VTS.rec;
}

// The file being left gets an entry of its own when it has none, so that
// it can be chosen again: otherwise the only way back to it would be a new
// copy, which never replaces a file.
void keep_way_back(Context& ctx) {
  data::DbfRec back;
  back.KIND = "VTI";
  back.FILENAME = active_base(ctx);
  std::string dir = active_dir(ctx);
  if (!common::valid_base_name(back.FILENAME.clipped()) || dir.size() > decltype(data::DbfRec::PATH)::width) return;
  back.PATH = dir;
  ctx.DBF.clear();
  ctx.DBF.rec.FILENAME = back.FILENAME;
  if (ctx.DBF.get(data::DbfRec::NAME_KEY) == svc::kOk) return;
  ctx.DBF.rec = back;
  if (ctx.DBF.add() != svc::kOk && ctx.DBF.errcode() != svc::kErrDuplicate)
    common::CHKERR(ctx, ctx.DBF, "Error: " + ctx.DBF.error() + " Adding to DBFILES");
}

// Makes the entry's copy the active time-card file; shows "PROBLEM!" and
// keeps the active one when the copy cannot be opened.
void choose(Context& ctx, const data::DbfRec& e) {
  const std::string path = entry_file(e);
  bool opened = false;
  {
    svc::Window w(ctx.con, 11, 25, 3, 30, svc::Frame::Single, svc::kWindowAttr);
    notice(w, "Opening Archive File...");
    if (opens_as_timecards(path)) {
      ctx.VTI.close();
      opened = common::SHAREIT(ctx, ctx.VTI, path, "VTIME", common::kShareOpen, ctx.share_timing) == 1;
    }
    if (opened) {
      keep_way_back(ctx);
      write_active(ctx, e);
      ctx.names.VTIME = path;
    }
  }
  if (opened) return;
  {
    svc::Window w(ctx.con, 8, 20, 10, 40, svc::Frame::Double, kAlarmAttr, " PROBLEM! ");
    w.center(2, "VRL! is unable to open the data");
    w.center(3, "file.  The file is corrupt or has");
    w.center(4, "been deleted.  Please correct the");
    w.center(5, "problem and try again.");
    w.center(8, "Press any key to Continue");
    ctx.beep();
    ctx.con.get_key();
  }
  reopen_active(ctx);
}

std::string action_message(int action) {
  return action == common::kDelete ? "WARNING! - Press Enter to Delete Database or ESC to Cancel"
                                   : "Database Files will be Created";
}

// A directory as typed: absolute (every program resolves it alike, whatever
// its own current directory) and ending in "/".
std::string full_dir(std::string_view typed) {
  std::string d(svc::clip_view(typed));
  while (!d.empty() && d.front() == ' ') d.erase(0, 1);
  if (!d.empty() && d.front() != '/') d = common::with_slash(svc::current_directory()) + d;
  return common::with_slash(d);
}

// The steps of an archive copy, as marked in its intent.
enum ArchiveStep : int { kArchiveCopied, kArchiveEmptied, kArchiveNamed, kArchiveEntry, kArchiveJournaled };

// The journal entry of a copy, in the active file's journal, once the copy
// has its name (and the active file was emptied, when asked). A copy
// resumed after a stop between the entry and its step finds the entry and
// writes no second one: no two copies have the same name.
void journal_archive(Context& ctx, common::Intent& in) {
  if (in.done(kArchiveJournaled)) return;
  const common::IntentRec& r = in.rec();
  const bool emptied = r.EMPTY == "Y";
  svc::Text<80> detail;
  detail = (emptied ? "copied and emptied into " : "copied into ") + r.TO_FILE.str();
  svc::RecFile<data::VtiRec> active, copy;
  svc::RecFile<data::JrnRec> j;
  const std::string prefix = "VJOURNAL/ARCHIVE Error: ";
  if (active.open(r.FROM_FILE.str()) != svc::kOk) common::CHKERR(ctx, active, prefix + active.error());
  if (data::open_journal(j, active) != svc::kOk) common::CHKERR(ctx, j, prefix + j.error());
  bool there = false;
  j.set_order(0);
  while (!there && j.next() == svc::kOk) there = j.rec.KIND == data::journal_kind::kArchive && j.rec.DETAIL == detail;
  j.stop();
  if (!there) {
    std::int64_t n = copy.open(r.TO_FILE.str()) == svc::kOk ? copy.records() : 0;
    copy.close();
    data::JrnRec e = common::journal_entry(ctx, data::journal_kind::kArchive);
    e.DETAIL = detail;
    e.COUNT = static_cast<data::Long>(n);
    if (data::append_journal(j, e) != svc::kOk) common::CHKERR(ctx, j, prefix + j.error());
  }
  in.mark(ctx, kArchiveJournaled);
}

// The positions of the employees' open punch-ins: each employee's latest
// punch (the punch clock's search) when it is an In. False on a read error.
bool open_punch_ins(Context& ctx, svc::RecFile<data::VtiRec>& vti, std::vector<std::int64_t>& kept) {
  const data::EmpRec keep_rec = ctx.EMP.rec;
  ctx.EMP.set_order();
  bool ok = true;
  for (;;) {
    int rc = ctx.EMP.next();
    if (rc == svc::kErrNoMore) break;
    if (rc != svc::kOk) {
      ok = false;
      break;
    }
    std::optional<data::VtiRec> latest;
    if (common::latest_punch(vti, ctx.EMP.rec.EMPNAME, ctx.EMP.rec.EMP, latest) != svc::kOk) {
      ok = false;
      break;
    }
    if (latest && latest->PUNCH == "I") kept.push_back(vti.position());
  }
  ctx.EMP.rec = keep_rec;
  return ok;
}

// The library entry of a complete copy; an entry of that name already
// there (made again after a resume) is left as it is.
bool add_entry(Context& ctx, const data::DbfRec& e, std::string& why) {
  ctx.DBF.clear();
  ctx.DBF.rec.FILENAME = e.FILENAME;
  if (ctx.DBF.get(data::DbfRec::NAME_KEY) == svc::kOk) {
    if (ctx.DBF.rec.PATH == e.PATH) return true;
    why = "THIS SET IS ALREADY ON FILE! THE COPY IS " + common::with_slash(e.PATH.clipped()) + e.FILENAME.str() + ".DAT";
    return false;
  }
  ctx.DBF.rec = e;
  if (ctx.DBF.add() != svc::kOk) common::CHKERR(ctx, ctx.DBF, "Error: " + ctx.DBF.error() + " Adding to DBFILES");
  return true;
}

}  // namespace

void FILE_TBL(Context& ctx, int kind) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  KeepAction keep(ctx);

  svc::Form f(ctx.con, 1, 1, 25, 80, {.frame = svc::Frame::Double, .title = " TimeCard Archive Library Table "});
  f.text(3, 2, " FileName   Directory Location");
  // "Highlight File to Use & Press ENTER to Change, Press INS to Create, DEL to Delete"
  f.text(19, 17, "Highlight File to Use & Press");
  f.legend(19, 47, "ENTER", "to Change,");
  f.text(20, 23, "Press");
  f.legend(20, 29, "INS", "to Create,");
  f.legend(20, 44, "DEL", "to Delete");
  f.message_field(21, 2, 78);
  f.help_lines(22, 5);
  f.help("FILE_TBL");
  f.returns({key::kIns, key::kDel, key::kEnter, key::kAccept, key::kReject, key::kF(4), key::kF(9)});
  OpenLibrary open(ctx);

  svc::RecordSource<data::DbfRec> source(ctx.DBF, data::DbfRec::NAME_KEY);
  svc::Table<Row> table(f, 4, 2, 14, 78, source, [](const Row& r) {
    std::string name = r.rec.FILENAME.str();
    name.resize(8, ' ');
    return " " + name + "   " + r.rec.PATH.str();
  });
  run_record_list(ctx, f, table, ctx.DBF,
                  {.question = 3,
                   .window = 36,
                   .message =
                       [&] {
                         return "Current Active File:  " +
                                (ctx.setup.TC_PATH.blank() ? std::string() : ctx.setup.TC_FILE.str());
                       },
                   .form = [&] { FILE_UPD(ctx, kind); },
                   .own_key =
                       [&](int k) {
                         if (k != key::kF(4)) return false;
                         show_calendar(ctx);
                         return true;
                       },
                   .own_row =
                       [&](int k, const Row& row) {
                         const data::DbfRec entry = ctx.DBF.rec;
                         if (k == key::kDel) {
                           if (!is_current(ctx, entry)) return false;  // the form deletes it
                           ctx.beep();
                           f.message("YOU CANNOT DELETE THE CURRENT FILE");
                           ctx.con.get_key();
                           return true;
                         }
                         if (is_current(ctx, entry)) return true;
                         choose(ctx, entry);
                         table.refill_at(row);
                         return true;
                       }});
}

namespace {

void show_reason(Context& ctx, const std::string& why) {
  const std::vector<std::string> lines = common::wrap_words(why, 60);
  const int rows = static_cast<int>(lines.size()) + 5;
  svc::Window w(ctx.con, (25 - rows) / 2 + 1, 7, rows, 66, svc::Frame::Double,
                svc::make_attr(svc::color::kYellow, svc::color::kRed), " The Copy Could Not Be Made ");
  for (std::size_t i = 0; i < lines.size(); ++i) w.put(static_cast<int>(i) + 2, 3, lines[i]);
  w.center(rows - 2, "Press any key to Continue");
  ctx.con.get_key();
}

}  // namespace

void FILE_UPD(Context& ctx, int kind) {
  const int action = ctx.action;
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.DBF.position();
  data::DbfRec rec = action == common::kAdd ? data::DbfRec{} : ctx.DBF.rec;
  data::DbfRec saved = rec;
  svc::Text<1> empty = "N";

  svc::Form f(ctx.con, 6, 3, 15, 76, {.frame = svc::Frame::Double, .title = " TimeCard Archive Library Update "});
  f.text(3, 5, "Archive Filename  :");
  f.text(5, 5, "Directory Path");
  f.text(7, 5, "Empty Current File:");
  auto fFirst = f.hidden();
  auto fName = f.entry(3, 25, rec.FILENAME, svc::EntryOptions{.upper = true});
  auto fPath = f.entry(5, 25, rec.PATH, svc::EntryOptions{.width = 25});
  auto fEmpty = f.choice(7, 25, empty, {"Yes", "No"});
  auto fSave = f.pause(9, 23, " Press ENTER to Save & Continue ");
  f.legend(10, 31, "^ESC", "to Cancel");
  f.message_field(12, 2, 74);
  f.help_lines(13, 3);
  f.help("FILE_UPD");
  f.returns({key::kAccept, key::kReject, key::kF(4)});
  auto [l1, l2] = common::XIMS(ctx.MES, 37);
  f.set_help_lines(l1, l2);
  f.display();

  std::string note;
  auto refuse = [&](std::string text, svc::Form::FieldId where) {
    note = std::move(text);
    ctx.beep();
    f.select(where);
  };
  for (;;) {
    f.message(note.empty() ? action_message(action) : note);
    note.clear();
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept})) continue;
    if (k == key::kF(4)) {
      show_calendar(ctx);
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, action == common::kDelete ? fSave : 0)) return;
      continue;
    }
    if (field == fName) {
      if (action == common::kDelete) continue;
      // A base name only: what is typed can never reach outside the
      // directory typed beside it.
      if (!common::valid_base_name(rec.FILENAME.clipped())) {
        refuse("A FILE NAME IS 1 TO 8 LETTERS, DIGITS OR _", fName);
        continue;
      }
      ctx.DBF.clear();
      ctx.DBF.rec.FILENAME = rec.FILENAME;
      if (ctx.DBF.get(data::DbfRec::NAME_KEY) == svc::kOk) {
        note = "THIS SET IS ALREADY ON FILE!";
        ctx.beep_always();
        f.select(fName);
        continue;
      }
      // The directory of the active file, unless one is typed already.
      if (rec.PATH.blank()) {
        std::string dir = active_dir(ctx);
        if (dir.size() <= rec.PATH.width) rec.PATH = dir;
        f.display(fPath);
      }
      continue;
    }
    if (field == fPath) {
      if (action == common::kDelete) continue;
      if (rec.PATH.blank()) {
        refuse("ENTER THE DIRECTORY FOR THE COPY", fPath);
        continue;
      }
      std::string dir = full_dir(rec.PATH.view());
      if (dir.size() > rec.PATH.width) {
        refuse("THE DIRECTORY PATH IS TOO LONG (40 CHARACTERS AT MOST)", fPath);
        continue;
      }
      rec.PATH = dir;
      f.display(fPath);
      continue;
    }
    if (field == fEmpty) continue;
    if (field != fSave) continue;
    if (!confirmed(ctx, f, fSave, k)) continue;

    rec.KIND = "VTI";
    ctx.DBF.rec = rec;
    if (action == common::kDelete) {
      auto outcome = svc::save_checked(ctx.DBF, svc::WriteAction::Delete, pos, saved, kHoldWaitSeconds);
      if (outcome == svc::SaveOutcome::Changed) {
        rec = ctx.DBF.rec;
        saved = rec;
        f.display();
        refuse("CHANGED BY ANOTHER STATION", fSave);
        continue;
      }
      if (outcome == svc::SaveOutcome::Failed)
        common::CHKERR(ctx, ctx.DBF, "Error: " + ctx.DBF.error() + " Deleting from DBFILES");
      ctx.action = common::kDone;
      return;
    }

    // The entry is made by MAKE_FILES once the copy is complete: the
    // library never names a copy that is not there.
    ctx.DBF.clear();
    ctx.DBF.rec.FILENAME = rec.FILENAME;
    if (ctx.DBF.get(data::DbfRec::NAME_KEY) == svc::kOk) {
      refuse("THIS SET IS ALREADY ON FILE!", fName);
      continue;
    }
    const int made = MAKE_FILES(ctx, rec.PATH.view(), rec.FILENAME.view(), empty.view(), kind, &rec);
    std::string why = ctx.message;
    ctx.message.clear();
    const svc::RecPos added = made == 0 ? ctx.DBF.position() : 0;
    f.message("Sharing Files...");
    ctx.con.refresh();
    reopen_active(ctx);
    if (made == 0) {
      ctx.DBF.rec = rec;
      // Reads the new entry back so the list stands on it; the buffer
      // already holds it should the read fail.
      (void)ctx.DBF.get_pos(added);
      ctx.action = common::kDone;
      return;
    }
    if (why.size() > 74) {
      // A reason longer than the message line (a full disk names the
      // directory) is shown whole first.
      show_reason(ctx, why);
      why = "THE COPY COULD NOT BE MADE";
    }
    refuse(why, fPath);
  }
}

int MAKE_FILES(Context& ctx, std::string_view path, std::string_view file_name, std::string_view empty, int kind) {
  return MAKE_FILES(ctx, path, file_name, empty, kind, nullptr);
}

int MAKE_FILES(Context& ctx, std::string_view path, std::string_view file_name, std::string_view empty, int kind,
               const data::DbfRec* entry) {
  (void)kind;  // time-card copies are the only kind
  const std::string active = ctx.names.VTIME;
  svc::Window w(ctx.con, 11, 25, 3, 30, svc::Frame::Single, svc::kWindowAttr);
  notice(w, "Creating Files...");

  std::string dir(svc::clip_view(path));
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string name(svc::clip_view(file_name));
  if (dir.empty() || dir == "/") {
    ctx.message = "ENTER THE DIRECTORY FOR THE COPY";
    return 1;
  }
  if (!common::valid_base_name(name)) {
    ctx.message = "A FILE NAME IS 1 TO 8 LETTERS, DIGITS OR _";
    return 1;
  }

  // The directory is made when it is missing (one level), and taken away
  // again when the copy cannot be made in it.
  bool made_dir = false;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      ctx.message = dir + " IS NOT A DIRECTORY";
      return 1;
    }
  } else {
    ctx.dos.MAKEDIR(dir);
    if (ctx.dos.errcode() != 0) {
      ctx.message = "CANNOT CREATE DIRECTORY " + dir + " - " + ctx.dos.error();
      return 1;
    }
    made_dir = true;
  }
  auto undo_dir = [&] {
    if (made_dir) ctx.dos.REMOVEDIR(dir);
  };
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    ctx.message = "CANNOT WRITE IN DIRECTORY " + dir;
    undo_dir();
    return 1;
  }

  const bool emptying = !empty.empty() && (empty[0] == 'Y' || empty[0] == 'y');
  const std::string to = dir + "/" + name + ".DAT";
  common::IntentRec ir;
  ir.KIND = common::kIntentArchive;
  ir.FROM_FILE = active;
  ir.TO_FILE = to;
  // A name known before the copy starts, so that a copy stopped halfway
  // can be found and removed.
  ir.TEMP_FILE = dir + "/." + name + ".DAT." + std::to_string(::getpid()) + ".part";
  ir.EMPTY = emptying ? "Y" : "N";
  if (entry) {
    ir.ENTRY_NAME = entry->FILENAME;
    ir.ENTRY_PATH = entry->PATH;
    ir.ENTRY_KIND = entry->KIND;
  }
  if (ir.FROM_FILE.clipped() != active || ir.TO_FILE.clipped() != to || ir.TEMP_FILE.clipped().size() < 6 ||
      ir.TEMP_FILE.clipped().back() != 't') {
    ctx.message = "THE DIRECTORY PATH IS TOO LONG";
    undo_dir();
    return 1;
  }
  const std::string temp = ir.TEMP_FILE.str();
  svc::remove_copy(temp);  // a leftover of an earlier program of the same number
  common::Intent in = common::Intent::begin(ctx, journal_dir(ctx), ir);

  ctx.VTI.close();
  svc::CopySteps steps;
  steps.temp = temp;
  steps.copied = [&] { in.mark(ctx, kArchiveCopied); };
  // Emptying keeps each employee's open punch-in in the current file (and
  // out of the copy): nobody on duty has to punch In again, and no pair
  // spans the two files. Read through a handle opened before the copy
  // holds the file's writers off.
  svc::RecFile<data::VtiRec> reader;
  if (emptying) {
    if (reader.open(active) != svc::kOk) {
      ctx.message = "THE COPY COULD NOT BE MADE - " + reader.error();
      in.finish(ctx);
      undo_dir();
      return 1;
    }
    steps.keep = [&](std::vector<std::int64_t>& kept) { return open_punch_ins(ctx, reader, kept); };
  }
  auto copied = svc::copy_file_consistent(active, to, emptying ? data::VtiRec::decl().base : std::string_view{},
                                          30000, steps);
  if (copied.code != 0) {
    ctx.message = "THE COPY COULD NOT BE MADE - " + copied.text;
    struct stat t {};
    // Records that are in the temporary copy alone keep the intent: the
    // next start names the copy.
    if (::stat(temp.c_str(), &t) == 0) return 1;
    in.finish(ctx);
    undo_dir();
    return 1;
  }
  in.mark(ctx, kArchiveEmptied);
  in.mark(ctx, kArchiveNamed);
  journal_archive(ctx, in);
  if (entry && !add_entry(ctx, *entry, ctx.message)) return 1;
  in.mark(ctx, kArchiveEntry);
  in.finish(ctx);
  return 0;
}

std::string resume_archive(Context& ctx, common::Intent& in) {
  const common::IntentRec r = in.rec();
  const std::string temp = r.TEMP_FILE.str();
  const std::string to = r.TO_FILE.str();
  if (!in.done(kArchiveCopied)) {
    // Stopped while copying: the active file was never emptied.
    svc::remove_copy(temp);
    in.finish(ctx);
    return "The copy was not finished and is removed: make it again.";
  }
  std::string said = "The copy " + to + " is complete.";
  if (!in.done(kArchiveNamed)) {
    struct stat t {};
    const bool in_temp = ::stat(temp.c_str(), &t) == 0;
    if (r.EMPTY == "Y") {
      // Whether the emptying was committed is not known: taking out what
      // the copy holds unchanged is the same either way.
      ctx.VTI.close();
      auto e = svc::empty_copied(r.FROM_FILE.str(), in_temp ? temp : to, data::VtiRec::decl().base);
      reopen_active(ctx);
      if (e.code != 0) common::CHKERR(ctx, e.code, e.text, "VTIME Error: " + e.text);
      if (e.kept > 0)
        said = std::to_string(e.kept) + " punches changed since the copy stay in the current file.";
    }
    in.mark(ctx, kArchiveEmptied);
    auto named = svc::publish_copy(temp, to);
    if (named.code != 0) common::CHKERR(ctx, named.code, named.text, "ARCHIVE Error: " + named.text);
    in.mark(ctx, kArchiveNamed);
  }
  journal_archive(ctx, in);
  if (!in.done(kArchiveEntry)) {
    if (!r.ENTRY_NAME.blank()) {
      data::DbfRec e;
      e.KIND = r.ENTRY_KIND.blank() ? svc::Text<3>("VTI") : r.ENTRY_KIND;
      e.FILENAME = r.ENTRY_NAME;
      e.PATH = r.ENTRY_PATH;
      G_OPENFILES(ctx, 7, false);
      std::string why;
      const bool ok = add_entry(ctx, e, why);
      close_files(ctx, 7);
      if (!ok) said = why;
    }
    in.mark(ctx, kArchiveEntry);
  }
  in.finish(ctx);
  return said;
}

}  // namespace admin
