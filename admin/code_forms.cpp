// The update forms of one code: ABS_UPD, DEPT_UPD, ACCT_UPD and MISC_UPD
// share one pattern and differ only in their texts and their code list.

#include <algorithm>
#include <string>

#include "admin/codes.h"
#include "admin/form_rules.h"
#include "common/xims.h"
#include "common/signon.h"
#include "common/startup.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"

namespace admin {
namespace {

namespace key = svc::key;
using common::CodeList;

// The callers below fill these texts by position, and since every member is a string, a changed
// order still compiles and shows the wrong text.
struct CodeFormTexts {
  std::string title;
  std::string code_label;
  std::string desc_label;
  std::string added;
  std::string changed;
  std::string deleting;
  std::string duplicate;
  std::string error_prefix;
  std::string help;
};

// Takes its input from ctx.action and the buffer of list.file: the caller has read the record, or
// cleared the buffer for an add. Sets ctx.action to kDone when the record was written or turned
// out to be gone, which tells the caller to redraw.
template <class T>
void code_form(Context& ctx, const CodeList<T>& list, const CodeFormTexts& tx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;
  auto& file = *list.file;
  int action = ctx.action;
  const bool deleting = action == common::kDelete;
  T rec = file.rec;  // as read, or cleared for an add
  // The record's own position, 0 for an add, so that the duplicate check below can tell this
  // record from another one.
  svc::RecPos pos = action == common::kAdd ? 0 : file.position();
  T saved = rec;
  const std::string as_read = list.code(rec);
  // The fields edit these copies. The record itself stays as read until the save.
  svc::Text<10> code(as_read);
  svc::Text<25> desc(list.desc(rec));

  svc::Form f(ctx.con, 7, 3, 13, 76, {.title = (" " + tx.title + " ").c_str()});
  // Both entries start one column after the longer label: 12 characters for the ABS form give 24 +
  // 12 + 1 = 37, 13 for departments give 38.
  const int col = 24 + static_cast<int>(std::max(tx.code_label.size(), tx.desc_label.size())) + 1;
  f.text(3, 24, tx.code_label);
  f.text(4, 24, tx.desc_label);
  auto fFirst = f.hidden();
  auto fCode = f.entry(3, col, code, svc::pic::text(list.code_width), {.upper = true});
  auto fDesc = f.entry(4, col, desc);
  auto fSave = f.pause(6, 23, " Press ENTER to Save & Continue ");
  auto fDelete = f.pause(6, 55, "");
  f.message_field(8, 2, 74);
  f.help_lines(10, 3);
  f.returns({key::kAccept, key::kReject, key::kF(9)});
  f.help(tx.help);
  auto [l1, l2] = common::XIMS(ctx.MES, 35);
  f.set_help_lines(l1, l2);
  // Reads action at each call, so the text follows when a cancelled code change turns the form
  // into a change.
  auto say_action = [&] {
    f.message(action == common::kAdd ? tx.added : action == common::kDelete ? tx.deleting : tx.changed);
  };
  say_action();
  f.display();
  ctx.beep();

  const SaveButtons buttons{.save = fSave, .del = fDelete, .deleting = deleting};
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, deleting ? fDelete : 0, FirstBeep::Never)) return;
      continue;
    }
    if (field == fCode) {
      if (code.blank()) {
        f.message("A CODE MUST BE ENTERED");
        ctx.beep();
        f.select(fCode);
        continue;
      }
      // Another record of this list holding the code?
      file.clear();
      // The lookup overwrites the file's buffer, which is why the record being edited is kept in
      // rec and put back just before the save.
      list.set_code(file.rec, code.clipped());
      int rc = file.get(list.key);
      // A change that keeps its code finds its own record here, at pos, and that is no duplicate.
      if (rc == svc::kOk && file.position() != pos) {
        f.message(tx.duplicate);
        ctx.beep();
        f.select(fCode);
      } else if (rc != svc::kOk && rc != svc::kErrNoRecord) {
        // No record found is the good case, the code is free. Other errors are reported here.
        common::CHKERR(ctx, file, tx.error_prefix + file.error());
      }
      continue;
    }
    if (field == fDesc) continue;
    if (!buttons.holds(field) || !buttons.pressed(ctx, f, field, k)) continue;

    // The save.
    T edited = rec;
    // Starting from rec keeps the fields that the form does not show.
    list.set_code(edited, code.clipped());
    list.set_desc(edited, desc.clipped());
    file.rec = edited;
    const auto wa = write_action(action);
    // The check above ran when the code field was left, so another station may have taken the code
    // since. The save can therefore still end as a duplicate.
    auto outcome = svc::save_checked(file, wa, pos, saved);
    if (outcome == svc::SaveOutcome::Changed) {
      f.message("CHANGED BY ANOTHER STATION");
      ctx.beep();
      // What the file holds now replaces the user's typing and becomes the copy that the next save
      // is compared with.
      rec = saved = file.rec;
      code = list.code(rec);
      desc = list.desc(rec);
      f.display();
      f.select(fCode);
      continue;
    }
    if (outcome == svc::SaveOutcome::Failed) {
      // A duplicate is an ordinary outcome and gets only the message line. Either way the form
      // stays open on the code.
      if (file.errcode() != svc::kErrDuplicate) common::CHKERR(ctx, file, tx.error_prefix + file.error());
      f.message(file.error());
      f.select(fCode);
      continue;
    }
    if (outcome == svc::SaveOutcome::Gone) {
      ctx.action = common::kDone;
      return;
    }
    pos = file.position();
    // Compares with the code as first read, not as last saved. If A is saved as B and the question
    // cancelled, the other files still hold A, so saving B again asks again, while going back to A
    // asks nothing.
    if (wa == svc::WriteAction::Change && svc::clip(code.clipped()) != as_read) {
      if (CHG_CODE(ctx, as_read, code.clipped(), list.kind) == 3) {
        // Cancelled: the code stays written; the form stays open on it as a
        // change of that record. The data files still hold the code as read.
        rec = saved = edited;
        action = common::kChange;
        say_action();
        f.select(fCode);
        continue;
      }
    }
    // The table builds its row from this buffer after the form returns, so it must hold the record
    // as written.
    file.rec = edited;
    ctx.action = common::kDone;
    return;
  }
}

std::string user_label(const svc::Text<15>& label) {
  return label.blank() ? std::string("User Defined") : label.str();
}

}  // namespace

// The lambda is generic because the record type depends on the list that with_code_list hands
// over; code_form is instantiated to match.
void ABS_UPD(Context& ctx) {
  common::with_code_list(code_files(ctx), common::kAbsCode, [&](const auto& list) {
    code_form(ctx, list,
              {"ABS Work Code Update Form", "ABS Code   :", "Description:", "ABSence Work Code Record will be Added",
               "ABSence Work Code Record will be Changed", "WARNING! Press Enter to Delete Code or ESC to Cancel",
               "THIS ABS WORK CODE IS ALREADY ON FILE", "CODES Error: ", "ABS_UPD"});
  });
}

void DEPT_UPD(Context& ctx) {
  common::with_code_list(code_files(ctx), common::kDeptCode, [&](const auto& list) {
    code_form(ctx, list,
              {"Department Code Update Form", "Department  :", "Description :", "Department Code Record will be Added",
               "Department Code Record will be Changed", "WARNING! Press Enter to Delete Code or ESC to Cancel",
               "THIS DEPT. CODE IS ALREADY ON FILE", "CODES Error: ", "DEPT_UPD"});
  });
}

void ACCT_UPD(Context& ctx) {
  common::with_code_list(code_files(ctx), common::kAccountCode, [&](const auto& list) {
    code_form(ctx, list,
              {"Account Code Update Form", "Account Code:", "Description :", "Account Code Record will be Added",
               "Account Code Record will be Changed", "WARNING! Press Enter to Delete Code or ESC to Cancel",
               "THIS ACCOUNT CODE IS CURRENTLY ON FILE!", "CODES2 Error: ", "ACCT_UPD"});
  });
}

// Any value of which other than 2 means the first user list. The title uses the label from the
// setup, or "User Defined" when that is blank.
void MISC_UPD(Context& ctx, int which) {
  const int kind = which == 2 ? common::kUser2Code : common::kUser1Code;
  const auto& label = which == 2 ? ctx.setup.USER2_LABEL : ctx.setup.USER1_LABEL;
  common::with_code_list(code_files(ctx), kind, [&](const auto& list) {
    code_form(ctx, list,
              {user_label(label) + " Code Update Form", "Code", "Description:", "Code Record will be Added",
               "Code Record will be Changed", "WARNING! - Press Enter to Delete or ^ESC to Cancel",
               "THIS CODE IS ALREADY ON FILE", "CODES Error: ", "MISC_UPD"});
  });
}

}  // namespace admin
