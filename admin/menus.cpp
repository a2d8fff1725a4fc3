/*
 * Runs the program's menus. MAIN_MENU draws the vertical list and calls the chosen item; five of
 * the items open a SUB_MENU, a row of entries that each pair a caption and a description with a
 * procedure. A procedure runs inside the loop that called it and returns there, and both loops set
 * ctx.action back to done before they wait for a key. On its first pass MAIN_MENU also looks for
 * waiting mail and, if the setup asks for it, to-do notes, each check opening and closing its own
 * files.
 */
#include "admin/menus.h"

#include <functional>
#include <string>
#include <vector>

#include "admin/archives.h"
#include "admin/audit.h"
#include "admin/codes.h"
#include "admin/employees.h"
#include "admin/maintenance.h"
#include "admin/messages.h"
#include "admin/onduty.h"
#include "admin/options.h"
#include "admin/picks.h"
#include "admin/printer_setup.h"
#include "admin/report_library.h"
#include "admin/schedules.h"
#include "admin/startup.h"
#include "admin/timecards.h"
#include "admin/todo.h"
#include "admin/users.h"
#include "admin/xims_forms.h"
#include "common/calendar.h"
#include "common/reminder.h"
#include "common/signon.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace admin {
namespace {

using Procedure = std::function<void(Context&)>;

// ---- the procedures the menus start ----
// One place to wire them: an entry whose procedure is not installed yet
// runs NOT_INSTALLED.
const Procedure kNotInstalled = [](Context& ctx) { NOT_INSTALLED(ctx); };

// The to-do form as the to-do check opens it (reminder flag 1).
void open_todo_note(Context& ctx, int reminder) { TODO_UPD(ctx, reminder); }

// One entry of a SUB_MENU row. The texts are held by pointer and must outlive the menu, as
// literals do. `run` must not be empty, since SUB_MENU calls it untested and an empty
// std::function throws.
struct Entry {
  const char* caption;
  const char* description;
  Procedure run;
};

// The order here is the order on screen from left to right. The blanks around a caption are part
// of its highlighted bar and count in the layout; those before a description place it on its line.
std::vector<Entry> time_entries() {
  return {
      {" TCards ", "               Edit, Delete & Add Time Card Data", TC_TBL},
      {" On Duty ", "           Table of Employees Currently Clocked In", ONDUTY},
      {" Date Schedule ", "           Edit, Add or Delete Schedules By Date ", SDAY_TBL},
      {" Weekly Schedule ", "               Edit, Add & Delete Schedule By Week", SCH_TBL},
  };
}

// Two entries open the same table; the lambdas supply its kind, because Entry::run passes the
// context alone.
std::vector<Entry> emp_entries() {
  return {
      {" Employee File ", "               Edit, Delete & Add Employee Data", [](Context& c) { EMP_TBL(c, 1); }},
      {" Emergency Info ", "             Edit Employee Emergency Information", [](Context& c) { EMP_TBL(c, 2); }},
      {" User Passwords ", "             Edit, Add or Delete User Passwords ", SHOUSER},
  };
}

std::vector<Entry> util_entries() {
  return {
      {" E-Mail ", "               Edit, Delete & Add E-Mail Messages", MESG_TBL},
      {" To Do Lists ", "                Edit, Add & Delete To Do Notes", TODO_TBL},
      {" XIMessages ", "              Edit Quick Information Messages ", SMW_TBL},
      {" Calendar ", "                    Monthly Calendar Utility", [](Context& c) { common::CAL(c); }},
  };
}

// MAIN_OPTS is overloaded, so its bare name cannot become a Procedure. The lambda picks the form
// without a Maintenance argument, whose purge dates last for one call.
std::vector<Entry> sys_entries() {
  return {
      {" Setup ", "                 Main Program Setup Options                 ", SET_OPTS},
      {" Options ", "            Setup VRL! & VRLCard! Run-Time Options", RUN_OPTS},
      {" Maintenance ", "                 Purge & Pack Database Files ", [](Context& c) { MAIN_OPTS(c); }},
      {" Codes ", "               Edit, Add or Delete Code Tables", CD_MENU},
      {" Archives ", "               Archive Time Card Database Files", [](Context& c) { FILE_TBL(c, 1); }},
      {" Audit ", "          Punch Journal: History, Rounding & Chain Check", AUDIT},
  };
}

// These procedures run while PRT_MENU holds its group of files open.
std::vector<Entry> prt_entries() {
  return {
      {" Report Library ", "             Print, View or Save Reports to File            ", REPORT_LST},
      {" Setup Reports ", "            Setup Report Print Default Options            ", RPT_TBL},
      {" Printer Setup ", "         Select up to 4 Default Printers & Locations        ", PRT_SETUP},
  };
}

// ---- drawing ----

constexpr svc::Attr kScreen = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
constexpr svc::Attr kBanner = svc::make_attr(svc::color::kYellow, svc::color::kBlue);
constexpr svc::Attr kItem = svc::make_attr(svc::color::kWhite, svc::color::kBlue);
constexpr svc::Attr kChosen = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);
constexpr svc::Attr kHelp = svc::make_attr(svc::color::kLightCyan, svc::color::kBlue);
constexpr svc::Attr kDescription = svc::make_attr(svc::color::kBlack, svc::color::kCyan);
constexpr char kPointer = 16;  // the pointer triangle of code page 437

// Pads each line with blanks and cuts it at 72 columns, so that a short text wipes out whatever
// stood there before.
void show_help_lines(Context& ctx, svc::Window& w, int row, int window) {
  auto [l1, l2] = common::XIMS(ctx.MES, window);
  w.put(row, 4, svc::sub(l1 + std::string(72, ' '), 1, 72), kHelp);
  w.put(row + 1, 4, svc::sub(l2 + std::string(72, ' '), 1, 72), kHelp);
}

// A row of entries with the description of the highlighted one, over the
// foot of the main screen.
void SUB_MENU(Context& ctx, const char* title, const char* help, int window, const std::vector<Entry>& entries) {
  // The required level is shared through ctx and a form run earlier may have set its own, so each
  // menu sets it again before CHKLOG().
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  svc::HelpScope scope(ctx.con, help);
  svc::Window w(ctx.con, 14, 2, 10, 78, svc::Frame::Single, kScreen, title);
  int total = 0;
  for (const Entry& e : entries) total += static_cast<int>(std::string_view(e.caption).size()) + 2;
  // Centres the row. `total` includes two blanks after the last caption too, which the + 2 gives
  // back. For the Timekeeper row the captions take 8, 9, 15 and 17 columns, so total is 57; with
  // 76 inner columns, (76 - 57 + 2) / 2 is 10 and the row starts at column 12. A row too wide for
  // the window starts at column 2.
  const int first_col = 2 + std::max((w.inner_cols() - total + 2) / 2, 0);
  std::size_t at = 0;
  for (;;) {
    int col = first_col;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      w.put(3, col, entries[i].caption, i == at ? kChosen : kItem);
      col += static_cast<int>(std::string_view(entries[i].caption).size()) + 2;
    }
    w.put(5, 2, svc::sub(std::string(entries[at].description) + std::string(76, ' '), 1, 76), kDescription);
    show_help_lines(ctx, w, 8, window);
    // Cleared on each pass, so that no procedure starts with an action left over from the one
    // before it.
    ctx.action = common::kDone;
    int k = ctx.con.get_key();
    if (k == svc::key::kReject || k == svc::key::kF(9) || k == svc::key::kEsc) return;
    if (k == svc::key::kLeft) {
      // `at` is unsigned, so 0 is tested before the subtraction and wraps to the last entry.
      at = at == 0 ? entries.size() - 1 : at - 1;
    } else if (k == svc::key::kRight) {
      at = at + 1 == entries.size() ? 0 : at + 1;
    } else if (k == svc::key::kEnter || k == svc::key::kAccept) {
      // The row is drawn again after the procedure returns, with the same entry still highlighted.
      entries[at].run(ctx);
    }
  }
}

// One line of the main menu. A null `run` marks the entry that leaves the menu. Each caption
// starts with four characters of numbering, which MAIN_MENU strips for the title line.
struct MainItem {
  const char* caption;
  const char* description;
  void (*run)(Context&);
};

const MainItem kMainItems[] = {
    {" 1. Timekeeper", "  View, Edit, Delete or Add Time Card & Schedule Activity ", TIME_MENU},
    {" 2. Employees ", "    View, Edit, Delete or Add Employee Files & Passwords", EMP_MENU},
    {" 3. Utilities ", "       Create Messages, To Do Lists & XIMS Messages ", UTIL_MENU},
    {" 4. SYSOP ", " Main Setup, Run-Time Options, Maintenance & User Passwords", SYS_MENU},
    {" 5. Printing ", "      Reports Library, Report Setup & Printer Setup      ", PRT_MENU},
    {" 6. Exit      ", "             Exit Vorlane! Program             ", nullptr},
};
// Must equal the number of rows in kMainItems. Exit has to stay the last of them, because Esc
// moves the highlight to kItems - 1.
constexpr int kItems = 6;

// A one-line notice while a check reads its file.
class Notice {
 public:
  // Refreshes at once, so that the notice is on the screen before the caller starts reading. The
  // window is a member and lasts exactly as long as the Notice, whose scope therefore decides how
  // long it is shown.
  Notice(Context& ctx, std::string_view text) : w_(ctx.con, 12, 27, 3, 28, svc::Frame::Single, kScreen) {
    w_.center(2, text);
    ctx.con.refresh();
  }

 private:
  svc::Window w_;
};

}  // namespace

void NOT_INSTALLED(Context& ctx) {
  svc::Window w(ctx.con, 10, 20, 6, 42, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "This function is not yet installed.");
  w.center(4, "Press any key to Continue");
  ctx.con.get_key();
}

// Counts the messages addressed to the signed-on employee and those with a blank TO_EMP, which
// count for every user.
void mail_check(Context& ctx) {
  long count = 0;
  {
    // This block closes the files and ends the notice before the result window waits for a key, so
    // the files are not held open while nobody is at the keyboard.
    Notice notice(ctx, "Checking E-Mail");
    G_OPENFILES(ctx, 3, false);
    ctx.VRL.set_order();
    while (ctx.VRL.next() == svc::kOk)
      if (ctx.VRL.rec.TO_EMP.blank() || ctx.VRL.rec.TO_EMP == ctx.user.EMP) ++count;
    close_files(ctx, 3);
  }
  if (count == 0) return;
  svc::Window w(ctx.con, 10, 18, 6, 46, svc::Frame::Double, kScreen);
  w.center(2, "You Have " + std::to_string(count) + " E-Mail Message(s) Waiting...");
  w.center(4, "Press any Key");
  ctx.beep();
  ctx.con.get_key();
}

void todo_check(Context& ctx) {
  Notice notice(ctx, " Checking To Do");
  G_OPENFILES(ctx, 4, false);
  // The notes are collected first: the form opened for one may change the
  // file being read.
  std::vector<svc::RecPos> due;
  // Notes dated today or later are collected; earlier ones are passed over.
  const svc::Date today = ctx.clock.today();
  // Clearing the buffer first keeps values of an earlier record out of the key. The read then
  // starts at this employee's notes in EMP_KEY order, and the loop ends at the first record of
  // another employee.
  ctx.VTO.clear();
  ctx.VTO.rec.EMP = ctx.user.EMP;
  ctx.VTO.set(data::VtoRec::EMP_KEY);
  while (ctx.VTO.next() == svc::kOk && ctx.VTO.rec.EMP == ctx.user.EMP)
    if (ctx.VTO.rec.DATE >= today) due.push_back(ctx.VTO.position());
  int count = 0;
  for (svc::RecPos pos : due) {
    // Goes up for each collected note, including those declined or deleted meanwhile, so REMINDER
    // is given 1, 2, 3 and so on.
    ++count;
    if (common::REMINDER(ctx, count) != 'Y') continue;
    if (ctx.VTO.get_pos(pos) != svc::kOk) continue;  // deleted meanwhile
    KeepAction keep(ctx);
    ctx.action = common::kDelete;
    open_todo_note(ctx, 1);
  }
  close_files(ctx, 4);
}

void MAIN_MENU(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  svc::HelpScope scope(ctx.con, "MAIN_MENU");
  svc::Window screen(ctx.con, 1, 1, 24, 80, svc::Frame::Double, kScreen);
  screen.center(2, "Vorlane!", kBanner);
  screen.center(3, "Time & Attendance");
  screen.center(4, svc::clip(ctx.setup.COMPANY.view()));
  svc::Window bottom(ctx.con, 25, 1, 1, 80, svc::Frame::None, kDescription);
  // The checks run once per call, after the first drawing, so that their windows appear over a
  // finished menu.
  bool checked = false;
  int at = 0;
  for (;;) {
    for (int i = 0; i < kItems; ++i) {
      screen.put(7 + i, 31, std::string(1, i == at ? kPointer : ' '), kBanner);
      screen.put(7 + i, 33, kMainItems[i].caption, i == at ? kChosen : kItem);
    }
    // Drops the numbering, so " 2. Employees " becomes "Employees". Centring it over the full
    // width also wipes a longer name shown before.
    std::string name = svc::clip(kMainItems[at].caption + 4);
    screen.put(15, 2, svc::center(name, screen.inner_cols()), kBanner);
    bottom.put(1, 1, svc::sub(std::string(kMainItems[at].description) + std::string(80, ' '), 1, 80));
    show_help_lines(ctx, screen, 21, 10);
    if (!checked) {
      checked = true;
      mail_check(ctx);
      if (ctx.setup.TICKLER == "Y") todo_check(ctx);
    }
    ctx.action = common::kDone;
    int k = ctx.con.get_key();
    if (k == svc::key::kUp) {
      at = at == 0 ? kItems - 1 : at - 1;
    } else if (k == svc::key::kDown) {
      at = at == kItems - 1 ? 0 : at + 1;
    } else if (k == svc::key::kEsc) {
      // Esc only moves the highlight to Exit; it takes Enter, the accept key, Left or Right there
      // to leave, since the null `run` is what ends the loop.
      at = kItems - 1;
    } else if (k == svc::key::kEnter || k == svc::key::kAccept || k == svc::key::kLeft || k == svc::key::kRight) {
      if (kMainItems[at].run == nullptr) return;
      kMainItems[at].run(ctx);
    }
  }
}

// In these calls the number before the entries is the window number SUB_MENU passes to XIMS() for
// its two help lines. The entries are built anew each time a menu opens.
void TIME_MENU(Context& ctx) { SUB_MENU(ctx, " Timekeeper ", "TIME_MENU", 11, time_entries()); }
void EMP_MENU(Context& ctx) { SUB_MENU(ctx, " Employees ", "EMP_MENU", 17, emp_entries()); }
void UTIL_MENU(Context& ctx) { SUB_MENU(ctx, " Utilities ", "UTIL_MENU", 24, util_entries()); }
void SYS_MENU(Context& ctx) { SUB_MENU(ctx, " SYSOP ", "SYS_MENU", 29, sys_entries()); }

// The level is checked before the files are opened, so a refused user opens none, and SUB_MENU
// checks it again. The file group stays open across all the entries and is closed once SUB_MENU
// returns.
void PRT_MENU(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  G_OPENFILES(ctx, 5, true);
  SUB_MENU(ctx, " Printing ", "PRT_MENU", 38, prt_entries());
  close_files(ctx, 5);
}

}  // namespace admin
