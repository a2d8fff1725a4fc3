/*
 * Keeps each sign-on ticket as a small file named by its token, holding three lines: user id,
 * level and expiry in epoch seconds. issue_ticket writes that body and redeem_ticket parses it, so
 * both must form the directory, user id and level text alike. The file is the only state they
 * share.
 */
#include "common/ticket.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <string>

#include "services/core/text.h"

namespace common {
namespace {

std::string ticket_dir(const std::string& program_dir) {
  std::string d = program_dir;
  if (d.empty() || d.back() != '/') d += '/';
  return d + ".vrltickets";
}

// Upper-case digits are refused because sodium_bin2hex writes lower case; a token that passes
// holds no "/" or "." and so cannot change the directory it is joined to.
bool well_formed(std::string_view token) {
  if (token.size() != 32) return false;
  for (char c : token)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string upper_clipped(std::string_view s) {
  std::string r(svc::clip_view(s));
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

std::string issue_ticket(const std::string& program_dir, std::string_view user_id, int level) {
  if (sodium_init() < 0) return {};
  std::string dir = ticket_dir(program_dir);
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // The result of mkdir is ignored since the directory may already exist; lstat decides instead,
  // and a symbolic link or another user's directory yields no ticket.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  ::chmod(dir.c_str(), 0700);

  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  std::string token(hex);

  std::string path = dir + "/" + token;
  // O_EXCL makes an existing name fail instead of being overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  std::string body = upper_clipped(user_id) + "\n" + std::to_string(level) + "\n" +
                     std::to_string(static_cast<long long>(std::time(nullptr)) + kTicketSeconds) + "\n";
  bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  // close comes before && so that the descriptor is released even after a short write.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  return token;
}

bool redeem_ticket(const std::string& program_dir, std::string_view token, std::string_view user_id, int level) {
  if (!well_formed(token)) return false;
  std::string path = ticket_dir(program_dir) + "/" + std::string(token);
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[128];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  struct stat st {};
  // fstat looks at the descriptor that was read, not at whatever the path names by now.
  bool mine = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && S_ISREG(st.st_mode);
  ::close(fd);
  ::unlink(path.c_str());  // one use, whatever the outcome
  if (n <= 0 || !mine) return false;
  std::string body(buf, static_cast<std::size_t>(n));
  std::string expect_user = upper_clipped(user_id);
  std::size_t a = body.find('\n');
  // Without a first newline b becomes npos too, so one test covers both missing separators.
  std::size_t b = a == std::string::npos ? a : body.find('\n', a + 1);
  if (b == std::string::npos) return false;
  std::string u = body.substr(0, a);
  std::string l = body.substr(a + 1, b - a - 1);
  // The expiry written is believed only up to two minutes after the ticket
  // was issued (when its file was written): a huge number never makes one
  // good for ever, nor does a file dated in the future.
  long long expires = std::strtoll(body.c_str() + b + 1, nullptr, 10);
  const long long issued = static_cast<long long>(st.st_mtime);
  const long long now = static_cast<long long>(std::time(nullptr));
  // Issued at 1000 with 9999 written, the expiry becomes 1120: a ticket redeemed at 1120 passes,
  // at 1121 it fails.
  expires = std::min(expires, issued + kTicketSeconds);
  return u == expect_user && l == std::to_string(level) && issued <= now + 1 && now <= expires;
}

}  // namespace common
