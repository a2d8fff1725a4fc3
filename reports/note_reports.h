#pragma once
// The message report (MAIL_RPT), the to-do report (TODO_RPT), the on-duty
// report (ONDU_RPT) and the code lists (CODE_MENU, CODE_RPT).
//
// MAIL_RPT prints the messages of the filter's employee: those he sent and
// those addressed to him or to everybody. A private message is printed
// only for its sender and its addressee, whoever runs the report, as the
// message screens list them.
//
// ONDU_RPT finds the employees on duty with the administrator's own search
// (common/onduty_scan.h) into a scratch file of the signed-on user's, which
// is removed however the report ends.

#include <string>

#include "reports/context.h"

namespace reports {

void MAIL_RPT(Context& ctx);
void TODO_RPT(Context& ctx);
void ONDU_RPT(Context& ctx);
void CODE_MENU(Context& ctx);
// Table 1 absence codes, 5 departments, 2 accounts, 6 and 7 the user codes,
// 8 all five in the order 1, 2, 5, 6, 7.
void CODE_RPT(Context& ctx, int table);

// The scratch file of ONDU_RPT for the signed-on user.
std::string onduty_report_file(const Context& ctx);

}  // namespace reports
