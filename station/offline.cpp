#include "station/offline.h"

#include <chrono>
#include <utility>

#include "common/audit.h"
#include "common/config.h"
#include "common/names.h"
#include "common/punches.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/journal.h"
#include "data/punch_id.h"
#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"
#include "station/screens.h"
#include "station/startup.h"

namespace station::offline {

const svc::FileDecl& QueRec::decl() {
  static const svc::FileDecl d{"VRLQUEUE", "QUE", {{"ID_KEY", svc::KeyKind::Maintained, true, {"ID"}}}};
  return d;
}

const svc::FileDecl& SeenRec::decl() {
  static const svc::FileDecl d{"VRLSEEN", "SEEN", {{"USERID_KEY", svc::KeyKind::Maintained, true, {"USERID"}}}};
  return d;
}

namespace {

using data::VtiRec;

constexpr std::string_view kOfflineText = "OFFLINE - punches are kept";
constexpr int kStatusRow = 21;
constexpr svc::Attr kScreenAttr = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
// How long a kept punch waits for the local queue file (another station of
// this program directory writing it).
constexpr int kQueueWaitSeconds = 10;
// Replays wait for this many seconds without a key at the sign-on screen,
// and after a slow try that found the server away, for this many more.
constexpr int kIdleTicksBeforeReplay = 2;
constexpr long kSlowRetryTicks = 30;

// The time a punch is recorded at from the clock as read: the minute,
// rounded by the site's tolerances as a punch at the station is.
svc::Time recorded_time(const Context& ctx, svc::Time raw) {
  svc::Time t = svc::cut_to_minute(raw);
  if (ctx.setup.TOL_HOUR > 0 || ctx.setup.TOL_HALF > 0) {
    svc::Time rounded = CHK_TOL(ctx, t);
    if (rounded > 0) t = rounded;
  }
  return t;
}

// "In at 9:00AM".
std::string punched_text(const VtiRec& r) {
  std::string time = svc::format_time12(r.ATIME);
  while (!time.empty() && time.front() == ' ') time.erase(0, 1);
  return std::string(r.PUNCH == "O" ? "Out" : "In") + " at " + time;
}

// The account of a punch by the site's policy, for an employee whose own
// account is `own`.
svc::Text<9> policy_account(const Context& ctx, const PunchPlan& plan, const svc::Text<9>& own) {
  if (ctx.acct_codes == "G") return ctx.global_code;
  if (ctx.acct_codes == "E") return own;
  return plan.last_account.blank() ? ctx.global_code : plan.last_account;
}

template <class T>
bool is(const svc::RecFile<T>& f) {
  return f.errcode() == svc::kErrNoServer;
}

// The signed-on identity of a kept punch while it is replayed: the journal
// names him, the account policy takes his account.
class AsEmployee {
 public:
  AsEmployee(Context& ctx, const QueRec& q) : ctx_(ctx), user_(ctx.user), dept_(ctx.DEPT), account_(ctx.ACCOUNT) {
    ctx.user.clear();
    ctx.user.USERID = q.USERID;
    ctx.user.EMP = q.EMP;
    ctx.user.EMPNAME = q.EMPNAME;
    ctx.DEPT = q.DEPT;
    ctx.ACCOUNT = q.EMP_ACCOUNT;
  }
  ~AsEmployee() {
    ctx_.user = user_;
    ctx_.DEPT = dept_;
    ctx_.ACCOUNT = account_;
  }
  AsEmployee(const AsEmployee&) = delete;
  AsEmployee& operator=(const AsEmployee&) = delete;

 private:
  Context& ctx_;
  common::Identity user_;
  svc::Text<6> dept_;
  svc::Text<9> account_;
};

void show_kept(Context& ctx, const VtiRec& punch) {
  svc::Window w(ctx.con, 18, 6, 4, 70, svc::Frame::Double, kNoticeAttr);
  w.center(2, common::first_last(punch.EMPNAME) + " has Punched " + punched_text(punch));
  w.center(3, kOfflineText);
  ctx.con.refresh();
  for (int i = 0; i < 2 * ctx.setup.BC_DELAY; ++i) ctx.con.beep(0, 500);
}

void show_not_kept(Context& ctx, const std::string& why) {
  svc::Window w(ctx.con, 9, 12, 7, 58, svc::Frame::Double, kNoticeAttr);
  w.center(2, "The server is away and this punch could not be kept:");
  w.center(3, svc::sub(why, 1, 54));
  w.center(5, "Press a Key to Continue");
  ctx.beep();
  ctx.con.get_key();
}

// A keyboard punch while offline is confirmed first: true to punch.
bool confirm_offline(Context& ctx, const std::string& word) {
  svc::Window w(ctx.con, 9, kWorkLeft - 6, 7, 58, svc::Frame::Double, kStationAttr, " Punch Clock ");
  w.center(2, "Employee : " + common::full_name(ctx.user.EMPNAME));
  w.center(3, kOfflineText);
  w.center(5, "Press ENTER to Punch " + word + " - ESC to Leave");
  ctx.beep();
  for (;;) {
    ctx.con.refresh();
    const int k = ctx.con.get_key();
    if (k == svc::key::kEnter || k == svc::key::kAccept) return true;
    if (k == svc::key::kEsc || k == svc::key::kReject) return false;
    ctx.beep();
  }
}

// An indexed look for an id no punch has: answers whether the server is there.
bool server_answers(Context& ctx) {
  if (data::open_punch_ids(ctx.PID, ctx.VTI) != svc::kOk) return false;
  bool found = false;
  return data::punch_id_on_file(ctx.PID, std::string(32, '0'), found) == svc::kOk;
}

void back_online(Context& ctx) {
  ctx.offline = false;
  if (ctx.waiting_signon && !ctx.con.screen().blanked()) {
    draw_status(ctx);
    ctx.con.refresh();
  }
}

}  // namespace

bool start_away(Context& ctx) {
  if (!site_on_server(ctx.program_dir)) return false;
  // A refused setting stops the start where the first open meets it.
  if (common::apply_site_database(ctx.program_dir) != svc::kOk) return false;
  {
    svc::RecFile<data::VtsRec> probe;
    if (probe.open(ctx.program_dir + "VRLSET.DAT") != svc::kErrNoServer) return false;
  }
  ctx.on_server = true;
  open_queue(ctx);
  svc::RecFile<data::VtsRec> copy;
  if (copy.open_within(ctx.QUE) != svc::kOk) return false;
  copy.set_order();
  if (copy.next() != svc::kOk) return false;
  copy.stop();
  ctx.setup = copy.rec;
  ctx.setup_pos = 0;  // not the server's record: the archive switch is not followed
  ctx.set_beeps_off(!(ctx.setup.BEEPS == "Y"));
  if (ctx.beeps_switch_off) ctx.set_beeps_off(true);
  ctx.copy_setup_options();
  ctx.data_dir = common::with_slash(ctx.setup.DATA_PATH.clipped());
  ctx.names = common::file_names(ctx.setup, ctx.program_dir, ctx.data_dir);
  ctx.max_shift_hours = common::max_shift_hours(common::Config::load(ctx.program_dir));
  ctx.started_away = true;
  go_offline(ctx);
  return true;
}

void keep_setup(Context& ctx) {
  if (!ctx.QUE.is_open()) return;
  svc::RecFile<data::VtsRec> copy;
  if (copy.open_within(ctx.QUE) != svc::kOk) return;
  copy.set_order();
  const int rc = copy.next();
  copy.stop();
  if (rc == svc::kOk && copy.rec == ctx.setup) return;
  copy.rec = ctx.setup;
  // Without the copy the station only cannot start while its server is away.
  if (rc == svc::kOk) (void)copy.put();
  else (void)copy.add();
}

bool site_on_server(const std::string& program_dir) {
  return !svc::clip(common::Config::load(program_dir).database()).empty();
}

bool server_lost(const Context& ctx) {
  return is(ctx.VTS) || is(ctx.EMP) || is(ctx.MES) || is(ctx.COD) || is(ctx.CM2) || is(ctx.VTI) || is(ctx.JRN) ||
         is(ctx.PID) || is(ctx.VRL) || is(ctx.VTO) || is(ctx.DBF) || is(ctx.TRX);
}

void open_store(Context& ctx) {
  ctx.on_server = site_on_server(ctx.program_dir);
  if (ctx.on_server) open_queue(ctx);
}

void open_queue(Context& ctx) {
  if (ctx.QUE.is_open()) return;
  const std::string path = ctx.program_dir + kQueueFile;
  // The station's own file, on this machine whatever the site's files are on.
  ctx.QUE.use_files();
  int rc = ctx.QUE.open(path);
  if (rc == svc::kErrFileNotFound) {
    // Another station of this directory may make it at the same moment.
    if (int made = ctx.QUE.create(path); made != svc::kOk && made != svc::kErrAccessDenied)
      common::CHKERR(ctx, ctx.QUE, "VRLQUEUE Error: " + ctx.QUE.error());
    rc = ctx.QUE.open(path);
  }
  if (rc == svc::kOk) rc = ctx.SEEN.open_within(ctx.QUE);
  if (rc != svc::kOk) {
    const int code = ctx.QUE.errcode() != svc::kOk ? ctx.QUE.errcode() : ctx.SEEN.errcode();
    const std::string text = ctx.QUE.errcode() != svc::kOk ? ctx.QUE.error() : ctx.SEEN.error();
    common::CHKERR(ctx, code, text, "FILE ERROR - VRLQUEUE");
  }
  ctx.punches_kept = ctx.QUE.records() > 0;
}

std::string punch_id_for(const Context& ctx) { return ctx.on_server ? data::new_punch_id() : std::string{}; }

void punch_failed(Context& ctx, const VtiRec& punch, const ClockReading& read, const std::string& id) {
  if (ctx.on_server && server_lost(ctx)) {
    ServerAway away;
    away.punch = punch;
    away.read = read;
    away.id = id;
    throw away;
  }
  common::CHKERR(ctx, ctx.VTI, "Error: " + ctx.VTI.error());
  throw std::logic_error("CHKERR returned");  // it never does: the station halts
}

void go_offline(Context& ctx) {
  ctx.offline = true;
  ctx.replay_tick = 0;
}

void draw_status(Context& ctx) {
  svc::Screen& s = ctx.con.screen();
  const int width = static_cast<int>(kOfflineText.size()) + 4;
  const int col = (svc::Screen::kCols - width) / 2 + 1;
  if (ctx.offline) s.put(kStatusRow, col, svc::center(kOfflineText, static_cast<std::size_t>(width)), kNoticeAttr);
  else s.put(kStatusRow, col, std::string(static_cast<std::size_t>(width), ' '), kScreenAttr);
}

void remember(Context& ctx, const data::EmpRec& e) {
  if (!ctx.QUE.is_open() || ctx.offline) return;
  auto& seen = ctx.SEEN;
  seen.clear();
  seen.rec.USERID = e.USERID;
  const int rc = seen.get(SeenRec::USERID_KEY);
  SeenRec now = rc == svc::kOk ? seen.rec : SeenRec{};
  const SeenRec before = now;
  now.USERID = e.USERID;
  now.EMP = e.EMP;
  now.EMPNAME = e.EMPNAME;
  now.DEPT = e.DEPT;
  now.ACCOUNT = e.ACCOUNT;
  now.PASSWORD = e.PASSWORD;
  now.BADGE = e.BADGE;
  now.LEVEL = e.LEVEL;
  if (rc == svc::kOk && now == before) return;
  seen.rec = now;
  // A copy that cannot be written only means this employee cannot punch
  // here while the server is away; the sign-on goes on.
  if (rc == svc::kOk) (void)seen.put();
  else if (rc == svc::kErrNoRecord) (void)seen.add();
}

void remember_punch(Context& ctx, const VtiRec& punch) {
  if (!ctx.QUE.is_open()) return;
  auto& seen = ctx.SEEN;
  seen.clear();
  seen.rec.USERID = ctx.user.USERID;
  if (seen.get(SeenRec::USERID_KEY) != svc::kOk) return;
  if (seen.rec.LAST_PUNCH == punch.PUNCH && seen.rec.LAST_DATE == punch.DATE && seen.rec.LAST_TIME == punch.ATIME &&
      seen.rec.LAST_ACCOUNT == punch.ACCOUNT)
    return;
  seen.rec.LAST_PUNCH = punch.PUNCH;
  seen.rec.LAST_DATE = punch.DATE;
  seen.rec.LAST_TIME = punch.ATIME;
  seen.rec.LAST_ACCOUNT = punch.ACCOUNT;
  (void)seen.put();
}

bool find_seen(Context& ctx, std::string_view user_id, data::EmpRec& out) {
  if (!ctx.QUE.is_open()) return false;
  auto& seen = ctx.SEEN;
  seen.clear();
  seen.rec.USERID = svc::upper(user_id);
  if (seen.get(SeenRec::USERID_KEY) != svc::kOk) return false;
  out = data::EmpRec{};
  out.USERID = seen.rec.USERID;
  out.EMP = seen.rec.EMP;
  out.EMPNAME = seen.rec.EMPNAME;
  out.DEPT = seen.rec.DEPT;
  out.ACCOUNT = seen.rec.ACCOUNT;
  out.PASSWORD = seen.rec.PASSWORD;
  out.BADGE = seen.rec.BADGE;
  out.LEVEL = seen.rec.LEVEL;
  return out.LEVEL != 0;
}

namespace {

// A punch of `who` (a kept punch or a signed-on employee) as the screens read one.
template <class Who>
VtiRec known_punch(const Who& who, Date date, Time time, const Text<1>& punch, const Text<9>& account) {
  VtiRec r;
  r.EMP = who.EMP;
  r.EMPNAME = who.EMPNAME;
  r.DEPT = who.DEPT;
  r.DATE = date;
  r.ATIME = time;
  r.PUNCH = punch;
  r.ACCOUNT = account;
  return r;
}

}  // namespace

std::optional<VtiRec> last_known(Context& ctx, const svc::Text<10>& user_id, const svc::Text<9>& emp) {
  if (!ctx.QUE.is_open()) return std::nullopt;
  auto& q = ctx.QUE;
  q.clear(svc::Fill::High);
  q.set_order(0);
  // Newest first: the queue is short, and its newest entry of the employee wins.
  std::optional<VtiRec> found;
  for (int rc = q.previous(); rc == svc::kOk; rc = q.previous()) {
    if (!(q.rec.EMP == emp)) continue;
    found = known_punch(q.rec, q.rec.RAW_DATE, q.rec.RAW_TIME, q.rec.PUNCH, q.rec.ACCOUNT);
    break;
  }
  q.stop();
  if (found) return found;
  auto& seen = ctx.SEEN;
  seen.clear();
  seen.rec.USERID = user_id;
  if (seen.get(SeenRec::USERID_KEY) != svc::kOk || seen.rec.LAST_PUNCH.blank()) return std::nullopt;
  return known_punch(seen.rec, seen.rec.LAST_DATE, seen.rec.LAST_TIME, seen.rec.LAST_PUNCH, seen.rec.LAST_ACCOUNT);
}

int keep(Context& ctx, const VtiRec& punch, const ClockReading& read, const std::string& id) {
  auto& q = ctx.QUE;
  if (!q.is_open()) return svc::kErrNotOpen;
  q.clear();
  q.rec.ID = id;
  q.rec.RAW_DATE = read.date != 0 ? read.date : punch.DATE;
  q.rec.RAW_TIME = read.date != 0 ? read.time : punch.ATIME;
  q.rec.EMP = punch.EMP;
  q.rec.EMPNAME = punch.EMPNAME;
  q.rec.DEPT = punch.DEPT;
  q.rec.USERID = ctx.user.USERID;
  q.rec.EMP_ACCOUNT = ctx.ACCOUNT;
  q.rec.PUNCH = punch.PUNCH;
  q.rec.ACCOUNT = punch.ACCOUNT;
  q.rec.STATION = data::station_name();
  q.set_busy_limit_ms(kQueueWaitSeconds * 1000);
  int rc = q.add();
  // The same id kept twice (a punch whose transaction was tried twice) is one punch.
  if (rc == svc::kErrDuplicate) rc = svc::kOk;
  if (rc == svc::kOk) ctx.punches_kept = true;
  return rc;
}

void punch_offline(Context& ctx, const ServerAway* away) {
  go_offline(ctx);
  VtiRec punch;
  ClockReading read;
  std::string id;
  if (away && away->punch) {
    punch = *away->punch;
    read = away->read;
    id = away->id;
  } else {
    const std::optional<VtiRec> last = last_known(ctx, ctx.user.USERID, ctx.user.EMP);
    const PunchPlan plan = build_punch(last, punch_inputs(ctx, ctx.clock.today(), ctx.clock.now()), punch);
    punch.ACCOUNT = policy_account(ctx, plan, ctx.ACCOUNT);
    if (!ctx.badge_signon && !confirm_offline(ctx, plan.word)) return;
    read = stamp_punch(ctx, punch);
    id = data::new_punch_id();
  }
  if (keep(ctx, punch, read, id) != svc::kOk) {
    show_not_kept(ctx, ctx.QUE.error());
    return;
  }
  ctx.action = common::kDone;
  ctx.con.flush_typeahead();
  show_kept(ctx, punch);
}

int punch_as_of(svc::RecFile<VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp, svc::Date date,
                svc::Time time, std::optional<VtiRec>& found) {
  found.reset();
  vti.clear();
  vti.rec.EMPNAME = name;
  vti.rec.EMP = emp;
  vti.rec.DATE = date;
  vti.rec.ATIME = time;
  vti.set(VtiRec::EMP_KEY);
  int rc = vti.previous();
  vti.stop();
  if (rc == svc::kOk && vti.rec.EMPNAME == name && vti.rec.EMP == emp) {
    found = vti.rec;
    return svc::kOk;
  }
  if (rc != svc::kOk && rc != svc::kErrNoMore && rc != svc::kErrNoRecord) return rc;
  // Nothing under this name by then: his punches under an earlier name
  // count when the latest of them is not later than this one.
  std::optional<VtiRec> latest;
  if (int e = common::latest_punch(vti, name, emp, latest); e != svc::kOk) return e;
  if (latest && (latest->DATE < date || (latest->DATE == date && latest->ATIME <= time))) found = latest;
  return svc::kOk;
}

Replay replay_one(Context& ctx, const QueRec& q) {
  auto classify = [&](int rc) {
    if (rc == svc::kErrNoServer) return Replay::Away;
    return Replay::Failed;
  };
  if (int rc = data::open_journal(ctx.JRN, ctx.VTI); rc != svc::kOk) {
    ctx.VTI.core().restore_error(rc, ctx.JRN.error());
    return classify(rc);
  }
  if (int rc = data::open_punch_ids(ctx.PID, ctx.VTI); rc != svc::kOk) {
    ctx.VTI.core().restore_error(rc, ctx.PID.error());
    return classify(rc);
  }
  bool filed = false;
  if (int rc = data::punch_id_on_file(ctx.PID, q.ID.clipped(), filed); rc != svc::kOk) {
    ctx.VTI.core().restore_error(rc, ctx.PID.error());
    return classify(rc);
  }
  if (filed) return Replay::OnFile;

  AsEmployee as(ctx, q);
  const svc::Time at = recorded_time(ctx, q.RAW_TIME);
  std::optional<VtiRec> before;
  if (int rc = punch_as_of(ctx.VTI, q.EMPNAME, q.EMP, q.RAW_DATE, at, before); rc != svc::kOk) return classify(rc);
  std::optional<VtiRec> newest;
  svc::RecPos newest_at = 0;
  if (int rc = common::latest_punch(ctx.VTI, q.EMPNAME, q.EMP, newest, &newest_at); rc != svc::kOk)
    return classify(rc);

  VtiRec punch;
  PunchPlan plan = build_punch(before, punch_inputs(ctx, q.RAW_DATE, q.RAW_TIME), punch);
  plan.opened_with = newest_at;
  plan.punch_id = q.ID.clipped();
  // The account the station gave it stands while the direction does; a
  // punch that turned round takes the account its new direction gives.
  punch.ACCOUNT = plan.new_status == q.PUNCH && !q.ACCOUNT.blank() ? q.ACCOUNT : policy_account(ctx, plan, q.EMP_ACCOUNT);
  punch.DATE = q.RAW_DATE;
  punch.ATIME = at;
  std::optional<VtiRec> on_file;
  const common::PunchAdd outcome = record_punch(ctx, punch, plan, on_file, ClockReading{q.RAW_DATE, q.RAW_TIME});
  if (outcome == common::PunchAdd::Added) return Replay::Filed;
  if (outcome == common::PunchAdd::OnFile) return Replay::Later;
  if (ctx.VTI.errcode() == svc::kErrDuplicate) return Replay::OnFile;  // the id's key: filed by another replay
  return classify(ctx.VTI.errcode());
}

int replay_queue(Context& ctx, bool until_key) {
  auto& q = ctx.QUE;
  if (!q.is_open()) return 0;
  if (ctx.started_away) {
    // Started while the server was away: the site's files are opened as at
    // a start once the server answers.
    {
      svc::RecFile<data::VtsRec> probe;
      if (probe.open(ctx.program_dir + "VRLSET.DAT") != svc::kOk) return 0;
    }
    ctx.started_away = false;
    G_OPENFILES(ctx, 1, false);
  }
  int taken = 0;
  for (;;) {
    if (until_key && taken > 0 && ctx.con.wait_input(0)) return taken;
    q.set_order();
    int rc = q.next();
    q.stop();
    if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) {
      ctx.punches_kept = false;
      if (ctx.offline && server_answers(ctx)) back_online(ctx);
      return taken;
    }
    if (rc != svc::kOk) return taken;
    const QueRec entry = q.rec;
    const svc::RecPos at = q.position();
    const Replay r = replay_one(ctx, entry);
    if (r == Replay::Away) {
      if (!ctx.offline) {
        go_offline(ctx);
        if (ctx.waiting_signon && !ctx.con.screen().blanked()) draw_status(ctx);
      }
      return taken;
    }
    if (r != Replay::Filed && r != Replay::OnFile) return taken;
    // Filed on the server: only now does the entry go. A station stopped
    // before this replays it again and finds its id on file.
    q.set_busy_limit_ms(kQueueWaitSeconds * 1000);
    const int gone = q.del_at(at);
    if (gone != svc::kOk && gone != svc::kErrNoRecord) return taken;
    ++taken;
  }
}

void on_tick(Context& ctx, int idle_ticks) {
  if (!ctx.waiting_signon || (!ctx.offline && !ctx.punches_kept)) return;
  // Not while someone is typing at the station: a try may wait for the
  // network.
  if (idle_ticks < kIdleTicksBeforeReplay) return;
  const long tick = (static_cast<long>(ctx.clock.today()) * 86400L) + static_cast<long>(ctx.clock.now()) / 100;
  if (tick < ctx.replay_tick) return;
  const auto began = std::chrono::steady_clock::now();
  replay_queue(ctx, true);
  // A server that takes long to be found away (a network that drops the
  // packets) is tried again only after a while, so the keyboard is
  // seldom kept waiting.
  const bool slow = std::chrono::steady_clock::now() - began >= std::chrono::seconds(1);
  ctx.replay_tick = tick + (ctx.offline && slow ? kSlowRetryTicks : 1);
}

}  // namespace station::offline
