#pragma once
// The report-run state of a printing program and what a report run asks of
// the program that hosts it.
//
// vrlprint keeps one ReportRunState for its whole run: the print options
// chosen by CHK_OPTS, the route chosen by ASK_ROUTE and what the delivery
// needs. A report procedure never talks to the program's screens directly
// for these dialogs: it calls its ReportHost, which vrlprint implements
// with its real dialogs and delivery, and tests implement with scripted
// answers.

#include <cstdint>
#include <string>
#include <string_view>

#include "services/core/text.h"

namespace common {

enum Route : int {
  kRouteNone = 0,
  kRouteScreen = 1,
  kRoutePrinter = 2,
  kRouteFile = 3,
};

struct ReportRunState {
  std::string REPORT_FILE;    // this run's report file (a path in the program directory)
  svc::Text<12> REPORT_ID;    // DEF:REPORT of the report being run
  svc::Text<40> TITLE;        // DEF:TITLE of the report being run
  int LIB_PAGE_LEN = 0;       // DEF:PAGE_LEN of the report being run (0: not set)

  // Print options (CHK_OPTS). They keep their values from one report to the
  // next within the run; options_shown tells whether CHK_OPTS was accepted in
  // this run.
  int PAGE_LEN = 0;
  svc::Text<1> BOX_TITLE;
  svc::Text<2> PITCH_CODE;
  svc::Text<2> QUALITY_CODE;
  svc::Text<2> BOLD_CODE;
  svc::Text<2> ITALIC_CODE;
  bool options_shown = false;

  // Route and delivery (ASK_ROUTE clears these before every report).
  int ROUTE = kRouteNone;
  std::string OUT_FILE;
  int COPIES = 0;
  long FROM_PAGE = 0;
  long TO_PAGE = 0;
  long PAGES_DONE = 0;
  svc::Text<20> PRINTER_NAME;
  svc::Text<4> PRINTER_PORT;
  int PRINT_WAIT = 0;

  bool NO_BEEP = false;

  // The page length a report uses: the print options' once they were
  // accepted in this run; otherwise the library's, 66 when that is 0. (Until
  // the options are shown the four codes are blank, so the screen and file
  // routes then print no set-up codes.)
  int page_len() const {
    if (options_shown && PAGE_LEN > 0) return PAGE_LEN;
    return LIB_PAGE_LEN > 0 ? LIB_PAGE_LEN : 66;
  }
};

// What a report run asks of its program (the dialogs of the report program
// and the delivery of the finished report file).
class ReportHost {
 public:
  virtual ~ReportHost() = default;
  virtual ReportRunState& state() = 0;
  // The route menu; 0 when cancelled. Clears route, file name, copies and page range first.
  virtual int ASK_ROUTE() = 0;
  // The print options of the report; true when cancelled.
  virtual bool CHK_OPTS(std::string_view report_id) = 0;
  // A yes/no window; true for Yes.
  virtual bool ASK_OK(std::string_view question) = 0;
  // "There is no data to report!"
  virtual void NO_DATA() = 0;
  // Delivers the finished report file on the chosen route.
  virtual void ROUTE_FILE(const std::string& report_file, int route) = 0;
};

}  // namespace common
