#pragma once
// Steps that many end-to-end runs of vrl share.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "services/recfile/recfile.h"
#include "tests/harness/site.h"
#include "tests/harness/tmux.h"

namespace testing_support {

// From the greeting ("F2 to change password or ENTER to continue") to the
// main menu, answering the mail notice and the to-do reminders on the way.
// Fails the test and returns false when the menu does not come.
bool greeting_to_main_menu(Tmux& t);

// Types the user id and password at vrl's sign-on screen and goes on to the
// main menu as above.
bool sign_on_to_main_menu(Tmux& t, std::string_view user = kAdminUser, std::string_view password = kAdminPassword);

// Every record of a data file, in record order.
template <class T>
std::vector<T> read_all(const std::string& path) {
  svc::RecFile<T> f;
  std::vector<T> v;
  if (f.open(path) != svc::kOk) {
    ADD_FAILURE() << path << ": " << f.error();
    return v;
  }
  f.set_order();
  while (f.next() == svc::kOk) v.push_back(f.rec);
  return v;
}

}  // namespace testing_support
