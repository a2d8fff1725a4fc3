/*
 * Fills in the administrator fields of the parsed options from terminal input, in the order user
 * id, name, password, and skips what the command line gave. An accepted answer goes straight into
 * args.options.admin, so after a false return the fields taken so far stay set. Answers are
 * checked with user_id_problem and password_problem, the same checks create_site repeats before it
 * makes anything.
 */
#include "tools/vrlinit/prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <istream>
#include <ostream>
#include <string>

namespace vrlinit {
namespace {

constexpr int kTries = 3;

// Turns the terminal's echo off for its lifetime.
class NoEcho {
 public:
  // When fd is not a terminal, as with a pipe, tcgetattr fails, active_ stays false and the
  // destructor changes nothing. TCSAFLUSH drops input typed before the prompt, so it is not taken
  // for the password.
  explicit NoEcho(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios t = saved_;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &t) == 0;
  }
  ~NoEcho() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // A line ended by CR LF would otherwise carry the CR into the answer: "abc\r" becomes "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool read_secret(std::istream& in, std::ostream& out, int fd, const char* prompt, std::string& value) {
  out << prompt << std::flush;
  // Declared outside the block so that the echo is restored before returning, also when the input
  // ended.
  bool ok;
  {
    NoEcho guard(fd);
    ok = read_line(in, value);
    // The Enter that ended the line was not echoed either.
    if (guard.active()) out << "\n";
  }
  return ok;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool ask_admin(ParsedArgs& args, std::istream& in, std::ostream& out, int in_fd) {
  Admin& admin = args.options.admin;
  if (!args.have_user) {
    out << "The first administrator of the site signs on to VRL with level 1.\n";
    bool done = false;
    for (int t = 0; t < kTries && !done; ++t) {
      out << "Administrator's user id: " << std::flush;
      std::string id;
      if (!read_line(in, id)) return false;
      id = upper(id);
      if (auto why = user_id_problem(id); !why.empty()) {
        out << "Sorry, " << why << ".\n";
        continue;
      }
      admin.user_id = id;
      done = true;
    }
    if (!done) return false;
    if (!args.have_name) {
      out << "Administrator's name as Last,First [Administrator]: " << std::flush;
      std::string name;
      if (!read_line(in, name)) return false;
      parse_name(name, admin);
    }
  }
  if (!args.have_password) {
    // One try is a whole round: a refused first entry and a mismatch each use one up, and both
    // entries start blank again.
    for (int t = 0; t < kTries; ++t) {
      std::string first, second;
      if (!read_secret(in, out, in_fd, "Password (1 to 10 characters): ", first)) return false;
      if (auto why = password_problem(first); !why.empty()) {
        out << "Sorry, " << why << ".\n";
        continue;
      }
      if (!read_secret(in, out, in_fd, "The same password again: ", second)) return false;
      if (first != second) {
        out << "The two passwords differ; please start again.\n";
        continue;
      }
      admin.password = first;
      return true;
    }
    return false;
  }
  return true;
}

}  // namespace vrlinit
