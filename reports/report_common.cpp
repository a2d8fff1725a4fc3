/*
 * Holds what several reports share: asking the filter form, printing the title and composing
 * names. ask_filter leaves its answer in ctx.filter, which the reports read afterwards. The title
 * functions build sections with PictureBuilder and hand their values to the pager in the order the
 * fields were added.
 */
#include "reports/report_common.h"

#include <algorithm>
#include <vector>

#include "reports/picture_builder.h"
#include "reports/startup.h"
#include "services/core/strings.h"

namespace reports {

bool ask_filter(Context& ctx, QbeForm form, int kind) {
  // A filter_answer set in the context replaces the forms altogether, and its result is returned
  // as the cancel flag.
  if (ctx.filter_answer) return ctx.filter_answer(form, kind);
  common::QbeFiles files{&ctx.EMP, {&ctx.COD, &ctx.CM1, &ctx.CM2}};
  switch (form) {
    case kQbeEmp1: return common::QBE_EMP1(ctx, ctx.filter, files, kind);
    case kQbeTm1: return common::QBE_TM1(ctx, ctx.filter, files, kind);
    case kQbeTm2: {
      // Only an empty path is filled in, so a copy chosen earlier in the run is offered again.
      if (ctx.timecards.path.empty()) {
        ctx.timecards = common::TimeCardFile::active(ctx);
        ctx.timecards.path = ctx.names.VTIME;
      }
      // File group 5 is open only around the form and is closed again whether or not the user
      // cancelled.
      G_OPENFILES(ctx, 5, false);
      bool cancelled = common::QBE_TM2(ctx, ctx.filter, files, {&ctx.DBF, ctx.names.DBFILES}, ctx.timecards, kind);
      close_group(ctx, 5);
      ctx.names.VTIME = ctx.timecards.path;  // file group 7 opens the chosen copy
      return cancelled;
    }
    case kQbeUtl2: return common::QBE_UTL2(ctx, ctx.filter, files, kind);
    case kQbeUtl3: return common::QBE_UTL3(ctx, ctx.filter, kind);
  }
  // A form number outside the enum counts as cancelled, so the caller prints nothing.
  return true;
}

namespace {

// Trailing blanks are clipped first, as they would otherwise shift the text to the left.
std::string centred40(std::string_view s) { return svc::center(svc::clip(s), 40); }

void box(PictureBuilder& b, int left, int inner, const std::vector<int>& text_rows, int text_col) {
  // Lines: top, then the inner rows (text or blank) with the shadow, then
  // the bottom with the shadow and the row of half blocks.
  b.to(left).lit("┌" + run("─", inner) + "┐").line();
  int rows = static_cast<int>(text_rows.size());
  for (int i = 0; i < rows; ++i) {
    b.to(left).lit("│");
    if (text_rows[static_cast<std::size_t>(i)]) {
      // The right border stands in column left + inner + 1: with left 40 and inner 46 it is column
      // 87, and text from column 44 ends in column 83.
      b.to(text_col).text(40).to(left + inner + 1);
    } else {
      b.sp(inner);
    }
    b.lit("│█").line();
  }
  b.to(left).lit("└" + run("─", inner) + "┘█").line();
  b.to(left + 2).lit(run("▀", inner + 1)).line();
}

}  // namespace

void print_schedule_title(svc::Pager& pg, const common::ReportRunState& st, std::string_view company,
                          const ScheduleTitle& t) {
  const std::string co = centred40(company);
  const std::string title = centred40(st.TITLE.view());
  if (!(st.BOX_TITLE == "N")) {
    // Boxed titles are kept per thread and looked up by box_left alone. This holds only while
    // text_col depends on box_left, as in the schedule reports, where it is always box_left + 4.
    static thread_local std::vector<std::pair<int, svc::Section>> cache;
    auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return e.first == t.box_left; });
    if (it == cache.end()) {
      PictureBuilder b;
      box(b, t.box_left, 46, {0, 1, 0, 1, 0}, t.text_col);
      cache.emplace_back(t.box_left, b.build());
      // Adding to the vector may move its elements, so the iterator is taken anew.
      it = cache.end() - 1;
    }
    pg.print(it->second, {co, title});
    return;
  }
  PictureBuilder b;
  if (!t.form_b) {
    b.blank().blank();
    if (t.framed_company)
      b.to(t.text_col - 2).code(22).text(40).code(23).line();
    else
      b.to(t.text_col).text(40).line();
    b.blank();
    b.to(t.text_col - 2).code(22).text(40).code(23).line();
    b.blank().blank().blank();
    pg.print(b.build(), {co, title});
    return;
  }
  b.to(t.text_col).text(40).line();
  b.to(t.codes_col).code().sp().code().sp().code().sp().code(19).line();
  b.to(t.text_col - 2).code(22).text(40).code(23).line();
  b.blank();
  // The values follow the fields of form B from top to bottom; the fixed codes 19, 22 and 23 take
  // none.
  pg.print(b.build(), {co, st.PITCH_CODE, st.ITALIC_CODE, st.QUALITY_CODE, title});
}

void print_list_title(svc::Pager& pg, const common::ReportRunState& st, int box_left) {
  const std::string title = centred40(st.TITLE.view());
  PictureBuilder b;
  if (st.BOX_TITLE == "N") {
    b.blank();
    b.to(box_left + 2).code(22).text(40).code(23).line();
    b.blank();
  } else {
    box(b, box_left, 46, {0, 1, 0}, box_left + 4);
  }
  pg.print(b.build(), {title});
}

std::string last_first(const data::NameGroup& n) {
  std::string s(n.LAST.clipped());
  s += ", ";
  s += n.FIRST.clipped();
  return s;
}

std::string list_name(const data::NameGroup& n) {
  std::string s = last_first(n);
  // A blank middle name adds no trailing space: "Doe, Jane" or "Doe, Jane Q".
  if (!n.MID.blank()) {
    s += ' ';
    s += n.MID.clipped();
  }
  return s;
}

std::string label_name(const data::NameGroup& n) {
  std::string s(n.FIRST.clipped());
  s += ' ';
  s += n.LAST.clipped();
  return s;
}

}  // namespace reports
