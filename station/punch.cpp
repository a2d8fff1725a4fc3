#include "station/punch.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/audit.h"
#include "common/names.h"
#include "common/punches.h"
#include "common/startup.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/recfile/guard.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "station/messages.h"
#include "station/notices.h"
#include "station/offline.h"
#include "station/screens.h"

namespace station {
namespace {

using data::VtiRec;

[[noreturn]] void read_failed(const std::string& base, const std::string& error) {
  throw std::runtime_error(base + " Error: " + error);
}

bool confirm_key(int k) { return k == svc::key::kEnter || k == svc::key::kAccept || k == 0; }

// How long a station waits to mark a private message viewed before it
// skips the mark: another station is writing the message file.
constexpr int kMarkHoldSeconds = 2;

// Marks the private message at `pos` viewed under a hold; a failed hold or
// re-read skips it (the hold, if taken, ends with nothing written). A write
// or commit that fails is a data-file error like any other.
void mark_viewed(Context& ctx, svc::RecPos pos) {
  auto& vrl = ctx.VRL;
  svc::Hold hold(vrl, kMarkHoldSeconds);
  if (!hold) return;
  if (vrl.get_pos(pos) != svc::kOk) return;
  vrl.rec.STATUS = "V";
  if (vrl.put_at(pos) != svc::kOk || hold.commit() != svc::kOk) {
    hold.abandon();  // let the other stations go before the halt window waits
    common::CHKERR(ctx, vrl, "VCOMM Error: " + vrl.error());
  }
}

// Positions of the messages in record order that `keep` accepts.
template <class Keep>
std::vector<svc::RecPos> messages_where(Context& ctx, Keep keep) {
  std::vector<svc::RecPos> found;
  auto& vrl = ctx.VRL;
  vrl.set_order();
  for (;;) {
    int rc = vrl.next();
    if (rc == svc::kErrNoMore) break;
    if (rc != svc::kOk) read_failed("VCOMM", vrl.error());
    if (keep(vrl.rec)) found.push_back(vrl.position());
  }
  return found;
}

bool personal_unviewed(const Context& ctx, const data::VrlRec& m) {
  return m.TO_EMP == ctx.user.EMP && !(m.STATUS == "V") && (m.TYPE == "R" || m.TYPE == "P");
}

}  // namespace

PunchPlan build_punch(const std::optional<VtiRec>& last, const PunchInputs& in, VtiRec& r) {
  PunchPlan p;
  if (last) {
    p.last_status = last->PUNCH;
    p.last_account = last->ACCOUNT;
  }
  r = VtiRec{};
  r.ABS_CODE = in.def_wcode;
  r.DEPT = in.DEPT;
  if (p.last_account.blank()) r.ACCOUNT = in.default_account;
  r.EMP = in.EMP;
  r.EMPNAME = in.EMPNAME;
  // A punch-in older than the site's limit is a forgotten punch-out: this
  // punch starts a new shift.
  if (p.last_status == "I" && in.max_shift_hours > 0 && in.today != 0) {
    const long long open = (static_cast<long long>(in.today) - last->DATE) * svc::kDay + (in.now - last->ATIME);
    if (open > static_cast<long long>(in.max_shift_hours) * svc::kHour) p.forgotten = *last;
  }
  if (p.last_status == "I" && !p.forgotten) {
    p.new_status = "O";
    p.word = "Out";
    r.ACCOUNT = p.last_account;
  } else {
    p.new_status = "I";
    p.word = "In";
    r.ABS_CODE = in.def_wcode;
  }
  r.PUNCH = p.new_status;
  return p;
}

PunchInputs punch_inputs(const Context& ctx, svc::Date today, svc::Time now) {
  PunchInputs in;
  in.EMP = ctx.user.EMP;
  in.EMPNAME = ctx.user.EMPNAME;
  in.DEPT = ctx.DEPT;
  in.def_wcode = ctx.def_wcode;
  in.default_account = ctx.global_code;
  in.max_shift_hours = ctx.max_shift_hours;
  in.today = today;
  in.now = now;
  return in;
}

PunchPlan prepare_punch(Context& ctx) {
  const PunchInputs in = punch_inputs(ctx, ctx.clock.today(), ctx.clock.now());
  std::optional<VtiRec> last;
  svc::RecPos at = 0;
  if (common::latest_punch(ctx.VTI, in.EMPNAME, in.EMP, last, &at) != svc::kOk) {
    if (ctx.VTI.errcode() == svc::kErrNoServer && ctx.on_server) throw offline::ServerAway();
    read_failed("VTIME", ctx.VTI.error());
  }
  PunchPlan plan = build_punch(last, in, ctx.VTI.rec);
  plan.opened_with = at;
  return plan;
}

// ---- the punch transaction ----

namespace {

data::JrnRec open_in_entry(const Context& ctx, const VtiRec& open_in) {
  data::JrnRec e = common::journal_entry(ctx, data::journal_kind::kOpenIn);
  common::describe_punch(e, open_in);
  // Through a sized buffer: a concatenated temporary copied into the text
  // field draws a false bounds warning from the compiler.
  char detail[80];
  std::snprintf(detail, sizeof detail, "punch-in left open over %d hours; a new shift began", ctx.max_shift_hours);
  e.DETAIL = std::string_view(detail);
  return e;
}

}  // namespace

namespace {

// The writes that belong with a punch, inside its transaction: its journal
// entry (and the entry of a forgotten punch-out) and its id on a server site.
int punch_companions(Context& ctx, const VtiRec& punch, const PunchPlan& plan, const ClockReading& read) {
  data::JrnRec e = common::journal_entry(ctx, data::journal_kind::kPunch);
  common::describe_punch(e, punch);
  e.RAW_DATE = read.date != 0 ? read.date : punch.DATE;
  e.RAW_TIME = read.date != 0 ? read.time : punch.ATIME;
  if (read.date != 0) {
    e.DATE = read.date;
    e.TIME = read.time;
  }
  if (int rc = common::journal_append(ctx.JRN, ctx.VTI, e); rc != svc::kOk) return rc;
  if (!plan.punch_id.empty()) {
    data::PidRec id;
    id.ID = plan.punch_id;
    id.DATE = e.RAW_DATE;
    id.TIME = e.RAW_TIME;
    id.EMP = punch.EMP;
    id.STATION = e.STATION;
    if (int rc = data::add_punch_id(ctx.PID, id); rc != svc::kOk) return rc;
  }
  if (!plan.forgotten) return svc::kOk;
  return common::journal_append(ctx.JRN, ctx.VTI, open_in_entry(ctx, *plan.forgotten));
}

bool punch_ids_ready(Context& ctx, const PunchPlan& plan) {
  if (plan.punch_id.empty() || data::open_punch_ids(ctx.PID, ctx.VTI) == svc::kOk) return true;
  ctx.VTI.core().restore_error(ctx.PID.errcode(), ctx.PID.error());
  return false;
}

}  // namespace

common::PunchAdd record_punch(Context& ctx, const VtiRec& punch, const PunchPlan& plan,
                              std::optional<VtiRec>& on_file, const ClockReading& read) {
  if (!punch_ids_ready(ctx, plan)) return common::PunchAdd::Failed;
  return common::add_punch(ctx.VTI, punch, plan.opened_with, on_file,
                           [&] { return punch_companions(ctx, punch, plan, read); });
}

common::PunchAdd record_badge_punch(Context& ctx, PunchPlan& plan, VtiRec& punch, const ClockReading& read,
                                    bool& decided) {
  decided = false;
  if (!punch_ids_ready(ctx, plan)) return common::PunchAdd::Failed;
  const PunchInputs in = punch_inputs(ctx, read.date, read.time);
  return common::add_decided_punch(
      ctx.VTI, in.EMPNAME, in.EMP, punch,
      [&](const std::optional<VtiRec>& latest) {
        std::string id = std::move(plan.punch_id);
        plan = build_punch(latest, in, punch);
        plan.punch_id = std::move(id);
        punch.ACCOUNT = badge_account(ctx, plan);
        stamp_punch(ctx, read, punch);
        decided = true;
      },
      [&] { return punch_companions(ctx, punch, plan, read); });
}

// After a keyboard punch that began a new shift over an open punch-in: the
// notes for the supervisors, and the employee told until he presses a key.
void report_forgotten(Context& ctx, const VtiRec& open_in) {
  leave_open_in_notes(ctx, open_in_entry(ctx, open_in));
  svc::Window w(ctx.con, 10, 6, 5, 70, svc::Frame::Double, kNoticeAttr);
  w.center(2, forgotten_text(open_in));
  w.center(4, "Press any key to Continue");
  ctx.beep();
  ctx.con.refresh();
  ctx.con.get_key();
}

std::string forgotten_text(const VtiRec& open_in) {
  return "You did not punch out on " + svc::format_date(open_in.DATE) + " - please see your supervisor";
}

namespace {

std::string open_in_note(const data::JrnRec& e) {
  std::string n = "No Out " + svc::format_date(e.REC_DATE) + ": #" + e.EMP.str() + " " + common::last_first(e.EMPNAME);
  return n;
}

}  // namespace

void leave_open_in_notes(Context& ctx, const data::JrnRec& open_in) {
  svc::Text<40> note;
  note = open_in_note(open_in);
  std::vector<svc::Text<9>> bosses;
  ctx.EMP.set_order();
  while (ctx.EMP.next() == svc::kOk)
    if (ctx.EMP.rec.LEVEL == 1 && !ctx.EMP.rec.USERID.blank()) bosses.push_back(ctx.EMP.rec.EMP);
  ctx.EMP.stop();
  if (bosses.empty()) return;
  svc::RecFile<data::VtoRec> vto;
  if (vto.open(ctx.names.VTODO) != svc::kOk) common::CHKERR(ctx, vto, "VTODO Error: " + vto.error());
  if (vto.lock(common::kPunchWaitSeconds) != svc::kOk) common::CHKERR(ctx, vto, "VTODO Error: " + vto.error());
  for (const auto& emp : bosses) {
    bool there = false;
    vto.clear();
    vto.rec.EMP = emp;
    vto.set(data::VtoRec::EMP_KEY);
    while (!there && vto.next() == svc::kOk && vto.rec.EMP == emp) there = vto.rec.NOTE == note;
    vto.stop();
    if (there) continue;
    vto.clear();
    vto.rec.EMP = emp;
    vto.rec.DATE = ctx.clock.today();
    vto.rec.NOTE = note;
    if (vto.add() != svc::kOk) common::CHKERR(ctx, vto, "VTODO Error: " + vto.error());
  }
  if (vto.unlock() != svc::kOk) common::CHKERR(ctx, vto, "VTODO Error: " + vto.error());
}

void finish_open_in_notes(Context& ctx) {
  if (ctx.max_shift_hours <= 0) return;
  if (data::open_journal(ctx.JRN, ctx.VTI) != svc::kOk) common::CHKERR(ctx, ctx.JRN, "VJOURNAL Error: " + ctx.JRN.error());
  // Newest first, back to the day before yesterday.
  const svc::Date since = ctx.clock.today() - 2;
  std::vector<data::JrnRec> open;
  ctx.JRN.clear(svc::Fill::High);
  ctx.JRN.set_order(0);
  int rc = ctx.JRN.previous();
  for (; rc == svc::kOk && ctx.JRN.rec.DATE >= since; rc = ctx.JRN.previous())
    if (ctx.JRN.rec.KIND == data::journal_kind::kOpenIn) open.push_back(ctx.JRN.rec);
  ctx.JRN.stop();
  for (const auto& e : open) leave_open_in_notes(ctx, e);
}

namespace {

// "In at 9:00 AM": the punch on file that came first.
std::string on_file_text(const VtiRec& r) {
  std::string time = svc::format_time12(r.ATIME);
  while (!time.empty() && time.front() == ' ') time.erase(0, 1);
  return std::string(r.PUNCH == "O" ? "Out" : "In") + " at " + time;
}

}  // namespace

// ---- the time ----

svc::Time CHK_TOL(svc::Time t, std::int32_t tol_hour, std::int32_t tol_half) {
  constexpr long long kHalf = 180000;
  const long long m100 = static_cast<long long>(t) / 60;  // minutes since midnight, two decimals
  const long long h = m100 / 6000;
  const long long mm100 = m100 % 6000;
  auto within = [&](long long target, long long tol) { return target - tol <= t && t <= target + tol; };
  if (mm100 > 1500 && mm100 < 4600) {
    if (tol_half <= 0) return 0;
    long long target = h * svc::kHour + kHalf + 1;
    return within(target, tol_half) ? static_cast<svc::Time>(target) : 0;
  }
  if (tol_hour <= 0) return 0;
  const long long threshold = (360001LL - tol_hour) / 100 / 60;
  long long target = mm100 >= threshold * 100 ? (h + 1) * svc::kHour + 1 : h * svc::kHour + 1;
  return within(target, tol_hour) ? static_cast<svc::Time>(target) : 0;
}

svc::Time CHK_TOL(const Context& ctx, svc::Time t) { return CHK_TOL(t, ctx.setup.TOL_HOUR, ctx.setup.TOL_HALF); }

ClockReading read_clock(const Context& ctx) {
  svc::Date d = ctx.clock.today();
  svc::Time t = ctx.clock.now();
  if (ctx.clock.today() != d) {  // midnight passed between the two readings
    d = ctx.clock.today();
    t = ctx.clock.now();
  }
  return ClockReading{d, t};
}

void stamp_punch(const Context& ctx, const ClockReading& read, VtiRec& r) {
  r.DATE = read.date;
  r.ATIME = svc::cut_to_minute(read.time);
  if (ctx.setup.TOL_HOUR > 0 || ctx.setup.TOL_HALF > 0) {
    svc::Time rounded = CHK_TOL(ctx, r.ATIME);
    if (rounded > 0) r.ATIME = rounded;
  }
}

ClockReading stamp_punch(const Context& ctx, VtiRec& r) {
  const ClockReading read = read_clock(ctx);
  stamp_punch(ctx, read, r);
  return read;
}

// ---- the account-code picker ----

void ACCTUS_TBL(Context& ctx) {
  using Row = svc::RecordRow<data::Cm2Rec>;
  const svc::Text<9> typed = ctx.CM2.rec.ACCOUNT;  // the table reads through the buffer
  ctx.screen_kind = ScreenKind::Work;
  HelpStrip strip(ctx, 9);
  svc::Form f(ctx.con, 4, kWorkLeft + 2, 16, 57, {.title = " Account Codes "});
  f.text(2, 6, "Account    Description");
  f.text(14, 2, svc::center("\x18\x19 to Scan - ENTER to Select - ESC Return", 55));
  f.hidden();
  f.message_field(15, 2, 55);
  f.returns({svc::key::kEsc, svc::key::kReject, svc::key::kEnter, svc::key::kAccept});
  f.help("ACCTUS_TBL");
  f.message("Select Your Time Card Account & press the ENTER key");
  svc::RecordSource<data::Cm2Rec> src(ctx.CM2, data::Cm2Rec::ACCT_KEY);
  svc::Table<Row> t(f, 3, 6, 10, 47, src, [](const Row& r) {
    return svc::format_text(svc::pic::text(9), r.rec.ACCOUNT.view()) + "  " + r.rec.ACCT_DESC.str();
  });
  if (t.first_page() == 0) {
    if (DO_RECS(ctx) == 'N') return;
  } else {
    Row from;
    from.rec.ACCOUNT = typed;
    t.refill_at(from);
  }
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [k, row] = t.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) return;
    if ((k == svc::key::kEnter || k == svc::key::kAccept) && row) {
      if (ctx.CM2.get_pos(row->pos) != svc::kOk) {
        t.refill_at(*row);
        continue;
      }
      ctx.action = common::kDone;
      return;
    }
    ctx.beep();
  }
}

// ---- the punch form ----

void TC_UPD(Context& ctx, int background) {
  ctx.screen_kind = ScreenKind::Work;
  std::optional<Background> bg;
  std::optional<HelpStrip> strip;
  if (background == 1) bg.emplace(ctx);
  else strip.emplace(ctx, 3);

  PunchPlan plan = prepare_punch(ctx);
  // Set when another station (or an earlier key) punched first: the form
  // opens again from what is on file and says so.
  std::optional<VtiRec> came_first;
  for (bool again = true; again;) {
    again = false;
    VtiRec punch = ctx.VTI.rec;
    const bool user_mode = ctx.acct_codes == "U";
    svc::Form f(ctx.con, 5, kWorkLeft + 2, 11, 57, {.title = " Punch Clock "});
    f.text(2, 3, "Employee       : " + common::full_name(punch.EMPNAME));
    f.text(3, 3, "Department     : " + punch.DEPT.str());
    auto fFirst = f.hidden();
    svc::Form::FieldId fAcct = 0;
    if (user_mode) {
      f.text(5, 3, "Account Code   :");
      fAcct = f.entry(5, 20, punch.ACCOUNT, {.upper = true});
    }
    auto fPrompt = f.display(7, 2, 55);
    const std::string caption = "  Punch " + plan.word + "  ";
    auto fConfirm = f.pause(8, 2 + (55 - static_cast<int>(caption.size())) / 2, caption);
    f.message_field(10, 2, 55);
    f.returns({svc::key::kAccept, svc::key::kReject});
    f.help("TC_UPD");
    auto prompt = [&](std::string_view text) { f.set_text(fPrompt, svc::center(text, 55)); };
    auto ready = [&] {
      prompt(plan.new_status == "O" ? "Please Punch Out" : "Please Punch In");
      f.message("Press ENTER to Punch " + plan.word);
    };
    // Kept on a line of its own: the prompt and message lines change with every field.
    if (came_first) f.text(4, 3, "CHANGED BY ANOTHER STATION - Punched " + on_file_text(*came_first));
    f.display();
    ctx.beep();
    for (;;) {
      ctx.screen_kind = ScreenKind::Work;
      auto [field, k] = f.accept();
      if (k == svc::key::kReject) break;
      if (k == svc::key::kAccept) {
        f.update();
        f.select_all();
        continue;
      }
      if (field == fFirst) {
        if (k == svc::key::kEsc) break;
        if (user_mode) {
          prompt("Enter Account Code");
          f.message("Enter Your Account Code or Press ENTER for List");
          f.select(fAcct);
          continue;
        }
        punch.ACCOUNT = ctx.acct_codes == "E" ? ctx.ACCOUNT : ctx.global_code;
        ready();
        f.select(fConfirm);
        continue;
      }
      if (field == fAcct) {
        ctx.CM2.clear();
        ctx.CM2.rec.ACCOUNT = punch.ACCOUNT;
        if (!punch.ACCOUNT.blank() && ctx.CM2.get(data::Cm2Rec::ACCT_KEY) == svc::kOk) {
          ready();
          f.select(fConfirm);
          continue;
        }
        const int saved = ctx.action;
        ctx.action = common::kSelect;
        ctx.CM2.clear();
        ctx.CM2.rec.ACCOUNT = punch.ACCOUNT;
        ACCTUS_TBL(ctx);
        const bool chosen = ctx.action == common::kDone;
        ctx.action = saved;
        if (!chosen) {
          f.message("Enter Your Account Code or Press ENTER for List");
          f.select(fAcct);
          continue;
        }
        punch.ACCOUNT = ctx.CM2.rec.ACCOUNT;
        f.display(fAcct);
        ready();
        f.select(fConfirm);
        continue;
      }
      if (field == fConfirm) {
        if (!confirm_key(k)) {
          ctx.beep();
          f.select(fConfirm);
          continue;
        }
        const ClockReading read = stamp_punch(ctx, punch);
        plan.punch_id = offline::punch_id_for(ctx);
        const common::PunchAdd outcome = record_punch(ctx, punch, plan, came_first, read);
        if (outcome == common::PunchAdd::Failed) offline::punch_failed(ctx, punch, read, plan.punch_id);
        if (outcome == common::PunchAdd::OnFile) {
          // Nothing added: the employee sees what is on file and may punch again.
          plan = prepare_punch(ctx);
          again = true;
          break;
        }
        ctx.VTI.rec = punch;
        // Keys typed while the punch was made were meant for this form.
        ctx.con.flush_typeahead();
        ctx.action = common::kDone;
        if (plan.forgotten) report_forgotten(ctx, *plan.forgotten);
        break;
      }
    }
  }
  deliver_messages(ctx, plan.new_status);
}

// ---- the badge punch ----

svc::Text<9> badge_account(const Context& ctx, const PunchPlan& plan) {
  if (ctx.acct_codes == "G") return ctx.global_code;
  if (ctx.acct_codes == "E") return ctx.ACCOUNT;
  // U: nobody is asked at a badge punch; the account the keyboard form
  // would offer first, or the site's default when there is none.
  return plan.last_account.blank() ? ctx.global_code : plan.last_account;
}

void BC_UPD(Context& ctx) {
  ctx.screen_kind = ScreenKind::SignOn;
  // The employee punched when the badge was read, whatever the wait for
  // other stations' writes.
  const ClockReading read = read_clock(ctx);
  PunchPlan plan;
  plan.punch_id = offline::punch_id_for(ctx);
  VtiRec punch;
  bool decided = false;
  const common::PunchAdd outcome = record_badge_punch(ctx, plan, punch, read, decided);
  if (outcome == common::PunchAdd::Failed) {
    // Nothing decided yet: a punch kept away from the server is made from
    // the station's own copy of the latest one.
    if (!decided && ctx.on_server && offline::server_lost(ctx)) throw offline::ServerAway();
    // The latest punch could not be read: the employee is told and the
    // station goes on, as with any failed read; a write that failed or
    // waited too long for other stations stops it.
    if (!decided && ctx.VTI.errcode() != svc::kErrInUse) read_failed("VTIME", ctx.VTI.error());
    offline::punch_failed(ctx, punch, read, plan.punch_id);
  }
  ctx.VTI.rec = punch;
  ctx.action = common::kDone;
  const std::string line = common::first_last(punch.EMPNAME) + " has Punched " + on_file_text(punch);
  std::string second;  // a forgotten punch-out
  if (plan.forgotten) {
    leave_open_in_notes(ctx, open_in_entry(ctx, *plan.forgotten));
    second = forgotten_text(*plan.forgotten);
  }

  svc::Window w(ctx.con, second.empty() ? 19 : 18, 6, second.empty() ? 3 : 4, 70, svc::Frame::Double, kNoticeAttr);
  w.center(2, line);
  if (!second.empty()) {
    w.center(3, second);
    ctx.beep();
  }
  ctx.con.refresh();
  for (int i = 0; i < 2 * ctx.setup.BC_DELAY; ++i) ctx.con.beep(0, 500);
}

// ---- the messages after a keyboard punch ----

void deliver_messages(Context& ctx, const svc::Text<1>& new_status) {
  svc::Window w(ctx.con, 3, kWorkLeft + 10, 3, 42, svc::Frame::Single, kStationAttr);
  w.center(2, "Checking the E-Mail Message Center...");
  ctx.con.refresh();
  auto& vrl = ctx.VRL;
  for (svc::RecPos pos : messages_where(ctx, [&](const data::VrlRec& m) { return personal_unviewed(ctx, m); })) {
    // Read again: another station may have changed it since the list was made.
    if (vrl.get_pos(pos) != svc::kOk || !personal_unviewed(ctx, vrl.rec)) continue;
    const bool is_private = vrl.rec.TYPE == "P";
    SYSMESS(ctx);
    if (is_private) mark_viewed(ctx, pos);
  }
  if (!(new_status == "O") || !ctx.broadcast) return;
  for (svc::RecPos pos : messages_where(ctx, [](const data::VrlRec& m) { return m.TYPE == "E"; })) {
    if (vrl.get_pos(pos) != svc::kOk || !(vrl.rec.TYPE == "E")) continue;
    SYSMESS(ctx);
  }
}

}  // namespace station
