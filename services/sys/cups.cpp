/*
 * Asks the print spooler about its queues and hands it files by running its command-line clients
 * and reading their text. The checks build on one another: readiness first asks whether the queue
 * accepts jobs, which first asks whether the scheduler runs. An empty queue name is resolved to
 * the default destination along the way. Submitting makes none of these checks and relies on the
 * exit of the client itself.
 */
#include "services/sys/cups.h"

#include "services/core/strings.h"
#include "services/sys/program.h"

namespace svc {
namespace {

RunResult ask(const std::string& program, const std::vector<std::string>& args) {
  RunOptions o;
  o.search_path = true;
  o.capture_output = true;
  // The callers search for English phrases in the output, so a translated answer would not be
  // recognised.
  o.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
  return run_program(program, args, o);
}

// Picks the most telling reason: the start error if the client never ran, then its own output,
// then the signal, and last the bare exit code.
std::string why(const RunResult& r) {
  if (r.status == RunResult::Status::NotStarted) return r.error;
  std::string t(trim_space(r.output));
  if (!t.empty()) return t;
  if (r.status == RunResult::Status::Signalled) return r.error;
  return "the spooler refused (exit code " + std::to_string(r.exit_code) + ")";
}

}  // namespace

bool cups_queue_name_valid(std::string_view q) {
  // A leading "-" could be read by the client as an option instead of a name.
  if (q.empty() || q.size() > 127 || q.front() == '-') return false;
  for (char c : q) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u == 127 || c == '/' || c == '#' || c == '"' || c == '\'' || c == '\\') return false;
  }
  return true;
}

bool cups_scheduler_running(const CupsCommands& cmd) {
  RunResult r = ask(cmd.lpstat, {"-r"});
  if (r.status != RunResult::Status::Exited) return false;
  // "scheduler is running" / "scheduler is not running"
  return r.output.find("scheduler is running") != std::string::npos;
}

CupsAnswer cups_default_destination(const CupsCommands& cmd) {
  RunResult r = ask(cmd.lpstat, {"-d"});
  const std::string key = "system default destination: ";
  auto at = r.output.find(key);
  if (r.status == RunResult::Status::Exited && at != std::string::npos) {
    // From "system default destination: laser" followed by a line end, this keeps "laser". An
    // empty rest falls through to the failure answer.
    std::string rest = r.output.substr(at + key.size());
    rest = rest.substr(0, rest.find('\n'));
    rest = std::string(trim_space(rest));
    if (!rest.empty()) return {true, rest};
  }
  std::string t = why(r);
  return {false, t.empty() ? "no default destination" : t};
}

CupsAnswer cups_accepting(std::string_view queue, const CupsCommands& cmd) {
  if (!cups_scheduler_running(cmd)) return {false, "scheduler is not running"};
  std::string q(queue);
  if (q.empty()) {
    CupsAnswer d = cups_default_destination(cmd);
    if (!d.ok) return d;
    q = d.text;
  }
  if (!cups_queue_name_valid(q)) return {false, "bad queue name \"" + q + "\""};
  RunResult r = ask(cmd.lpstat, {"-a", q});
  std::string t(trim_space(r.output));
  if (r.status != RunResult::Status::Exited || r.exit_code != 0) return {false, why(r)};
  // "<queue> accepting requests since ..." or "<queue> not accepting requests since ..."
  if (t.find(" not accepting") != std::string::npos) return {false, t};
  if (t.find(" accepting") != std::string::npos) return {true, t};
  return {false, t.empty() ? "unknown queue " + q : t};
}

CupsAnswer cups_ready(std::string_view queue, const CupsCommands& cmd) {
  // Accepting jobs and being enabled are separate states: a stopped printer can still queue jobs,
  // so both are asked.
  CupsAnswer a = cups_accepting(queue, cmd);
  if (!a.ok) return a;
  std::string q(queue);
  // The answer above carries the client's message, not the queue's name, so the default is looked
  // up again.
  if (q.empty()) {
    CupsAnswer d = cups_default_destination(cmd);
    if (!d.ok) return d;
    q = d.text;
  }
  RunResult r = ask(cmd.lpstat, {"-p", q});
  std::string t(trim_space(r.output));
  if (r.status != RunResult::Status::Exited || r.exit_code != 0) return {false, why(r)};
  // "printer <queue> is idle.  enabled since ..." or "printer <queue> disabled since ..."
  std::string first = t.substr(0, t.find('\n'));
  // Only the first line is searched, so words in further status lines cannot decide the answer.
  if (first.find(" disabled") != std::string::npos) return {false, first};
  if (first.find("enabled") != std::string::npos) return {true, first};
  return {false, first.empty() ? "unknown queue " + q : first};
}

CupsAnswer cups_submit_raw(const std::string& file, std::string_view queue, const CupsCommands& cmd) {
  std::vector<std::string> args;
  if (!queue.empty()) {
    if (!cups_queue_name_valid(queue)) return {false, "bad queue name \"" + std::string(queue) + "\""};
    args = {"-d", std::string(queue)};
  }
  // "--" ends the options, so a file name that starts with "-" is still taken as a file. Without
  // -d, lp chooses the default destination itself.
  args.insert(args.end(), {"-o", "raw", "--", file});
  RunResult r = ask(cmd.lp, args);
  if (r.ok()) return {true, std::string(trim_space(r.output))};
  return {false, why(r)};
}

}  // namespace svc
