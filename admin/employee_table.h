#pragma once
// The table of one employee's records (his time cards, his schedules): the
// employee is picked from the employee list, his records are listed along
// the file's employee key, Ins adds, Enter or the accept key changes and Del
// deletes one through the record's form, Esc picks another employee and F9
// or the reject key returns. An employee with no records is offered a first
// one (DO_RECS); "N", or an add after which he still has none, picks another
// employee.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "admin/context.h"
#include "admin/picks.h"
#include "admin/record_list.h"
#include "common/names.h"
#include "common/xims.h"
#include "data/records.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace admin {

// The head of the screen: the title line, "Name:" and "EMP#:", the column
// headings between two rules and the rule under a page of 12 rows.
struct EmployeeHead {
  svc::Form::FieldId title, name, emp;
};
EmployeeHead employee_head(svc::Form& f, std::initializer_list<std::pair<int, const char*>> columns);

template <class Rec>
struct EmployeeScreen {
  EmployeeHead head{};
  int left = 0, width = 0;  // the page's column and width
  std::function<std::string(const svc::RecordRow<Rec>&)> row_text = {};
  std::function<std::string(const data::NameGroup&)> title = {};  // the title line for the employee
  int window = 0;    // the information window of the help lines
  int question = 0;  // the DO_RECS question of an employee with no records
  std::function<void()> form = {};  // the record's form on the file's buffer and ctx.action
  std::function<void()> show = {};  // before each key
};

inline constexpr int kEmployeePageRows = 12;

template <class Rec>
void run_employee_table(Context& ctx, svc::Form& f, svc::RecFile<Rec>& file, svc::KeyId emp_key,
                        const EmployeeScreen<Rec>& screen) {
  namespace key = svc::key;
  using Row = svc::RecordRow<Rec>;
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kIns, key::kDel, key::kF(9)});
  data::NameGroup name;
  svc::Text<9> emp;
  svc::RecordSource<Rec> source(
      file, emp_key,
      [&](Rec& r) {
        r.EMPNAME = name;
        r.EMP = emp;
      },
      [&](const Rec& r) { return r.EMPNAME == name && r.EMP == emp; });
  svc::Table<Row> table(f, 7, screen.left, kEmployeePageRows, screen.width, source, screen.row_text);

  // The buffer an add starts from: the employee's name group and number.
  auto bounds_into_buffer = [&] {
    file.clear();
    file.rec.EMPNAME = name;
    file.rec.EMP = emp;
  };
  auto choose_employee = [&] {
    if (!pick_employee(ctx)) return false;
    name = ctx.EMP.rec.EMPNAME;
    emp = ctx.EMP.rec.EMP;
    bounds_into_buffer();
    f.set_text(screen.head.title, svc::center(screen.title(name), 76));
    f.set_text(screen.head.name, common::full_name(name));
    f.set_text(screen.head.emp, emp.str());
    auto [l1, l2] = common::XIMS(ctx.MES, screen.window);
    f.set_help_lines(l1, l2);
    return true;
  };
  auto add = [&] {
    bounds_into_buffer();
    return run_form(ctx, common::kAdd, screen.form);
  };

  if (!choose_employee()) return;
  for (;;) {
    if (table.first_page() == 0) {
      // What is on file after the form decides: another station may have
      // added his first record meanwhile.
      if (common::DO_RECS(ctx, screen.question) != 'N') {
        add();
        if (table.first_page() > 0) continue;
      }
      if (!choose_employee()) return;
      continue;
    }
    for (bool same_employee = true; same_employee;) {
      if (screen.show) screen.show();
      auto [k, current] = table.accept();
      if (k == key::kF(9) || k == key::kReject) return;
      if (k == key::kEsc) {
        if (!choose_employee()) return;
        same_employee = false;
      } else if (k == key::kIns) {
        if (add()) table.refill_at(written(file));
      } else if ((k == key::kEnter || k == key::kAccept || k == key::kDel) && current) {
        edit_row(ctx, table, file, k, *current, screen.form);
      }
    }
  }
}

}  // namespace admin
