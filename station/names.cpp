/*
 * Runs an incremental-search pick list over the employee file and, separately, formats weekday
 * names. The list shares ctx.EMP with its caller: the last name there seeds the search, and a pick
 * leaves the chosen record there. Typed keys edit the search text and move the list to it without
 * filtering any rows out. The caller tells a pick from a cancel by ctx.action, which changes only
 * on a successful pick.
 */
#include "station/names.h"

#include <array>

#include "common/names.h"
#include "common/signon.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "station/screens.h"

namespace station {

std::string DAYNAME(svc::Date date, int style) {
  static constexpr std::array<std::array<const char*, 7>, 2> kNames{{
      {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
  }};
  if (date == 0) return std::string(9, ' ');
  // Nine columns fit the longest name, "Wednesday"; "Sun" gets three blanks on each side.
  return svc::center(kNames[style == 2 ? 1 : 0][static_cast<std::size_t>(svc::weekday_of(date))], 9);
}

void NAME_LST1(Context& ctx) {
  using Row = svc::RecordRow<data::EmpRec>;
  ctx.required_level = 2;
  if (common::CHKLOG(ctx) == 1) return;
  ctx.screen_kind = ScreenKind::Work;

  // Copied first, because the table below browses through the same ctx.EMP.
  const data::NameGroup start = ctx.EMP.rec.EMPNAME;
  std::string search(start.LAST.clipped());
  svc::Form f(ctx.con, kWorkTop, kWorkLeft, kWorkRows, kWorkCols, {.title = " Employee Lookup Table "});
  f.text(2, 3, "Search:");
  auto fSearch = f.display(2, 11, 25);
  f.text(3, 3, "Name                                      EMP#");
  f.text(17, 3, "Select Employee & Press ENTER");
  f.hidden();
  f.message_field(19, 2, 59);
  f.returns({svc::key::kEsc, svc::key::kReject, svc::key::kEnter, svc::key::kAccept});
  f.help("NAME_LST1");
  svc::RecordSource<data::EmpRec> src(ctx.EMP, data::EmpRec::NAME_KEY);
  svc::Table<Row> t(f, 4, 3, 12, 57, src, [](const Row& r) {
    return svc::format_text(svc::pic::text(40), common::full_name(r.rec.EMPNAME)) + "  " + r.rec.EMP.str();
  });
  if (t.first_page() == 0) {
    f.message("EMPLOYEE INFORMATION COULD NOT BE FOUND!");
    ctx.beep();
    ctx.con.get_key();
    return;
  }
  f.message("Highlight Employee to Select & Press ENTER - ESC Return");
  auto position = [&] {
    f.set_text(fSearch, search);
    Row at;
    at.rec.EMPNAME.LAST = search;
    t.refill_at(at);
  };
  if (!search.empty()) position();
  for (;;) {
    ctx.screen_kind = ScreenKind::Work;
    auto [k, row] = t.accept();
    if (k == svc::key::kReject) return;
    // Esc works in two stages: with "SMITH" in the search the first press clears it and
    // repositions the list, the second leaves.
    if (k == svc::key::kEsc) {
      if (search.empty()) return;
      search.clear();
      position();
      continue;
    }
    if ((k == svc::key::kEnter || k == svc::key::kAccept) && row) {
      // The row's position is used to read the record into ctx.EMP; if that fails, the list stays
      // up and ctx.action is unchanged.
      if (ctx.action == common::kSelect && ctx.EMP.get_pos(row->pos) == svc::kOk) {
        ctx.action = common::kDone;
        return;
      }
      continue;
    }
    if (k == svc::key::kBackspace && !search.empty()) {
      search.pop_back();
      position();
      continue;
    }
    // The limit matches the 25-column search field, so a 26th character only beeps.
    if (k >= 32 && k <= 254 && search.size() < 25) {
      search += static_cast<char>(k);
      position();
      continue;
    }
    ctx.beep();
  }
}

}  // namespace station
