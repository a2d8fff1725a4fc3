#pragma once
// Printer ports. The programs print to the ports LPT1 to LPT4 (and COM1,
// COM2 for labels); on this system each port is mapped, by the file
// VRLPORTS.CFG in the program directory, to one of
//
//   device:/dev/usb/lp0          a printer device file, written directly
//   file:/var/spool/vorlane/lpt1.prn
//                                a plain file; output is appended to it
//   cups:QUEUE                   the spooler queue QUEUE (lp -d QUEUE -o raw)
//   cups:                        the spooler's default destination
//
// File format: one "PORT = target" per line, for example "LPT1 = cups:Office";
// port names in any case, an optional ":" after them ("LPT1:"); blank lines
// and lines whose first non-blank character is "#" are ignored. A relative
// file path is taken from the program directory. A port that is not listed
// has no printer. Unknown ports, bad targets and ports given twice are
// reported with their line numbers; the other lines still apply.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/sys/cups.h"
#include "services/sys/errors.h"

namespace svc {

inline constexpr std::string_view kPortConfigName = "VRLPORTS.CFG";

enum class Port : std::uint8_t { LPT1, LPT2, LPT3, LPT4, COM1, COM2 };
inline constexpr std::size_t kPortCount = 6;

std::string_view port_name(Port p);
// "LPT1", "lpt1", " LPT1: " -> LPT1; nullopt for anything else.
std::optional<Port> port_from_name(std::string_view name);

struct PortTarget {
  enum class Kind : std::uint8_t { Device, File, Cups };
  Kind kind = Kind::File;
  std::string where;  // device or file path; the queue name (empty: default destination)
};
// "device:/dev/lp0", "file:/x/LPT1.PRN", "cups:Office", "cups:"
std::string describe(const PortTarget& t);

struct PortConfigProblem {
  int line = 0;  // 1-based line of the file
  std::string text;
};

struct PortConfig {
  std::array<std::optional<PortTarget>, kPortCount> targets{};
  std::vector<PortConfigProblem> problems;
  bool missing = false;  // no file was found; the defaults are in force

  const PortTarget* find(Port p) const {
    const auto& t = targets[static_cast<std::size_t>(p)];
    return t ? &*t : nullptr;
  }
  const PortTarget* find(std::string_view port_name) const;
};

// Reads the text of a port file. `program_dir` (ending in "/") anchors
// relative file paths.
PortConfig parse_port_config(std::string_view text, const std::string& program_dir);
// Reads program_dir + VRLPORTS.CFG. When the file does not exist the defaults
// apply and `missing` is set; a file that cannot be read is a problem of
// line 0.
PortConfig load_port_config(const std::string& program_dir);
// The text a new site starts with: every port to a file in the program
// directory (LPT1.PRN ... COM2.PRN), with comments showing the other kinds.
std::string default_port_config(const std::string& program_dir);

// A byte stream to a port's target. Device and file targets are written as
// the bytes come; a spooler target collects them in a private temporary file
// and submits it as one raw job at close().
//
// open(), write() and close() return 0 or an error number (errors.h) and
// leave it with its text in errcode()/error(): 2/3 the device or directory
// is not there, 5 access denied or the spooler refused the job, 39 disk
// full. close() must be called to learn whether everything arrived; the
// destructor closes quietly (and drops a spooler job that was never closed).
class PortWriter {
 public:
  PortWriter() = default;
  explicit PortWriter(CupsCommands cmd) : cmd_(std::move(cmd)) {}
  ~PortWriter();
  PortWriter(const PortWriter&) = delete;
  PortWriter& operator=(const PortWriter&) = delete;

  int open(const PortTarget& target);
  int write(std::string_view bytes);
  int close();
  bool is_open() const { return fd_ >= 0; }

  int errcode() const { return err_.errcode(); }
  const std::string& error() const { return err_.error(); }

 private:
  void discard();

  CupsCommands cmd_;
  PortTarget target_;
  int fd_ = -1;
  std::string spool_;  // the temporary file of a spooler job
  ErrorState err_;
};

// Whether a port's printer can take output now, for the printer-status check:
//   device: the device opens for writing without waiting (busy when it is in
//           use, offline when it is not there), and a printer device's
//           status lines (LPGETSTATUS) say selected, not busy, paper in and
//           no error; a device without status lines is ready once it opens;
//   file:   always ready (a file that cannot be written fails when opened);
//   cups:   a scheduler answers and the queue is enabled and accepts jobs.
//           This runs lpstat a few times; the spooler takes a job whole, so
//           checking a cups target once per job is enough.
struct PortStatus {
  enum class State : std::uint8_t {
    Ready,
    Busy,     // in use or not ready yet: worth waiting for
    Offline,  // switched off, unplugged, queue stopped, no scheduler
    Failed,   // cannot work as configured (no permission, no such queue)
  };
  State state = State::Failed;
  std::string text;
  bool ready() const { return state == State::Ready; }
};
PortStatus port_status(const PortTarget& target, const CupsCommands& cmd = {});
// The readiness a printer's status lines (as LPGETSTATUS gives them) mean.
PortStatus lp_status(int status, const std::string& where);

}  // namespace svc
