#include "admin/cascades.h"

#include <string>
#include <vector>

#include "admin/rewrite.h"
#include "common/names.h"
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
void number_records(Context& ctx, File<T>& f, const std::string& path, std::string_view base, ProgressWindow& w,
                    std::string_view prefix, Match&& match, Change&& change) {
  if (!lock_for_rewrite(ctx, f, path, base, false)) return;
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
}

}  // namespace

int DEL_FILES(Context& ctx, const NameGroup& name, std::string_view number) {
  const data::EmpRec& e = ctx.EMP.rec;
  ProgressWindow w(ctx.con, " Deleting Related Employee Data ",
                   "Deleting Employee : " + common::last_first(e.EMPNAME) + " " + e.EMP.str());
  int rc = ctx.EMP.del();
  if (ctx.EMP.held()) {
    // The caller's hold around its check: the delete is committed here,
    // before any other file is touched.
    int err = ctx.EMP.errcode();
    std::string text = ctx.EMP.error();
    int rel = ctx.EMP.release();
    if (rc == svc::kOk) rc = rel;
    else ctx.EMP.core().restore_error(err, std::move(text));
  }
  if (rc != svc::kOk) return 0;

  auto keyed = [&](auto& f, const std::string& path, std::string_view base, int n) {
    w.set_file(dat(base));
    w.set_message("Updating File " + std::to_string(n) + " of 4");
    w.start(f.records());
    if (common::SHAREIT(ctx, f, path, base, common::kShareLock, ctx.share_timing) != 1) return;
    const std::string prefix = std::string(base) + "/DEL_FILES Error: ";
    employee_records(ctx, f, w, name, number, prefix, [&](svc::RecPos pos) { return f.del_at(pos); });
    finish_rewrite(ctx, f, prefix);
  };
  keyed(ctx.VTI, ctx.names.VTIME, "VTIME", 1);
  keyed(ctx.TRX, ctx.names.TIMETRX, "TIMETRX", 2);

  // Messages and notes are found by number alone: without one, none of
  // them can be told to be his.
  const bool numbered = !svc::clip_view(number).empty();
  w.set_file("VCOMM.DAT");
  w.set_message("Updating File 3 of 4");
  w.start(0);
  if (numbered)
    number_records(
        ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", w, "VCOMM/DEL_FILES Error: ",
        [&](const data::VrlRec& r) { return r.FROM_EMP == number; }, [](data::VrlRec&) { return Edit::Delete; });
  w.set_file("VTODO.DAT");
  w.set_message("Updating File 4 of 4");
  w.start(0);
  if (numbered)
    number_records(
        ctx, ctx.VTO, ctx.names.VTODO, "VTODO", w, "VTODO/DEL_FILES Error: ",
        [&](const data::VtoRec& r) { return r.EMP == number; }, [](data::VtoRec&) { return Edit::Delete; });
  return 1;
}

void CHG_NAME(Context& ctx, const NameGroup& old_name, std::string_view old_number, const NameGroup& new_name,
              std::string_view new_number, std::string_view new_dept) {
  const data::EmpRec& e = ctx.EMP.rec;
  ProgressWindow w(ctx.con, " Key Employee Data Has Changed! ",
                   "Searching Employee: " + common::last_first(e.EMPNAME) + "  #" + e.EMP.str(),
                   "Updating Data File:");

  auto keyed = [&](auto& f, const std::string& path, std::string_view base) {
    w.set_file(dat(base));
    w.set_message("Scanning " + dat(base) + "... Please Wait");
    if (!lock_for_rewrite(ctx, f, path, base, true)) return;
    w.start(f.records());
    const std::string prefix = std::string(base) + "/CHG_NAME Error: ";
    employee_records(ctx, f, w, old_name, old_number, prefix, [&](svc::RecPos pos) {
      int rc = f.get_pos(pos);
      if (rc != svc::kOk) return rc;
      w.step();
      f.rec.EMPNAME = new_name;
      f.rec.EMP = new_number;
      f.rec.DEPT = new_dept;
      return f.put_at(pos);
    });
    finish_rewrite(ctx, f, prefix);
  };
  keyed(ctx.TRX, ctx.names.TIMETRX, "TIMETRX");
  keyed(ctx.VTI, ctx.names.VTIME, "VTIME");

  // Messages and notes carry only the number; with the number unchanged
  // there is nothing to rewrite in them.
  if (svc::clip_view(old_number).empty() || svc::clip_view(old_number) == svc::clip_view(new_number)) return;
  w.set_file("VCOMM.DAT");
  w.set_message("Scanning VCOMM.DAT... Please Wait");
  number_records(
      ctx, ctx.VRL, ctx.names.VCOMM, "VCOMM", w, "VCOMM/CHG_NAME Error: ",
      [&](const data::VrlRec& r) { return r.FROM_EMP == old_number; },
      [&](data::VrlRec& r) {
        r.FROM_EMP = new_number;
        return Edit::Put;
      });
  w.set_file("VTODO.DAT");
  w.set_message("Scanning VTODO.DAT... Please Wait");
  number_records(
      ctx, ctx.VTO, ctx.names.VTODO, "VTODO", w, "VTODO/CHG_NAME Error: ",
      [&](const data::VtoRec& r) { return r.EMP == old_number; },
      [&](data::VtoRec& r) {
        r.EMP = new_number;
        return Edit::Put;
      });
}

}  // namespace admin
