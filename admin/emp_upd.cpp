// EMP_UPD and EMP_UPD2: the two forms of an employee.

#include <string>

#include "admin/cascades.h"
#include "admin/codes.h"
#include "admin/employees.h"
#include "admin/form_rules.h"
#include "admin/picks.h"
#include "common/calendar.h"
#include "common/lookup.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"

namespace admin {
namespace {

namespace key = svc::key;
using data::EmpRec;

const svc::Picture kSsn = svc::pic::pattern("###-##-####");
const svc::Picture kPhone = svc::pic::pattern("(###)###-####");
constexpr std::string_view kErrPrefix = "EMPWIN File Error: ";

// The employee number "123456789" of the social security number
// "123-45-6789".
std::string number_from_ssn(const svc::Text<11>& ssn) {
  // The positions count from 1 and step over the dashes at 4 and 7: 1 to 3 give "123", 5 and 6
  // give "45", 8 to 11 give "6789".
  std::string s(ssn.view());
  return svc::clip(svc::sub(s, 1, 3) + svc::sub(s, 5, 2) + svc::sub(s, 8, 4));
}

// Gives the stored word for the first letter of a status. A letter other than P or T, a blank
// included, becomes FTIME.
const char* status_word(char c) {
  switch (c) {
    case 'P': return "PTIME";
    case 'T': return "TERM";
    default: return "FTIME";
  }
}

}  // namespace

// Edits r, a copy of the file's buffer, because the number check and the save both reuse the
// buffer itself. The loop ends in one of three ways: the operator leaves and ctx.action stays as
// it was, a delete is carried out, or the record is saved. The last two set kDone, which tells the
// caller to refresh its list.
void EMP_UPD(Context& ctx) {
  auto& emp = ctx.EMP;
  const int action = ctx.action;
  const bool deleting = action == common::kDelete;
  // An add has no record of its own yet. With 0 here, taken() counts whichever record holds the
  // number as another employee's.
  svc::RecPos pos = action == common::kAdd ? 0 : emp.position();
  EmpRec r = emp.rec;  // the record being edited
  EmpRec saved = r;    // as read: the other stations' check compares with it

  svc::Form f(ctx.con, 2, 3, 22, 76, {.title = " Employee Master File Update #1 "});
  f.text(3, 12, "Social Security  :");
  f.text(4, 12, "Employee Number  :");
  f.text(6, 12, "First Name       :");
  f.text(7, 12, "Middle Name      :");
  f.text(8, 12, "Last Name        :");
  f.text(10, 12, "Street Address   :");
  f.text(11, 12, "City/State/Zip   :");
  f.text(13, 12, "Home Phone       :");
  f.text(14, 12, "Work Phone       :");
  f.text(14, 46, "Ext:");
  f.text(15, 12, "Voice Mail       :");
  f.text(15, 46, "Box:");
  auto fFirst = f.hidden();
  auto fSsn = f.entry(3, 31, r.SSN, kSsn);
  auto fNum = f.entry(4, 31, r.EMP);
  f.entry(6, 31, r.EMPNAME.FIRST);
  f.entry(7, 31, r.EMPNAME.MID);
  f.entry(8, 31, r.EMPNAME.LAST);
  f.entry(10, 31, r.STREET);
  f.entry(11, 31, r.CITY);
  f.entry(11, 47, r.STATE, {.upper = true});
  f.entry(11, 50, r.ZIP);
  f.entry(13, 31, r.HOME_PHONE, kPhone);
  f.entry(14, 31, r.WORK_PHONE, kPhone);
  f.entry(14, 51, r.EXT);
  f.entry(15, 31, r.VMAIL_PHONE, kPhone);
  f.entry(15, 51, r.VMAIL_BOX);
  auto fSave = f.pause(17, 13, " Press F9 for Update #2 or ENTER to Save & Continue ");
  auto fDelete = f.pause(17, 70, "");
  f.message_field(19, 2, 74);
  f.help_lines(20, 3);
  f.returns({key::kAccept, key::kReject, key::kF(9), key::kF(2), key::kF(4)});
  f.help("EMP_UPD");
  auto [l1, l2] = common::XIMS(ctx.MES, 19);
  f.set_help_lines(l1, l2);
  f.message(action == common::kAdd      ? "Employee Record will be Added"
            : action == common::kDelete ? "WARNING! Press Enter to Delete or ESC to Cancel"
                                        : "Employee Record will be Changed");
  f.display();
  ctx.beep();

  // Another record holding this employee number?
  auto taken = [&](const svc::Text<9>& number) {
    if (number.blank()) return false;
    // The lookup overwrites the file's buffer, which is why the form's fields are bound to r and
    // why r is copied back into the buffer before a save.
    emp.clear();
    emp.rec.EMP = number;
    int rc = emp.get(EmpRec::EMP_KEY);
    if (rc == svc::kErrNoRecord) return false;
    if (rc != svc::kOk) common::CHKERR(ctx, emp, std::string(kErrPrefix) + emp.error());
    // Finding the number at the edited record's own position is no clash, so a change that keeps
    // the number passes.
    return emp.position() != pos;
  };
  // Another station changed the record: show it as it is now.
  auto changed_elsewhere = [&] {
    f.message("CHANGED BY ANOTHER STATION");
    f.select(fSsn);
    ctx.beep();
    // Both copies take the buffer's record: the operator's edits are dropped, and the next attempt
    // is compared with what the form now shows.
    r = saved = emp.rec;
    f.display();
  };

  bool second = false;  // F9 or the accept key: EMP_UPD2 before the save
  const SaveButtons buttons{.save = fSave, .del = fDelete, .deleting = deleting};
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (k == key::kF(4)) {
      show_calendar(ctx);
      f.select(field);
      continue;
    }
    // The flag just notes the request. EMP_UPD2 opens further down, once the save button has been
    // passed, so the number field's check can still stop the operator before that.
    if (k == key::kAccept || k == key::kF(9)) {
      f.update();
      second = true;
      f.select_all();
      continue;
    }
    // F2 has a meaning in the employee number field alone; elsewhere the cursor stays where it is.
    if (k == key::kF(2) && field != fNum) {
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, deleting ? fDelete : 0, FirstBeep::Never)) return;
      continue;
    }
    if (field == fNum) {
      // F2 builds the number from the social security number and moves on to the next field,
      // relying on field ids that follow the order of creation. The result then runs through the
      // same check as a typed number, and a taken or blank one brings the cursor back here.
      if (k == key::kF(2)) {
        r.EMP = number_from_ssn(r.SSN);
        f.display(fNum);
        f.select(fNum + 1);
      }
      if (taken(r.EMP)) {
        f.message("THIS EMPLOYEE NUMBER IS ALREADY ASSIGNED!");
        ctx.beep();
        f.select(fNum);
      } else if (r.EMP.blank()) {
        ctx.beep();
        f.message("PLEASE ENTER A VALID EMPLOYEE NUMBER..");
        f.select(fNum);
      }
      continue;
    }
    if (!buttons.holds(field) || !buttons.pressed(ctx, f, field, k)) continue;

    if (deleting) {
      // Hold, read again and compare; DEL_FILES then deletes the record the
      // hold protects and goes on to the other files.
      // Nothing is written under the hold but the delete, so every way out
      // before it may simply let the hold go (the guard rolls back nothing).
      svc::Hold hold(emp, svc::kHoldSeconds);
      if (!hold) common::CHKERR(ctx, emp, std::string(kErrPrefix) + emp.error());
      // Read again under the hold, so that no other station can change the record between this
      // comparison and the delete.
      int rc = emp.get_pos(pos);
      // The record is already gone, which is what the operator wanted, so the action counts as
      // done and the caller refreshes its list.
      if (rc == svc::kErrNoRecord) {
        ctx.action = common::kDone;
        return;
      }
      if (rc != svc::kOk) {
        // The error code and text are copied before the hold is let go, so the report tells of the
        // failed read whatever abandon() does to the file's error state.
        int err = emp.errcode();
        std::string text = emp.error();
        hold.abandon();
        common::CHKERR(ctx, err, text, std::string(kErrPrefix) + text);
      }
      if (!(emp.rec == saved)) {
        hold.abandon();
        changed_elsewhere();
        continue;
      }
      // Copies, not references into the buffer: DEL_FILES needs the old name and number even after
      // the employee record has gone. Its return value 0 means failure.
      const data::NameGroup name = emp.rec.EMPNAME;
      const svc::Text<9> number = emp.rec.EMP;
      if (DEL_FILES(ctx, name, number.view(), &hold) == 0)
        common::CHKERR(ctx, emp, std::string(kErrPrefix) + emp.error());
      ctx.action = common::kDone;
      return;
    }

    if (second) {
      // Cleared before the second form opens. If that form is cancelled the cursor goes to the
      // save button, and ENTER there saves without opening it again.
      second = false;
      // The two forms pass the record through the file's buffer: r goes in here and comes back
      // below with the second form's fields. EMP_UPD2 sets kDone for a completed form although
      // nothing is written yet, so the action is noted and then restored for the save.
      emp.rec = r;
      ctx.action = action;
      EMP_UPD2(ctx);
      const bool completed = ctx.action == common::kDone;
      ctx.action = action;
      if (!completed) {
        f.select(fSave);
        continue;
      }
      r = emp.rec;
    }

    emp.rec = r;
    const auto wa = action == common::kAdd ? svc::WriteAction::Add : svc::WriteAction::Change;
    // A change of the key fields is an intent from before the save on, so
    // that a stop right after the save still reaches the other files.
    common::Intent rename;
    // One difference among name, number and department is enough, a move to another department
    // alone for instance. An add has no old values that other files could hold, so it begins no
    // intent.
    if (wa == svc::WriteAction::Change &&
        (r.EMPNAME != saved.EMPNAME || r.EMP != saved.EMP || r.DEPT != saved.DEPT))
      rename = begin_name_change(ctx, pos, saved.EMPNAME, saved.EMP.view(), r.EMPNAME, r.EMP.view(), r.DEPT.view());
    // Set again so that the save writes the form's record, whatever begin_name_change left in the
    // buffer.
    emp.rec = r;
    auto outcome = svc::save_checked(emp, wa, pos, saved);
    // The intent was begun for a change at pos. Unless exactly that was written it must be ended,
    // or it would stand for a change that did not take place. After ReAdded the record has its
    // place at emp.position(), so a new intent is begun with that position and the same old and
    // new values.
    if (outcome != svc::SaveOutcome::Written) rename.finish(ctx);
    if (outcome == svc::SaveOutcome::ReAdded && rename.active() == false &&
        (r.EMPNAME != saved.EMPNAME || r.EMP != saved.EMP || r.DEPT != saved.DEPT))
      rename = begin_name_change(ctx, emp.position(), saved.EMPNAME, saved.EMP.view(), r.EMPNAME, r.EMP.view(),
                                 r.DEPT.view());
    if (outcome == svc::SaveOutcome::Changed) {
      changed_elsewhere();
      continue;
    }
    // The form stays open with r, saved and pos unchanged, so the operator can correct a duplicate
    // key and save again.
    if (outcome == svc::SaveOutcome::Failed) {
      if (emp.errcode() != svc::kErrDuplicate) common::CHKERR(ctx, emp, std::string(kErrPrefix) + emp.error());
      f.message(emp.error());
      f.select(fSsn);
      continue;
    }
    // Written: the other files follow the new name, number or department.
    // Only now, so that a refused write leaves them as they were.
    if (rename.active()) CHG_NAME(ctx, rename);
    ctx.action = common::kDone;
    return;
  }
}

// Edits a copy of the buffer and writes nothing to the file; the save is left to EMP_UPD. A
// completed form puts its copy into the buffer and sets the action to kDone. A cancelled one
// leaves both as they were, which is how EMP_UPD tells the two apart.
void EMP_UPD2(Context& ctx) {
  const int action = ctx.action;
  EmpRec r = ctx.EMP.rec;
  if (action == common::kAdd) r.STATUS = "FTIME";
  if (r.EXEMPT.blank()) r.EXEMPT = "N";
  // The choice field works on one letter, so "PTIME" is edited as "P" and status_word turns it
  // back into the word for the record.
  svc::Text<1> status(std::string(1, r.STATUS[0]));
  const auto& b = r.BIRTH;
  // The record keeps month, day and year apart, while the form edits a single date. If one of the
  // three is zero, the field starts with date 0.
  svc::Date birth = b.BIRTH_MONTH && b.BIRTH_DAY && b.BIRTH_YEAR ? svc::date_of(b.BIRTH_MONTH, b.BIRTH_DAY, b.BIRTH_YEAR) : 0;
  auto label = [](const svc::Text<15>& l, const char* blank) { return l.blank() ? std::string(blank) : l.str(); };
  std::string user1 = label(ctx.setup.USER1_LABEL, "User Code 1");
  std::string user2 = label(ctx.setup.USER2_LABEL, "User Code 2");
  // Padded to 18 characters so that the colon added below lines up with the fixed labels: "User
  // Code 1" has 11 and gets 7 blanks.
  user1.resize(18, ' ');
  user2.resize(18, ' ');

  svc::Form f(ctx.con, 2, 3, 22, 76, {.title = " Employee Master File Update #2 "});
  f.text(3, 14, "Employment Status :");
  f.text(5, 14, "Hire Date         :");
  f.text(6, 14, "Seniority Date    :");
  f.text(7, 14, "Birth Date        :");
  f.text(9, 14, "Department        :");
  f.text(9, 43, "(F5 Lookup)");
  f.text(10, 14, "Account Code      :");
  f.text(11, 14, "Job Title         :");
  f.text(12, 14, "Exempt Status     :");
  f.text(13, 14, "Salary            :");
  f.text(15, 14, user1 + ":");
  f.text(16, 14, user2 + ":");
  // Screen positions turned into positions within the form, whose corner is at row 2, column 3:
  // row 19 becomes 18 and column 37 becomes 35.
  f.text(19 - 2 + 1, 37 - 3 + 1, svc::repeat('\xC4', 30));
  auto fFirst = f.hidden();
  auto fStatus = f.choice(3, 34, status, {"FTIME", "PTIME", "TERM"});
  auto fHired = f.entry(5, 34, r.HIRED, svc::pic::date());
  auto fSenior = f.entry(6, 34, r.SENIORITY, svc::pic::date());
  auto fBirth = f.entry(7, 34, birth, svc::pic::date());
  auto fDept = f.entry(9, 34, r.DEPT, {.upper = true});
  auto fAcct = f.entry(10, 34, r.ACCOUNT, {.upper = true});
  f.entry(11, 34, r.TITLE);
  f.choice(12, 34, r.EXEMPT, {"Yes", "No"});
  f.entry(13, 34, r.SALARY, svc::pic::number(11, 2));
  auto fUser1 = f.entry(15, 34, r.USER1, {.upper = true});
  auto fUser2 = f.entry(16, 34, r.USER2, {.upper = true});
  auto fSave = f.pause(17, 23, " Press ENTER to Save & Continue ");
  f.message_field(19, 2, 74);
  f.help_lines(20, 3);
  f.returns({key::kAccept, key::kReject, key::kF(9), key::kF(4), key::kF(5)});
  f.help("EMP_UPD2");
  auto [l1, l2] = common::XIMS(ctx.MES, 19);
  f.set_help_lines(l1, l2);
  // Kept in a variable because it is shown again whenever a valid code replaces an error message.
  // Two texts are enough, as EMP_UPD handles a delete without opening this form.
  const char* const action_text =
      action == common::kAdd ? "Employee Record will be Added" : "Employee Record will be Changed";
  f.message(action_text);
  f.display();

  auto store_birth = [&] {
    svc::Ymd y = birth ? svc::ymd_of(birth) : svc::Ymd{};
    r.BIRTH.BIRTH_MONTH = static_cast<data::Short>(y.month);
    r.BIRTH.BIRTH_DAY = static_cast<data::Short>(y.day);
    r.BIRTH.BIRTH_YEAR = static_cast<data::Short>(y.year);
  };
  // The code fields: the kind of each, and the field's text variable.
  struct CodeField {
    svc::Form::FieldId id;
    int kind;
  };
  const CodeField codes[] = {{fDept, common::kDeptCode},
                             {fAcct, common::kAccountCode},
                             {fUser1, common::kUser1Code},
                             {fUser2, common::kUser2Code}};
  auto code_text = [&](int kind) -> std::string {
    switch (kind) {
      case common::kDeptCode: return r.DEPT.str();
      case common::kAccountCode: return r.ACCOUNT.str();
      case common::kUser1Code: return r.USER1.str();
      default: return r.USER2.str();
    }
  };
  auto set_code_text = [&](int kind, std::string_view s) {
    switch (kind) {
      case common::kDeptCode: r.DEPT = s; break;
      case common::kAccountCode: r.ACCOUNT = s; break;
      case common::kUser1Code: r.USER1 = s; break;
      default: r.USER2 = s; break;
    }
  };

  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return;
    if (f.accepts_all(k, {key::kAccept, key::kF(9)})) continue;
    const CodeField* code = nullptr;
    for (const auto& c : codes)
      if (c.id == field) code = &c;
    if (k == key::kF(4) || k == key::kF(5)) {
      // Staying in the field is the default for both keys; a successful pick below overrides it by
      // selecting the next field.
      f.select(field);
      if (k == key::kF(4) && (field == fHired || field == fSenior || field == fBirth)) {
        f.update(field);
        // The hire and seniority dates are changed in the record directly. The birth date is a
        // local variable, so after a pick store_birth must carry it into the record. A pick of 0
        // leaves the date as it was.
        svc::Date& d = field == fHired ? r.HIRED : field == fSenior ? r.SENIORITY : birth;
        if (svc::Date picked = pick_date(ctx); picked != 0) {
          d = picked;
          f.display(field);
          if (field == fBirth) store_birth();
          f.select(field + 1);
        }
      } else if (k == key::kF(4)) {
        show_calendar(ctx);
      } else if (code) {
        // Takes over what has been typed so far, since code_text reads the record and not the
        // screen.
        f.update(field);
        code_into_buffer(ctx, code->kind, code_text(code->kind));  // the list starts at the code typed
        if (pick_code(ctx, code->kind)) {
          set_code_text(code->kind, picked_code(ctx, code->kind));
          f.display(field);
          f.message(action_text);  // the field now holds a code on file
          f.select(field + 1);
        }
      }
      continue;
    }
    if (field == fFirst) {
      if (leaves_at_first(ctx, f, k, 0, FirstBeep::Never)) return;
      continue;
    }
    if (field == fStatus) {
      r.STATUS = status_word(status[0]);
      continue;
    }
    if (field == fBirth) {
      store_birth();
      continue;
    }
    if (code) {
      std::string err;
      // A code that cannot be read keeps the cursor in its field, with the text that CHK_CODE left
      // in ctx.message. A good one puts the action text back over an earlier error.
      if (int rc = read_code(ctx, code->kind, code_text(code->kind), &err); rc != svc::kOk) {
        common::CHK_CODE(ctx, code->kind, rc, err);
        f.message(ctx.message);
        f.select(field);
      } else {
        f.message(action_text);
      }
      continue;
    }
    if (field != fSave) continue;
    if (!confirmed(ctx, f, fSave, k)) continue;
    // No field is bound to STATUS or BIRTH directly, so after the last update both are worked out
    // once more from the letter and the date.
    f.update();
    r.STATUS = status_word(status[0]);
    store_birth();
    ctx.EMP.rec = r;
    ctx.action = common::kDone;
    return;
  }
}

}  // namespace admin
