/*
 * Deletes dated records from the data files and packs them. MAIN_OPTS offers the options and calls
 * pack() or purge(); purge() gets its dates from PGE_DATES, and purge_records() then picks the
 * file and the date field for purge_file(). The date range and the memory probe travel in the
 * Maintenance object. A purge locks, rewrites, journals and finishes, in that order, while a pack
 * closes the shared file, opens it exclusively and shares it again at the end.
 */
#include "admin/maintenance.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "admin/form_rules.h"
#include "admin/picks.h"
#include "admin/rewrite.h"
#include "common/xims.h"
#include "common/calendar.h"
#include "common/notices.h"
#include "common/progress.h"
#include "common/signon.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
using common::ProgressWindow;

constexpr std::string_view kSelectMessage = "Select Yes for Desired Maintenance Option";

// ---- purges ----

template <class T, class DateOf>
long purge_file(Context& ctx, File<T>& f, const std::string& path, std::string_view base, bool stays_open,
                bool advance_bar, std::string_view title, const PurgeRange& range, DateOf&& date_of) {
  const std::string dat = std::string(base) + ".DAT";
  const std::string prefix = std::string(base) + "/PURGE Error: ";
  long count = 0;
  int rc = svc::kOk;
  {
    // The progress window lives only in this block, so it is destroyed before CHKERR can report a
    // failed scan.
    ProgressWindow w(ctx.con, title, "");
    w.set_file(dat);
    w.set_message("Scanning " + dat + "... Please Wait");
    // Nothing has been deleted or journalled yet. The -1 makes purge() return silently, whereas 0
    // would be announced as a purge that found no records.
    if (!lock_for_rewrite(ctx, f, path, base, stays_open)) return -1;
    w.start(f.records());
    rc = rewrite_all(
        f,
        [&](T& r) {
          svc::Date d = date_of(r);
          // Both ends belong to the range: from the 10th to the 20th, records of the 10th and the
          // 20th go and those of the 9th and the 21st stay. A start of 0 skips the lower test, so
          // a record with date 0 is deleted too.
          if ((range.start != 0 && d < range.start) || d > range.end) return Edit::Keep;
          ++count;
          return Edit::Delete;
        },
        [&] {
          if (advance_bar) w.step();
        });
  }
  // Checked ahead of the journal entry, so that a failed scan is not recorded as a purge.
  if (rc != svc::kOk) common::CHKERR(ctx, rc, f.error(), prefix + f.error());
  // Comes before finish_rewrite(), while the rewrite is still under way. The entry is made even
  // when the count is 0; without a start date its text reads "VTIME.DAT records dated up to" and
  // the end date.
  journal_rewrite(ctx, f, data::journal_kind::kPurge,
                  dat + " records dated " + (range.start != 0 ? svc::format_date(range.start) + " to " : "up to ") +
                      svc::format_date(range.end),
                  count, prefix);
  finish_rewrite(ctx, f, prefix);
  // The message and to-do files are open only for their purge; the time card and schedule files
  // stay open for the rest of the program.
  if (!stays_open) f.close();
  return count;
}

// `kind` must be 1 to 4, because kind - 1 indexes kWhat, whose texts follow the order of
// PurgeKind. The message waits for a key before the usual prompt returns.
void purge(Context& ctx, Maintenance& m, svc::Form& form, int kind) {
  if (PGE_DATES(ctx, m.range) == 0) return;
  long n = purge_records(ctx, kind, m.range);
  if (n < 0) return;
  static constexpr std::array<std::string_view, 4> kWhat = {
      " TIME CARD RECORDS DELETED - PRESS ANY KEY", " SCHEDULE RECORDS DELETED - PRESS ANY KEY",
      " MESSAGE RECORDS DELETED - PRESS ANY KEY", " TO DO RECORDS DELETED - PRESS ANY KEY"};
  ctx.beep();
  form.message(std::to_string(n) + std::string(kWhat[static_cast<std::size_t>(kind - 1)]));
  ctx.con.get_key();
  form.message(kSelectMessage);
}

// ---- packs ----

template <class T>
void pack(Context& ctx, Maintenance& m, svc::Form& form, File<T>& f, const std::string& path, std::string_view base,
          std::int64_t needs, std::string_view low_memory) {
  // Tested before the file is closed, so a refusal leaves it open and unchanged.
  if (m.free_memory() < needs) {
    form.message(low_memory);
    ctx.beep_always();
    ctx.con.get_key();
    form.message(kSelectMessage);
    return;
  }
  const std::string dat = std::string(base) + ".DAT";
  svc::Window w(ctx.con, 10, 20, 5, 40, svc::Frame::Double, svc::kWindowAttr);
  w.center(2, "   Working...    ");
  w.center(3, " Packing " + dat + "... Please Wait");
  ctx.con.refresh();
  // Both returns after f.close() come through here, so that the rest of the program finds the file
  // open and shared again.
  auto reopen = [&] {
    if (common::SHAREIT(ctx, f, path, base, common::kShareOpen, ctx.share_timing) != 1)
      common::CHKERR(ctx, f, std::string(base) + " FILE NOT FOUND");
  };
  f.close();
  // Only a file in use elsewhere gets the sharing message; any other open error goes straight on
  // to reopen(), which reports its own failure.
  if (f.open(path, svc::OpenMode::Exclusive) != svc::kOk) {
    if (f.errcode() == svc::kErrInUse) {
      w.clear();
      w.center(2, "SHARING VIOLATION!");
      w.center(3, "   Close all other copies of VRL!   ");
      ctx.beep();
      ctx.con.get_key();
    }
    reopen();
    return;
  }
  if (f.pack() != svc::kOk) common::CHKERR(ctx, f, std::string(base) + "/PACK Error: " + f.error());
  // A pack changes no record; its entry says who packed the time cards when.
  if constexpr (std::is_same_v<T, data::VtiRec>) {
    const std::string prefix = std::string(base) + "/PACK Error: ";
    // The pack itself is complete by now. This lock is for the journal entry, which is written and
    // finished as in a purge.
    if (f.lock(10) != svc::kOk) common::CHKERR(ctx, f, prefix + f.error());
    journal_rewrite(ctx, f, data::journal_kind::kPack, dat + " packed", 0, prefix);
    finish_rewrite(ctx, f, prefix);
  }
  // The exclusive open has to end before reopen() can open the file for sharing.
  f.close();
  reopen();
  ctx.beep();
}

// Counts in thousands of bytes, not in units of 1024, and limits the figure to the four digits of
// the picture: 750,000 bytes gives 750, and 52,428,800 bytes gives 52428, cut to 9999.
std::string memory_heading(std::int64_t bytes) {
  std::int64_t k = std::clamp<std::int64_t>(bytes / 1000, 0, 9999);
  return svc::format_number(svc::pic::number(4), k) + "k";
}

}  // namespace

// Takes the kernel's MemAvailable figure first and falls back on sysinfo() when the file, the line
// or its number cannot be read. If both fail the result is 0, which is below the need of every
// pack, so packs are then refused.
std::int64_t free_memory_bytes() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    // Skips the 13 characters of "MemAvailable:". The number after them is in KiB, so 2048 becomes
    // 2,097,152 bytes.
    std::istringstream is(line.substr(13));
    std::int64_t kib = 0;
    if (is >> kib) return kib * 1024;
  }
  struct sysinfo si {};
  // freeram counts units of mem_unit bytes; the cast comes first so that the product is formed in
  // 64 bits.
  if (::sysinfo(&si) == 0) return static_cast<std::int64_t>(si.freeram) * si.mem_unit;
  return 0;
}

// The two flags after each file name are stays_open and advance_bar. An unknown kind touches no
// file and gives the same -1 as a failed lock.
long purge_records(Context& ctx, int kind, const PurgeRange& range) {
  switch (kind) {
    case kPurgeTimeCards:
      return purge_file(ctx, ctx.VTI, ctx.names.VTIME, "VTIME", true, true, " Purge Time Card File ", range,
                        [](const data::VtiRec& r) { return r.DATE; });
    case kPurgeSchedules:
      return purge_file(ctx, ctx.TRX, ctx.names.TIMETRX, "TIMETRX", true, false, " Purge Schedule File ", range,
                        [](const data::TrxRec& r) { return r.DATE; });
    case kPurgeMessages:
      return purge_file(ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", false, true, " Purge User Message File ", range,
                        [](const data::VrlRec& r) { return r.DATE; });
    case kPurgeToDo:
      return purge_file(ctx, ctx.VTO, ctx.names.VTODO, "VTODO", false, true, " Purge To Do File ", range,
                        [](const data::VtoRec& r) { return r.DATE; });
    default:
      return -1;
  }
}

int PGE_DATES(Context& ctx, PurgeRange& range) {
  svc::Date start = 0;
  // Yesterday is the default, so today's records are kept unless the user enters a later end.
  svc::Date end = ctx.clock.today() - 1;
  svc::Form f(ctx.con, 8, 11, 11, 60, {.title = " Purge File Dates "});
  f.text(3, 16, "Start Purge Date :");
  auto fStart = f.entry(3, 35, start, svc::pic::date());
  f.text(4, 16, "End Purge Date   :");
  auto fEnd = f.entry(4, 35, end, svc::pic::date());
  auto fButton = f.pause(6, 19, " Press ENTER to Confirm ");
  f.text(8, 16, "F5 Calendar");
  f.text(8, 36, "ESC Abort");
  f.message_field(10, 2, 58);
  f.returns({key::kAccept, key::kF(4), key::kF(5), key::kEsc});
  f.help("PGE_DATES");
  f.message("Leave Start Date Blank for ALL Records Up To End Date");
  f.display();
  ctx.beep();
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kEsc) return 0;
    if (f.accepts_all(k, {key::kAccept})) continue;
    if (field == fStart || field == fEnd) {
      svc::Date& d = field == fStart ? start : end;
      if (k == key::kF(4) || k == key::kF(5)) {
        f.update(field);
        if (svc::Date picked = pick_date(ctx); picked != 0) d = picked;
        f.display(field);
        // Relies on field ids running in the order the fields were made: fStart leads to fEnd and
        // fEnd to fButton. The cursor moves on even when the calendar returned 0, in which case
        // the date stays as it was.
        f.select(field + 1);
      }
      if (field == fStart) {
        range.start = start;
      } else if (end == 0) {
        ctx.beep();  // a purge needs an end
        f.select(fEnd);
      } else {
        range.end = end;
      }
      continue;
    }
    if (field == fButton) {
      if (k == key::kEnter || k == key::kNone) return 1;
      ctx.beep();
      f.select(fButton);
    }
  }
}

void MAIN_OPTS(Context& ctx) {
  Maintenance m;
  MAIN_OPTS(ctx, m);
}

void MAIN_OPTS(Context& ctx, Maintenance& m) {
  static constexpr std::array<std::string_view, 7> kCaptions = {
      "Pack Employee File",  "Purge Time Card File",    "Pack Time Card File", "Purge Schedule File",
      "Pack Schedule File",  "Purge User Message File", "Purge To Do File"};
  std::array<svc::Text<1>, 7> choice;
  // All options start at No, so passing through the form starts nothing.
  for (auto& c : choice) c = "N";
  // Must be set before CHKLOG(), whose answer of 1 ends the call before the form is drawn.
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 3, 3, 20, 76, {.title = " VRL! Maintenance Options "});
  // Read once for the heading; pack() asks again, as the figure may have changed by then.
  const std::int64_t memory = m.free_memory();
  f.text(2, 6, "Memory: " + memory_heading(memory));
  f.text(2, 28, "Date: " + svc::format_date(ctx.clock.today()));
  f.text(2, 50, "Time: " + svc::format_time12(ctx.clock.now()));
  f.text(3, 2, svc::repeat('\xC4', 74));
  auto fFirst = f.hidden();
  std::array<svc::Form::FieldId, 7> fChoice{};
  for (std::size_t i = 0; i < kCaptions.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    f.text(row, 14, std::string(kCaptions[i]));
    f.text(row, 38, ":");
    fChoice[i] = f.choice(row, 40, choice[i], {"Yes", "No"});
  }
  auto fButton = f.pause(13, 27, "  Press ENTER to Return ");
  auto fLast = f.hidden();
  f.message_field(15, 2, 74);
  f.help_lines(17, 3);
  f.returns({key::kAccept, key::kReject, key::kF(9)});
  f.help("MAIN_OPTS");
  common::EXCLUSIVE(ctx);
  auto [l1, l2] = common::XIMS(ctx.MES, 32);
  f.set_help_lines(l1, l2);
  f.message(kSelectMessage);
  f.display();

  const auto& n = ctx.names;
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, 0, FirstBeep::Never)) return;
      continue;
    }
    if (field == fButton) {
      // A confirming key needs no action here: the form moves on to the hidden fLast, and that
      // field ends it.
      if (!key::confirms(k)) {
        ctx.beep_always();
        f.select(fButton);
      }
      continue;
    }
    if (field == fLast) {
      ctx.action = common::kDone;
      return;
    }
    // The position in fChoice is also the case number below, so kCaptions and the switch must keep
    // the same order, from 0 for the employee pack to 6 for the to-do purge.
    auto it = std::find(fChoice.begin(), fChoice.end(), field);
    if (it == fChoice.end()) continue;
    const auto i = static_cast<std::size_t>(it - fChoice.begin());
    // A Yes runs its option as soon as the field is completed, without waiting for the button at
    // the foot.
    if (choice[i] != "Y") continue;
    switch (i) {
      case 0:
        pack(ctx, m, f, ctx.EMP, n.EMPWIN, "EMPWIN", 50000, "YOU MUST HAVE AT LEAST 50K OF MEMORY - PRESS ANY KEY!");
        break;
      case 1: purge(ctx, m, f, kPurgeTimeCards); break;
      case 2:
        pack(ctx, m, f, ctx.VTI, n.VTIME, "VTIME", 50000, "YOU MUST HAVE AT LEAST 50K OF MEMORY - PRESS ANY KEY!");
        break;
      case 3: purge(ctx, m, f, kPurgeSchedules); break;
      case 4:
        pack(ctx, m, f, ctx.TRX, n.TIMETRX, "TIMETRX", 55000, "YOU MUST HAVE AT LEAST 55K OF MEMORY - PRESS ANY KEY!");
        break;
      case 5: purge(ctx, m, f, kPurgeMessages); break;
      case 6: purge(ctx, m, f, kPurgeToDo); break;
      default: break;
    }
  }
}

}  // namespace admin
