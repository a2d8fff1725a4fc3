/*
 * Maps printer ports to targets, sends bytes to a target and tells whether it can take output.
 * load_port_config fetches the port file or the default text, and parse_port_config turns either
 * into a PortConfig, with parse_target reading the part after "=". A PortTarget from it is then
 * given to port_status for a check or to PortWriter for output, in the order open, write, close.
 * For a Cups target the bytes gather in a temporary file, and only close hands them to the
 * spooler.
 */
#include "services/sys/ports.h"

#include "services/core/strings.h"
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace svc {
namespace {

// The order must match the Port enum: a Port is cast to an index here and an index back to a Port,
// and PortConfig::targets uses the same index.
constexpr std::array<std::string_view, kPortCount> kNames{"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2"};

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// A "#" at the start of the text or after a blank begins a comment.
std::string_view without_comment(std::string_view line) {
  // A "#" inside a word stays: "LPT1 = file:/a#b # old" is cut before the second "#", leaving /a#b
  // as the path.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

std::optional<PortTarget> parse_target(std::string_view t, const std::string& program_dir, std::string& why) {
  // Only the first colon divides, so "file:/tmp/a:b" keeps /tmp/a:b whole. On failure `why` is set
  // and the caller adds the port name in front.
  auto colon = t.find(':');
  if (colon == std::string_view::npos) {
    why = "target \"" + std::string(t) + "\" must start with device:, file: or cups:";
    return std::nullopt;
  }
  std::string kind = lower(trim_space(t.substr(0, colon)));
  std::string_view rest = trim_space(t.substr(colon + 1));
  PortTarget out;
  if (kind == "device") {
    if (rest.empty() || rest.front() != '/') {
      why = "device target needs an absolute path, as device:/dev/usb/lp0";
      return std::nullopt;
    }
    out.kind = PortTarget::Kind::Device;
    out.where = std::string(rest);
  } else if (kind == "file") {
    if (rest.empty()) {
      why = "file target needs a file name, as file:LPT1.PRN";
      return std::nullopt;
    }
    out.kind = PortTarget::Kind::File;
    // Joined without a separator, so program_dir must end in "/": "/opt/v/" and LPT1.PRN give
    // /opt/v/LPT1.PRN.
    out.where = rest.front() == '/' ? std::string(rest) : program_dir + std::string(rest);
  } else if (kind == "cups") {
    // An empty name is accepted because it stands for the default destination.
    if (!rest.empty() && !cups_queue_name_valid(rest)) {
      why = "\"" + std::string(rest) + "\" is not a spooler queue name";
      return std::nullopt;
    }
    out.kind = PortTarget::Kind::Cups;
    out.where = std::string(rest);
  } else {
    why = "unknown target kind \"" + kind + "\" (device:, file: or cups:)";
    return std::nullopt;
  }
  return out;
}


}  // namespace

std::string_view port_name(Port p) { return kNames[static_cast<std::size_t>(p)]; }

std::optional<Port> port_from_name(std::string_view name) {
  name = trim_space(name);
  // One colon is dropped and the rest is not trimmed again, so "LPT1:" matches while "LPT1 :" does
  // not.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  std::string up(name);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (std::size_t i = 0; i < kPortCount; ++i)
    if (up == kNames[i]) return static_cast<Port>(i);
  return std::nullopt;
}

std::string describe(const PortTarget& t) {
  switch (t.kind) {
    case PortTarget::Kind::Device: return "device:" + t.where;
    case PortTarget::Kind::File: return "file:" + t.where;
    case PortTarget::Kind::Cups: return "cups:" + t.where;
  }
  return {};
}

const PortTarget* PortConfig::find(std::string_view name) const {
  auto p = port_from_name(name);
  // Null covers both an unknown name and a known port without a target. Otherwise the pointer
  // leads into this PortConfig and is good only as long as that lives.
  return p ? find(*p) : nullptr;
}

PortConfig parse_port_config(std::string_view text, const std::string& program_dir) {
  PortConfig cfg;
  // Lines count from 1, so 0 marks a port that has no accepted line yet.
  std::array<int, kPortCount> first_line{};
  int line_no = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line_no;
    std::string_view line = trim_space(without_comment(raw));
    if (line.empty()) continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      cfg.problems.push_back({line_no, "expected \"PORT = target\""});
      continue;
    }
    std::string_view name = trim_space(line.substr(0, eq));
    auto port = port_from_name(name);
    if (!port) {
      cfg.problems.push_back({line_no, "unknown port \"" + std::string(name) + "\" (LPT1-LPT4, COM1, COM2)"});
      continue;
    }
    std::string why;
    auto target = parse_target(trim_space(line.substr(eq + 1)), program_dir, why);
    if (!target) {
      cfg.problems.push_back({line_no, std::string(port_name(*port)) + ": " + why});
      continue;
    }
    auto i = static_cast<std::size_t>(*port);
    if (first_line[i] != 0) {
      cfg.problems.push_back({line_no, std::string(port_name(*port)) + " is given twice (first on line " +
                                           std::to_string(first_line[i]) + ")"});
      continue;
    }
    first_line[i] = line_no;
    cfg.targets[i] = std::move(*target);
  }
  return cfg;
}

PortConfig load_port_config(const std::string& program_dir) {
  std::string path = program_dir + std::string(kPortConfigName);
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    int e = errno;
    if (e == ENOENT) {
      PortConfig cfg = parse_port_config(default_port_config(program_dir), program_dir);
      cfg.missing = true;
      return cfg;
    }
    // An existing file that cannot be opened leaves all ports without a target; the defaults are
    // not used in its place.
    PortConfig cfg;
    cfg.problems.push_back({0, path + ": " + std::strerror(e)});
    return cfg;
  }
  // An empty file is not a missing one: it parses to no targets, and `missing` stays false.
  std::stringstream ss;
  ss << f.rdbuf();
  return parse_port_config(ss.str(), program_dir);
}

std::string default_port_config(const std::string& program_dir) {
  std::string t =
      "# Vorlane! printer ports: where the output of each port goes.\n"
      "#\n"
      "#   PORT = device:/dev/usb/lp0    a printer device, written directly\n"
      "#   PORT = file:/path/LPT1.PRN    a file; output is appended to it\n"
      "#   PORT = cups:QUEUE             a print queue of the system spooler\n"
      "#   PORT = cups:                  the spooler's default printer\n"
      "#\n"
      "# Ports: LPT1 to LPT4, COM1, COM2. A relative file name is taken from the\n"
      "# program directory. Lines starting with # are comments.\n"
      "\n";
  // Each name gives a line such as "LPT1 = file:/opt/v/LPT1.PRN", which has to stay readable for
  // parse_port_config, as load_port_config parses this text too.
  for (auto n : kNames) {
    t += n;
    t += " = file:";
    t += program_dir;
    t += n;
    t += ".PRN\n";
  }
  return t;
}

// ---- writing to a port ----

PortWriter::~PortWriter() { discard(); }

// Drops whatever is open and deletes the spool file. Both fields are reset, so close() can call it
// and the destructor can call it again without effect.
void PortWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!spool_.empty()) ::unlink(spool_.c_str());
  spool_.clear();
}

int PortWriter::open(const PortTarget& target) {
  err_.clear();
  // Refused before target_ is overwritten, so the port already open keeps its target and can go
  // on.
  if (fd_ >= 0) return err_.fail(kSysAlreadyOpen, describe(target_));
  target_ = target;
  switch (target.kind) {
    case PortTarget::Kind::Device: {
      // Open without waiting (a serial line would wait for its carrier), then
      // write with waiting, so a slow printer holds the output back.
      int fd = ::open(target.where.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return err_.fail_errno(errno, target.where);
      int fl = ::fcntl(fd, F_GETFL);
      if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
      fd_ = fd;
      return kSysOk;
    }
    case PortTarget::Kind::File: {
      // With O_APPEND the system puts every write at the current end, also when another program is
      // adding to the same file. The umask cuts the 0666, so 007 gives 0660.
      int fd = ::open(target.where.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      if (fd < 0) return err_.fail_errno(errno, target.where);
      fd_ = fd;
      return kSysOk;
    }
    case PortTarget::Kind::Cups: {
      const char* tmp = std::getenv("TMPDIR");
      std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vrlport.XXXXXX";
      // mkostemp writes the real name over the X's in tmpl, which is why spool_ is taken from it
      // afterwards. The file is created readable and writable by its owner only.
      int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
      if (fd < 0) return err_.fail_errno(errno, tmpl);
      fd_ = fd;
      spool_ = tmpl;
      return kSysOk;
    }
  }
  return err_.fail(kSysFailed, "unknown target");
}

int PortWriter::write(std::string_view bytes) {
  err_.clear();
  if (fd_ < 0) return err_.fail(kSysNotOpen);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The system may take only part: if 4096 of 10000 bytes go, the next turn offers the remaining
    // 5904. After an error the earlier bytes are already out, so repeating the whole call would
    // send them twice.
    ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return err_.fail_errno(errno, target_.where);
    }
    if (w == 0) return err_.fail(kSysDiskFull, target_.where);
    done += static_cast<std::size_t>(w);
  }
  return kSysOk;
}

int PortWriter::close() {
  err_.clear();
  if (fd_ < 0) return kSysOk;
  int rc = ::close(fd_);
  // Cleared even when close failed, since on Linux the descriptor is released anyway and its
  // number may soon belong to another file.
  fd_ = -1;
  if (rc != 0 && errno != EINTR) {
    // Saved first because discard() makes system calls that can change errno.
    int e = errno;
    discard();
    return err_.fail_errno(e, target_.where);
  }
  if (target_.kind == PortTarget::Kind::Cups) {
    // Submitted only after the descriptor closed without error, so a file known to be incomplete
    // is not printed. The spool file is deleted right after, whether or not the job was accepted,
    // so a refused job must be written again.
    CupsAnswer a = cups_submit_raw(spool_, target_.where, cmd_);
    discard();
    if (!a.ok) return err_.fail(kSysAccessDenied, a.text);
  }
  return kSysOk;
}

// ---- readiness ----

PortStatus lp_status(int status, const std::string& where) {
  using S = PortStatus::State;
  // Two of these lines are inverted: a set LP_PBUSY means not busy, and a clear LP_PERRORP means
  // an error. So 0x98 (not busy, selected, no error) is ready, and 0x18 is busy.
  const bool not_busy = (status & LP_PBUSY) != 0;
  const bool paper_out = (status & LP_POUTPA) != 0;
  const bool selected = (status & LP_PSELECD) != 0;
  const bool error = (status & LP_PERRORP) == 0;
  // The order picks the message: a printer that is both out of paper and not selected is reported
  // as out of paper, and busy is told only when nothing else is wrong.
  if (paper_out) return {S::Offline, where + ": out of paper"};
  if (!selected) return {S::Offline, where + ": printer is off line"};
  if (error) return {S::Offline, where + ": printer error"};
  if (!not_busy) return {S::Busy, where + ": printer is busy"};
  return {S::Ready, "ready"};
}

PortStatus port_status(const PortTarget& target, const CupsCommands& cmd) {
  using S = PortStatus::State;
  switch (target.kind) {
    case PortTarget::Kind::Device: {
      int fd = ::open(target.where.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        int e = errno;
        std::string text = target.where + ": " + std::strerror(e);
        // The split decides what a caller does next: Busy is worth waiting for, Offline needs the
        // device attended to, and what remains, such as a refused permission, is Failed.
        if (e == EBUSY || e == EAGAIN) return {S::Busy, text};
        if (e == ENOENT || e == ENXIO || e == ENODEV || e == EIO) return {S::Offline, text};
        return {S::Failed, text};
      }
      // A printer device answers with its status lines; other devices
      // (a serial line, a pipe) are ready once they open.
      int status = 0;
      int rc = ::ioctl(fd, LPGETSTATUS, &status);
      ::close(fd);
      if (rc != 0) return {S::Ready, "ready"};
      return lp_status(status, target.where);
    }
    case PortTarget::Kind::File:
      // A file takes output whenever it is written; a fault shows when it is opened.
      return {S::Ready, "ready"};
    case PortTarget::Kind::Cups: {
      CupsAnswer a = cups_ready(target.where, cmd);
      if (a.ok) return {S::Ready, a.text};
      // The state is read from the wording of the answer, so these phrases must stay in step with
      // the texts cups_ready gives; an unmatched text counts as Failed.
      if (a.text.find("not accepting") != std::string::npos || a.text.find("not running") != std::string::npos ||
          a.text.find("disabled") != std::string::npos)
        return {S::Offline, a.text};
      return {S::Failed, a.text};
    }
  }
  return {S::Failed, "unknown target"};
}

}  // namespace svc
