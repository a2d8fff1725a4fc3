#pragma once
// The employee pick list every program shares (NAME_LST1), and the pieces
// of it that the administrator's employee tables use too: the name as the
// tables show it, the rows of the employee file in name order with an
// optional filter, and the incremental "Search:" field.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/context.h"
#include "data/records.h"
#include "services/recfile/recfile.h"
#include "services/tui/form.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace common {

using EmpRow = svc::RecordRow<data::EmpRec>;

// The employee file along its name key. Records for which `skip` is true
// are left out (the employee filter of the master table); reading goes on
// past them. Reading goes through the file's buffer, like RecordSource.
class EmployeeSource final : public svc::RowSource<EmpRow> {
 public:
  explicit EmployeeSource(svc::RecFile<data::EmpRec>& file, std::function<bool(const data::EmpRec&)> skip = {})
      : file_(file), skip_(std::move(skip)) {}

  std::vector<EmpRow> first(std::size_t n) override;
  std::vector<EmpRow> last(std::size_t n) override;
  std::vector<EmpRow> after(const EmpRow& r, std::size_t n) override;
  std::vector<EmpRow> before(const EmpRow& r, std::size_t n) override;
  std::vector<EmpRow> from(const EmpRow& r, std::size_t n) override;

 private:
  std::vector<EmpRow> read(bool forward, std::size_t n, svc::RecPos skip_pos);

  svc::RecFile<data::EmpRec>& file_;
  std::function<bool(const data::EmpRec&)> skip_;
};

// Whether an employee is left out of the master table by the employee
// filter: "R" leaves out the terminated (status beginning with "T"), "T"
// keeps only them, anything else keeps everyone.
bool filtered_out(std::string_view filter, const data::EmpRec& e);

// The "Search:" field of the employee tables: printable keys (32 to 254)
// add to the text, up to 25 characters; Backspace takes the last one off;
// Esc clears it. After each change the table goes to the first employee at
// or after the text, or to the last one when none is.
class NameSearch {
 public:
  static constexpr std::size_t kMax = 25;

  NameSearch(svc::Form& form, svc::Form::FieldId shown) : form_(form), shown_(shown) {}

  // Takes the key when it is one of the search's; true when it was. Esc is
  // the search's only while there is text to clear.
  bool key(int k, svc::Table<EmpRow>& table);
  const std::string& text() const { return text_; }

 private:
  void go(svc::Table<EmpRow>& table);

  svc::Form& form_;
  svc::Form::FieldId shown_;
  std::string text_;
};

// The "Employee Lookup Table": every employee in name order (no filter).
// With ctx.action 4, Enter reads the highlighted employee into emp.rec and
// sets the action to 0; Esc or the reject key return with the action
// unchanged. Needs access level 2.
void NAME_LST1(ProgramContext& ctx, svc::RecFile<data::EmpRec>& emp);

}  // namespace common
