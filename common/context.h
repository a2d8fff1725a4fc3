#pragma once
// The state a program keeps for its whole run, shared by the procedures of
// every program: the console and clock, the global action, the message
// text, the required level, the signed-on user, the beep switch, the
// program and data directories and the setup record in memory. Each program
// derives its own context from this one and adds its open files.
//
// There is one context per program run (tests make as many as they like);
// nothing here is global.

#include <cstdint>
#include <functional>
#include <string>

#include "common/dos.h"
#include "data/records.h"
#include "services/core/clock.h"
#include "services/recfile/recfile.h"
#include "services/sys/permissions.h"
#include "services/tui/console.h"

namespace common {

// The global action: what a form is asked to do, and what happened.
enum Action : int {
  kDone = 0,       // a form that wrote its record, a table that chose an entry
  kAdd = 1,
  kChange = 2,
  kDelete = 3,
  kSelect = 4,     // a table or the calendar called to pick an entry
  kJustAdded = 5,  // a record the caller has just added: the texts of an add, written as a change
  kViewOnly = 6,
};

// The signed-on user.
struct Identity {
  svc::Text<10> USERID;
  std::uint8_t LEVEL = 0;  // 1 highest; 0 no user
  svc::Text<9> EMP;
  data::NameGroup EMPNAME;
  void clear() { *this = Identity{}; }
};

class ProgramContext {
 public:
  ProgramContext(svc::Console& console, const svc::Clock& clk, DosServices& dos_services)
      : con(console), clock(clk), dos(dos_services) {
    // Every file the program makes is for the site's owner and group only.
    svc::use_site_umask();
  }
  virtual ~ProgramContext() = default;
  ProgramContext(const ProgramContext&) = delete;
  ProgramContext& operator=(const ProgramContext&) = delete;

  svc::Console& con;
  const svc::Clock& clock;
  DosServices& dos;

  std::string command_line;  // the command-line tail, upper-cased
  std::string program_dir;   // the current directory at start, ending in "/"
  std::string data_dir;      // the data directory, ending in "/"
  std::string help_file;

  int action = kDone;
  std::string message;  // the program-wide message text
  // The calendar date: set by CAL when the operator picks a day, read and
  // set by the schedule forms; it lives for the run of the program.
  svc::Date cal_date = 0;
  int required_level = 0;
  Identity user;

  data::VtsRec setup;  // the setup record as read at start-up and edited by the option forms
  svc::RecPos setup_pos = 0;
  // Working copies of setup options taken at start-up (the option forms
  // refresh some of them as their fields are completed).
  svc::Text<1> op_mode;
  svc::Text<1> acct_method;
  svc::Text<1> acct_codes;
  svc::Text<9> global_code;
  svc::Text<5> def_wcode;
  svc::Time def_breaks = 0;
  std::string user1_caption = "User 1";
  std::string user2_caption = "User 2";

  // The beep switch: every error beep governed by the setting sounds only
  // while beeps are on. The console's own complaints follow it too.
  bool beeps_off() const { return beeps_off_; }
  void set_beeps_off(bool off) {
    beeps_off_ = off;
    con.set_beeps(!off);
  }
  // A beep that the setting governs.
  void beep(int frequency = 800, int duration_ms = 60) {
    if (!beeps_off_) con.beep(frequency, duration_ms);
  }
  // A beep that sounds whatever the setting.
  void beep_always(int frequency = 800, int duration_ms = 60) { con.beep(frequency, duration_ms); }

  // Takes the working copies from the setup record.
  void copy_setup_options();

  // Called by CHKERR, before it halts, for a file whose database server
  // cannot be reached: a program that carries on without its server (the
  // station) throws from here instead.
  std::function<void()> on_server_lost;

 private:
  bool beeps_off_ = false;
};

}  // namespace common
