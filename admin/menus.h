#pragma once
// The administrator's menus: the main menu of six items and the five
// sub-menus whose entries start the program's work procedures, and the
// checks for waiting mail and due to-do notes that run when the main menu
// first opens.

#include "admin/context.h"

namespace admin {

// Runs until the operator chooses Exit. The first time it opens in a run it
// checks for mail and, when the tickler is on, for to-do notes.
void MAIN_MENU(Context& ctx);

void TIME_MENU(Context& ctx);
void EMP_MENU(Context& ctx);
void UTIL_MENU(Context& ctx);
void SYS_MENU(Context& ctx);
void PRT_MENU(Context& ctx);

// "You Have n E-Mail Message(s) Waiting..." when messages for the user (or
// for all) are on file.
void mail_check(Context& ctx);
// A REMINDER for each of the user's to-do notes dated today or later; the
// note is opened when the answer is Yes.
void todo_check(Context& ctx);

// The notice of a menu entry whose procedure is not installed yet.
void NOT_INSTALLED(Context& ctx);

}  // namespace admin
