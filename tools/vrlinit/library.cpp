// The report library delivered with the system: one entry per report the
// report program knows, then the two bar-code label entries.

#include <string>

#include "tools/vrlinit/delivered.h"
#include "tools/vrlinit/files.h"

namespace vrlinit {
namespace {

struct Entry {
  const char* report;
  const char* title;
  data::Byte access;  // 0: every user
  const char* quality;
  const char* size;
  const char* box;
  data::Byte page_len;
};

// The order is the order of the library menus; each entry's number is its
// position here. Wide layouts (the weekly grids and the daily charts) print
// at 17 characters per inch, the salary list at 12. The lists that carry
// salaries, social security numbers or home data (MANAGEMENT, SALARY,
// EMERGENCY) need level 1; a site may change that in "Setup Reports".
constexpr Entry kReports[] = {
    {"TIMECARD1", "Time Card Activity by Employee", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIMECARD2", "Time Card Activity by Account", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIMECARD3", "Time Card Activity by ABSence Code", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIMECARD4", "Time Card Activity by Department", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIME1", "Scheduled Hours by Employee", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIME2", "Scheduled Hours by Date", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIME3", "Scheduled Hours by Work Code", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TIME4", "Scheduled Hours by Account", 2, "DRAFT", "10 CPI", "Y", 60},
    {"SCHEDULE_1", "Weekly Schedule - Start & End Times", 3, "DRAFT", "17 CPI", "Y", 60},
    {"SCHEDULE_2", "Weekly Schedule with Hours", 2, "DRAFT", "17 CPI", "Y", 60},
    {"SCHEDULE_3", "Weekly Schedule with Accounts", 3, "DRAFT", "17 CPI", "N", 60},
    {"SCHEDULE_4", "Weekly Schedule - Full Detail", 2, "DRAFT", "17 CPI", "Y", 60},
    {"SCHEDULE_5", "Daily Schedule Chart", 3, "DRAFT", "17 CPI", "N", 60},
    {"SCHEDULE_6", "Daily Schedule Chart with Comments", 3, "DRAFT", "17 CPI", "N", 60},
    {"ONDUTY", "Employees Currently On Duty", 2, "DRAFT", "10 CPI", "Y", 60},
    {"MANAGEMENT", "Employee Management Report", 1, "DRAFT", "10 CPI", "Y", 60},
    {"PHONES", "Employee Phone List", 3, "DRAFT", "10 CPI", "Y", 60},
    {"EMERGENCY", "Emergency Contact List", 1, "DRAFT", "10 CPI", "Y", 60},
    {"SALARY", "Employee Salary Report", 1, "DRAFT", "12 CPI", "Y", 60},
    {"BIRTHDAYS", "Employee Birthday List", 3, "DRAFT", "10 CPI", "Y", 60},
    {"SENIORITY", "Employee Seniority Report", 2, "DRAFT", "10 CPI", "Y", 60},
    {"CE_LABELS", "Employee Address Labels (Continuous)", 2, "LETTER", "10 CPI", "N", 6},
    {"CR_LABELS", "Company Return Labels (Continuous)", 2, "LETTER", "10 CPI", "N", 6},
    {"SE_LABELS", "Employee Address Labels (Sheets)", 2, "LETTER", "10 CPI", "N", 66},
    {"SR_LABELS", "Company Return Labels (Sheets)", 2, "LETTER", "10 CPI", "N", 66},
    {"E-MAIL", "E-Mail Message Report", 2, "DRAFT", "10 CPI", "Y", 60},
    {"TODO_LIST", "To Do Notes Report", 2, "DRAFT", "10 CPI", "Y", 60},
    {"CODE_LIST", "Code Table Listing", 3, "DRAFT", "10 CPI", "Y", 60},
    {"USER GUIDE", "Vorlane! User Guide", 0, "LETTER", "10 CPI", "N", 60},
};

// A label entry with the bar-code set-up defaults: Code 39, which every
// scanner reads and which carries the badge's leading periods.
data::DefRec label_entry(const char* report, const char* title, const char* printer, data::Byte page_len) {
  data::DefRec d;
  d.REPORT = report;
  d.TITLE = title;
  d.ACCESS = 1;
  d.QUALITY = "Letter";  // what the bar-code set-up form stores
  d.SIZE = "10";
  d.BOX = "N";
  d.BOLD = "N";
  d.ITALIC = "N";
  d.PAGE_LEN = page_len;
  d.PRINTER = printer;
  d.PORT = "LPT1";
  d.PRINT_NAME = "Y";
  d.BC_TYPE = 5;
  d.BC_HEIGHT = 2;
  d.BC_EXTRA = 0;
  d.PASSES = 2;
  d.DENSITY = 2;
  d.LPI = 6;
  d.CPI = 10;
  d.RATIO = 3;
  return d;
}

void add_numbered(svc::RecFile<data::DefRec>& lib, data::DefRec d) {
  auto expected = lib.records() + 1;
  d.NUMBER = static_cast<data::Byte>(expected);
  add(lib, d);
  // The printing programs read an entry by the position its number names.
  if (lib.position() != expected)
    throw SiteError("VRLLIB.DAT: entry " + d.REPORT.str() + " landed at position " +
                    std::to_string(lib.position()) + " instead of " + std::to_string(expected));
}

}  // namespace

void add_report_library(svc::RecFile<data::DefRec>& lib) {
  for (const auto& e : kReports) {
    data::DefRec d;
    d.REPORT = e.report;
    d.TITLE = e.title;
    d.ACCESS = e.access;
    d.QUALITY = e.quality;
    d.SIZE = e.size;
    d.BOX = e.box;
    d.BOLD = "N";
    d.ITALIC = "N";
    d.PAGE_LEN = e.page_len;
    add_numbered(lib, d);
  }
  // Continuous labels have no page; sheets are 66 lines of 6 per inch.
  add_numbered(lib, label_entry("BC_CONT", "Employee Badges - Continuous Labels", "A. Epson 9 Pin", 0));
  add_numbered(lib, label_entry("BC_SHEET", "Employee Badges - Label Sheets", "H. LaserJet 300 DPI", 66));
}

}  // namespace vrlinit
