#pragma once
// The station away from its server. When the site's files are on a
// database server (VRL.CFG's DATABASE) and the record layer answers that
// the server cannot be reached, the station goes on taking punches for the
// employees it has signed on before: it signs them on from its own copy of
// what a sign-on needs, keeps each punch with its id and the clock as read
// in VRLQUEUE.DAT in the program directory (offline_records.h), says
// "OFFLINE - punches are kept" on the sign-on screen, and replays the kept
// punches in order once the server answers again, at the clock ticks of
// the sign-on screen.
//
// A replayed punch goes through the punch transaction with the direction,
// the forgotten punch-out limit and the tolerances applied as of its own
// time, and its id is filed in the same transaction (data/punch_id.h); the
// kept entry is removed only after that commit. A station killed between
// the two replays the id again, which the server's unique key turns into
// "done": every punch is filed once.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/records.h"
#include "station/context.h"
#include "station/offline_records.h"
#include "station/punch.h"

namespace station::offline {

// Whether the program directory's VRL.CFG puts the site on a server.
bool site_on_server(const std::string& program_dir);

// Thrown by the punch when the server is away. `punch` is set when the
// punch was built and its transaction tried: whether that committed is
// unknown, so the punch is kept under the same id, which the replay finds
// on file when it did.
struct ServerAway : std::runtime_error {
  ServerAway() : std::runtime_error("Server Not Reachable") {}
  std::optional<data::VtiRec> punch;
  ClockReading read;
  std::string id;
};

// Thrown when the server goes away while an employee's session reads or
// writes anything but his punch (a screen of records, a note, a message):
// the data-file error stop of every other file error (CHKERR) throws it
// on a server site instead of halting the station.
struct ServerLost : std::runtime_error {
  ServerLost() : std::runtime_error("Server Not Reachable") {}
};

// Whether any of the station's open files lost its server.
bool server_lost(const Context& ctx);

// The session of the signed-on employee ended by a lost server: the
// station goes offline and says so; his punch is taken at his next
// sign-on, into the queue.
void session_lost(Context& ctx);

// At start-up on a server site: opens VRLQUEUE.DAT (made when missing) and
// notes whether punches are waiting for the server; from then on a file
// error on a lost server throws ServerLost.
void open_store(Context& ctx);
// The queue file itself, whatever the site (tests).
void open_queue(Context& ctx);

// Start-up on a server site whose server is away: with a copy of the
// setup record kept at an earlier start, the station starts offline
// without the site's files (true); otherwise it waits for the server
// (wait_for_server) and returns false, and the start goes on. After a
// normal start the setup record's copy is kept (keep_setup).
bool start_away(Context& ctx);
void keep_setup(Context& ctx);

// A station that has never started from its server (no copy of the setup
// record) and finds it away cannot take punches: it says so and tries
// again every few seconds until the server answers (then the start goes
// on) or Esc ends the program.
void wait_for_server(Context& ctx);

// The id a new punch carries: a fresh one on a server site, none otherwise.
std::string punch_id_for(const Context& ctx);

// A punch transaction that failed: on a lost server the punch is thrown as
// ServerAway, anything else halts the station as every data-file error.
[[noreturn]] void punch_failed(Context& ctx, const data::VtiRec& punch, const ClockReading& read,
                               const std::string& id);

// The station goes offline, or comes back: the sign-on screen says so.
void go_offline(Context& ctx);
void draw_status(Context& ctx);

// Keeps the signed-on employee's sign-on data, and then the punch he made,
// for the time the server is away; written only when something changed.
void remember(Context& ctx, const data::EmpRec& e);
void remember_punch(Context& ctx, const data::VtiRec& punch);

// The employee of a user id from the station's copy (offline sign-on).
bool find_seen(Context& ctx, std::string_view user_id, data::EmpRec& out);

// The station's last known punch of an employee: his newest kept punch,
// else the last one this station saw filed.
std::optional<data::VtiRec> last_known(Context& ctx, const svc::Text<10>& user_id, const svc::Text<9>& emp);

// Keeps a punch for the replay: 0, or the queue file's error.
int keep(Context& ctx, const data::VtiRec& punch, const ClockReading& read, const std::string& id);

// The punch of the signed-on employee while the server is away: the
// punch the server may not have (`away`), or a new one decided from the
// station's own last known punch (a keyboard sign-on confirms it first).
// Shows the confirmation with the offline notice.
void punch_offline(Context& ctx, const ServerAway* away);

// The latest punch of (name, emp) at or before (date, time) on file.
int punch_as_of(svc::RecFile<data::VtiRec>& vti, const data::NameGroup& name, const svc::Text<9>& emp,
                svc::Date date, svc::Time time, std::optional<data::VtiRec>& found);

enum class Replay {
  Filed,    // added now
  OnFile,   // its id was filed before: nothing added
  Later,    // another station punched the employee meanwhile: try again
  Away,     // the server did not answer
  Failed,   // another error; the entry stays (ctx.VTI's error() says why)
};
// Files one kept punch on the server (the entry itself stays in the queue).
Replay replay_one(Context& ctx, const QueRec& q);

// Replays the kept punches in order, each removed after it is filed, until
// none is left, one cannot be filed yet, or (with `until_key`) a key
// waits. When nothing is left and the server answers, the station is back
// online. Returns how many entries were taken off the queue.
int replay_queue(Context& ctx, bool until_key);

// The idle hook of the sign-on screen, at each clock tick without a key
// (`idle_ticks` of them so far): a replay try while the station is offline
// or punches are waiting, once no key came for two seconds, and only every
// 30 seconds while finding the server away takes a second or more.
void on_tick(Context& ctx, int idle_ticks);

}  // namespace station::offline
