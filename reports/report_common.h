#pragma once
// What the schedule, employee, label, message, on-duty and code reports
// share: the filter forms they ask, their title sections and the name forms
// they print.

#include <string>
#include <string_view>

#include "common/report_state.h"
#include "data/records.h"
#include "reports/context.h"
#include "services/report/paged.h"

namespace reports {

enum QbeForm : int { kQbeEmp1 = 1, kQbeTm1 = 2, kQbeTm2 = 3, kQbeUtl2 = 4, kQbeUtl3 = 5 };

// Asks the filter form into ctx.filter; true when the user cancelled.
bool ask_filter(Context& ctx, QbeForm form, int kind);

// The title of the schedule reports: the boxed title of eight lines
// (company on the third, the report title on the fifth, both centred in 40
// four columns right of the box's left edge) or a plain title:
//   form A: two blank lines, the company, a blank line, the title (codes
//           22 and 23 about it), three blank lines; `framed_company` puts
//           codes 22 and 23 about the company too;
//   form B: the company, the set-up codes from `codes_col`, the title, a
//           blank line.
struct ScheduleTitle {
  int box_left;
  int text_col;
  bool form_b;
  bool framed_company;
  int codes_col = 0;
};
void print_schedule_title(svc::Pager& pg, const common::ReportRunState& st, std::string_view company,
                          const ScheduleTitle& t);

// The title of the list reports: the boxed title of six lines (the box of
// 46 columns from `box_left`, the title centred in 40 on its third line) or
// the plain title (a blank line, code 22, the title, code 23, a blank line).
void print_list_title(svc::Pager& pg, const common::ReportRunState& st, int box_left);

// "Last, First" with each part clipped.
std::string last_first(const data::NameGroup& n);
// "Last, First Mid": the card and list name (the middle name as stored).
std::string list_name(const data::NameGroup& n);
// "First Last": the label name.
std::string label_name(const data::NameGroup& n);

}  // namespace reports
