// CHG_CODE: carrying a changed code into the schedules, punches and
// employees that hold the old one.

#include <string>

#include "admin/cascades.h"
#include "admin/codes.h"
#include "admin/rewrite.h"
#include "common/progress.h"
#include "common/startup.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace admin {
namespace {

namespace key = svc::key;
constexpr std::string_view kPrefix = "CHG_CODE ERROR: ";

std::string changed_title(const Context& ctx, int kind) {
  switch (kind) {
    case common::kAccountCode: return "\xC4\xCD Account Code Has Changed \xCD\xC4";
    case common::kEventCode: return "\xC4\xCD Key Event Code Has Changed! \xCD\xC4";
    default: return "\xC4\xCD " + common::code_list_name(ctx, kind) + " Code Has Changed! \xCD\xC4";
  }
}

std::string related_files(int kind) {
  switch (kind) {
    case common::kAbsCode: return "TIMETRX.DAT, VTIME.DAT";
    case common::kDeptCode:
    case common::kAccountCode: return "EMPWIN.DAT, TIMETRX.DAT, VTIME.DAT";
    case common::kEventCode: return "EMPKNS.DAT";
    default: return "EMPWIN.DAT";
  }
}

// One file: every record whose field of the kind holds the old code gets
// the new one; swap(rec) makes that change and tells whether it did.
// The steps of the intent, one a file.
enum CodeStep : int { kSchedules, kPunches, kEmployees, kCodeSteps };

template <class T, class Swap>
void replace_in(Context& ctx, common::Intent& in, int step, common::ProgressWindow& w, File<T>& f,
                const std::string& path, std::string_view base, Swap&& swap) {
  if (in.done(step)) return;
  const std::string dat = std::string(base) + ".DAT";
  w.set_file(dat);
  w.set_message("Scanning " + dat + "... Please Wait");
  // A file that cannot be locked keeps the intent for the next start.
  if (common::SHAREIT(ctx, f, path, base, common::kShareLock, ctx.share_timing) != 1) return;
  w.start(f.records());
  long count = 0;
  int rc = rewrite_all(
      f,
      [&](T& r) {
        if (!swap(r)) return Edit::Keep;
        ++count;
        return Edit::Put;
      },
      [&] { w.step(); });
  if (rc != svc::kOk) common::CHKERR(ctx, rc, f.error(), std::string(kPrefix) + f.error());
  if (count > 0)  // nothing left after a resumed step that had committed
    journal_rewrite(ctx, f, data::journal_kind::kCascade,
                    "code " + in.rec().OLD_CODE.str() + " changed to " + in.rec().NEW_CODE.str(), count, kPrefix);
  finish_rewrite(ctx, f, kPrefix);
  in.mark(ctx, step);
}

// The code in a text field of a record.
template <class T, std::size_t N>
auto text_field(svc::Text<N> T::*m, std::string_view from, std::string_view to) {
  return [m, from, to](T& r) {
    if (!((r.*m) == from)) return false;
    r.*m = to;
    return true;
  };
}

// Carries the change of `in` into each file not yet done; the intent leaves
// the journal when every file is done. Repeating a file changes nothing:
// the old code is no longer in it.
void update_files(Context& ctx, common::Intent& in) {
  using data::EmpRec;
  using data::TrxRec;
  using data::VtiRec;
  const int kind = in.rec().CODE_KIND;
  const std::string from = in.rec().OLD_CODE.str();
  const std::string to = in.rec().NEW_CODE.str();
  common::ProgressWindow w(ctx.con, changed_title(ctx, kind), "");
  const auto& n = ctx.names;
  auto schedules = [&](auto m) {
    replace_in(ctx, in, kSchedules, w, ctx.TRX, n.TIMETRX, "TIMETRX", text_field(m, from, to));
  };
  auto punches = [&](auto m) { replace_in(ctx, in, kPunches, w, ctx.VTI, n.VTIME, "VTIME", text_field(m, from, to)); };
  auto employees = [&](auto m) {
    replace_in(ctx, in, kEmployees, w, ctx.EMP, n.EMPWIN, "EMPWIN", text_field(m, from, to));
  };
  // The files a kind does not touch are done from the start.
  auto none = [&](std::initializer_list<int> steps) {
    for (int s : steps) in.mark(ctx, s);
  };
  switch (kind) {
    case common::kAbsCode:
      none({kEmployees});
      schedules(&TrxRec::WORK_CODE);
      punches(&VtiRec::ABS_CODE);
      break;
    case common::kDeptCode:
      schedules(&TrxRec::DEPT);
      punches(&VtiRec::DEPT);
      employees(&EmpRec::DEPT);
      break;
    case common::kAccountCode:
      schedules(&TrxRec::ACCOUNT);
      punches(&VtiRec::ACCOUNT);
      employees(&EmpRec::ACCOUNT);
      break;
    case common::kUser1Code:
      none({kSchedules, kPunches});
      employees(&EmpRec::USER1);
      break;
    case common::kUser2Code:
      none({kSchedules, kPunches});
      employees(&EmpRec::USER2);
      break;
    case common::kEeoCode: {
      none({kSchedules, kPunches});
      const data::Short a = common::detail::short_value(from);
      const data::Short b = common::detail::short_value(to);
      replace_in(ctx, in, kEmployees, w, ctx.EMP, n.EMPWIN, "EMPWIN", [&](EmpRec& r) {
        if (r.EEO != a) return false;
        r.EEO = b;
        return true;
      });
      break;
    }
    default:
      none({kSchedules, kPunches, kEmployees});  // key events are held nowhere else
      break;
  }
  bool all = true;
  for (int s = 0; s < kCodeSteps; ++s) all = all && in.done(s);
  if (all) in.finish(ctx);
}

void update_files(Context& ctx, std::string_view from, std::string_view to, int kind) {
  common::IntentRec r;
  r.KIND = common::kIntentCode;
  r.CODE_KIND = static_cast<data::Short>(kind);
  r.OLD_CODE = from;
  r.NEW_CODE = to;
  common::Intent in = common::Intent::begin(ctx, journal_dir(ctx), r);
  update_files(ctx, in);
}

}  // namespace

int CHG_CODE(Context& ctx, std::string_view old_code, std::string_view new_code, int kind) {
  {
    svc::Window w(ctx.con, 5, 9, 13, 64, svc::Frame::Double, svc::kWindowAttr, changed_title(ctx, kind));
    w.center(3, "You can update this change in each data file");
    w.center(4, "that this Code is found in or elect to leave");
    w.center(5, "the old code unchanged in the data files.");
    w.center(7, "Related Files:");
    w.center(8, related_files(kind));
    w.center(11, "Press Y to Change, N to Save Without Change or ESC to Cancel");
    ctx.beep();
    for (;;) {
      int k = ctx.con.get_key();
      if (k == key::kEsc) return 3;
      if (k == 'N' || k == 'n') return 1;
      if (k == 'Y' || k == 'y') break;
      ctx.beep();
    }
    // A blank old code would match every record without a code.
    if (!svc::clip_view(old_code).empty()) update_files(ctx, svc::clip_view(old_code), svc::clip_view(new_code), kind);
  }
  return 2;
}

void resume_code_change(Context& ctx, common::Intent& intent) { update_files(ctx, intent); }

}  // namespace admin
