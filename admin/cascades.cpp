#include "admin/cascades.h"

#include <string>
#include <vector>

#include "admin/archives.h"
#include "admin/rewrite.h"
#include "common/names.h"
#include "common/intent.h"
#include "services/tui/window.h"
#include "common/progress.h"
#include "common/startup.h"

namespace admin {
namespace {

using common::ProgressWindow;
using data::NameGroup;

std::string dat(std::string_view base) { return std::string(base) + ".DAT"; }

// One employee's punches or schedules: the records of a name group and
// number along the file's employee key. Their positions are taken first
// and the records rewritten (or deleted) by position afterwards, because
// a rewrite moves a record out of the key range being read.
template <class T, class Apply>
void employee_records(Context& ctx, File<T>& f, ProgressWindow& w, const NameGroup& name,
                      std::string_view number, std::string_view prefix, Apply&& apply) {
  T from{};
  from.EMPNAME = name;
  from.EMP = number;
  std::vector<svc::RecPos> at;
  int rc = collect(
      f, T::EMP_KEY, from, [&](const T& r) { return r.EMPNAME == name && r.EMP == number; }, [&] { w.step(); }, at);
  for (svc::RecPos pos : at) {
    if (rc != svc::kOk) break;
    rc = apply(pos);
  }
  if (rc != svc::kOk) common::CHKERR(ctx, rc, f.error(), std::string(prefix) + f.error());
}

// The messages or notes of one employee number, over the whole file (the
// files are opened only for the scan and closed afterwards).
template <class T, class Match, class Change>
bool number_records(Context& ctx, File<T>& f, const std::string& path, std::string_view base, ProgressWindow& w,
                    std::string_view prefix, Match&& match, Change&& change) {
  if (!lock_for_rewrite(ctx, f, path, base, false)) return false;
  w.start(f.records());
  int rc = rewrite_all(
      f,
      [&](T& r) {
        if (!match(r)) return Edit::Keep;
        return change(r);
      },
      [&] { w.step(); });
  if (rc != svc::kOk) common::CHKERR(ctx, rc, f.error(), std::string(prefix) + f.error());
  finish_rewrite(ctx, f, prefix);
  f.close();
  return true;
}


// The steps of the two cascades, as marked in their intent.
enum DelStep : int { kDelEmployee, kDelPunches, kDelSchedules, kDelMessages, kDelNotes, kDelSteps };
enum NameStep : int { kNameEmployee, kNameSchedules, kNamePunches, kNameMessages, kNameNotes, kNameSteps };

bool all_done(const common::Intent& in, int steps) {
  for (int i = 0; i < steps; ++i)
    if (!in.done(i)) return false;
  return true;
}

std::string who(const data::NameGroup& n, std::string_view number) {
  return common::last_first(n) + " " + std::string(svc::clip_view(number));
}

// The files of a deleted employee, from the step after the employee
// record on. Each done step is skipped, so a resumed run repeats nothing.
void delete_related(Context& ctx, common::Intent& in) {
  const common::IntentRec& r = in.rec();
  const NameGroup name = r.old_name();
  const std::string number = r.OLD_EMP.str();
  ProgressWindow w(ctx.con, " Deleting Related Employee Data ", "Deleting Employee : " + who(name, number));
  auto keyed = [&](auto& f, const std::string& path, std::string_view base, int n, int step) {
    if (in.done(step)) return;
    w.set_file(dat(base));
    w.set_message("Updating File " + std::to_string(n) + " of 4");
    w.start(f.records());
    if (common::SHAREIT(ctx, f, path, base, common::kShareLock, ctx.share_timing) != 1) return;
    const std::string prefix = std::string(base) + "/DEL_FILES Error: ";
    long count = 0;
    employee_records(ctx, f, w, name, number, prefix, [&](svc::RecPos pos) {
      ++count;
      return f.del_at(pos);
    });
    // A resumed step whose rewrite had committed finds nothing left: no
    // second entry then.
    if (count > 0)
      journal_rewrite(ctx, f, data::journal_kind::kCascade, "employee deleted: " + who(name, number), count, prefix);
    finish_rewrite(ctx, f, prefix);
    in.mark(ctx, step);
  };
  keyed(ctx.VTI, ctx.names.VTIME, "VTIME", 1, kDelPunches);
  keyed(ctx.TRX, ctx.names.TIMETRX, "TIMETRX", 2, kDelSchedules);

  // Messages and notes are found by number alone: without one, none of
  // them can be told to be his.
  const bool numbered = !svc::clip_view(number).empty();
  auto numbered_step = [&](int step, std::string_view file, int n, auto&& run) {
    if (in.done(step)) return;
    w.set_file(file);
    w.set_message("Updating File " + std::to_string(n) + " of 4");
    w.start(0);
    if (!numbered || run()) in.mark(ctx, step);
  };
  numbered_step(kDelMessages, "VCOMM.DAT", 3, [&] {
    return number_records(
        ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", w, "VCOMM/DEL_FILES Error: ",
        [&](const data::VrlRec& m) { return m.FROM_EMP == number; }, [](data::VrlRec&) { return Edit::Delete; });
  });
  numbered_step(kDelNotes, "VTODO.DAT", 4, [&] {
    return number_records(
        ctx, ctx.VTO, ctx.names.VTODO, "VTODO", w, "VTODO/DEL_FILES Error: ",
        [&](const data::VtoRec& t) { return t.EMP == number; }, [](data::VtoRec&) { return Edit::Delete; });
  });
  // A file that could not be locked keeps the intent: the next start of
  // vrl finishes it.
  if (all_done(in, kDelSteps)) in.finish(ctx);
}

// The records that copy the employee's name, number and department, from
// the step after the employee record on.
void rename_related(Context& ctx, common::Intent& in) {
  const common::IntentRec& r = in.rec();
  const NameGroup old_name = r.old_name();
  const NameGroup new_name = r.new_name();
  const std::string old_number = r.OLD_EMP.str();
  const std::string new_number = r.NEW_EMP.str();
  const std::string new_dept = r.NEW_DEPT.str();
  ProgressWindow w(ctx.con, " Key Employee Data Has Changed! ",
                   "Searching Employee: " + common::last_first(new_name) + "  #" + new_number,
                   "Updating Data File:");

  auto keyed = [&](auto& f, const std::string& path, std::string_view base, int step) {
    if (in.done(step)) return;
    w.set_file(dat(base));
    w.set_message("Scanning " + dat(base) + "... Please Wait");
    if (!lock_for_rewrite(ctx, f, path, base, true)) return;
    w.start(f.records());
    const std::string prefix = std::string(base) + "/CHG_NAME Error: ";
    long count = 0;
    employee_records(ctx, f, w, old_name, old_number, prefix, [&](svc::RecPos pos) {
      ++count;
      int rc = f.get_pos(pos);
      if (rc != svc::kOk) return rc;
      w.step();
      f.rec.EMPNAME = new_name;
      f.rec.EMP = new_number;
      f.rec.DEPT = new_dept;
      return f.put_at(pos);
    });
    if (count > 0)  // nothing left after a resumed step that had committed
      journal_rewrite(ctx, f, data::journal_kind::kCascade,
                      "renamed: " + who(old_name, old_number) + " to " + who(new_name, new_number), count, prefix);
    finish_rewrite(ctx, f, prefix);
    in.mark(ctx, step);
  };
  keyed(ctx.TRX, ctx.names.TIMETRX, "TIMETRX", kNameSchedules);
  keyed(ctx.VTI, ctx.names.VTIME, "VTIME", kNamePunches);

  // Messages and notes carry only the number; with the number unchanged
  // there is nothing to rewrite in them.
  const bool renumbered = !svc::clip_view(old_number).empty() &&
                          svc::clip_view(old_number) != svc::clip_view(new_number);
  if (!in.done(kNameMessages)) {
    w.set_file("VCOMM.DAT");
    w.set_message("Scanning VCOMM.DAT... Please Wait");
    if (!renumbered || number_records(
                           ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", w, "VCOMM/CHG_NAME Error: ",
                           [&](const data::VrlRec& m) { return m.FROM_EMP == old_number; },
                           [&](data::VrlRec& m) {
                             m.FROM_EMP = new_number;
                             return Edit::Put;
                           }))
      in.mark(ctx, kNameMessages);
  }
  if (!in.done(kNameNotes)) {
    w.set_file("VTODO.DAT");
    w.set_message("Scanning VTODO.DAT... Please Wait");
    if (!renumbered || number_records(
                           ctx, ctx.VTO, ctx.names.VTODO, "VTODO", w, "VTODO/CHG_NAME Error: ",
                           [&](const data::VtoRec& t) { return t.EMP == old_number; },
                           [&](data::VtoRec& t) {
                             t.EMP = new_number;
                             return Edit::Put;
                           }))
      in.mark(ctx, kNameNotes);
  }
  if (all_done(in, kNameSteps)) in.finish(ctx);
}

}  // namespace

int DEL_FILES(Context& ctx, const NameGroup& name, std::string_view number, svc::Hold* hold) {
  common::IntentRec ir;
  ir.KIND = common::kIntentDelete;
  ir.EMP_POS = static_cast<data::Long>(ctx.EMP.position());
  ir.set_old_name(name);
  ir.OLD_EMP = number;
  // Written before the employee record goes: a stop after the delete is
  // finished at the next start, one before it leaves everything as it was.
  common::Intent in = common::Intent::begin(ctx, journal_dir(ctx), ir);
  int rc = ctx.EMP.del();
  if (hold && *hold) {
    // The caller's hold around its check: the delete is committed here,
    // before any other file is touched. A failed delete changed nothing.
    int err = ctx.EMP.errcode();
    std::string text = ctx.EMP.error();
    int rel = hold->commit();
    if (rc == svc::kOk) rc = rel;
    else ctx.EMP.core().restore_error(err, std::move(text));
  }
  if (rc != svc::kOk) {
    in.finish(ctx);
    return 0;
  }
  in.mark(ctx, kDelEmployee);
  delete_related(ctx, in);
  return 1;
}

common::Intent begin_name_change(Context& ctx, svc::RecPos emp_pos, const NameGroup& old_name,
                                 std::string_view old_number, const NameGroup& new_name,
                                 std::string_view new_number, std::string_view new_dept) {
  common::IntentRec ir;
  ir.KIND = common::kIntentName;
  ir.EMP_POS = static_cast<data::Long>(emp_pos);
  ir.set_old_name(old_name);
  ir.OLD_EMP = old_number;
  ir.set_new_name(new_name);
  ir.NEW_EMP = new_number;
  ir.NEW_DEPT = new_dept;
  return common::Intent::begin(ctx, journal_dir(ctx), ir);
}

void CHG_NAME(Context& ctx, common::Intent& in) {
  in.mark(ctx, kNameEmployee);
  rename_related(ctx, in);
}

void CHG_NAME(Context& ctx, const NameGroup& old_name, std::string_view old_number, const NameGroup& new_name,
              std::string_view new_number, std::string_view new_dept) {
  common::Intent in =
      begin_name_change(ctx, ctx.EMP.position(), old_name, old_number, new_name, new_number, new_dept);
  CHG_NAME(ctx, in);
}

namespace {

// What a resumed intent completes, in words.
std::vector<std::string> describe(const common::IntentRec& r) {
  const std::string kind = r.KIND.str();
  if (kind == common::kIntentName)
    return {"The change of employee " + who(r.old_name(), r.OLD_EMP.view()),
            "to " + who(r.new_name(), r.NEW_EMP.view()) + " is carried into every file."};
  if (kind == common::kIntentDelete)
    return {"The deletion of employee " + who(r.old_name(), r.OLD_EMP.view()),
            "is carried into every file."};
  if (kind == common::kIntentCode)
    return {"The change of code " + r.OLD_CODE.str() + " to " + r.NEW_CODE.str(), "is carried into every file."};
  if (kind == common::kIntentArchive)
    return {"The archive copy " + r.ENTRY_NAME.str() + " of the time cards", "is completed or taken away."};
  return {"A change of an unknown kind (" + kind + ") is removed."};
}

}  // namespace

std::string journal_dir(const Context& ctx) {
  const std::string& emp = ctx.names.EMPWIN;
  std::size_t slash = emp.rfind('/');
  if (slash != std::string::npos) return emp.substr(0, slash + 1);
  return ctx.data_dir.empty() ? std::string("./") : ctx.data_dir;
}

void FINISH_CHANGES(Context& ctx) {
  std::vector<common::Intent> left = common::Intent::orphans(ctx, journal_dir(ctx));
  for (common::Intent& in : left) {
    const std::vector<std::string> lines = describe(in.rec());
    svc::Window w(ctx.con, 2, 8, 9, 66, svc::Frame::Double, svc::kWindowAttr, " Completing An Unfinished Change ");
    w.center(2, "VRL! was stopped before it finished a change:");
    for (std::size_t i = 0; i < lines.size(); ++i) w.center(4 + static_cast<int>(i), lines[i]);
    ctx.con.refresh();
    std::string outcome = "Completed.";
    const std::string kind = in.rec().KIND.str();
    const common::IntentRec& r = in.rec();
    if (kind == common::kIntentName) {
      // The employee record tells whether the save happened: without it the
      // change never took place and nothing else was touched.
      int rc = ctx.EMP.get_pos(r.EMP_POS);
      if (rc != svc::kOk && rc != svc::kErrNoRecord) common::CHKERR(ctx, ctx.EMP, "EMPWIN Error: " + ctx.EMP.error());
      if (rc == svc::kOk && ctx.EMP.rec.EMPNAME == r.new_name() && ctx.EMP.rec.EMP == r.NEW_EMP) {
        CHG_NAME(ctx, in);
      } else {
        in.finish(ctx);
        outcome = "The employee was never saved: nothing was changed.";
      }
    } else if (kind == common::kIntentDelete) {
      int rc = ctx.EMP.get_pos(r.EMP_POS);
      if (rc != svc::kOk && rc != svc::kErrNoRecord) common::CHKERR(ctx, ctx.EMP, "EMPWIN Error: " + ctx.EMP.error());
      if (rc == svc::kErrNoRecord) {
        in.mark(ctx, kDelEmployee);
        delete_related(ctx, in);
      } else {
        in.finish(ctx);
        outcome = "The employee was never deleted: nothing was changed.";
      }
    } else if (kind == common::kIntentCode) {
      resume_code_change(ctx, in);
    } else if (kind == common::kIntentArchive) {
      outcome = resume_archive(ctx, in);
    } else {
      in.finish(ctx);
    }
    if (in.active()) outcome = "Some files were in use: the rest is finished at the next start.";
    w.center(7, outcome);
    w.center(8, "Press any key to Continue");
    ctx.beep();
    ctx.con.get_key();
  }
}

}  // namespace admin
