/*
 * Supplies the table declarations behind the record types and the numbered access to a printer's
 * control sequences. Each decl builds its object on the first call and hands out the same
 * reference from then on, so all callers share one declaration per type. The field names in the
 * key lists must match the names that the record's fields method passes out, and the keys stand in
 * the order of the KeyId constants in the header.
 */
#include "data/records.h"

namespace data {
namespace {
constexpr auto M = KeyKind::Maintained;
constexpr auto X = KeyKind::Index;
}  // namespace

const svc::FileDecl& VtiRec::decl() {
  // EMP_KEY and EMP_NDX hold the same four fields with the first two swapped: one sorts by name
  // first, the other by id.
  static const svc::FileDecl d{"VTIME", "VTI",
                               {{"EMP_KEY", M, false, {"EMPNAME", "EMP", "DATE", "ATIME"}, {"PUNCH"}},
                                {"ACCT_NDX", X, false, {"ACCOUNT", "EMPNAME", "EMP", "DATE", "ATIME"}},
                                {"ABS_NDX", X, false, {"ABS_CODE", "EMPNAME", "EMP", "DATE", "ATIME"}},
                                {"DEPT_NDX", X, false, {"DEPT", "EMPNAME", "EMP", "DATE", "ATIME"}},
                                {"DATE_NDX", X, false, {"DATE", "ATIME", "EMPNAME", "EMP"}},
                                {"EMP_NDX", M, false, {"EMP", "EMPNAME", "DATE", "ATIME"}, {}, true}}};
  return d;
}

const svc::FileDecl& TrxRec::decl() {
  static const svc::FileDecl d{"TIMETRX", "TRX",
                               {{"EMP_KEY", M, false, {"EMPNAME", "EMP", "DATE", "START"}},
                                {"DATE_KEY", M, false, {"DATE", "EMPNAME", "START"}},
                                {"CODE_NDX", X, false, {"EMPNAME", "WORK_CODE"}},
                                {"ACCT_NDX", X, false, {"ACCOUNT", "EMPNAME", "DATE"}},
                                {"DEPT_NDX", X, false, {"DEPT", "EMPNAME", "DATE", "START"}}}};
  return d;
}

const svc::FileDecl& VtsRec::decl() {
  static const svc::FileDecl d{"VRLSET", "VTS", {}};
  return d;
}

const svc::FileDecl& VrlRec::decl() {
  // TIME is no part of this key, so messages of one day share a key value, which the false (not
  // unique) allows.
  static const svc::FileDecl d{"VCOMM", "VRL", {{"DATE_KEY", M, false, {"DATE"}}}};
  return d;
}

const svc::FileDecl& VtoRec::decl() {
  static const svc::FileDecl d{"VTODO", "VTO", {{"EMP_KEY", M, false, {"EMP", "DATE", "NOTE"}}}};
  return d;
}

const svc::FileDecl& MesRec::decl() {
  static const svc::FileDecl d{"MESYS", "MES", {{"WINDOW_KEY", M, true, {"WINDOW"}}}};
  return d;
}

const svc::FileDecl& DbfRec::decl() {
  static const svc::FileDecl d{"DBFILES", "DBF", {{"NAME_KEY", M, true, {"FILENAME"}}}};
  return d;
}

const svc::FileDecl& CodRec::decl() {
  static const svc::FileDecl d{"CODES", "COD",
                               {{"ABS_KEY", M, true, {"ABS"}},
                                {"EEO_KEY", M, true, {"EEO"}},
                                {"DEPT_KEY", M, true, {"DEPT"}}}};
  return d;
}

const svc::FileDecl& Cm1Rec::decl() {
  static const svc::FileDecl d{"CODES1", "CM1",
                               {{"USER1_KEY", M, true, {"USER1"}}, {"USER2_KEY", M, true, {"USER2"}}}};
  return d;
}

const svc::FileDecl& Cm2Rec::decl() {
  static const svc::FileDecl d{"CODES2", "CM2",
                               {{"EVENT_KEY", M, true, {"EVENT"}}, {"ACCT_KEY", M, true, {"ACCOUNT"}}}};
  return d;
}

const svc::FileDecl& EmpRec::decl() {
  // The name key takes the id as its second part so that two employees of one name can both be
  // filed. The id and the user id are each unique alone.
  static const svc::FileDecl d{"EMPWIN", "EMP",
                               {{"NAME_KEY", M, true, {"EMPNAME", "EMP"}},
                                {"EMP_KEY", M, true, {"EMP"}},
                                {"USERID_KEY", M, true, {"USERID"}},
                                {"BIRTH_NDX", X, false, {"BIRTH"}},
                                {"USER1_NDX", X, false, {"USER1", "EMPNAME"}},
                                {"USER2_NDX", X, false, {"USER2", "EMPNAME"}},
                                {"EEO_NDX", X, false, {"EEO", "EMPNAME"}},
                                {"DEPT_NDX", X, false, {"DEPT", "EMPNAME"}},
                                {"SENIOR_NDX", X, false, {"SENIORITY", "EMPNAME"}},
                                {"SALARY_NDX", X, false, {"SALARY", "EMPNAME"}}}};
  return d;
}

const svc::FileDecl& DefRec::decl() {
  static const svc::FileDecl d{"VRLLIB", "DEF", {{"REPORT_KEY", M, true, {"NUMBER", "REPORT"}}}};
  return d;
}

const svc::FileDecl& PriRec::decl() {
  static const svc::FileDecl d{"PRINTERS", "PRI", {{"NAME_KEY", M, true, {"NAME"}}}};
  return d;
}

const svc::FileDecl& TokRec::decl() {
  static const svc::FileDecl d{"PRTCODE", "TOK", {}};
  return d;
}

const svc::FileDecl& SplRec::decl() {
  static const svc::FileDecl d{"SPOOLST", "SPL", {}};
  return d;
}

// The scratch tables take their file name from the user id at run time; the
// base name here is the name of the table inside the file.
const svc::FileDecl& TemRec::decl() {
  static const svc::FileDecl d{"TEMPTABLE", "TEM", {{"EMP_KEY", M, false, {"EMPNAME", "EMP", "DATE", "ATIME"}}}};
  return d;
}

const svc::FileDecl& TemRptRec::decl() {
  // Same table name, prefix and key as TemRec, but this record type has two more fields, so the
  // two layouts are not interchangeable.
  static const svc::FileDecl d{"TEMPTABLE", "TEM", {{"EMP_KEY", M, false, {"EMPNAME", "EMP", "DATE", "ATIME"}}}};
  return d;
}

// Maps one running number onto four arrays by taking off the first number of each range: 3 is
// SEQ[0], 23 is SEQ[20], 27 is SEQ24[3]. A number outside 1 to 35 gives an empty view. The result
// is a view and not a copy, so use it before the record changes or goes away.
std::string_view PriRec::sequence(int n) const {
  std::string_view v;
  if (n >= 1 && n <= 2) {
    v = LONG_SEQ[n - 1].SEQ.view().substr(0, LONG_SEQ[n - 1].LEN);
  } else if (n >= 3 && n <= 23) {
    v = SEQ[n - 3].SEQ.view().substr(0, SEQ[n - 3].LEN);
  } else if (n >= 24 && n <= 27) {
    v = SEQ24[n - 24].SEQ.view().substr(0, SEQ24[n - 24].LEN);
  } else if (n >= 28 && n <= 35) {
    // Two numbers to a set, A then B: for 33, 33 - 28 is 5, so the set is SET[2] and, 5 being odd,
    // the sequence is B.
    const auto& set = SET[(n - 28) / 2];
    const auto& s = (n - 28) % 2 == 0 ? set.A : set.B;
    v = s.SEQ.view().substr(0, s.LEN);
  }
  return v;
}

// Uses the same ranges as sequence(), so the two must change together. A number outside 1 to 35 is
// ignored and nothing is reported.
void PriRec::set_sequence(int n, std::string_view bytes) {
  if (n >= 1 && n <= 2) LONG_SEQ[n - 1].set(bytes);
  else if (n >= 3 && n <= 23) SEQ[n - 3].set(bytes);
  else if (n >= 24 && n <= 27) SEQ24[n - 24].set(bytes);
  else if (n >= 28 && n <= 35) {
    auto& set = SET[(n - 28) / 2];
    ((n - 28) % 2 == 0 ? set.A : set.B).set(bytes);
  }
}

}  // namespace data
