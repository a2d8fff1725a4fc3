/*
 * Reads the site settings for the journal and writes its entries. An entry starts in
 * journal_entry(), gets the punch's fields from describe_punch() and goes to the file through
 * journal_append(); JournalSave runs the three in that order for a save. Errors come back both as
 * a return code and on the time-card handle.
 */
#include "common/audit.h"

#include <charconv>

#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"

namespace common {

bool asks_change_reason(const Config& cfg) {
  // Upper case first, so "yes" and "Yes" count too; any other word leaves the question off.
  std::string v = svc::upper(cfg.get(kChangeReason, "NO"));
  return v == "YES" || v == "Y" || v == "ON" || v == "1";
}

int max_shift_hours(const Config& cfg) {
  std::string v = cfg.get(kMaxShiftHours, "");
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The number must fill the whole value: "16h" stops at the h and gives 0, as do "1000" and an
  // empty value.
  if (ec != std::errc{} || p != v.data() + v.size() || n < 1 || n > 999) return 0;
  return n;
}

data::JrnRec journal_entry(const ProgramContext& ctx, std::string_view kind) {
  data::JrnRec e;
  e.KIND = kind;
  e.DATE = ctx.clock.today();
  e.TIME = ctx.clock.now();
  e.USERID = ctx.user.USERID;
  e.STATION = data::station_name();
  return e;
}

void describe_punch(data::JrnRec& e, const data::VtiRec& r) {
  e.EMP = r.EMP;
  e.EMPNAME = r.EMPNAME;
  e.PUNCH = r.PUNCH;
  e.ABS_CODE = r.ABS_CODE;
  e.ACCOUNT = r.ACCOUNT;
  e.REC_DATE = r.DATE;
  e.REC_TIME = r.ATIME;
}

int journal_append(svc::RecFile<data::JrnRec>& journal, svc::RecFile<data::VtiRec>& vtime, data::JrnRec e) {
  int rc = data::open_journal(journal, vtime);
  if (rc == svc::kOk) rc = data::append_journal(journal, std::move(e));
  if (rc != svc::kOk) vtime.core().restore_error(rc, "VJOURNAL: " + journal.error());
  return rc;
}

int JournalSave::operator()(svc::SaveOutcome o, const data::VtiRec* before) {
  const data::VtiRec& after = vtime.rec;
  // A change without a record before it is entered as an add, since there is nothing to compare
  // with.
  std::string_view kind = action == svc::WriteAction::Delete   ? data::journal_kind::kDelete
                          : action == svc::WriteAction::Change && before ? data::journal_kind::kChange
                                                                          : data::journal_kind::kAdd;
  data::JrnRec e = journal_entry(ctx, kind);
  // A delete is described by the record that was removed; without one the fields come from
  // vtime.rec.
  describe_punch(e, action == svc::WriteAction::Delete && before ? *before : after);
  if (before) e.BEFORE = data::journal_image(*before);
  if (action != svc::WriteAction::Delete) e.AFTER = data::journal_image(after);
  e.REASON = reason;
  if (o == svc::SaveOutcome::ReAdded) e.DETAIL = "deleted by another station meanwhile; added again";
  return journal_append(journal, vtime, std::move(e));
}

bool ask_reason(ProgramContext& ctx, svc::Text<60>& reason) {
  svc::Form f(ctx.con, 10, 6, 6, 68, {.title = " Reason for the Change "});
  f.text(2, 3, "Why is this punch changed?");
  auto field = f.entry(3, 3, reason);
  f.message_field(4, 2, 64);
  f.legend(6, 24, " Enter ", "Save ");
  f.legend(6, 38, " ESC ", "Cancel ");
  f.display();
  // Two ways out: Esc or a reject gives false, a reason that is not blank gives true. A blank one
  // brings the message and another try.
  for (;;) {
    auto [id, k] = f.accept();
    if (k == svc::key::kEsc || k == svc::key::kReject) return false;
    if (id != field) continue;
    f.update(field);
    if (!reason.blank()) return true;
    f.message("PLEASE GIVE A REASON - ESC CANCELS THE CHANGE");
    ctx.beep();
    f.select(field);
  }
}

}  // namespace common
