#pragma once
// The system print spooler, reached through its command-line clients:
// `lpstat` asks, `lp -o raw` submits (the bytes go to the printer
// unchanged, control sequences included). Both run through posix_spawn with
// the C locale, so their answers can be read; no shell is involved.
//
// `lpstat -r` exits 0 whether or not the scheduler runs, so its text is
// what tells.

#include <string>
#include <string_view>

namespace svc {

// The client programs; tests put their own in place. A name without "/" is
// looked for along PATH.
struct CupsCommands {
  std::string lp = "lp";
  std::string lpstat = "lpstat";
};

struct CupsAnswer {
  bool ok = false;
  std::string text;  // the client's message (or why it could not run)
};

// True when a scheduler answers.
bool cups_scheduler_running(const CupsCommands& cmd = {});

// The default destination's name; ok false (with the reason) when there is
// none or no scheduler answers.
CupsAnswer cups_default_destination(const CupsCommands& cmd = {});

// Whether the queue (the default destination for an empty name) accepts
// jobs now.
CupsAnswer cups_accepting(std::string_view queue, const CupsCommands& cmd = {});

// Whether the queue (the default destination for an empty name) is enabled
// (not stopped) and accepts jobs: a printer the spooler would print on now.
CupsAnswer cups_ready(std::string_view queue, const CupsCommands& cmd = {});

// Submits the file as a raw job to the queue (the default destination for an
// empty name). ok true once the spooler has taken the job.
CupsAnswer cups_submit_raw(const std::string& file, std::string_view queue, const CupsCommands& cmd = {});

// A queue name this program is willing to pass on: 1 to 127 printable
// characters, no blank, "/", "#" or quote, not starting with "-".
bool cups_queue_name_valid(std::string_view queue);

}  // namespace svc
