#pragma once
// The employee lists (MANAGEMENT, PHONES, EMER_RPT, SALARY_2, BIRTHDAYS,
// SEN_RPT) and the labels (C_LABELS 1 and 2, S1_LABELS, SR_LABELS).
//
// The lists read the employee file in the order the filter chose (an index
// is built first, with "Building Key... Please Wait"); the salary, birthday
// and seniority lists in their own index. The age and years-of-service
// columns use the age form of the date services ("  5 YRS").
//
// Label sheets hold ten rows of three labels; every full sheet ends with a
// page end, so the next one starts at the top of its stock.

#include "reports/context.h"

namespace reports {

void MANAGEMENT(Context& ctx);
void PHONES(Context& ctx);
void EMER_RPT(Context& ctx);
void SALARY_2(Context& ctx);
void BIRTHDAYS(Context& ctx);
void SEN_RPT(Context& ctx);
// 1: employee address labels; 2: company return-address labels.
void C_LABELS(Context& ctx, int variant);
void S1_LABELS(Context& ctx);
void SR_LABELS(Context& ctx);

}  // namespace reports
