#pragma once
// The pick list of a code list (LOOKUP) and the "not on file" message of a
// code that was not found (CHK_CODE), over the three code files.
//
// Kinds: 1 ABSence (work) codes, 2 EEO codes, 3 department codes (CODES);
// 4 and 5 user-defined codes 1 and 2 (CODES1); 6 key-event codes, 7 account
// codes (CODES2); CHK_CODE also knows 8, the employee.

#include <charconv>
#include <string>
#include <string_view>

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

// How one code list lives in its file: the file, its unique key on the
// code, and how a record shows and takes its code and description. The
// EEO code is a number; it shows and is typed as its digits.
template <class T>
struct CodeList {
  int kind = 0;
  svc::RecFile<T>* file = nullptr;
  svc::KeyId key = 0;
  int code_width = 0;  // characters the code takes on screen
  std::string (*code)(const T&) = nullptr;
  std::string (*desc)(const T&) = nullptr;
  void (*set_code)(T&, std::string_view) = nullptr;
  void (*set_desc)(T&, std::string_view) = nullptr;
};

namespace detail {
inline std::string short_text(data::Short v) { return v == 0 ? std::string() : std::to_string(v); }
inline data::Short short_value(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < -32768 || v > 32767) return 0;
  return static_cast<data::Short>(v);
}
}  // namespace detail

// Calls fn(CodeList<T>) for the list of `kind` (1 to 7) and returns true;
// false when the kind is unknown or its file was not given.
template <class Fn>
bool with_code_list(CodeFiles files, int kind, Fn&& fn) {
  using data::Cm1Rec;
  using data::Cm2Rec;
  using data::CodRec;
  switch (kind) {
    case kAbsCode:
      if (!files.COD) return false;
      fn(CodeList<CodRec>{kind, files.COD, CodRec::ABS_KEY, 5, [](const CodRec& r) { return r.ABS.str(); },
                          [](const CodRec& r) { return r.ABS_DESC.str(); },
                          [](CodRec& r, std::string_view s) { r.ABS = s; },
                          [](CodRec& r, std::string_view s) { r.ABS_DESC = s; }});
      return true;
    case kEeoCode:
      if (!files.COD) return false;
      fn(CodeList<CodRec>{kind, files.COD, CodRec::EEO_KEY, 6, [](const CodRec& r) { return detail::short_text(r.EEO); },
                          [](const CodRec& r) { return r.EEO_DESC.str(); },
                          [](CodRec& r, std::string_view s) { r.EEO = detail::short_value(s); },
                          [](CodRec& r, std::string_view s) { r.EEO_DESC = s; }});
      return true;
    case kDeptCode:
      if (!files.COD) return false;
      fn(CodeList<CodRec>{kind, files.COD, CodRec::DEPT_KEY, 6, [](const CodRec& r) { return r.DEPT.str(); },
                          [](const CodRec& r) { return r.DEPT_DESC.str(); },
                          [](CodRec& r, std::string_view s) { r.DEPT = s; },
                          [](CodRec& r, std::string_view s) { r.DEPT_DESC = s; }});
      return true;
    case kUser1Code:
      if (!files.CM1) return false;
      fn(CodeList<Cm1Rec>{kind, files.CM1, Cm1Rec::USER1_KEY, 6, [](const Cm1Rec& r) { return r.USER1.str(); },
                          [](const Cm1Rec& r) { return r.USER1_DESC.str(); },
                          [](Cm1Rec& r, std::string_view s) { r.USER1 = s; },
                          [](Cm1Rec& r, std::string_view s) { r.USER1_DESC = s; }});
      return true;
    case kUser2Code:
      if (!files.CM1) return false;
      fn(CodeList<Cm1Rec>{kind, files.CM1, Cm1Rec::USER2_KEY, 6, [](const Cm1Rec& r) { return r.USER2.str(); },
                          [](const Cm1Rec& r) { return r.USER2_DESC.str(); },
                          [](Cm1Rec& r, std::string_view s) { r.USER2 = s; },
                          [](Cm1Rec& r, std::string_view s) { r.USER2_DESC = s; }});
      return true;
    case kEventCode:
      if (!files.CM2) return false;
      fn(CodeList<Cm2Rec>{kind, files.CM2, Cm2Rec::EVENT_KEY, 10, [](const Cm2Rec& r) { return r.EVENT.str(); },
                          [](const Cm2Rec& r) { return r.EVENT_DESC.str(); },
                          [](Cm2Rec& r, std::string_view s) { r.EVENT = s; },
                          [](Cm2Rec& r, std::string_view s) { r.EVENT_DESC = s; }});
      return true;
    case kAccountCode:
      if (!files.CM2) return false;
      fn(CodeList<Cm2Rec>{kind, files.CM2, Cm2Rec::ACCT_KEY, 9, [](const Cm2Rec& r) { return r.ACCOUNT.str(); },
                          [](const Cm2Rec& r) { return r.ACCT_DESC.str(); },
                          [](Cm2Rec& r, std::string_view s) { r.ACCOUNT = s; },
                          [](Cm2Rec& r, std::string_view s) { r.ACCT_DESC = s; }});
      return true;
    default:
      return false;
  }
}

// The name of a list as its titles and messages give it: "ABSence", "EEO",
// "Department", the user-code captions ("User 1" when the setting is
// blank), "Key Event", "Account".
std::string code_list_name(const ProgramContext& ctx, int kind);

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
