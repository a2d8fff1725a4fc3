/*
 * Shows a text file on the full screen and turns keys into commands for the text viewer. SHOW_FILE
 * fills one request, opens the file with it, then loops: show the position, read a key, choose a
 * command, run the viewer on the same request. The viewer reports back through that request, so
 * line, column and search text carry over from one command to the next. GET_JUMP and GET_SEARCH
 * are dialogs the loop calls for a line number or a search text, and a viewer error ends the loop
 * and is shown in a window.
 */
#include "common/show_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "services/core/picture.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {

namespace key = svc::key;

namespace {

constexpr int kStatusRow = 25;
constexpr int kMessageCol = 22;  // the message field: 20 columns between "Help" and "Line:"
constexpr int kMessageWidth = 20;
constexpr svc::Attr kStatusAttr = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);
constexpr svc::Attr kStatusKeyAttr = svc::make_attr(svc::color::kRed, svc::color::kLightGray);

// The result is exactly `width` long, so writing it also wipes what stood there before. Longer
// text is cut, and an odd spare column goes to the right: 5 letters in 20 columns get 7 blanks
// before and 8 after.
std::string centred(std::string_view s, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (s.size() >= w) return std::string(s.substr(0, w));
  const std::size_t left = (w - s.size()) / 2;
  return std::string(left, ' ') + std::string(s) + std::string(w - s.size() - left, ' ');
}

void status_message(svc::Window& w, std::string_view text) {
  w.put(kStatusRow, kMessageCol, centred(text, kMessageWidth), kStatusAttr);
  w.console().refresh();
}

void status_numbers(svc::Window& w, long line, long col) {
  w.put(kStatusRow, 53, centred("", 7), kStatusAttr);
  w.put(kStatusRow, 53, std::to_string(line), kStatusAttr);
  w.put(kStatusRow, 66, centred("", 5), kStatusAttr);
  w.put(kStatusRow, 66, std::to_string(col), kStatusAttr);
}

// The viewer command of a key, or 0 for a key that has none.
int command_of(int k) {
  // The Up and Down keys are left out because they depend on the position in the file; SHOW_FILE
  // decides on them itself.
  switch (k) {
    case key::kPgUp: return svc::kViewPageUp;
    case key::kPgDn: return svc::kViewPageDown;
    case key::kHome:
    case key::kFirstPage: return svc::kViewFirstPage;
    case key::kEnd:
    case key::kLastPage: return svc::kViewLastPage;
    case key::kLeft: return svc::kViewLeft;
    case key::kRight: return svc::kViewRight;
    case key::kFirstCol: return svc::kViewFirstColumn;
    case key::kLastCol: return svc::kViewLastColumn;
    default: return 0;
  }
}

void error_window(ProgramContext& ctx, std::string_view text) {
  // The window is 6 columns wider than the text, within 34 to 78, and centred on 80 columns: a
  // text of 50 gives width 56 at column 13. Text that is still too long is cut to the width less
  // 4.
  const int width = std::clamp(static_cast<int>(text.size()) + 6, 34, 78);
  svc::Window w(ctx.con, 10, (80 - width) / 2 + 1, 6, width, svc::Frame::Double,
                svc::make_attr(svc::color::kWhite, svc::color::kRed));
  w.center(2, "** Error **");
  w.center(3, text.substr(0, static_cast<std::size_t>(width - 4)));
  w.center(5, "Press any key to continue...");
  ctx.con.get_key();
}

}  // namespace

void SHOW_FILE(ProgramContext& ctx, const std::string& path, int mode, const ShowFileOptions& opt) {
  (void)mode;  // every caller shows its file the same way; the file is never touched here
  svc::HelpScope help(ctx.con, "SHOWFIL");
  svc::Window screen(ctx.con, 1, 1, svc::Screen::kRows, svc::Screen::kCols, svc::Frame::None, svc::kPlainAttr);
  screen.fill(kStatusRow, 1, 1, svc::Screen::kCols, ' ', kStatusAttr);
  screen.put(kStatusRow, 2, "F1", kStatusKeyAttr);
  screen.put(kStatusRow, 5, "Help", kStatusAttr);
  screen.put(kStatusRow, 47, "Line:", kStatusAttr);
  screen.put(kStatusRow, 61, "Col:", kStatusAttr);
  screen.put(kStatusRow, 72, "ESC", kStatusKeyAttr);
  screen.put(kStatusRow, 76, "Quit", kStatusAttr);
  status_message(screen, "Reading File");

  svc::ViewRequest req;
  req.FILE_NAME = path;
  req.TOP_ROW = 1;
  req.LEFT_COL = 1;
  req.ROWS = svc::Screen::kRows - 1;
  req.COLS = svc::Screen::kCols;
  // Taken after the full-screen window has been opened, so the viewer gets the colours now at the
  // top left corner for its normal text.
  const svc::Attr corner = ctx.con.screen().cell(1, 1).attr;
  req.NORM_FG = svc::fg_of(corner);
  req.NORM_BG = svc::bg_of(corner);
  req.MARK_FG = 7;
  req.MARK_BG = 1;
  req.SEARCH.clear();
  req.CASE_FLAG = 0;
  req.FIRST_LINE = 1;
  req.COMMAND = svc::kViewOpen;

  svc::TextViewer viewer(ctx.con.screen(), opt.limits);
  viewer.run(req);
  status_message(screen, "");
  svc::Text<50> search;
  int case_flag = 0;
  // An open that failed skips the loop and goes straight to the error window.
  while (viewer.errcode() == 0 && req.COMMAND != svc::kViewClose) {
    status_numbers(screen, req.TOP_LINE + req.FIRST_LINE - 1, req.COLUMN);
    status_message(screen, "");
    const int k = ctx.con.get_key();
    int command = command_of(k);
    std::string_view note;
    switch (k) {
      case key::kEsc:
        command = svc::kViewClose;
        break;
      case key::kUp:
        // At the first line the command stays 0, so the key is ignored without a beep; Down does
        // the same at the last line.
        if (req.TOP_LINE > 1) command = svc::kViewLineUp;
        break;
      case key::kDown:
        if (req.TOP_LINE < req.LAST_LINE) command = svc::kViewLineDown;
        break;
      case key::kAlt('S'):
        search = req.SEARCH;
        case_flag = req.CASE_FLAG;
        // The dialog works on copies. On cancel it has put the old text back and set the flag to
        // 0, and both are stored in the request, so a cancelled search still turns case
        // sensitivity off. The continue goes on with the key loop, not just out of the switch.
        if (!GET_SEARCH(ctx, search, case_flag)) {
          req.SEARCH = search.str();  // as it was on entry
          req.CASE_FLAG = case_flag;  // off
          continue;
        }
        req.SEARCH = search.str();
        req.CASE_FLAG = case_flag;
        command = svc::kViewSearch;
        note = "Searching File";
        break;
      case key::kAlt('N'):
        command = svc::kViewSearchNext;
        note = "Searching Forward";
        break;
      case key::kAlt('P'):
        command = svc::kViewSearchPrev;
        note = "Searching Backward";
        break;
      case key::kAlt('J'): {
        long line = req.TOP_LINE;
        if (!GET_JUMP(ctx, line)) continue;
        // The number typed is brought into the file's range: 500 in a file of 200 lines jumps to
        // 200, and 0 jumps to 1. The inner max keeps the upper bound at 1 or more for a file
        // without lines, because std::clamp needs its low bound not above its high one.
        req.TOP_LINE = std::clamp(line, 1L, std::max(1L, req.LINE_COUNT));
        command = svc::kViewJump;
        break;
      }
      default:
        if (command == 0) ctx.beep();
        break;
    }
    if (command == 0) continue;
    req.COMMAND = command;
    status_message(screen, note);
    viewer.run(req);
    status_message(screen, "");
  }
  if (viewer.errcode() != 0) error_window(ctx, viewer.error());
  // Esc has already sent the close command through the loop; this closes a file still open after
  // an error.
  if (viewer.is_open()) {
    req.COMMAND = svc::kViewClose;
    viewer.run(req);
  }
}

bool GET_JUMP(ProgramContext& ctx, long& line) {
  svc::HelpScope help(ctx.con, "GET_JUMP");
  // The form edits this copy, so `line` changes just when the number is accepted.
  long value = line;
  svc::Form f(ctx.con, 11, 27, 3, 26, {.frame = svc::Frame::Double});
  auto fFirst = f.hidden();
  f.text(2, 3, "Jump to:");
  auto fLine = f.entry(2, 12, value, svc::pic::number(10));
  f.returns({key::kReject});
  f.display();
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return false;
    if (field == fFirst) {
      if (k == key::kEsc) return false;
    } else if (field == fLine) {
      line = value;
      return true;
    }
  }
}

bool GET_SEARCH(ProgramContext& ctx, svc::Text<50>& text, int& case_flag) {
  svc::HelpScope help(ctx.con, "GET_SEARCH");
  const svc::Text<50> on_entry = text;
  svc::Text<50> value = text;
  svc::Text<1> sensitive(case_flag == 1 ? "Y" : "N");
  svc::Form f(ctx.con, 9, 6, 7, 70, {.frame = svc::Frame::Double});
  auto fFirst = f.hidden();
  f.text(2, 3, "Search for:");
  auto fText = f.entry(2, 16, value);
  f.text(4, 3, "Case Sensitive:");
  auto fCase = f.choice(4, 20, sensitive, {"No", "Yes"});
  f.legend(6, 3, "F1", "Help");
  f.legend(6, 13, "^ESC", "Cancel");
  f.returns({key::kReject});
  f.display();
  // The text is already stored when its own field is completed, before the case question. A cancel
  // after that must therefore restore it from on_entry.
  auto cancel = [&] {
    text = on_entry;
    case_flag = 0;
    return false;
  };
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return cancel();
    if (field == fFirst) {
      if (k == key::kEsc) return cancel();
    } else if (field == fText) {
      text = value;
    } else if (field == fCase) {
      text = value;
      case_flag = sensitive == "Y" ? 1 : 0;
      return true;
    }
  }
}

}  // namespace common
