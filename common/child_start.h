#pragma once
// The caller check at the start of a program that vrl launches (vrlprint,
// vbcprint): the one-time ticket vrl handed over, else the password; and
// the rescue switch exactly as vrl honours it (the configured word, only
// while the site has no administrator with a password).

#include <string>
#include <string_view>

#include "services/tui/window.h"

#include "common/context.h"
#include "common/signon.h"

namespace common {

// Whether the employee file holds a user who can sign on as an
// administrator (user id, level 1, a password).
bool site_has_administrator(EmpFile& emp);

// True with ctx.user set when the caller is somebody; `ticket` is used up.
bool check_child_user(ProgramContext& ctx, EmpFile& emp, std::string_view user_id, std::string_view level,
                      std::string& ticket);

// The switches vrl hands a program it launches, from the upper-cased
// command line.
struct ChildSwitches {
  bool no_beep = false;  // "/B=NO"
  std::string user_id;   // "/U=": up to ten characters, cut before a "/"
  std::string level;     // "/A=": one character
  int entry_no = 0;      // "/P=": the report library entry, two characters as a number; 0 none
};
// With `level_needs_user`, "/A=" counts only beside a "/U=".
ChildSwitches parse_child_switches(std::string_view command_line, bool level_needs_user);

// The first steps of a launched program: the upper-cased command line and
// its switches, beeps off for "/B=NO", the program directory (the current
// one) and, unless one is given already, the ticket vrl left in VRL_TICKET.
ChildSwitches begin_child(ProgramContext& ctx, std::string& ticket, bool level_needs_user);

// "Sharing Files... Please Wait" while the start-up files open.
class SharingNotice {
 public:
  explicit SharingNotice(ProgramContext& ctx);

 private:
  svc::Window win_;
};

// The help file of a launched program (VRLPRINT.HLP in the program directory).
void take_child_help(ProgramContext& ctx);

// The caller check after the files are open: check_child_user, and for a
// caller who is nobody "You Must Run This Program From VRL!" until a key,
// then a clear screen and no user. True with ctx.user set.
bool admit_child(ProgramContext& ctx, EmpFile& emp, const ChildSwitches& sw, std::string& ticket);

// The end of a launched program's run: no user, a clear screen.
void end_child(ProgramContext& ctx);

}  // namespace common
