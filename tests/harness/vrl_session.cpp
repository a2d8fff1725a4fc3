/*
 * Walks vrl from sign-on to its main menu by reading the screen and answering what it shows.
 */
#include "tests/harness/vrl_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace testing_support {

bool greeting_to_main_menu(Tmux& t) {
  if (!t.wait_for("F2 to change password or ENTER to continue")) return false;
  t.key("Enter");
  auto end = std::chrono::steady_clock::now() + kDefaultWait;
  // Notices may come in any number and order; they are tested before the menu, so one drawn over
  // it is answered first.
  while (std::chrono::steady_clock::now() < end) {
    std::string s = t.screen();
    if (s.find("Message(s) Waiting") != std::string::npos) {
      t.key("Enter");
    } else if (s.find("To-Do Note to Read!") != std::string::npos) {
      t.type("n");
    } else if (s.find("6. Exit") != std::string::npos && s.find("Time & Attendance") != std::string::npos) {
      return true;
    }
    // Time to redraw: a notice still shown at the next look is answered again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ADD_FAILURE() << "no main menu:\n" << t.screen();
  return false;
}

bool sign_on_to_main_menu(Tmux& t, std::string_view user, std::string_view password) {
  if (!t.wait_for("Please Enter your User Id:")) return false;
  t.type(user);
  t.key("Enter");
  t.type(password);
  t.key("Enter");
  return greeting_to_main_menu(t);
}

}  // namespace testing_support
