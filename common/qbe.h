#pragma once
// The query-by-example filters of the printing programs: five "Report Query
// Options" forms that fill one filter record, and ANL_QBE, which tests each
// record a report reads against it.
//
// The filter record belongs to the program run (the caller keeps one and
// passes it in); every form clears it when it opens and when it is
// cancelled, so a report never inherits the previous report's filter.
//
// Lists (departments, codes, accounts, titles, user codes, and the status)
// are codes separated by ",". A record's code matches a list when it equals
// one of the list's items, blanks around items ignored; a blank list takes
// everything and a blank code matches no list that is not blank.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/context.h"
#include "common/lookup.h"
#include "data/records.h"
#include "services/core/datetime.h"
#include "services/core/text.h"
#include "services/recfile/recfile.h"

namespace common {

// The filter record, fields in the order the forms and reports know them.
struct QbeRec {
  svc::Date FROM_DATE = 0;  // start of the date range; for employees the earliest hire date
  svc::Date TO_DATE = 0;    // end of the date range (0: open)
  std::int32_t SPARE1 = 0;
  std::uint8_t COUNT = 0;   // sheets or labels (QBE_UTL3)
  svc::Text<1> SPARE2;
  svc::Text<70> DEPT;       // department list
  svc::Text<9> EMP;         // one employee (EMP:EMP), or blank
  svc::Text<7> STATUS;      // "NONE", "FTIME", "PTIME" or "TERM"
  svc::Text<100> ACCOUNT;   // account list
  svc::Text<60> CODE;       // absence or work-code list
  svc::Text<130> TITLE;     // job-title list (EMP:TITLE)
  svc::Text<1> SPARE3;
  svc::Text<1> SORT;        // "1" to "5" (QBE_EMP1's "Key File by")
  svc::Text<1> USE;         // "Y" or "N": "Use Filters"
  svc::Text<1> SPARE4;
  svc::Text<70> USER1;      // user code 1 list (EMP:USER1)
  svc::Text<70> USER2;      // user code 2 list (EMP:USER2)
  svc::Text<110> SPARE5;
  svc::Text<110> SPARE6;

  void clear() { *this = QbeRec{}; }
  // Whether the reports test their records with ANL_QBE.
  bool in_use() const { return USE == "Y"; }
};

// The list limits checked when a list field is completed (blanks at the end
// not counted).
inline constexpr std::size_t kDeptListMax = 42;
inline constexpr std::size_t kCodeListMax = 45;
inline constexpr std::size_t kAccountListMax = 90;
inline constexpr std::size_t kUserListMax = 42;

inline constexpr std::string_view kQbeTitle = " Report Query Options ";
inline constexpr std::string_view kQbePrompt = "Enter QBE Filters or F9 to Accept - Ctrl ESC to Cancel";
inline constexpr std::string_view kTooLongList = "YOU HAVE EXCEEDED AVAILABLE SPACE";
inline constexpr std::string_view kEmployeeNotOnFile = "EMPLOYEE IS NOT ON FILE! - PRESS F5 FOR LIST";
inline constexpr std::string_view kInvalidArchive = "Enter a Valid Filename...";
inline constexpr std::string_view kArchiveNotOpened = "COULD NOT ACCESS FILE - PRESS ANY KEY";
inline constexpr std::string_view kCheckingFile = "Checking File... Please Wait";

// The files the forms read: the employee file for "Employee #" (its check
// and the F5 list) and the code files for the F5 look-ups of the lists.
// A form whose fields need a file that is not given leaves out that check
// and its look-up.
struct QbeFiles {
  svc::RecFile<data::EmpRec>* EMP = nullptr;
  CodeFiles codes;
};

// The time-card file a run reads (file group 7 opens `path`). It starts as
// the site's active file and QBE_TM2 switches it to an archive copy chosen
// from DBFILES; the choice stays for the rest of the run.
struct TimeCardFile {
  std::string name;  // base name as DBFILES knows it ("VTIME" for the data directory's own)
  std::string path;  // full path, ".DAT" included

  // The site's active time-card file: VTS:TC_PATH & VTS:TC_FILE when the
  // path is set, else VTIME in the data directory.
  static TimeCardFile active(const ProgramContext& ctx);
};

// The archive library QBE_TM2 offers: the DBFILES handle (opened and
// closed by the form with SHAREIT) and its path.
struct ArchiveLibrary {
  svc::RecFile<data::DbfRec>* DBF = nullptr;
  std::string path;  // FileNames::DBFILES
};

// Whether `code` (trailing blanks ignored) is one of the items of `list`.
// A blank list matches everything; a blank code matches no other list.
bool list_matches(std::string_view list, std::string_view code);

// The forms. Each returns true when the operator cancelled (Ctrl-Esc, Esc
// on the first field, or QBE_UTL3's count of 0); the filter record is then
// clear. Common keys: F9 or Ctrl-Enter accepts every field as shown; F5 the
// look-up of the field (codes, employees, archive names); F4 on a date the
// calendar. Beeps obey ctx's beep switch.

// Employees (kinds 1 to 6: by name/EMP#/department/user codes, seniority,
// birth date, EEO code, salary, benefit date).
bool QBE_EMP1(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind);

// Schedules (kinds 1 to 3: January 1 to today, a week from today, a day
// from today).
bool QBE_TM1(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind);

// Time cards, with the choice of the time-card file. On a valid name that
// differs from `tc`, `tc` becomes that archive copy (checked to open shared);
// when it cannot be opened, "COULD NOT ACCESS FILE - PRESS ANY KEY" is
// shown, `tc` keeps its previous value and the form returns true.
bool QBE_TM2(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, ArchiveLibrary lib, TimeCardFile& tc,
             int kind);

// Messages and to-do notes. Above kind 1 a user whose level is above 1 is
// held to his own employee number (ctx.user.EMP).
bool QBE_UTL2(ProgramContext& ctx, QbeRec& q, const QbeFiles& files, int kind);

// Label counts: kind 1 sheets (starting at 1), kind 2 labels (starting at 12).
bool QBE_UTL3(ProgramContext& ctx, QbeRec& q, int kind);

// ANL_QBE's answers.
enum QbeResult : int {
  kQbeTake = 0,
  kQbeOtherEmployee = 1,  // the record is another employee's
  kQbeSkip = 2,
};

// Tests one record against the filter. Kinds: 1 an employee record; 5, 9
// and 10 a schedule record (9 without dates, 10 codes first); 7 a time-card
// record. A kind that does not belong to the record's file takes it (0).
int ANL_QBE(const QbeRec& q, int kind, const data::EmpRec& rec);
int ANL_QBE(const QbeRec& q, int kind, const data::TrxRec& rec);
int ANL_QBE(const QbeRec& q, int kind, const data::VtiRec& rec);

// The employee fields ANL_QBE kind 1 looks at with this filter (none for a
// filter not in use), for a reader that fetches only the fields it needs.
std::vector<std::string_view> qbe_emp_fields(const QbeRec& q);

}  // namespace common
