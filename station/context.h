#pragma once
// The employee station's context: the station-wide values kept for the
// whole run and the files it opens (group 1 at start-up: VRLSET, EMPWIN,
// MESYS, CODES, CODES2, VTIME, VCOMM; group 2 VTODO, group 3 DBFILES and
// group 4 TIMETRX when first needed).

#include <array>
#include <map>
#include <string>

#include "common/config.h"
#include "common/context.h"
#include "common/site.h"
#include "common/startup.h"
#include "data/journal.h"
#include "data/punch_id.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/program.h"
#include "station/offline_records.h"

namespace station {

template <class T>
using File = svc::RecFile<T>;

// Where the idle procedure writes the date and time.
enum class ScreenKind : int { SignOn = 1, Work = 2 };

class Context : public common::ProgramContext {
 public:
  using common::ProgramContext::ProgramContext;

  File<data::VtsRec> VTS;
  File<data::EmpRec> EMP;
  File<data::MesRec> MES;
  File<data::CodRec> COD;
  File<data::Cm2Rec> CM2;
  File<data::VtiRec> VTI;
  File<data::JrnRec> JRN;  // the punch journal, inside VTI's file
  File<data::PidRec> PID;  // the punch ids, inside VTI's file (server sites)
  File<data::VrlRec> VRL;
  File<data::VtoRec> VTO;  // group 2
  File<data::DbfRec> DBF;  // group 3
  File<data::TrxRec> TRX;  // group 4

  common::FileNames names;
  common::ShareTiming share_timing;

  std::string blanker_message;  // framed text shown by the blanker
  bool blanker_message_set = false;  // "/M=" gave one
  bool blanker_enabled = true;       // "/V=0" turns it off
  bool beeps_switch_off = false;     // "/B=NO"
  ScreenKind screen_kind = ScreenKind::SignOn;
  bool badge_signon = false;
  // The time-card table punches first once after a badge sign-on.
  bool badge_punch_pending = false;
  std::string cmd_user;      // "/U=" user id
  std::string cmd_password;  // "/U=" password
  std::string cmd_access;    // "/A=" level
  bool broadcast = false;    // a message of type "E" was on file at start-up
  // The signed-on employee's values used by every punch and table.
  svc::Text<6> DEPT;
  svc::Text<9> ACCOUNT;
  std::array<svc::Text<48>, 7> signon_text;
  // VRL.CFG's MAX_SHIFT_HOURS, read at start-up: 0 off.
  int max_shift_hours = 0;

  // What every sign-on reads, kept while its file is unchanged (each copy
  // with the file's stamp taken before it was read): the setup record as
  // the archive switch last looked at it, the employees of the user ids
  // signed on, and VRL.CFG.
  svc::RecFileCore::ChangeStamp setup_stamp;
  struct UserCopy {
    data::EmpRec rec;
    svc::RecPos pos = 0;
  };
  svc::RecFileCore::ChangeStamp users_stamp;
  std::map<std::string, UserCopy, std::less<>> users;
  common::ConfigCopy config;

  // The blanker's places and colours; tests seed it.
  svc::Random random;
  // The pause between two keyboard polls of the idle loop, so that an idle
  // station does not keep a processor busy (a silent beep: no wait headless).
  int idle_poll_pause_ms = 2;

  // The station away from its server (offline.h): the site's files are on
  // a server, the server is away now, punches are waiting in QUE, and the
  // sign-on screen waits for a key (the only time a replay runs).
  File<offline::QueRec> QUE;    // VRLQUEUE.DAT in the program directory
  File<offline::SeenRec> SEEN;  // inside QUE's file
  bool on_server = false;
  bool offline = false;
  bool punches_kept = false;
  bool waiting_signon = false;
  bool started_away = false;  // started without the site's files (server away)
  long replay_tick = 0;  // no replay is tried before this clock tick
};

}  // namespace station
