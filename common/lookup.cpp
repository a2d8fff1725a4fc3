/*
 * Runs the pick list over one code file and words the message for a code that could not be read.
 * LOOKUP turns the kind number into a typed CodeList and hands it to the pick template, so one
 * body serves the record types of all three files. The file's record buffer is both input and
 * output: on entry it sets the starting row, on return it holds either the chosen record or the
 * one it came with. ctx.action tells the caller which.
 */
#include "common/lookup.h"

#include <algorithm>

#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/table.h"
#include "services/tui/window.h"

namespace common {
namespace {

namespace key = svc::key;

constexpr int kRows = 9;

// "Use ↑↓ to Highlight - Press ENTER to Select", arrows of the screen set.
const std::string kCodeMessage = std::string("Use ") + '\x18' + '\x19' + " to Highlight - Press ENTER to Select";

void no_codes(ProgramContext& ctx) {
  svc::Window w(ctx.con, 9, 22, 7, 38, svc::Frame::Double, svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "No Codes Found!");
  w.center(3, "You must setup your codes first.");
  w.center(5, "Press any key to Continue");
  ctx.con.get_key();
}

template <class T>
void pick(ProgramContext& ctx, const CodeList<T>& list) {
  using Row = svc::RecordRow<T>;
  auto& file = *list.file;
  // With another action the list is for viewing: Enter then matches no branch in the loop, and
  // only Esc, F9 or the reject key leave.
  const bool selecting = ctx.action == kSelect;
  // Where the caller left the buffer: the code typed, or a record read.
  const T start = file.rec;
  // An EEO code of 0 shows as empty text, so it counts as nothing typed and the list opens at its
  // first code.
  const bool positioned = selecting && !svc::clip_view(list.code(start)).empty();

  std::string title = std::string("\xC4\xCD ") + code_list_name(ctx, list.kind) + " Code Table \xCD\xC4";
  svc::Form f(ctx.con, 5, 16, 17, 48, {.title = title.c_str()});
  // The code column is at least as wide as its heading.
  const auto code_cols = static_cast<std::size_t>(std::max(list.code_width, 9));
  f.text(2, 3, "Code Name");
  // Department codes are 6 wide, raised to 9, so this heading stands at column 3 + 9 + 2 = 14; the
  // two extra columns match the blanks between code and description in each row.
  f.text(2, 3 + static_cast<int>(code_cols) + 2, "Description");
  f.text(3, 2, svc::repeat('\xC4', 46));
  f.text(4 + kRows, 2, svc::repeat('\xC4', 46));
  f.text(14, 2, svc::center("Highlight & Press ENTER to Select", 46));
  f.message_field(16, 2, 46);
  f.message(kCodeMessage);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(9)});
  f.help("LOOKUP");

  // Paging reads through the same file.rec the caller passed in, which is why `start` is copied
  // beforehand.
  svc::RecordSource<T> src(file, list.key);
  svc::Table<Row> t(f, 4, 2, kRows, 46, src, [&](const Row& r) {
    std::string code = list.code(r.rec);
    code.resize(code_cols, ' ');
    return " " + code + "  " + list.desc(r.rec);
  });
  if (t.first_page() == 0) {
    f.window().console().refresh();
    no_codes(ctx);
    file.rec = start;
    return;
  }
  // The first page is read even when a start is known, because its count is what reveals an empty
  // list.
  if (positioned) t.refill_at(Row{start, 0});
  for (;;) {
    auto [k, row] = t.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) {
      file.rec = start;
      return;
    }
    if ((k == key::kEnter || k == key::kAccept) && selecting && row) {
      // A copy, so that the row outlasts the refill below.
      const Row at = *row;
      // The action changes only after this read succeeds, so kDone means the buffer really holds
      // the choice.
      if (file.get_pos(at.pos) == svc::kOk) {
        ctx.action = kDone;
        return;
      }
      // Deleted at another station since the page was read.
      ctx.beep();
      t.refill_at(at);
    }
  }
}

}  // namespace

std::string code_list_name(const ProgramContext& ctx, int kind) {
  switch (kind) {
    case kAbsCode: return "ABSence";
    case kEeoCode: return "EEO";
    case kDeptCode: return "Department";
    case kUser1Code: return ctx.user1_caption;
    case kUser2Code: return ctx.user2_caption;
    case kEventCode: return "Key Event";
    case kAccountCode: return "Account";
    default: return {};
  }
}

void LOOKUP(ProgramContext& ctx, CodeFiles files, int kind) {
  // For an unknown kind or a null file the callback does not run: no window opens, and buffer and
  // action stay as they were.
  with_code_list(files, kind, [&](const auto& list) { pick(ctx, list); });
}

void CHK_CODE(ProgramContext& ctx, int kind, int errcode, std::string_view errtext) {
  // Other errors return before the beep; only a code that is truly absent gets the "not on file"
  // wording.
  if (errcode != svc::kErrNoRecord) {
    ctx.message = "File Error! - " + std::string(errtext);
    return;
  }
  ctx.beep();
  switch (kind) {
    case kAbsCode: ctx.message = "This ABS Code is Not on File!"; break;
    case kEeoCode: ctx.message = "This EEO Code is Not on File!"; break;
    case kDeptCode: ctx.message = "This Department Code is Not on File!"; break;
    case kUser1Code:
    case kUser2Code:
      ctx.message = "This " + svc::clip(code_list_name(ctx, kind)) + " Code is Not on File!";
      break;
    case kEventCode: ctx.message = "This Key Event Code is Not on File!"; break;
    case kAccountCode: ctx.message = "This Account Code is Not on File!"; break;
    case kEmployeeCode: ctx.message = "This Employee is Not on File!"; break;
    default: ctx.message = "This Code is Not on File!"; break;
  }
}

}  // namespace common
