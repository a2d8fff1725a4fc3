// The code tables and settings of the demo company.

#include "tools/vrlinit/company.h"

namespace vrlinit {
namespace {

// Both members point at string literals, which live for the whole run, so the tables can be
// constexpr and own nothing.
struct Code {
  const char* code;
  const char* desc;
};

// demo_admin puts the administrator in ADMIN, so renaming that code here means changing it there
// too.
constexpr Code kDepartments[] = {
    {"ADMIN", "Administration"}, {"SHOP", "Machine Shop"}, {"SHIP", "Shipping & Receiving"},
    {"SALES", "Sales"},          {"MAINT", "Maintenance"},
};

// ABSence codes serve both as absence/benefit codes and as work codes.
constexpr Code kAbsence[] = {
    {"W", "Regular Work"},  {"OT", "Overtime"},     {"VAC", "Vacation"},     {"SICK", "Sick Leave"},
    {"HOL", "Holiday"},     {"TRAIN", "Training"},  {"PERS", "Personal Day"}, {"JURY", "Jury Duty"},
};

// Two rows are referred to below: demo_admin uses 1000-ADM and demo_setup makes GENERAL the
// GLOBAL_CODE. Keep the spellings in step.
constexpr Code kAccounts[] = {
    {"1000-ADM", "Administration"}, {"2000-PRD", "Production"},    {"2100-JOB", "Job Orders"},
    {"3000-SHP", "Shipping"},       {"4000-SLS", "Sales"},         {"5000-MNT", "Maintenance"},
    {"GENERAL", "General Labor"},
};

constexpr Code kEvents[] = {
    {"HIRE", "New Hire"},           {"REVIEW", "Annual Review"},   {"RAISE", "Pay Raise"},
    {"PROMOTE", "Promotion"},       {"TRANSFER", "Department Transfer"}, {"WARNING", "Written Warning"},
    {"LEAVE", "Leave of Absence"},  {"RETURN", "Return from Leave"},
};

// Stored as USER1 codes, the field demo_setup labels Shift; the unions that follow pair with USER2
// in the same way.
constexpr Code kShifts[] = {{"DAY", "Day Shift"}, {"SWING", "Swing Shift"}, {"NIGHT", "Night Shift"}};
constexpr Code kUnions[] = {{"L101", "Machinists Local 101"}, {"L220", "Teamsters Local 220"}, {"NONE", "Not in a Union"}};

struct Eeo {
  data::Short code;
  const char* desc;
};
constexpr Eeo kEeo[] = {
    {1, "Officials & Managers"}, {2, "Professionals"},   {3, "Technicians"},
    {4, "Sales Workers"},        {5, "Office & Clerical"}, {6, "Craft Workers"},
    {7, "Operatives"},           {8, "Laborers & Helpers"}, {9, "Service Workers"},
};

}  // namespace

void demo_setup(data::VtsRec& v) {
  // A company name already in the record is kept; the fields after it are overwritten whatever
  // they held.
  if (v.COMPANY.blank()) v.COMPANY = "Bluewater Tool & Supply";
  v.ADDRESS1 = "1200 Harbor Road";
  v.ADDRESS2 = "Suite 4";
  v.CITY_ST_ZIP = "Portland, OR 97201";
  v.USER1_LABEL = "Shift";
  v.USER2_LABEL = "Union";
  v.DEF_WCODE = "W";
  v.GLOBAL_CODE = "GENERAL";
  v.DEF_BREAKS = svc::time_of(0, 30);
}

void demo_admin(data::EmpRec& e) {
  e.DEPT = "ADMIN";
  e.ACCOUNT = "1000-ADM";
  e.EEO = 1;
  e.USER1 = "DAY";
  e.USER2 = "NONE";
}

// Different kinds of code share a file, and each record carries just one kind: cod receives 5
// departments, 8 absence codes and 9 EEO classes, 22 records in all. Declaring the record inside
// the loop keeps one pass's values out of the next. A failed add throws, which leaves the earlier
// records in place and skips the rest.
void add_demo_codes(DataFiles& f) {
  for (const auto& c : kDepartments) {
    data::CodRec r;
    r.DEPT = c.code;
    r.DEPT_DESC = c.desc;
    add(f.cod, r);
  }
  for (const auto& c : kAbsence) {
    data::CodRec r;
    r.ABS = c.code;
    r.ABS_DESC = c.desc;
    add(f.cod, r);
  }
  for (const auto& c : kEeo) {
    data::CodRec r;
    r.EEO = c.code;
    r.EEO_DESC = c.desc;
    add(f.cod, r);
  }
  for (const auto& c : kShifts) {
    data::Cm1Rec r;
    r.USER1 = c.code;
    r.USER1_DESC = c.desc;
    add(f.cm1, r);
  }
  for (const auto& c : kUnions) {
    data::Cm1Rec r;
    r.USER2 = c.code;
    r.USER2_DESC = c.desc;
    add(f.cm1, r);
  }
  for (const auto& c : kEvents) {
    data::Cm2Rec r;
    r.EVENT = c.code;
    r.EVENT_DESC = c.desc;
    add(f.cm2, r);
  }
  for (const auto& c : kAccounts) {
    data::Cm2Rec r;
    r.ACCOUNT = c.code;
    r.ACCT_DESC = c.desc;
    add(f.cm2, r);
  }
}

}  // namespace vrlinit
