#pragma once
// The code tables (the SYSOP menu's " Codes "): the Codes menu, the table
// of one code list, the update forms of a code and the replacement of a
// changed code in the data files.
//
// Kinds (common/lookup.h): 1 ABSence, 2 EEO, 3 department (CODES); 4 and 5
// the user-defined lists (CODES1); 6 key event, 7 account (CODES2). Kinds 2
// and 6 have no form: their tables only list what the files hold.

#include <string_view>

#include "admin/context.h"
#include "common/lookup.h"

namespace admin {

// The code files of the administrator, for LOOKUP and CHK_CODE.
inline common::CodeFiles code_files(Context& ctx) { return {&ctx.COD, &ctx.CM1, &ctx.CM2}; }

// The "Codes Menu": entries for kinds 1, 3, 7, 4 and 5, and a return.
void CD_MENU(Context& ctx);

// The table of one code list, in code order: Ins adds, Enter or the
// accept key changes, Del deletes (through the kind's form). Called with
// ctx.action 4, Enter picks the highlighted code instead: the file's buffer
// then holds it and the action is 0.
void CODE_TBL(Context& ctx, int kind);

// The update forms. Each works on its file's buffer (the record read, or a
// cleared one for an add; its position is the file's position()) and on
// ctx.action (1 add, 2 change, 3 delete), and leaves the action 0 when it
// wrote. Access level 1.
void ABS_UPD(Context& ctx);
void DEPT_UPD(Context& ctx);
void ACCT_UPD(Context& ctx);
void MISC_UPD(Context& ctx, int which);  // 1 or 2: user-defined list 1 or 2

// Offers to carry a changed code into every record that holds the old one:
// 1 the operator kept the old code in the data files ("N"), 2 the files
// were updated ("Y"), 3 cancelled (Esc).
int CHG_CODE(Context& ctx, std::string_view old_code, std::string_view new_code, int kind);

}  // namespace admin
