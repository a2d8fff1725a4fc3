/*
 * Reads the employee file in name order, a page at a time, and runs the lookup list with its typed
 * search on top. The EmployeeSource methods place the file on the name key and let read() collect
 * the rows the table asks for. NAME_LST1 offers each key the table returns to NameSearch first and
 * treats the rest as a selection or an exit. Paging and selection share the file's one record
 * buffer, so its contents change as the list moves.
 */
#include "common/name_list.h"

#include <algorithm>
#include <stdexcept>

#include "common/names.h"
#include "common/signon.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"

namespace common {
namespace {
namespace key = svc::key;
using data::EmpRec;

// Backward reads collect the nearest row first; this puts a page back into name order.
std::vector<EmpRow> reversed(std::vector<EmpRow> v) { return std::vector<EmpRow>(v.rbegin(), v.rend()); }
}  // namespace

bool filtered_out(std::string_view filter, const EmpRec& e) {
  const bool term = e.STATUS.view().front() == 'T';
  if (filter == "R") return term;
  if (filter == "T") return !term;
  return false;
}

// ---- EmployeeSource ----

std::vector<EmpRow> EmployeeSource::first(std::size_t n) {
  // The lowest fill places the start ahead of the first name; last() does the same from the high
  // end and reads backward.
  file_.clear(svc::Fill::Low);
  file_.set(EmpRec::NAME_KEY);
  return read(true, n, 0);
}

std::vector<EmpRow> EmployeeSource::last(std::size_t n) {
  file_.clear(svc::Fill::High);
  file_.set(EmpRec::NAME_KEY);
  return reversed(read(false, n, 0));
}

std::vector<EmpRow> EmployeeSource::after(const EmpRow& r, std::size_t n) {
  file_.rec = r.rec;
  // The position goes with the key so that employees of the same name stay distinct; it is also
  // passed to read() as the row to leave out.
  file_.set(EmpRec::NAME_KEY, r.pos);
  return read(true, n, r.pos);
}

std::vector<EmpRow> EmployeeSource::before(const EmpRow& r, std::size_t n) {
  file_.rec = r.rec;
  file_.set(EmpRec::NAME_KEY, r.pos);
  return reversed(read(false, n, r.pos));
}

std::vector<EmpRow> EmployeeSource::from(const EmpRow& r, std::size_t n) {
  file_.rec = r.rec;
  file_.set(EmpRec::NAME_KEY, r.pos);
  // Skip position 0 keeps the given row: with rows A, B, C, from(B) yields B and C, while after(B)
  // yields C.
  return read(true, n, 0);
}

std::vector<EmpRow> EmployeeSource::read(bool forward, std::size_t n, svc::RecPos skip_pos) {
  std::vector<EmpRow> rows;
  // Counts rows kept, not records read, so a page shorter than n means the file ran out in that
  // direction.
  while (rows.size() < n) {
    int rc = forward ? file_.next() : file_.previous();
    if (rc == svc::kErrNoMore || rc == svc::kErrNoRecord) break;
    // Thrown rather than ended quietly, so that a failed read cannot pass for the end of the list.
    if (rc != svc::kOk) throw std::runtime_error("EMPWIN Error: " + file_.error());
    if (skip_pos != 0 && file_.position() == skip_pos) continue;
    if (skip_ && skip_(file_.rec)) continue;
    rows.push_back(EmpRow{file_.rec, file_.position()});
  }
  return rows;
}

// ---- NameSearch ----

bool NameSearch::key(int k, svc::Table<EmpRow>& table) {
  if (k >= 32 && k <= 254) {
    // A 26th character is dropped, yet the key still counts as taken and does not reach the
    // caller.
    if (text_.size() < kMax) text_ += static_cast<char>(k);
  } else if (k == key::kBackspace) {
    if (!text_.empty()) text_.pop_back();
  } else if (k == key::kEsc && !text_.empty()) {
    text_.clear();
  } else {
    return false;
  }
  form_.set_text(shown_, text_);
  go(table);
  return true;
}

void NameSearch::go(svc::Table<EmpRow>& table) {
  EmpRow at;
  // Only the last name is filled in, so typing "SMI" moves to the first last name from there on,
  // such as "SMITH".
  at.rec.EMPNAME.LAST = svc::clip(text_);
  at.pos = 0;
  table.refill_at(at);
}

// ---- NAME_LST1 ----

void NAME_LST1(ProgramContext& ctx, svc::RecFile<EmpRec>& emp) {
  ctx.required_level = 2;
  if (CHKLOG(ctx) == 1) return;

  constexpr int kRows = 12;
  constexpr int kWidth = 52;
  svc::Form f(ctx.con, 2, 10, 21, 60, {.title = " Employee Lookup Table "});
  f.text(2, 6, "Employee Name");
  f.text(2, 49, "EMP#");
  f.text(3, 2, svc::repeat('\xC4', 58));
  f.text(4 + kRows, 2, svc::repeat('\xC4', 58));
  f.text(17, 6, "Search:");
  auto fSearch = f.display(17, 14, static_cast<int>(NameSearch::kMax));
  f.text(18, 2, svc::center("Select Employee & Press ENTER", 58));
  f.message_field(19, 2, 58);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject});
  f.help("NAME_LST1");

  EmployeeSource src(emp);
  svc::Table<EmpRow> t(f, 4, 5, kRows, kWidth, src, [](const EmpRow& r) {
    std::string name = full_name(r.rec.EMPNAME);
    // One blank, 41 for the name and two more blanks make 44; from table column 5 the number lands
    // at 49, under its heading.
    name.resize(41, ' ');
    return " " + name + "  " + r.rec.EMP.str();
  });
  if (t.first_page() == 0) {
    f.message("EMPLOYEE INFORMATION COULD NOT BE FOUND!");
    ctx.beep();
    ctx.con.get_key();
    return;
  }
  f.message("Highlight Employee to Select & Press ENTER - ESC Return");
  NameSearch search(f, fSearch);
  for (;;) {
    auto [k, row] = t.accept();
    // The search must see the key first: Esc with text typed clears the text, and only the next
    // Esc closes the list.
    if (search.key(k, t)) continue;
    if (k == key::kEsc || k == key::kReject) return;
    if ((k == key::kEnter || k == key::kAccept) && row && ctx.action == kSelect) {
      const EmpRow at = *row;
      if (emp.get_pos(at.pos) == svc::kOk) {
        ctx.action = kDone;
        return;
      }
      ctx.beep();  // deleted at another station meanwhile
      t.refill_at(at);
    }
  }
}

}  // namespace common
