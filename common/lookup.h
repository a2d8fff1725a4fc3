#pragma once
// The pick list of a code list (LOOKUP) and the "not on file" message of a
// code that was not found (CHK_CODE), over the three code files.
//
// Kinds: 1 ABSence (work) codes, 2 EEO codes, 3 department codes (CODES);
// 4 and 5 user-defined codes 1 and 2 (CODES1); 6 key-event codes, 7 account
// codes (CODES2); CHK_CODE also knows 8, the employee.

#include "common/context.h"
#include "data/records.h"
#include "services/recfile/recfile.h"

namespace common {

enum CodeKind : int {
  kAbsCode = 1,
  kEeoCode = 2,
  kDeptCode = 3,
  kUser1Code = 4,
  kUser2Code = 5,
  kEventCode = 6,
  kAccountCode = 7,
  kEmployeeCode = 8,
};

// The code files of a program; a program that does not open one leaves it
// null and never asks for its kinds.
struct CodeFiles {
  svc::RecFile<data::CodRec>* COD = nullptr;
  svc::RecFile<data::Cm1Rec>* CM1 = nullptr;
  svc::RecFile<data::Cm2Rec>* CM2 = nullptr;
};

// The pick list of one kind. The caller sets ctx.action to 4 and usually
// reads the file with the code typed first; the list then starts at that
// record (otherwise at the first code). On a selection the file's buffer
// holds the chosen record and ctx.action is 0; Esc, F9 or the reject key
// return with the action still 4. An empty list says "No Codes Found!".
void LOOKUP(ProgramContext& ctx, CodeFiles files, int kind);

// Right after a failed read of a code: the message line text for it ("This
// Department Code is Not on File!", ...) into ctx.message, with a beep when
// beeps are on; for an error other than 35, "File Error! - " and its text.
void CHK_CODE(ProgramContext& ctx, int kind, int errcode, std::string_view errtext);

}  // namespace common
