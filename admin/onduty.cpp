#include "admin/onduty.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "admin/timecards.h"
#include "common/calendar.h"
#include "common/name_list.h"
#include "common/names.h"
#include "common/progress.h"
#include "common/punches.h"
#include "common/startup.h"
#include "services/recfile/guard.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
using data::TemRec;
using Row = svc::RecordRow<TemRec>;

using svc::kKeyAttr;
constexpr svc::Attr kNoticeAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);
constexpr int kPageRows = 12;

// The scratch file of one run: made (or a leftover of an earlier run
// emptied) and held for this station alone; closed and removed, with the
// engine's side files, when the object goes, whichever way the run ends.
class ScratchFile {
 public:
  explicit ScratchFile(std::string path) : path_(std::move(path)) {}
  ~ScratchFile() {
    file.close();
    if (made_) {
      std::error_code ec;
      for (const char* end : {"", "-wal", "-shm", "-journal", ".lck"}) std::filesystem::remove(path_ + end, ec);
    }
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // False when the file cannot be made; then nothing of it is removed,
  // since it may be the same user's table at another station.
  bool make() {
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
      int rc = file.open(path_, svc::OpenMode::Exclusive);
      if (rc == svc::kErrInUse) return false;
      if (rc == svc::kOk) {
        made_ = true;
        return file.empty() == svc::kOk;
      }
      // A damaged leftover nobody holds: start afresh.
      for (const char* end : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_ + end, ec);
    }
    if (file.create(path_) != svc::kOk) return false;
    made_ = true;
    return file.open(path_, svc::OpenMode::Exclusive) == svc::kOk;
  }

  svc::RecFile<TemRec> file;

 private:
  std::string path_;
  bool made_ = false;
};

void notice(Context& ctx, std::string_view text) {
  svc::Window w(ctx.con, 10, 18, 5, 46, svc::Frame::Double, kNoticeAttr);
  w.center(3, text);
  ctx.beep();
  ctx.con.get_key();
}

std::string row_text(const Row& r) {
  std::string name = common::full_name(r.rec.EMPNAME);
  name.resize(40, ' ');
  return " " + name + "   " + svc::format_date(r.rec.DATE) + "   " + svc::format_time12(r.rec.ATIME);
}

// The search: false when it was abandoned with Esc.
bool collect(Context& ctx, svc::RecFile<TemRec>& tem, common::ProgressWindow& progress, long& count) {
  // The file is this station's alone: its records go in as one write, not
  // one durable commit each.
  // Abandoned, the records gathered so far are dropped with the lock.
  svc::Lock lock(tem, 0);
  if (!lock) common::CHKERR(ctx, tem, "TEMP/ONDUTY Error: ");
  progress.start(ctx.EMP.records());
  ctx.EMP.set_order();
  for (;;) {
    int rc = ctx.EMP.next();
    if (rc == svc::kErrNoMore) {
      if (lock.commit() != svc::kOk) common::CHKERR(ctx, tem, "TEMP/ONDUTY Error: ");
      return true;
    }
    if (rc != svc::kOk) common::CHKERR(ctx, ctx.EMP, "EMPWIN/ONDUTY Error: ");
    progress.step();
    if (ctx.con.key_waiting() && ctx.con.get_key() == key::kEsc) return false;
    const data::EmpRec& e = ctx.EMP.rec;
    if (e.USERID.blank()) continue;
    std::optional<data::VtiRec> last;
    if (common::last_own_punch(ctx.VTI, e.EMPNAME, e.EMP, last) != svc::kOk)
      common::CHKERR(ctx, ctx.VTI, "VTIME/ONDUTY Error: ");
    if (!last || !(last->PUNCH == "I")) continue;
    tem.clear();
    tem.rec.EMP = last->EMP;
    tem.rec.EMPNAME = last->EMPNAME;
    tem.rec.DEPT = last->DEPT;
    tem.rec.DATE = last->DATE;
    tem.rec.ATIME = last->ATIME;
    if (tem.add() != svc::kOk) common::CHKERR(ctx, tem, "TEMP/ONDUTY Error: ");
    ++count;
  }
}

void show_table(Context& ctx, svc::RecFile<TemRec>& tem, long count) {
  svc::Form f(ctx.con, 1, 3, 23, 76, {.title = " On Duty Table "});
  f.text(2, 2, svc::center("These Employees are Currently On Duty", 74));
  f.text(3, 60, "Total: " + std::to_string(count));
  f.text(4, 2, svc::repeat('\xC4', 74));
  f.text(5, 5, "Employee");
  f.text(5, 48, "Date");
  f.text(5, 59, "Time In");
  f.text(6, 2, svc::repeat('\xC4', 74));
  f.text(7 + kPageRows, 2, svc::repeat('\xC4', 74));
  f.help_lines(20, 3, 72);
  f.text(22, 26, "Use");
  f.text(22, 30, "\x18\x19", kKeyAttr);
  f.text(22, 33, "to Scan");
  f.legend(22, 43, "F9", "to Return");
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(4), key::kF(9)});
  f.help("ONDUTY");
  auto [l1, l2] = common::XIMS(ctx.MES, 14);
  f.set_help_lines(l1, l2);

  svc::RecordSource<TemRec> source(tem, TemRec::EMP_KEY);
  svc::Table<Row> table(f, 7, 4, kPageRows, 70, source, row_text);
  table.first_page();
  for (;;) {
    int k = table.accept().key;
    if (k == key::kF(4)) {
      const int keep = ctx.action;
      common::CAL(ctx);
      ctx.action = keep;
      continue;
    }
    if (k == key::kEsc || k == key::kEnter || k == key::kAccept || k == key::kReject || k == key::kF(9)) return;
  }
}

}  // namespace

std::string onduty_file(const Context& ctx) {
  std::string base;
  for (char c : ctx.user.USERID.clipped().substr(0, 7)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    base += plain ? c : '_';
  }
  return ctx.program_dir + base + "@.DAT";
}

void ONDUTY(Context& ctx) {
  svc::HelpScope help(ctx.con, "ONDUTY");
  const int keep_action = ctx.action;
  {
    svc::Window w(ctx.con, 10, 19, 5, 44, svc::Frame::Double, svc::kWindowAttr);
    w.center(3, "Press ENTER to Search or ESC to Cancel");
    ctx.beep();
    if (ctx.con.get_key() == key::kEsc) return;
  }
  ScratchFile scratch(onduty_file(ctx));
  long count = 0;
  bool made = false;
  {
    common::ProgressWindow progress(ctx.con, " Searching Database... ", "Searching Database... Please Wait", "");
    progress.set_message("Press ESC to Cancel");
    made = scratch.make();
    if (made && !collect(ctx, scratch.file, progress, count)) {
      ctx.action = keep_action;
      return;
    }
  }  // the search window closes before any notice
  if (!made) {
    notice(ctx, "Could Not Build TEMP File.. Press any key");
    ctx.action = keep_action;
    return;
  }
  {
    svc::Window w(ctx.con, 11, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr);
    w.center(2, "Building Table... Please Wait");
    ctx.con.refresh();
  }
  if (count == 0) {
    notice(ctx, "No Employees are on Duty - Press any key");
  } else {
    show_table(ctx, scratch.file, count);
  }
  ctx.action = keep_action;
}

}  // namespace admin
