// EMP_TBL: the master and emergency tables of the employee file.

#include "admin/employees.h"

#include <string>

#include "admin/picks.h"
#include "common/calendar.h"
#include "common/name_list.h"
#include "common/names.h"
#include "common/notices.h"
#include "common/signon.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
using common::EmpRow;

// The page fills rows 4 to 17 and the rule below it follows at 18. The search line is fixed at row
// 19, so a larger page would run into it.
constexpr int kRows = 14;

void must_add_first(Context& ctx) {
  svc::Window w(ctx.con, 11, 16, 3, 48, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "You Must Add Employees First! - Press any key");
  ctx.beep();
  ctx.con.get_key();
}

}  // namespace

// Kind 1 lists employees for EMP_UPD, other kinds list the same records for EMER_UPD. Sign-on asks
// for level 2, but adding and deleting need level 1.
void EMP_TBL(Context& ctx, int kind) {
  ctx.required_level = 2;
  if (common::CHKLOG(ctx) == 1) return;
  const bool master = kind == 1;
  const bool may_edit_list = ctx.user.LEVEL == 1;
  const std::string title =
      master ? "\xC4\xCD Master Employee Table \xCD\xC4" : "\xC4\xCD Emergency Information Table \xCD\xC4";

  svc::Form f(ctx.con, 1, 1, 25, 80, {.frame = svc::Frame::Double, .title = title.c_str()});
  f.text(2, 5, "Employee Name");
  // Over the columns of the rows below: EMP# at 47, department or info at 59.
  f.text(2, 47, "EMP#");
  f.text(2, 59, master ? "Dept." : "Info.");
  f.text(3, 2, svc::repeat('\xC4', 78));
  f.text(4 + kRows, 2, svc::repeat('\xC4', 78));
  f.text(19, 5, "Search:");
  auto fSearch = f.display(19, 13, static_cast<int>(common::NameSearch::kMax));
  f.text(20, 5, "ESC Return     ENTER to Edit     INS Add     DEL Delete");
  f.message_field(21, 2, 78);
  f.help_lines(23, 5);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(9), key::kF(4), key::kIns, key::kDel});
  f.help(master ? "EMP_TBL" : "EME_TBL");
  auto [l1, l2] = common::XIMS(ctx.MES, master ? 18 : 20);
  f.set_help_lines(l1, l2);
  f.message("Highlight Employee to Select & Press ENTER - ESC Return");

  // The source keeps its own copy of the filter, so the open table goes on with the value it
  // started with.
  const std::string filter = ctx.emp_filter.str();
  common::EmployeeSource src(ctx.EMP, [filter](const data::EmpRec& e) { return common::filtered_out(filter, e); });
  svc::Table<EmpRow> t(f, 4, 2, kRows, 78, src, [master](const EmpRow& r) {
    std::string name = common::full_name(r.rec.EMPNAME);
    // The widths match the headings: the page starts at column 2, three blanks put the name at 5,
    // 42 characters lead to EMP# at 47, and 12 more to column 59.
    name.resize(42, ' ');
    std::string emp = r.rec.EMP.str();
    emp.resize(12, ' ');
    return "   " + name + emp + (master ? r.rec.DEPT.str() : r.rec.EMER_CONTACT.blank() ? "No" : "Yes");
  });
  common::NameSearch search(f, fSearch);

  // Runs a form; true when it wrote.
  auto form = [&](int action) {
    ctx.action = action;
    if (master) EMP_UPD(ctx);
    else EMER_UPD(ctx);
    return ctx.action == common::kDone;
  };

  for (;;) {
    // An empty table is read once more before the operator is asked, as another station may have
    // added employees meanwhile.
    if (t.empty() && t.first_page() == 0) {
      if (!master) {
        must_add_first(ctx);
        return;
      }
      if (common::DO_RECS(ctx, 1) == 'N') return;
      ctx.EMP.clear();
      if (!form(common::kAdd)) return;
      t.refill_at(EmpRow{ctx.EMP.rec, ctx.EMP.position()});
      continue;
    }
    auto [k, row] = t.accept();
    if (search.key(k, t)) continue;
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if (k == key::kF(4)) {
      show_calendar(ctx);
      continue;
    }
    if ((k == key::kIns || k == key::kDel) && !may_edit_list) continue;
    // In the master table Ins starts a new employee from a cleared buffer. In the emergency table
    // it goes on below and works on the highlighted employee, whose record must already exist.
    if (k == key::kIns && master) {
      ctx.EMP.clear();
      if (form(common::kAdd)) t.refill_at(EmpRow{ctx.EMP.rec, ctx.EMP.position()});
      continue;
    }
    if (!row || (k != key::kIns && k != key::kDel && k != key::kEnter && k != key::kAccept)) continue;
    const EmpRow at = *row;
    // The form needs the record in the file's buffer as it is now, not the row's copy, which may
    // be older.
    if (ctx.EMP.get_pos(at.pos) != svc::kOk) {
      ctx.beep();  // deleted at another station meanwhile
      t.refill_at(at);
      continue;
    }
    const int action = k == key::kIns ? common::kAdd : k == key::kDel ? common::kDelete : common::kChange;
    // Without a write the rows on the screen still hold, so the table is not refilled.
    if (!form(action)) continue;
    // A master delete leaves its place; everything else is shown as written.
    t.refill_at(master && action == common::kDelete ? at : EmpRow{ctx.EMP.rec, ctx.EMP.position()});
  }
}

}  // namespace admin
