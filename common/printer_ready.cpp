// The printer's readiness with its error window, and the spooler.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

#include "common/delivery.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/form.h"
#include "services/tui/window.h"

namespace common {
namespace {

constexpr svc::Attr kErrorAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);

// "Error on (LPTn)": R, A, F or I.
char error_window(ProgramContext& ctx, std::string_view port, std::string_view why) {
  svc::HelpScope scope(ctx.con, "PRINTR_READY");
  svc::Window w(ctx.con, 7, 18, 12, 46, svc::Frame::Double, kErrorAttr,
                " Error on (" + std::string(port) + ") ");
  w.center(2, "General failure");
  w.center(3, svc::sub(why, 1, 42));
  w.put(5, 6, "R", svc::kKeyAttr);
  w.put(5, 7, "etry  - After correcting error");
  w.put(6, 6, "A", svc::kKeyAttr);
  w.put(6, 7, "bort  - End this program!");
  w.put(7, 6, "F", svc::kKeyAttr);
  w.put(7, 7, "ail   - Return error to program");
  w.put(8, 6, "I", svc::kKeyAttr);
  w.put(8, 7, "gnore - Error is not important");
  w.put(10, 6, "Action:");
  ctx.beep();
  for (;;) {
    int k = ctx.con.get_key();
    // Lower case is folded first, so r and R give the same answer.
    char c = static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k);
    if (c == 'R' || c == 'A' || c == 'F' || c == 'I') return c;
    ctx.beep();
  }
}

}  // namespace

// Asks the port for its state and returns kReady, kWait or kGiveUp. kWait hands control back
// without any window, and the number of tries is kept in the object, so repeated calls count on
// from each other until the printer is ready.
int Delivery::PRINTR_READY() {
  auto_wait_ = true;
  std::string port(rs_.PRINTER_PORT.clipped());
  for (;;) {
    const svc::PortTarget* t = port_target();
    // A port without a target gets the state Failed, not Busy, so it goes straight to the error
    // window instead of being waited for.
    svc::PortStatus st = t ? svc::port_status(*t, cups)
                           : svc::PortStatus{svc::PortStatus::State::Failed, "no printer is set up for port " + port};
    if (st.ready()) {
      ready_tries_ = 0;
      return kReady;
    }
    if (auto_wait_) {
      ++ready_tries_;
      // With a limit of 3, the first three busy answers return kWait and the fourth opens the
      // window. States other than ready and busy open it at once.
      if (ready_tries_ <= ready_limit && st.state == svc::PortStatus::State::Busy) return kWait;
    }
    char c = error_window(ctx_, port.empty() ? std::string("LPT1") : port, st.text);
    if (c == 'A' || c == 'F') return kGiveUp;
    auto_wait_ = false;
  }
}

bool Delivery::CHK_SPOOL() { return svc::cups_scheduler_running(cups); }

// Creates an empty spool file under a random name and returns its path, or an empty string on
// failure. The directory and the name are joined without a separator, so program_dir must end in
// one.
std::string Delivery::new_spool_file() {
  svc::Random& rnd = random ? *random : own_random_;
  for (int i = 0; i < 200; ++i) {
    std::string path = ctx_.program_dir + "SP" + std::to_string(rnd.between(1000, 99999)) + ".SPF";
    // O_EXCL makes the test for the name and its creation one step, so two runs cannot both get
    // the same file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a name already taken is worth another number; other errors would come back for each
    // name.
    if (errno != EEXIST) return {};
  }
  return {};
}

// Removes spool files listed under a date other than today's, together with their entries. The old
// entries are collected first and deleted after the read has stopped, so no deletion happens under
// the running read.
void Delivery::spool_cleanup() {
  svc::RecFile<data::SplRec> spl;
  const std::string list = spool_list_path();
  if (::access(list.c_str(), F_OK) != 0) {
    // Without the list no spool file is cleaned up later; printing works all the same.
    (void)spl.create(list);
    return;
  }
  if (spl.open(list) != svc::kOk) return;
  const svc::Date today = ctx_.clock.today();
  std::vector<std::pair<svc::RecPos, std::string>> old;
  spl.set_order();
  while (spl.next() == svc::kOk)
    if (spl.rec.DATE != today) old.emplace_back(spl.position(), std::string(spl.rec.SPNAME.clipped()));
  spl.stop();
  for (const auto& [pos, name] : old) {
    // Only names of spool files, only in the program directory.
    bool spool_name = name.size() >= 7 && name.substr(0, 2) == "SP" && name.substr(name.size() - 4) == ".SPF" &&
                      name.find('/') == std::string::npos;
    // An entry whose name does not fit the pattern touches no file but is still deleted from the
    // list.
    if (spool_name) {
      std::string path = ctx_.program_dir + name;
      int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        // A file another run still holds is in use: it stays.
        bool in_use = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        // The name is removed while this run still holds the lock; closing the descriptor then
        // releases it.
        if (!in_use) ::unlink(path.c_str());
        ::close(fd);
        if (in_use) continue;
      }
    }
    // An entry that stays is tried again by the next clean-up.
    if (spl.get_pos(pos) == svc::kOk) (void)spl.del();
  }
  spl.close();
}

}  // namespace common
