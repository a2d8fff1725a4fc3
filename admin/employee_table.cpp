/*
 * Draws the fixed parts of an employee's record screen and returns the ids of the title, name and
 * number fields, which run_employee_table fills for each employee picked.
 */
#include "admin/employee_table.h"

namespace admin {

EmployeeHead employee_head(svc::Form& f, std::initializer_list<std::pair<int, const char*>> columns) {
  EmployeeHead head{};
  head.title = f.display(2, 2, 76);
  f.text(3, 4, "Name:");
  head.name = f.display(3, 10, 40);
  f.text(3, 56, "EMP#:");
  head.emp = f.display(3, 62, 9);
  f.text(4, 2, svc::repeat('\xC4', 76));
  for (const auto& [col, heading] : columns) f.text(5, col, heading);
  f.text(6, 2, svc::repeat('\xC4', 76));
  f.text(7 + kEmployeePageRows, 2, svc::repeat('\xC4', 76));
  return head;
}

}  // namespace admin
