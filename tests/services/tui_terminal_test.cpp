// The terminal backend on a real pseudo terminal: a child process draws on
// it and counts its own write calls (/proc/self/io), the parent reads what
// reached the terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "services/tui/screen.h"
#include "services/tui/terminal.h"

namespace {

using namespace svc;

// Write calls made by this process so far; -1 when the kernel does not say.
long write_calls() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0;
  while (io >> name >> value)
    if (name == "syscw:") return value;
  return -1;
}

struct Counts {
  long full = -1;     // the first frame: every row
  long change = -1;   // two rows changed
  long same = -1;     // nothing changed
  long bell = -1;     // a burst of beeps, then a changed row
  long pause = -1;    // a silent pause after a pending beep
};

// In the child, with the terminal as standard input and output.
Counts draw_frames() {
  Counts n;
  auto term = open_terminal();
  Screen s;
  for (int r = 1; r <= Screen::kRows; ++r)
    s.put(r, 1, std::string(Screen::kCols, static_cast<char>('A' + r)), make_attr(r % 16, r % 8));
  s.put_char(Screen::kRows, Screen::kCols, 0xBC, make_attr(color::kWhite, color::kBlue));
  // A first call through the backend before counting: a sanitizer build
  // checks the object's type once, with writes of its own.
  (void)term->key_ready();
  auto count = [](auto&& step) {
    const long before = write_calls();
    step();
    return write_calls() - before;
  };
  n.full = count([&] { term->present(s); });
  s.put(5, 10, "changed", make_attr(color::kYellow, color::kRed));
  s.put(20, 70, "\xCD\xCD", kPlainAttr);
  n.change = count([&] { term->present(s); });
  n.same = count([&] { term->present(s); });
  for (int i = 0; i < 50; ++i) term->beep(800, 60);
  s.put(1, 1, "bell", kPlainAttr);
  n.bell = count([&] { term->present(s); });
  term->beep(800, 60);
  n.pause = count([&] { term->beep(0, 10); });
  return n;
}

TEST(Terminal, AFrameGoesOutInOneWriteAndABurstOfBeepsRingsOnce) {
  if (write_calls() < 0) GTEST_SKIP() << "the kernel does not count write calls";
  int master = -1;
  winsize ws{};
  ws.ws_row = Screen::kRows;
  ws.ws_col = Screen::kCols;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(report[0]);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::string line = "-1 -1 -1 -1 -1\n";
    try {
      const Counts n = draw_frames();
      line = std::to_string(n.full) + " " + std::to_string(n.change) + " " + std::to_string(n.same) + " " +
             std::to_string(n.bell) + " " + std::to_string(n.pause) + "\n";
    } catch (...) {
    }
    ssize_t ignored = ::write(report[1], line.data(), line.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  // Read the terminal until the child is done, so that it never blocks.
  std::string shown, result;
  for (bool open = true; open;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (::poll(fds, 2, 20000) <= 0) break;
    char buf[8192];
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      ssize_t r = ::read(master, buf, sizeof buf);
      if (r > 0) shown.append(buf, static_cast<std::size_t>(r));
      else if (fds[0].revents & POLLHUP) fds[0].revents = 0;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      ssize_t r = ::read(report[0], buf, sizeof buf);
      if (r > 0) result.append(buf, static_cast<std::size_t>(r));
      else open = false;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (char buf[8192];;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    ssize_t r = ::read(master, buf, sizeof buf);
    if (r <= 0) break;
    shown.append(buf, static_cast<std::size_t>(r));
  }
  ::close(report[0]);
  ::close(master);

  std::istringstream in(result);
  Counts n;
  in >> n.full >> n.change >> n.same >> n.bell >> n.pause;
  EXPECT_EQ(n.full, 1) << "write calls for the first frame";
  EXPECT_EQ(n.change, 1) << "write calls for a frame of two changed rows";
  EXPECT_EQ(n.same, 0) << "write calls for an unchanged screen";
  EXPECT_EQ(n.bell, 1) << "write calls for a frame with the bell";
  EXPECT_EQ(n.pause, 1) << "the pending bell before a pause";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\a'), 2) << "one bell for the burst, one before the pause";
  EXPECT_NE(shown.find("changed"), std::string::npos);
}

}  // namespace
