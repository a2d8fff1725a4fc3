/*
 * Lets the user choose a code list from a menu and then browse, pick, add, change or delete its
 * records in a table. CD_MENU leads to CODE_TBL, which runs code_table on the typed list, and that
 * calls the update forms through run_form. ctx.action carries the request and the answer: kSelect
 * on entry asks for a pick, the add, change or delete action is set before a form runs, and kDone
 * comes back when something was picked or written. The record itself travels in the buffer of the
 * list's file, so that buffer has to be cleared or read before each form.
 */
#include "admin/codes.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/xims.h"
#include "common/notices.h"
#include "common/signon.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
using common::CodeList;

const std::string kCodeMessage = std::string("Use ") + '\x18' + '\x19' + " to Highlight - Press ENTER to Select";

// The other two lists can only be viewed or picked from. A kind let through here needs a case in
// run_form, or its add and change keys do nothing.
bool has_form(int kind) { return kind != common::kEeoCode && kind != common::kEventCode; }

void run_form(Context& ctx, int kind) {
  switch (kind) {
    case common::kAbsCode: ABS_UPD(ctx); break;
    case common::kDeptCode: DEPT_UPD(ctx); break;
    case common::kUser1Code: MISC_UPD(ctx, 1); break;
    case common::kUser2Code: MISC_UPD(ctx, 2); break;
    case common::kAccountCode: ACCT_UPD(ctx); break;
    default: break;
  }
}

std::string table_title(const Context& ctx, int kind) {
  const std::string name = common::code_list_name(ctx, kind);
  if (kind == common::kUser1Code || kind == common::kUser2Code)
    return "\xC4\xC4\xCD " + name + " Code Table \xCD\xC4\xC4";
  return "\xC4\xC4\xCD " + name + " Code Table \xCD\xC4\xC4 ";
}

template <class T>
void code_table(Context& ctx, const CodeList<T>& list) {
  using Row = svc::RecordRow<T>;
  constexpr int kRows = 12;
  auto& file = *list.file;
  const int kind = list.kind;
  // Remembered now because the forms overwrite ctx.action.
  const bool selecting = ctx.action == common::kSelect;
  const std::string title = table_title(ctx, kind);

  svc::Form f(ctx.con, 2, 3, 22, 76, {.title = title.c_str()});
  f.text(2, 14, "Code Name");
  f.text(3, 2, svc::repeat('\xC4', 74));
  f.text(4 + kRows, 2, svc::repeat('\xC4', 74));
  f.message_field(17, 2, 74);
  f.help_lines(19, 3);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(9), key::kIns, key::kDel});
  f.help("CODE_TBL");
  auto [l1, l2] = common::XIMS(ctx.MES, 34);
  f.set_help_lines(l1, l2);
  f.message(kCodeMessage);

  svc::RecordSource<T> src(file, list.key);
  svc::Table<Row> t(f, 4, 12, kRows, 54, src, [&](const Row& r) {
    // The two blanks move the code from column 12 to 14, where the heading starts. Padding to at
    // least the heading's 9 characters keeps the descriptions aligned: a 4-wide code is filled up
    // to 9.
    std::string code = list.code(r.rec);
    code.resize(static_cast<std::size_t>(std::max(list.code_width, 9)), ' ');  // under its heading
    return "  " + code + "   " + list.desc(r.rec);
  });
  // A form ran: back to the table's own action, and the page redrawn at
  // the record when the form wrote.
  auto after_form = [&](const Row& at) {
    // Must be read before the next line resets the action. While selecting, a form's kDone may not
    // survive, or the caller would take a saved form for a picked record.
    bool done = ctx.action == common::kDone;
    ctx.action = selecting ? common::kSelect : common::kDone;
    if (done) t.refill_at(at);
    return done;
  };

  for (;;) {
    // The first page is read only while the table holds no rows; a count of 0 then means the list
    // is empty.
    if (t.empty() && t.first_page() == 0) {
      if (!has_form(kind)) {
        // Nothing to add here: an empty table to look at.
      } else {
        if (common::DO_RECS(ctx) == 'N') return;
        file.clear();
        ctx.action = common::kAdd;
        run_form(ctx, kind);
        // Leaving the add form without saving closes the empty table instead of asking again.
        if (!after_form(Row{file.rec, file.position()})) return;
        continue;
      }
    }
    auto [k, row] = t.accept();
    // When selecting, ctx.action is still kSelect here, which tells the caller that nothing was
    // picked.
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if (k == key::kIns) {
      if (!has_form(kind)) continue;
      file.clear();
      ctx.action = common::kAdd;
      run_form(ctx, kind);
      after_form(Row{file.rec, file.position()});
      continue;
    }
    if (!row || (k != key::kEnter && k != key::kAccept && k != key::kDel)) continue;
    // A copy, needed after the form has run to find the place again.
    const Row at = *row;
    // Reads the record afresh, since the row may be out of date, and leaves it in the buffer for
    // the form or the selecting caller.
    if (file.get_pos(at.pos) != svc::kOk) {
      ctx.beep();  // deleted at another station meanwhile
      t.refill_at(at);
      continue;
    }
    if (k != key::kDel && selecting) {
      ctx.action = common::kDone;
      return;
    }
    if (!has_form(kind)) continue;
    const bool del = k == key::kDel;
    ctx.action = del ? common::kDelete : common::kChange;
    run_form(ctx, kind);
    // After a delete the page is refilled around the old row. After a change the buffer is used,
    // because a new code may have moved the record.
    after_form(del ? at : Row{file.rec, file.position()});
  }
}

}  // namespace

void CODE_TBL(Context& ctx, int kind) {
  common::with_code_list(code_files(ctx), kind, [&](const auto& list) { code_table(ctx, list); });
}

void CD_MENU(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  auto entry = [](std::string_view n, const svc::Text<15>& label) {
    return " " + std::string(n) + ". " + (label.blank() ? std::string("User Defined Codes") : label.str());
  };
  const std::array<std::string, 6> entries = {" 1. ABSence Codes",
                                              " 2. Department Codes",
                                              " 3. Account Codes",
                                              entry("4", ctx.setup.USER1_LABEL),
                                              entry("5", ctx.setup.USER2_LABEL),
                                              " 6. Return to Menu"};
  static constexpr std::array<std::string_view, 6> kDescriptions = {
      "          Add, Delete & Edit ABSence Benefits Codes", "             Add, Delete & Edit Department Codes",
      "               Add, Delete & Edit Account Codes",    "           Add, Delete & Edit User Defined Codes",
      "           Add, Delete & Edit User Defined Codes",   "                      Return to Setup Menu"};
  // Runs parallel to the first five entries; the sixth returns before this is indexed.
  static constexpr std::array<int, 5> kKinds = {common::kAbsCode, common::kDeptCode, common::kAccountCode,
                                                common::kUser1Code, common::kUser2Code};

  svc::Window w(ctx.con, 4, 3, 18, 76, svc::Frame::Double, svc::kWindowAttr, " Codes Menu ");
  const svc::Attr hi = svc::make_attr(svc::color::kWhite, svc::color::kCyan);
  auto [l1, l2] = common::XIMS(ctx.MES, 33);
  w.put(16, 3, l1);
  w.put(17, 3, l2);
  svc::HelpScope help(ctx.con, "CD_MENU");
  std::size_t at = 0;
  for (;;) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string text = entries[i];
      text.resize(30, ' ');
      w.put(3 + 2 * static_cast<int>(i), 23, text, i == at ? hi : w.attr());
    }
    w.put(15, 2, svc::center(std::string(kDescriptions[at]), 74));
    // Set on each round so that the table opens for editing; a leftover kSelect would make Enter
    // pick a record and close it.
    ctx.action = common::kDone;
    int k = ctx.con.get_key();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return;
    if (k == key::kUp) {
      // The size is added first because at is unsigned: from 0, (0 + 6 - 1) % 6 gives 5, the last
      // entry.
      at = (at + entries.size() - 1) % entries.size();
      continue;
    }
    if (k == key::kDown) {
      at = (at + 1) % entries.size();
      continue;
    }
    if (k >= '1' && k <= '6') {
      // A digit acts at once, without Enter: '3' gives index 2, the account codes, and '6' gives
      // 5, which returns.
      at = static_cast<std::size_t>(k - '1');
    } else if (k != key::kEnter && k != key::kAccept) {
      continue;
    }
    if (at == entries.size() - 1) return;
    CODE_TBL(ctx, kKinds[at]);
  }
}

}  // namespace admin
