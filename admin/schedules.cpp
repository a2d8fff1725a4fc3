/*
 * Keeps the work schedule records through two tables, one by date and one by employee, each of
 * which calls an entry form to add, change or delete. Control travels in ctx.action: a table sets
 * the request and loads ctx.TRX, and the form puts kDone there only after a write, so its value on
 * return tells the table whether to refresh. A form turns the times into net hours, overnight()
 * may redate or split the shift, and write_parts() stores the result. ctx.TRX is one shared buffer
 * and file position, so a saved row must be copied out before the file is read again.
 */
#include "admin/schedules.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/calendar.h"
#include "common/elapsed.h"
#include "common/lookup.h"
#include "common/name_list.h"
#include "common/notices.h"
#include "common/signon.h"
#include "common/startup.h"
#include "common/xims.h"
#include "services/core/datetime.h"
#include "services/core/strings.h"
#include "services/recfile/checked_write.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
using data::TrxRec;
using Row = svc::RecordRow<TrxRec>;

using svc::kKeyAttr;
// Shared by both tables. The rule under the rows is placed from it, at row 18 in SDAY_TBL and 19
// in SCH_TBL, but the lines below start at fixed rows 19 and 20, so a larger value would run into
// them.
constexpr int kPageRows = 12;
constexpr const char* kChanged = "CHANGED BY ANOTHER STATION - RETRY";

std::string last_first(const data::NameGroup& n) { return n.LAST.str() + ", " + n.FIRST.str(); }

// Cuts as well as pads: a longer string loses its end, which keeps the columns of a table row in
// line.
std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return svc::clip(s);
}

// ctx.action carries the request in and the answer out, so the form's own action is kept aside and
// put back. Left at kDone, a mere code lookup would look to the calling table like a saved record.
// The chosen code is left in the buffer of ctx.COD or ctx.CM2 for the caller to copy.
bool pick_code(Context& ctx, int kind) {
  const int keep = ctx.action;
  ctx.action = common::kSelect;
  common::LOOKUP(ctx, common::CodeFiles{&ctx.COD, &ctx.CM1, &ctx.CM2}, kind);
  const bool picked = ctx.action == common::kDone;
  ctx.action = keep;
  return picked;
}

// The calendar: the date picked, or 0. `pick` false shows it for reference.
svc::Date calendar(Context& ctx, bool pick = true) {
  const int keep = ctx.action;
  // For reference CAL runs under the caller's own action, and the result is 0 however it ends, so
  // a caller cannot take a date from it by mistake.
  if (pick) ctx.action = common::kSelect;
  common::CAL(ctx);
  const bool picked = pick && ctx.action == common::kDone;
  ctx.action = keep;
  return picked ? ctx.cal_date : 0;
}

// The hours as the "Hours :" field shows them: no hours is 0:00.
svc::Time shown_hours(std::int32_t net) { return net == kNoHours ? 1 : net; }

// Whether a code is on file; a read error other than "not found" stops.
template <class T, class Set>
bool on_file(Context& ctx, svc::RecFile<T>& file, svc::KeyId k, Set set, const char* tag) {
  // The search uses the file's own buffer, so whatever it held is lost. Clearing first keeps
  // values of an earlier record out of the key.
  file.clear();
  set(file.rec);
  int rc = file.get(k);
  if (rc == svc::kOk) return true;
  if (rc != svc::kErrNoRecord) common::CHKERR(ctx, file, tag);
  return false;
}

// Writes the records of one schedule: the first is added or, for a change,
// put over the record at `pos` after the check against other stations;
// a second one (the other half of a split) is always added. `tags` name the
// writes for the error stop: plain, first half, second half.
struct WriteTags {
  const char* plain;
  const char* first_half;
  const char* second_half;
};
svc::SaveOutcome write_parts(Context& ctx, const std::vector<TrxRec>& parts, bool change, svc::RecPos pos,
                             const TrxRec& saved, const WriteTags& tags, std::int64_t* hours = nullptr) {
  // There must be at least one part, since front() has no meaning on an empty vector; overnight()
  // returns one or two.
  const bool split = parts.size() > 1;
  ctx.TRX.rec = parts.front();
  svc::SaveOutcome outcome = svc::SaveOutcome::Written;
  if (change) {
    outcome = svc::save_checked(ctx.TRX, svc::WriteAction::Change, pos, saved);
    // Leaves before the second half is added. Otherwise a refused change would still put half of a
    // split shift on file.
    if (outcome == svc::SaveOutcome::Changed) return outcome;
  } else if (ctx.TRX.add() != svc::kOk) {
    outcome = svc::SaveOutcome::Failed;
  }
  if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.TRX, split ? tags.first_half : tags.plain);
  // Taken now because adding the second half moves the file on; the get_pos further down returns
  // here, so the caller finds the first half in the buffer and as the current record.
  const svc::RecPos first = ctx.TRX.position();
  if (hours) *hours += counted_hours(parts.front().HOURS);
  if (split) {
    ctx.TRX.rec = parts[1];
    if (ctx.TRX.add() != svc::kOk) common::CHKERR(ctx, ctx.TRX, tags.second_half);
    if (hours) *hours += counted_hours(parts[1].HOURS);
    // The caller goes on with the record on the date it asked for.
    if (ctx.TRX.get_pos(first) != svc::kOk) common::CHKERR(ctx, ctx.TRX, tags.first_half);
  }
  return outcome;
}

// A legend on the bottom frame: each key and its word, side by side.
void frame_legend(svc::Form& f, int row, int col, std::initializer_list<std::pair<const char*, const char*>> keys) {
  // Each entry starts where the last one ended. From column 22, " F4 " takes 4 columns and
  // "Calendar " takes 9, so the next key stands at column 35.
  for (const auto& [k, text] : keys) {
    std::string shown_key = std::string(" ") + k + " ";
    std::string word = std::string(text) + " ";
    f.text(row, col, shown_key, kKeyAttr);
    col += static_cast<int>(shown_key.size());
    f.text(row, col, word);
    col += static_cast<int>(word.size());
  }
}

}  // namespace

// ---- the rules ----

std::int32_t net_hours(svc::Time start, svc::Time end, svc::Time brk) {
  // Times count hundredths of a second starting at 1 for midnight, which leaves 0 for a blank
  // field. A result below 2 therefore holds no working time and is stored as the marker kNoHours
  // rather than as a number.
  std::int32_t net = common::ELAPTIME(start, end, brk);
  return net >= 2 ? net : kNoHours;
}

// The marker kNoHours must not go into a sum as if it were a length of time. It counts as 1, a
// hundredth of a second, which hours_text() drops when it cuts to whole minutes.
std::int64_t counted_hours(std::int32_t hours) { return hours == kNoHours ? 1 : hours; }

// The digits after the point are minutes, not a decimal fraction: 2700000 hundredths are 450
// minutes and give "7.30", seven and a half hours. Seconds are cut off, not rounded.
std::string hours_text(std::int64_t total) {
  std::int64_t minutes = total / 100 / 60;
  char b[32];
  std::snprintf(b, sizeof b, "%lld.%02lld", static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
  return b;
}

// Applies the accounting method to a shift that runs past midnight: "E" dates the whole shift on
// the next day, "D" splits it at midnight into two records, and with other values it stays on its
// starting date. The caller must have set HOURS to the net hours already, because the split shares
// out the break by them.
std::vector<TrxRec> overnight(const TrxRec& shift, svc::Time brk, std::string_view method) {
  // A shift that ends exactly at midnight has no time on the next day and stays whole: 18:00 to
  // 0:00 gives one record under every method.
  const bool past_midnight = shift.END < shift.START && shift.END > svc::kTimeMidnight;
  if (!past_midnight) return {shift};
  if (method == "E") {
    TrxRec r = shift;
    r.DATE = shift.DATE + 1;
    return {r};
  }
  if (method != "D") return {shift};

  const std::int64_t net = shift.HOURS;
  TrxRec first = shift;
  first.END = svc::kTimeMidnight;
  // For 22:00 to 6:00 this is 720000, two hours. With net hours of 2700000 and a break of 180001
  // (0:30), the share below is 720000 / 2700000 * 180001, cut to 48000 or eight minutes, and the
  // first part gets 672000, which is 1:52.
  const std::int64_t p1 = std::int64_t{svc::kTimeEndOfDay} + 1 - shift.START;  // start to midnight
  // The first part's share of the break, in proportion to its length.
  const auto share =
      static_cast<std::int64_t>(std::trunc(static_cast<double>(p1) / static_cast<double>(net) * brk));
  // The sums are made in 64 bits and brought back to the field here. Results under 2 or above
  // kNoHours become the marker, so the marker also serves as the upper limit.
  auto hours_of = [](std::int64_t h) { return h >= 2 && h <= kNoHours ? static_cast<std::int32_t>(h) : kNoHours; };
  first.HOURS = hours_of(p1 - share);
  first.MARK2 = 1;

  TrxRec second = shift;
  second.DATE = shift.DATE + 1;
  second.START = svc::kTimeMidnight;
  second.MARK2 = 1;
  // The rest of the break goes to the second part. Past a minute of it the
  // part gets one minute more than its end less the rest, so that the two
  // halves add up to a minute more than the whole shift.
  const std::int64_t rest = (brk > 0 ? std::int64_t{brk} - 1 : 0) - share;
  // In the same example the rest is 180000 - 48000 = 132000, and the second part gets 2160001 +
  // 6000 - 132000 = 2034001, or 5:39. With the 1:52 of the first part that makes 7:31 for a shift
  // of 7:30.
  second.HOURS = hours_of(rest >= svc::kMinute ? shift.END + svc::kMinute - rest : shift.END + 1 - rest);
  return {first, second};
}

// ---- DO_LTS ----

char DO_LTS(Context& ctx, int question) {
  svc::HelpScope help(ctx.con, "DO_LTS");
  // Question 1 offers the default schedules or the speed form; other values offer a single
  // schedule or one for all employees. The answer is the capital letter of the choice.
  const bool defaults = question == 1;
  svc::Window w(ctx.con, 8, 14, 9, 52, svc::Frame::Double, svc::kWindowAttr, " Schedule Records Not Found ");
  w.center(3, defaults ? "Would you like to use the Default Schedules" : "Would you like to enter a new single schedule");
  w.center(4, defaults ? "or the Speed Update form?" : "or schedule for all employees?");
  const char first = defaults ? 'D' : 'S';
  const char second = defaults ? 'S' : 'A';
  const std::string first_rest = defaults ? "efault" : "ingle";
  const std::string second_rest = defaults ? "peed Update" : "ll Employees";
  std::string line = std::string(1, first) + first_rest + "    " + second + second_rest + "    Cancel";
  // Centres the whole line in the 50 columns inside the frame, then steps along it piece by piece
  // so that the key letters can have their own colour. "Single    All Employees    Cancel" is 33
  // long, so it starts at 2 + 17 / 2 = 10 and "All" at 20. The gap of 4 must match the blanks in
  // the line.
  int col = 2 + (50 - static_cast<int>(line.size())) / 2;
  w.put(6, col, std::string(1, first), kKeyAttr);
  w.put(6, col + 1, first_rest);
  col += 1 + static_cast<int>(first_rest.size()) + 4;
  w.put(6, col, std::string(1, second), kKeyAttr);
  w.put(6, col + 1, second_rest);
  col += 1 + static_cast<int>(second_rest.size()) + 4;
  w.put(6, col, "C", kKeyAttr);
  w.put(6, col + 1, "ancel");
  for (;;) {
    int k = ctx.con.get_key();
    if (k >= 'a' && k <= 'z') k = k - 'a' + 'A';
    // 'S' means Speed Update for question 1 but Single for the other, so a caller has to read the
    // answer together with the question it asked.
    if (k == first || k == second || k == 'C') return static_cast<char>(k);
    ctx.beep();
  }
}

// ---- SDAY_UPD ----

ScheduleTotals SDAY_UPD(Context& ctx, int all) {
  // Filled only when schedules are written for all employees. A single add, a change or a delete
  // returns zeros, and the caller learns of the save from ctx.action.
  ScheduleTotals totals;
  const int action = ctx.action;
  const bool every_employee = all == 1 && action == common::kAdd;
  const bool pick_employee = all != 1 && action == common::kAdd;
  TrxRec rec = ctx.TRX.rec;
  // The record as first read. A change or delete compares the file with this copy, so it must not
  // follow the operator's edits in rec.
  TrxRec saved = rec;
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.TRX.position();
  // The date has no entry field here: it comes from the record, or from the buffer the caller
  // prepared for an add. Without one it is the day after the calendar date.
  svc::Date date = rec.DATE != 0 ? rec.DATE : ctx.cal_date + 1;
  svc::Time brk = ctx.def_breaks;
  if (action == common::kAdd) {
    rec.WORK_CODE = ctx.def_wcode;
    rec.START = ctx.last_start;
    rec.END = ctx.last_end;
    rec.ACCOUNT = ctx.global_code;
    rec.HOURS = net_hours(rec.START, rec.END, brk);
  }
  // The true hours are kept apart from the value on the screen, because no hours is stored as
  // kNoHours but shown as 0:00. Both must be set together whenever the times or the break change.
  std::int32_t net = rec.HOURS;
  svc::Time hours_shown = shown_hours(net);

  svc::Form f(ctx.con, 4, 3, 19, 76, {.title = " Daily Schedule Update "});
  f.text(2, 52, "EMP#:");
  f.text(4, 4, "Date       :");
  f.text(6, 4, "Start Time :");
  f.text(7, 4, "End Time   :");
  f.text(8, 4, "Breaks     :");
  f.text(8, 30, "Hours :");
  f.text(9, 4, "Work Code  :");
  f.text(9, 30, "(F5 Lookup)");
  f.text(10, 4, "Account    :");
  f.text(11, 4, "Comments   :");
  // A stop before the first real field. It is where Esc ends the form, where a delete jumps to its
  // own prompt and where an add opens the employee list.
  auto fFirst = f.hidden();
  auto fEmp = f.pause(2, 3, " Employee ");
  auto fEmpName = f.display(2, 14, 38);
  auto fEmpNo = f.display(2, 58, 9);
  auto fDate = f.display(4, 17, 30);
  auto fStart = f.entry(6, 17, rec.START, svc::pic::time12());
  auto fEnd = f.entry(7, 17, rec.END, svc::pic::time12());
  auto fBreak = f.entry(8, 17, brk, svc::pic::time24());
  auto fHours = f.display(8, 38, hours_shown, svc::pic::time24());
  auto fWork = f.entry(9, 17, rec.WORK_CODE, {.upper = true});
  auto fAcct = f.entry(10, 17, rec.ACCOUNT, {.upper = true});
  auto fComment = f.entry(11, 17, rec.COMMENT);
  auto fSave = f.pause(13, 22, " Press ENTER to Save & Continue ");
  // Zero stands for no delete prompt, which is why the key loop tests fDel before it compares the
  // field with it.
  svc::Form::FieldId fDel = 0;
  if (action == common::kDelete) fDel = f.pause(14, 26, " Press ENTER to Delete ");
  f.message_field(15, 2, 74);
  f.help_lines(16, 3, 72);
  frame_legend(f, 19, 22, {{"F4", "Calendar"}, {"F9", "Save"}, {"^ESC", "Cancel"}});
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5), key::kF(9)});
  f.help("SDAY_UPD");

  auto show_employee = [&] {
    if (every_employee) {
      f.set_text(fEmpName, "ALL EMPLOYEES");
      f.set_text(fEmpNo, "");
      return;
    }
    std::string name = rec.EMP.blank() ? std::string() : last_first(rec.EMPNAME) + "  " + rec.EMPNAME.MID.str();
    f.set_text(fEmpName, name);
    f.set_text(fEmpNo, rec.EMP.str());
  };
  auto choose_employee = [&] {
    // Same care as in pick_code(): the name list answers in ctx.action, and the form's request has
    // to survive it.
    const int keep = ctx.action;
    ctx.action = common::kSelect;
    common::NAME_LST1(ctx, ctx.EMP);
    const bool picked = ctx.action == common::kDone;
    ctx.action = keep;
    if (!picked) return false;
    rec.EMPNAME = ctx.EMP.rec.EMPNAME;
    rec.EMP = ctx.EMP.rec.EMP;
    rec.DEPT = ctx.EMP.rec.DEPT;
    show_employee();
    return true;
  };
  auto show_date = [&] { f.set_text(fDate, svc::format_date(date) + "  " + trimmed(common::DAYNAME(date, 2))); };
  auto message_for_action = [&] {
    f.message(action == common::kDelete   ? "Press Enter to Delete"
              : action == common::kChange ? "Daily Schedule Record will be Changed"
                                          : "Daily Schedule Record will be Added");
  };

  show_employee();
  show_date();
  auto [l1, l2] = common::XIMS(ctx.MES, 16);
  f.set_help_lines(l1, l2);
  message_for_action();
  f.display();

  // Starts the edit again from the record now in ctx.TRX. The comparison copy has to be renewed as
  // well, or the next save would be refused for the same difference. The break is not read from
  // the record and keeps its value on the screen.
  auto other_station = [&] {
    f.message(kChanged);
    ctx.beep();
    saved = ctx.TRX.rec;
    rec = saved;
    date = rec.DATE;
    net = rec.HOURS;
    hours_shown = shown_hours(net);
    show_employee();
    show_date();
    f.display();
    f.select(fStart);
  };

  // The save at the last field; false when the operator must edit again.
  auto save = [&]() -> bool {
    // Date and hours live outside rec while the form is open, so they must go in before
    // overnight() reads them.
    rec.DATE = date;
    rec.HOURS = net;
    if (action == common::kDelete) {
      ctx.TRX.rec = rec;
      auto outcome = svc::save_checked(ctx.TRX, svc::WriteAction::Delete, pos, saved);
      if (outcome == svc::SaveOutcome::Changed) {
        other_station();
        return false;
      }
      if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.TRX, "SDAYUPD/331");
      ctx.action = common::kDone;
      return true;
    }
    if (!every_employee) {
      // A change can end as two records here: the first replaces the old one and the second is
      // added.
      auto parts = overnight(rec, brk, ctx.acct_method.view());
      if (write_parts(ctx, parts, action == common::kChange, pos, saved, {"SDAYUPD/331", "SDAY/370", "SDAY/379"}) ==
          svc::SaveOutcome::Changed) {
        other_station();
        return false;
      }
      ctx.action = common::kDone;
      return true;
    }
    svc::Window w(ctx.con, 10, 20, 5, 42, svc::Frame::Double, svc::kWindowAttr);
    w.put(2, 3, "Scheduling:");
    ctx.EMP.set_order();
    for (;;) {
      int rc = ctx.EMP.next();
      if (rc == svc::kErrNoMore) break;
      if (rc != svc::kOk) common::CHKERR(ctx, ctx.EMP, "SDAYUPD\\405");
      const data::EmpRec& e = ctx.EMP.rec;
      w.put(3, 3, padded(last_first(e.EMPNAME), 38));
      ctx.con.refresh();
      // A fresh copy of the form's entries for each employee, so that nothing from the employee
      // before is carried over.
      TrxRec one = rec;
      one.EMPNAME = e.EMPNAME;
      one.EMP = e.EMP;
      one.DEPT = e.DEPT;
      one.MARK1 = 0;
      auto parts = overnight(one, brk, ctx.acct_method.view());
      // A single record with another date means that the shift was moved to the next day; this
      // only selects the tag shown at an error stop.
      const bool dated_next = parts.size() == 1 && parts.front().DATE != date;
      write_parts(ctx, parts, false, 0, saved,
                  {dated_next ? "SDAYUPD\\410" : "SDAYUPD\\405", "SDAYUPD\\416", "SDAYUPD\\424"}, &totals.hours);
      // Counts records, not employees: a split shift adds two.
      totals.count += static_cast<long>(parts.size());
    }
    ctx.action = common::kDone;
    return true;
  };

  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return totals;
    // Saving does not jump straight to the write. It runs through the remaining fields, so their
    // checks and the new sum of the hours still take place, and a field that fails can stop it.
    if (k == key::kAccept || k == key::kF(9)) {
      f.update();
      f.select_all();
      continue;
    }
    if (k == key::kF(4)) {  // the calendar for reference
      calendar(ctx, false);
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (k == key::kEsc) return totals;
      if (!f.passing()) ctx.beep();
      // A delete passes over the entry fields. An add for one employee asks for the name first and
      // goes on to the start time, or waits at the employee field when nobody was chosen.
      if (action == common::kDelete) {
        f.select(fDel);
      } else if (pick_employee && !f.passing()) {
        f.select(choose_employee() ? fStart : fEmp);
      }
    } else if (field == fEmp) {
      if (k == key::kUp || k == key::kShiftTab) continue;
      // Enter asks again; the automatic pass asks only while nobody is chosen.
      if (pick_employee && (k != key::kNone || rec.EMP.blank()) && !choose_employee()) f.select(fEmp);
    } else if (field == fStart || field == fEnd) {
      if (k == key::kF(5)) {
        f.select(field);
        continue;
      }
      svc::Time t = field == fStart ? rec.START : rec.END;
      // Zero is a blank field, not midnight, which is 1. Only a time that passes is remembered as
      // the proposal for the next new schedule.
      if (t == 0) {
        ctx.beep();
        f.select(field);
        continue;
      }
      (field == fStart ? ctx.last_start : ctx.last_end) = t;
    } else if (field == fBreak) {
      if (k == key::kF(5)) {
        f.select(field);
        continue;
      }
      // The hours are worked out here, after both times and the break are known. Changed times
      // reach net when this field is passed.
      net = net_hours(rec.START, rec.END, brk);
      hours_shown = shown_hours(net);
      f.display(fHours);
    } else if (field == fWork) {
      if (k == key::kF(5)) {
        // Brings what was typed into rec first, so that the lookup starts from it. The display
        // afterwards is needed because a picked code is set in rec behind the field's back.
        f.update(fWork);
        ctx.COD.clear();
        ctx.COD.rec.ABS = rec.WORK_CODE;
        if (pick_code(ctx, common::kAbsCode)) rec.WORK_CODE = ctx.COD.rec.ABS;
        f.display(fWork);
        f.select(fWork);
        continue;
      }
      // A work code left empty becomes "W", so it is not stored blank from this field.
      if (rec.WORK_CODE.blank()) {
        rec.WORK_CODE = "W";
        f.display(fWork);
      }
    } else if (field == fAcct) {
      message_for_action();
      if (k == key::kF(5)) {
        f.update(fAcct);
        ctx.CM2.clear();
        ctx.CM2.rec.ACCOUNT = rec.ACCOUNT;
        if (pick_code(ctx, common::kAccountCode)) rec.ACCOUNT = ctx.CM2.rec.ACCOUNT;
        f.display(fAcct);
        f.select(fAcct);
        continue;
      }
      // An account is optional, so a blank one is accepted without reading the file.
      if (rec.ACCOUNT.blank()) continue;
      ctx.CM2.clear();
      ctx.CM2.rec.ACCOUNT = rec.ACCOUNT;
      int rc = ctx.CM2.get(data::Cm2Rec::ACCT_KEY);
      if (rc != svc::kOk) {
        common::CHK_CODE(ctx, common::kAccountCode, rc, ctx.CM2.error());
        f.message(ctx.message);
        ctx.message.clear();
        f.select(fAcct);
      }
    } else if (field == fComment) {
      if (k == key::kF(5)) f.select(fComment);
    } else if (field == fSave) {
      if (k == key::kUp || k == key::kShiftTab) continue;
      if (!key::confirms(k)) {
        ctx.beep();
        f.select(fSave);
        continue;
      }
      // For a delete the save prompt only leads on to the delete prompt, which has to be confirmed
      // on its own.
      if (action == common::kDelete) {
        f.select(fDel);
        continue;
      }
      if (save()) return totals;
    } else if (fDel != 0 && field == fDel) {
      if (k == key::kUp || k == key::kShiftTab) continue;
      if (!key::confirms(k)) {
        ctx.beep();
        f.select(fDel);
        continue;
      }
      if (save()) return totals;
    }
  }
}

// ---- SDAY_TBL ----

void SDAY_TBL(Context& ctx) {
  if (ctx.EMP.records() == 0) {
    common::NO_RECS(ctx);
    return;
  }
  const svc::Date today = ctx.clock.today();
  ctx.cal_date = today;
  svc::Date work = today;
  long count = 0;
  std::int64_t total = 0;

  svc::Form f(ctx.con, 1, 2, 24, 78, {.title = " Daily Schedule Table "});
  f.text(2, 4, "Work Date:");
  auto fDate = f.entry(2, 15, work, svc::pic::date());
  auto fDay = f.display(2, 25, 10);
  f.text(3, 2, svc::repeat('\xC4', 76));
  f.text(4, 5, "Employee");
  f.text(4, 37, "Date");
  f.text(4, 48, "Start");
  f.text(4, 58, "End");
  f.text(5, 2, svc::repeat('\xC4', 76));
  f.text(6 + kPageRows, 2, svc::repeat('\xC4', 76));
  f.text(19, 10, "Scheduled:");
  auto fCount = f.display(19, 21, 8);
  f.text(19, 40, "Hours:");
  auto fTotal = f.display(19, 47, 12);
  f.message_field(20, 2, 76);
  f.help_lines(21, 4, 72);
  f.legend(23, 8, "ESC", "for New Date");
  f.legend(23, 28, "F4", "Calendar");
  f.legend(23, 43, "DEL", "Delete");
  f.legend(23, 56, "INS", "Add");
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5), key::kF(9)});
  f.help("SDAY_TBL");
  auto [l1, l2] = common::XIMS(ctx.MES, 15);
  f.set_help_lines(l1, l2);
  f.message("Highlight & Press ENTER to Edit - F9 Return");

  // The source and the table refer to work itself, not to a copy. A new date therefore shows as
  // soon as the table is filled again, and work has to outlive both.
  svc::RecordSource<TrxRec> source(
      ctx.TRX, TrxRec::DATE_KEY, [&](TrxRec& r) { r.DATE = work; }, [&](const TrxRec& r) { return r.DATE == work; });
  svc::Table<Row> table(f, 6, 3, kPageRows, 74, source, [](const Row& r) {
    const TrxRec& t = r.rec;
    return " " + padded(svc::sub(last_first(t.EMPNAME), 1, 18), 18) + "  " + padded(t.EMP.str(), 9) + "   " +
           svc::format_date(t.DATE) + "   " + svc::format_time12(t.START) + "   " + svc::format_time12(t.END);
  });

  // The count and hours of the work date, read from the file, so that the
  // foot stays true when a shift moved to the next date or was split.
  auto recount = [&] {
    count = 0;
    total = 0;
    // The low fill puts the other parts of the key below real values, so reading starts at the
    // first record of the date. This moves ctx.TRX and overwrites its buffer; callers that still
    // need the saved record copy it beforehand.
    ctx.TRX.clear(svc::Fill::Low);
    ctx.TRX.rec.DATE = work;
    ctx.TRX.set(TrxRec::DATE_KEY);
    for (;;) {
      int rc = ctx.TRX.next();
      if (rc == svc::kErrNoMore) break;
      if (rc != svc::kOk) common::CHKERR(ctx, ctx.TRX, "TIMETRX/SDAY_TBL Error: ");
      if (ctx.TRX.rec.DATE != work) break;
      ++count;
      total += counted_hours(ctx.TRX.rec.HOURS);
    }
    f.set_text(fCount, std::to_string(count));
    f.set_text(fTotal, hours_text(total));
  };
  auto show_date = [&] {
    f.display(fDate);
    f.set_text(fDay, trimmed(common::DAYNAME(work, 2)));
  };
  auto call_form = [&](int action, int all) {
    // The form replaces the request with kDone after a write and otherwise leaves it as it was, so
    // this test is the whole answer.
    ctx.action = action;
    SDAY_UPD(ctx, all);
    return ctx.action == common::kDone;
  };
  auto new_schedule_buffer = [&] {
    // SDAY_UPD takes its date from this buffer, so a new schedule lands on the date of the table
    // and not on the day after the calendar date.
    ctx.TRX.clear();
    ctx.TRX.rec.DATE = work;
  };

  show_date();
  for (;;) {
    auto [field, k] = f.accept();
    (void)field;
    if (k == key::kEsc || k == key::kF(9) || k == key::kReject) return;
    if (k == key::kF(4) || k == key::kF(5)) {
      svc::Date d = calendar(ctx);
      // Without a picked date the old one stays and the table is not opened.
      if (d == 0) {
        f.select(fDate);
        continue;
      }
      work = d;
    } else if (k == key::kAccept) {
      f.update(fDate);
    }
    show_date();
    recount();
    table.first_page();

    // The table of the date until Esc.
    for (bool on_table = true; on_table;) {
      if (table.empty()) {
        char c = DO_LTS(ctx, 2);
        if (c == 'C') break;
        new_schedule_buffer();
        bool wrote = call_form(common::kAdd, c == 'A' ? 1 : 0);
        recount();
        table.first_page();
        // Returns to the date field only when nothing was saved. After a save the table can still
        // be empty, because method "E" dates a night shift on the next day, and then the question
        // is asked again.
        if (!wrote && table.empty()) break;
        continue;
      }
      auto [tk, current] = table.accept();
      if (tk == key::kF(9) || tk == key::kReject) return;
      if (tk == key::kEsc) break;
      if (tk == key::kF(4)) {
        if (svc::Date d = calendar(ctx); d != 0) {
          work = d;
          show_date();
          recount();
          table.first_page();
        }
        continue;
      }
      if (tk == key::kIns || tk == 'a' || tk == 'A') {
        new_schedule_buffer();
        if (call_form(common::kAdd, 0)) {
          // Must come before recount(), which reads through the same file and would leave another
          // record and position in ctx.TRX.
          const Row at{ctx.TRX.rec, ctx.TRX.position()};
          recount();
          table.refill_at(at);
        }
        continue;
      }
      const bool change = tk == key::kEnter || tk == key::kAccept || tk == 'e' || tk == 'E';
      const bool remove = tk == key::kDel || tk == 'd' || tk == 'D';
      if ((!change && !remove) || !current) continue;
      const Row row = *current;
      // This read also loads the buffer and the position from which SDAY_UPD takes its record, its
      // comparison copy and the place to write.
      if (ctx.TRX.get_pos(row.pos) != svc::kOk) {  // deleted at another station
        recount();
        table.refill_at(row);
        continue;
      }
      if (call_form(remove ? common::kDelete : common::kChange, 0)) {
        // After a delete there is no current record to go to, so the table is filled around the
        // row that was removed. A change uses the record as saved, whose key may be new.
        const Row at = remove ? row : Row{ctx.TRX.rec, ctx.TRX.position()};
        recount();
        table.refill_at(at);
      }
    }
    f.select(fDate);
  }
}

// ---- SPEED_UPD ----

ScheduleTotals SPEED_UPD(Context& ctx) {
  ScheduleTotals extra;
  // The sign-on check reads the level from here, so it is set first. When the check answers 1 the
  // form does not open, and ctx.action still holds the request, which the caller sees as nothing
  // saved.
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return extra;
  if (ctx.cal_date == 0) ctx.cal_date = ctx.clock.today();
  const int action = ctx.action;
  svc::Time brk = ctx.def_breaks;
  // For an add the caller must have the employee in ctx.EMP.rec, since the heading and the new
  // records take the name and number from there. For a change or delete the record must be current
  // in ctx.TRX.
  TrxRec rec = action == common::kAdd ? TrxRec{} : ctx.TRX.rec;
  TrxRec saved = rec;
  const svc::RecPos pos = action == common::kAdd ? 0 : ctx.TRX.position();
  svc::Date start_date = rec.DATE;
  // Zero means no ending date, that is, a schedule for the starting date alone.
  svc::Date end_date = 0;
  if (action == common::kAdd) {
    start_date = ctx.cal_date + 1;
    rec.START = ctx.last_start;
    rec.END = ctx.last_end;
    rec.ACCOUNT = ctx.global_code;
    rec.WORK_CODE = ctx.def_wcode;
    rec.HOURS = net_hours(rec.START, rec.END, brk);
  }
  std::int32_t net = rec.HOURS;
  svc::Time hours_shown = shown_hours(net);
  // The last range for which the weekend notice was shown, as start and end; changing either date
  // allows it again.
  std::pair<svc::Date, svc::Date> warned_range{0, 0};

  svc::Form f(ctx.con, 3, 3, 20, 76, {.title = " Speed Entry Schedule Form "});
  f.text(2, 4, "Employee:");
  f.text(2, 14, svc::sub(common::list_name(ctx.EMP.rec.EMPNAME), 1, 40));
  f.text(2, 56, "EMP#: " + ctx.EMP.rec.EMP.str());
  f.text(4, 4, "Start Date   :");
  f.text(5, 4, "Ending Date  :");
  f.text(7, 4, "Schedule From:");
  f.text(7, 28, "To :");
  f.text(8, 4, "Total Breaks :");
  f.text(8, 28, "Hrs:");
  f.text(10, 4, "Work Code");
  f.text(10, 27, "(F5 Lookup)");
  f.text(11, 4, "Account");
  f.text(12, 4, "Comment:");
  auto fFirst = f.hidden();
  auto fStartDate = f.entry(4, 19, start_date, svc::pic::date());
  auto fStartDay = f.display(4, 29, 10);
  auto fEndDate = f.entry(5, 19, end_date, svc::pic::date());
  auto fEndDay = f.display(5, 29, 10);
  auto fFrom = f.entry(7, 19, rec.START, svc::pic::time12());
  auto fTo = f.entry(7, 33, rec.END, svc::pic::time12());
  auto fBreak = f.entry(8, 19, brk, svc::pic::time24());
  auto fHours = f.display(8, 33, hours_shown, svc::pic::time24());
  auto fWork = f.entry(10, 19, rec.WORK_CODE, {.upper = true});
  auto fAcct = f.entry(11, 19, rec.ACCOUNT, {.upper = true});
  auto fComment = f.entry(12, 19, rec.COMMENT);
  auto fSave = f.pause(14, 22, " Press ENTER to Save & Return ");
  svc::Form::FieldId fDel = 0;
  if (action == common::kDelete) fDel = f.pause(15, 26, " Press ENTER to Delete ");
  f.message_field(16, 2, 74);
  f.help_lines(17, 3, 72);
  frame_legend(f, 20, 25, {{"Ctrl ESC", "Return"}, {"F4", "Calendar"}});
  f.returns({key::kAccept, key::kReject, key::kF(4), key::kF(5)});
  f.help("SPEED_UPD");
  auto [l1, l2] = common::XIMS(ctx.MES, 16);
  f.set_help_lines(l1, l2);
  auto message_for_action = [&] {
    f.message(action == common::kDelete   ? "WARNING! - Press Enter to Delete or ESC to Cancel"
              : action == common::kChange ? "Schedule will be Changed"
                                          : "Schedule will be Added");
  };
  auto show_days = [&] {
    f.set_text(fStartDay, trimmed(common::DAYNAME(start_date, 2)));
    f.set_text(fEndDay, trimmed(common::DAYNAME(end_date, 2)));
  };
  message_for_action();
  show_days();
  f.display();

  auto other_station = [&] {
    f.message(kChanged);
    ctx.beep();
    // The renewed copy lets the next attempt compare with what is on file now. The start date
    // follows the record too, since it is kept outside rec.
    saved = ctx.TRX.rec;
    rec = saved;
    start_date = rec.DATE;
    net = rec.HOURS;
    hours_shown = shown_hours(net);
    show_days();
    f.display();
    f.select(fStartDate);
  };

  auto save = [&]() -> bool {
    if (action == common::kDelete) {
      ctx.TRX.rec = rec;
      auto outcome = svc::save_checked(ctx.TRX, svc::WriteAction::Delete, pos, saved);
      if (outcome == svc::SaveOutcome::Changed) {
        other_station();
        return false;
      }
      if (outcome == svc::SaveOutcome::Failed) common::CHKERR(ctx, ctx.TRX, ctx.TRX.error());
      ctx.action = common::kDone;
      return true;
    }
    rec.HOURS = net;
    rec.DATE = start_date;
    if (action == common::kChange) {
      auto parts = overnight(rec, brk, ctx.acct_method.view());
      // The date differs from the one entered when the whole shift was moved to the next day; it
      // matters only for the error tag.
      const char* plain = parts.front().DATE != start_date ? "SPEED/354" : "SPEED/351";
      if (write_parts(ctx, parts, true, pos, saved, {plain, "SPEED/379", "SPEED/389"}) ==
          svc::SaveOutcome::Changed) {
        other_station();
        return false;
      }
      ctx.action = common::kDone;
      return true;
    }
    svc::Window w(ctx.con, 11, 25, 3, 32, svc::Frame::Single, svc::kWindowAttr);
    w.center(2, "Updating Data Files");
    ctx.con.refresh();
    rec.EMPNAME = ctx.EMP.rec.EMPNAME;
    rec.EMP = ctx.EMP.rec.EMP;
    rec.DEPT = ctx.EMP.rec.DEPT;
    svc::RecPos first_pos = 0;
    // Writes one schedule for each date, both ends included. Start 100 and end 103 give four
    // dates, 100 to 103; with an end of 0 the test after the first write stops the loop, so the
    // starting date is always written.
    for (svc::Date d = start_date;; ++d) {
      rec.DATE = d;
      auto parts = overnight(rec, brk, ctx.acct_method.view());
      std::int64_t hours = 0;
      write_parts(ctx, parts, false, 0, saved, {d == start_date ? "SPEED/346" : "SPEED/352", "SPEED/379", "SPEED/389"},
                  &hours);
      if (d == start_date) {
        // For a split shift write_parts() has returned to the first half, so this is the half on
        // the earlier date.
        first_pos = ctx.TRX.position();
      } else {
        // The first date is left out of these totals: in the four-day example the count is 3. A
        // split shift counts as one here, though its hours hold both halves.
        ++extra.count;
        extra.hours += hours;
      }
      if (!(end_date > d)) break;
    }
    // The table goes on at the first record written.
    if (ctx.TRX.get_pos(first_pos) != svc::kOk) common::CHKERR(ctx, ctx.TRX, "SPEED/359");
    ctx.action = common::kDone;
    return true;
  };

  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return extra;
    if (k == key::kAccept) {
      f.update();
      f.select_all();
      continue;
    }
    // On the two date fields F4 picks a date to use, so they are handled further down; elsewhere
    // the calendar is just for looking.
    if (k == key::kF(4) && field != fStartDate && field != fEndDate) {
      calendar(ctx, false);
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (k == key::kEsc) return extra;
      if (!f.passing()) ctx.beep();
      if (action == common::kDelete) f.select(fDel);
    } else if (field == fStartDate) {
      if (k == key::kF(4)) {
        if (svc::Date d = calendar(ctx); d != 0) start_date = d;
        f.display(fStartDate);
        f.select(fStartDate);
      } else if (k == key::kF(5)) {
        f.select(fStartDate);
      } else if (action != common::kAdd) {
        f.select(fFrom);  // a change or delete keeps to its one date
      }
      show_days();
    } else if (field == fEndDate) {
      if (k == key::kF(4)) {
        if (svc::Date d = calendar(ctx); d != 0) end_date = d;
        f.display(fEndDate);
        show_days();
        f.select(fEndDate);
        continue;
      }
      if (k == key::kF(5)) {
        f.select(fEndDate);
        continue;
      }
      show_days();
      message_for_action();
      // One day is entered by leaving the end blank, so an end equal to the start is refused. The
      // notice further down needs a difference above 5: 100 to 105 passes quietly, 100 to 106
      // brings it up.
      if (end_date != 0 && end_date <= start_date) {
        f.message("ENDING DATE MUST BE GREATER THAT START DATE!");
        ctx.beep();
        f.select(fEndDate);
      } else if (end_date != 0 && end_date - start_date > 5 &&
                 (end_date != warned_range.second || start_date != warned_range.first)) {
        // Once for a range: the accept key's run through the fields does not repeat it.
        warned_range = {start_date, end_date};
        svc::Window w(ctx.con, 10, 22, 5, 38, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
        w.center(2, "Schedule dates may span weekends!");
        w.center(4, "Press Any Key");
        ctx.beep();
        ctx.con.get_key();
      }
    } else if (field == fFrom || field == fTo) {
      if (k == key::kF(5)) {
        f.select(field);
        continue;
      }
      (field == fFrom ? ctx.last_start : ctx.last_end) = field == fFrom ? rec.START : rec.END;
    } else if (field == fBreak) {
      if (k == key::kF(5)) {
        f.select(field);
        continue;
      }
      // As in SDAY_UPD, the hours follow the times and the break at this point, and save() uses
      // net, not what rec.HOURS held before.
      net = net_hours(rec.START, rec.END, brk);
      hours_shown = shown_hours(net);
      f.display(fHours);
    } else if (field == fWork || field == fAcct) {
      const bool work_code = field == fWork;
      message_for_action();
      if (k == key::kF(5)) {
        f.update(field);
        bool picked = false;
        if (work_code) {
          ctx.COD.clear();
          ctx.COD.rec.ABS = rec.WORK_CODE;
          if ((picked = pick_code(ctx, common::kAbsCode))) rec.WORK_CODE = ctx.COD.rec.ABS;
        } else {
          ctx.CM2.clear();
          ctx.CM2.rec.ACCOUNT = rec.ACCOUNT;
          if ((picked = pick_code(ctx, common::kAccountCode))) rec.ACCOUNT = ctx.CM2.rec.ACCOUNT;
        }
        f.display(field);
        f.select(field);
        continue;
      }
      // A blank code counts as known and the file is not read for it. An unknown code holds the
      // operator at the field, which also stops the accept key's run before it reaches the save
      // prompt.
      const bool known =
          work_code
              ? rec.WORK_CODE.blank() ||
                    on_file(ctx, ctx.COD, data::CodRec::ABS_KEY, [&](data::CodRec& r) { r.ABS = rec.WORK_CODE; },
                            "CODES/SPEED_UPD Error: ")
              : rec.ACCOUNT.blank() ||
                    on_file(ctx, ctx.CM2, data::Cm2Rec::ACCT_KEY, [&](data::Cm2Rec& r) { r.ACCOUNT = rec.ACCOUNT; },
                            "CODES2/SPEED_UPD Error: ");
      if (!known) {
        f.message(work_code ? "THIS WORK CODE IS NOT ON FILE!" : "THIS ACCOUNT CODE IS NOT ON FILE");
        ctx.beep();
        f.select(field);
      }
    } else if (field == fComment) {
      if (k == key::kF(5)) f.select(fComment);
    } else if (field == fSave) {
      if (k == key::kUp || k == key::kShiftTab) continue;
      if (!key::confirms(k)) {
        ctx.beep();
        f.select(fSave);
        continue;
      }
      // The delete prompt has to be confirmed separately, so this one cannot remove the record.
      if (action == common::kDelete) {
        f.select(fDel);
        continue;
      }
      if (save()) return extra;
    } else if (fDel != 0 && field == fDel) {
      if (k == key::kUp || k == key::kShiftTab) continue;
      if (!key::confirms(k)) {
        ctx.beep();
        f.select(fDel);
        continue;
      }
      if (save()) return extra;
    }
  }
}

// ---- SCH_TBL ----

void SCH_TBL(Context& ctx) {
  ctx.required_level = 1;
  if (common::CHKLOG(ctx) == 1) return;

  svc::Form f(ctx.con, 1, 2, 24, 78, {.title = " Schedules "});
  auto fTitle = f.display(2, 2, 76);
  f.text(3, 4, "Name:");
  auto fName = f.display(3, 10, 40);
  f.text(3, 56, "EMP#:");
  auto fEmp = f.display(3, 62, 9);
  f.text(4, 2, svc::repeat('\xC4', 76));
  f.text(5, 13, "Date");
  f.text(5, 25, "Day");
  f.text(5, 36, "Start");
  f.text(5, 46, "End");
  f.text(5, 56, "Account");
  f.text(6, 2, svc::repeat('\xC4', 76));
  f.text(7 + kPageRows, 2, svc::repeat('\xC4', 76));
  f.help_lines(20, 4, 72);
  f.text(22, 12, "Use");
  f.text(22, 16, "\x18\x19", kKeyAttr);
  f.text(22, 19, "to Scan");
  f.legend(22, 30, "ESC", "for New Name");
  f.legend(22, 50, "F9", "Return");
  f.legend(23, 12, "ENTER", "to Edit");
  f.legend(23, 30, "INS", "Add");
  f.legend(23, 50, "DEL", "Delete");
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kIns, key::kDel, key::kF(9)});
  f.help("SCH_TBL");

  // The record source reads these two by reference. Choosing another employee changes what the
  // table covers, but the rows stay old until the table is filled again.
  data::NameGroup name;
  svc::Text<9> emp;
  svc::RecordSource<TrxRec> source(
      ctx.TRX, TrxRec::EMP_KEY,
      [&](TrxRec& r) {
        r.EMPNAME = name;
        r.EMP = emp;
      },
      [&](const TrxRec& r) { return r.EMPNAME == name && r.EMP == emp; });
  svc::Table<Row> table(f, 7, 10, kPageRows, 60, source, [](const Row& r) {
    const TrxRec& t = r.rec;
    return " " + svc::format_date(t.DATE) + "   " + padded(trimmed(common::DAYNAME(t.DATE, 2)), 9) + "   " +
           svc::format_time12(t.START) + "   " + svc::format_time12(t.END) + "   " + t.ACCOUNT.str();
  });

  auto choose_employee = [&] {
    // The action need not be put back here, because call_form() sets it before every call. The
    // chosen employee stays in ctx.EMP.rec, where SPEED_UPD expects it.
    ctx.action = common::kSelect;
    common::NAME_LST1(ctx, ctx.EMP);
    if (ctx.action != common::kDone) return false;
    name = ctx.EMP.rec.EMPNAME;
    emp = ctx.EMP.rec.EMP;
    f.set_text(fTitle, svc::center("Schedules Currently on File for " + name.FIRST.str() + " " + name.LAST.str(), 76));
    f.set_text(fName, common::list_name(name));
    f.set_text(fEmp, emp.str());
    auto [l1, l2] = common::XIMS(ctx.MES, 15);
    f.set_help_lines(l1, l2);
    return true;
  };
  auto call_form = [&](int action) {
    // SPEED_UPD also returns totals, which are not needed here; the action alone tells whether to
    // refill.
    ctx.action = action;
    SPEED_UPD(ctx);
    return ctx.action == common::kDone;
  };

  // Leaving the name list without a choice ends the whole screen, here and at each later call.
  if (!choose_employee()) return;
  for (;;) {
    if (table.first_page() == 0) {
      if (common::DO_RECS(ctx, 2) == 'N') {
        if (!choose_employee()) return;
        continue;
      }
      // After a save the loop comes round and fills the table with the new records. If the form
      // was left without saving, another employee is asked for, so the same empty table is not
      // offered at once.
      if (!call_form(common::kAdd) && !choose_employee()) return;
      continue;
    }
    for (bool same_employee = true; same_employee;) {
      auto [k, current] = table.accept();
      if (k == key::kF(9) || k == key::kReject) return;
      if (k == key::kEsc) {
        if (!choose_employee()) return;
        // Leaves the inner loop so that the outer one fills the table for the new employee, or
        // offers to add when there are no schedules.
        same_employee = false;
      } else if (k == key::kIns) {
        if (call_form(common::kAdd)) table.refill_at(Row{ctx.TRX.rec, ctx.TRX.position()});
      } else if ((k == key::kEnter || k == key::kAccept || k == key::kDel) && current) {
        // Copied because the row is needed again after the form has run, to find the place in the
        // table where a deleted record stood.
        const Row row = *current;
        if (ctx.TRX.get_pos(row.pos) != svc::kOk) {  // deleted at another station
          table.refill_at(row);
          continue;
        }
        if (k == key::kDel) {
          if (call_form(common::kDelete)) table.refill_at(row);
        } else if (call_form(common::kChange)) {
          // The record may have another date or employee key after the edit, so the place is taken
          // from ctx.TRX. SPEED_UPD leaves the first record it wrote current there.
          table.refill_at(Row{ctx.TRX.rec, ctx.TRX.position()});
        }
      }
    }
  }
}

}  // namespace admin
