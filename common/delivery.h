#pragma once
// Delivering a finished report file: to the screen (the viewer), into a
// text file, or to a printer port, directly or through the system spooler,
// with copies, a page range, the chosen printer's control sequences, the
// progress window, Esc to cancel and the printer's readiness checks.
//
// One Delivery serves a program run; it works on the run's ReportRunState
// (copies, page range, printer, output file) and the setup record in ctx.
// The ports come from VRLPORTS.CFG in the program directory; the spool list
// SPOOLST.DAT and the spool files lie in the program directory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/context.h"
#include "common/print_codes.h"
#include "common/report_state.h"
#include "common/site.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/sys/cups.h"
#include "services/sys/ports.h"
#include "services/sys/program.h"

namespace common {

// WRITE_FILE's destinations.
enum WriteMode : int {
  kToTextFile = 0,  // OUT_FILE, emptied first
  kToPort = 1,      // the printer port PRINTER_PORT
  kToSpool = 2,     // a spool file, handed to the spooler afterwards
};

// PRINTR_READY's answers.
enum Readiness : int { kReady = 0, kGiveUp = 1, kWait = 2 };

// The 20 bytes written when the user stops printing.
inline constexpr std::string_view kCancelNotice{"\r\n\n((Cancelled))\r\n\x12\x0c", 20};

class Delivery {
 public:
  struct Hooks {
    // The viewer for the screen route (SHOW_FILE with the file and a mode).
    std::function<void(const std::string&, int)> show_file;
    // GET_FILENAME, for a text-file route without a name yet.
    std::function<std::string()> get_filename;
  };

  // `printers` is the open PRINTERS file.
  Delivery(ProgramContext& ctx, ReportRunState& rs, svc::RecFile<data::PriRec>& printers, Hooks hooks);

  // ---- what a program sets up (tests too) ----
  svc::CupsCommands cups;
  svc::Random* random = nullptr;  // spool names; a private one when null
  // One pause while a printer is busy, in milliseconds.
  int wait_ms = 1000;
  // Consecutive busy answers before the error window.
  int ready_limit = 80;
  // The ports; loaded from the program directory when first needed.
  std::optional<svc::PortConfig> ports;

  // ---- the procedures ----
  // Delivers by route (1 screen, 2 printer, 3 text file), then deletes the
  // report file and draws a fresh one for the next report, except for the
  // user guide on the screen route (shown from its own file).
  void ROUTE_FILE(const std::string& file, int route);
  void COPY_FILE(const std::string& file);
  bool PRNT_FILE(const std::string& file);
  bool WRITE_FILE(const std::string& source, const std::string& destination, int mode);
  // "Printing Setup Options": copies (0 cancelled), page range, printer.
  int GET_CPY();
  // Control sequence n of PRINTER_NAME (the record is read again only when
  // the name changes); empty for an unknown printer.
  std::string GETCTLSTR(int n);
  // Whether PRINTER_PORT's printer can take output (0), the user gave up
  // (1), or it is worth waiting (2).
  int PRINTR_READY();
  // Whether the system spooler answers.
  bool CHK_SPOOL();
  // Deletes spool files of earlier days that are not in use, with their
  // SPOOLST records; creates SPOOLST when it is missing.
  void spool_cleanup();
  // A new spool file name "SPnnnnn.SPF" that no file has, created empty;
  // "" when none could be made. The full path.
  std::string new_spool_file();

  int ready_tries() const { return ready_tries_; }
  std::string spool_list_path() const { return ctx_.program_dir + "SPOOLST.DAT"; }

 private:
  const svc::PortTarget* port_target();
  bool printer_check(int mode, std::function<void(std::string_view)> show);
  void load_printer();

  ProgramContext& ctx_;
  ReportRunState& rs_;
  svc::RecFile<data::PriRec>& pri_;
  Hooks hooks_;
  svc::Random own_random_;
  std::string loaded_name_;
  bool loaded_ = false;
  bool found_ = false;
  Sequences seqs_;
  int ready_tries_ = 0;
  bool auto_wait_ = true;
};

}  // namespace common
