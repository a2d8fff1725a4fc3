/*
 * Asks the operator the questions around a report: where it should go, which file and printer to
 * use, a yes or no, and a notice when there is nothing to print. ASK_ROUTE resets the run state,
 * shows the output menu and, for a file, calls GET_FILENAME, which also stores the chosen printer
 * in that state. The route, file name and printer reach the report through ReportRunState. Each
 * dialog keeps its own key loop or form and returns only after an answer, so the caller waits.
 */
#include "common/report_dialogs.h"

#include "common/report_file.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {
namespace {

namespace key = svc::key;

constexpr svc::Attr kItem = svc::kWindowAttr;
constexpr svc::Attr kChosen = svc::make_attr(svc::color::kBlack, svc::color::kLightGray);
constexpr svc::Attr kHelpAttr = svc::make_attr(svc::color::kYellow, svc::color::kBlue);
constexpr svc::Attr kNoticeAttr = svc::make_attr(svc::color::kWhite, svc::color::kRed);

// Changes only a to z, so the letter keys work in either case; other codes pass through apart from
// the narrowing to char.
char upper_char(int k) { return static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k); }

}  // namespace

SetupPrinter setup_printer(const data::VtsRec& s, char letter) {
  switch (letter) {
    case 'A': return {s.PRINTER1, s.PORT1};
    case 'B': return {s.PRINTER2, s.PORT2};
    case 'C': return {s.PRINTER3, s.PORT3};
    // Any letter other than A to C gives the fourth printer. GET_FILENAME handles its own D, "NO
    // SELECTION", before it asks here.
    default: return {s.PRINTER4, s.PORT4};
  }
}

int ASK_ROUTE(ProgramContext& ctx, ReportRunState& rs, const FileNames& names) {
  // The state is reset before the menu opens, so a cancelled menu leaves no route, file or page
  // range from an earlier report.
  rs.ROUTE = kRouteNone;
  rs.OUT_FILE.clear();
  rs.COPIES = 0;
  rs.PAGES_DONE = 0;
  rs.FROM_PAGE = 0;
  rs.TO_PAGE = 0;

  struct Choice {
    const char* caption;
    const char* help;
    int route;
  };
  // The captions are padded to nine characters to keep the highlight bar even. Their first letters
  // serve as quick keys, so they must stay different.
  static constexpr Choice kChoices[] = {
      {" Screen  ", "Send Report to Screen for Viewing", kRouteScreen},
      {" Printer ", "Send the Report to your Printer", kRoutePrinter},
      {" Disk    ", "Save the report to an ASCII file", kRouteFile},
  };
  svc::HelpScope scope(ctx.con, "ASK_ROUTE");
  svc::Window w(ctx.con, 8, 22, 11, 38, svc::Frame::Double, kItem, " Report Output Menu ");
  w.center(3, "Send report to:");
  w.put(10, 14, "ESC", svc::kKeyAttr);
  w.put(10, 18, "Cancel");
  ctx.beep();
  std::size_t at = 0;
  for (;;) {
    for (std::size_t i = 0; i < 3; ++i)
      w.put(5 + static_cast<int>(i), 15, kChoices[i].caption, i == at ? kChosen : kItem);
    w.put(9, 2, svc::center(kChoices[at].help, 36), kHelpAttr);
    int k = ctx.con.get_key();
    if (k == key::kEsc || k == key::kReject) return kRouteNone;
    if (k == key::kUp) {
      // The bar wraps: up from Screen goes to Disk, and down from Disk goes to Screen.
      at = at == 0 ? 2 : at - 1;
      continue;
    }
    if (k == key::kDown) {
      at = at == 2 ? 0 : at + 1;
      continue;
    }
    bool chosen = k == key::kEnter || k == key::kAccept;
    for (std::size_t i = 0; i < 3 && !chosen; ++i)
      if (upper_char(k) == svc::clip(kChoices[i].caption)[0]) {
        at = i;
        chosen = true;
      }
    if (!chosen) {
      ctx.beep();
      continue;
    }
    rs.ROUTE = kChoices[at].route;
    if (rs.ROUTE == kRouteFile) {
      rs.OUT_FILE = GET_FILENAME(ctx, rs, names);
      // An empty name means the file dialog was cancelled, so the route is withdrawn too and the
      // caller sees one kind of cancel.
      if (rs.OUT_FILE.empty()) rs.ROUTE = kRouteNone;
    }
    return rs.ROUTE;
  }
}

std::string GET_FILENAME(ProgramContext& ctx, ReportRunState& rs, const FileNames& names) {
  // This default is written to the setup in memory and outlasts the dialog. The correction of a
  // letter outside A to D below touches only the local copy.
  if (ctx.setup.PRINT_TO.blank()) ctx.setup.PRINT_TO = "D";
  svc::Text<78> name;
  svc::Text<1> letter = ctx.setup.PRINT_TO;
  if (letter.view()[0] < 'A' || letter.view()[0] > 'D') letter = "D";

  svc::Form f(ctx.con, 7, 6, 13, 70, {.title = " Print To File "});
  f.text(3, 3, "File Name  :");
  f.text(5, 3, "Use Printer:");
  for (char c = 'A'; c <= 'D'; ++c) {
    std::string shown = c == 'D' ? std::string("NO SELECTION") : svc::clip(setup_printer(ctx.setup, c).name.view());
    f.text(7 + (c - 'A'), 16, std::string(1, c) + "  " + shown);
  }
  f.legend(12, 3, "ESC", "Cancel");
  // As in the query forms, a hidden first field gives Esc a place where it cancels.
  auto fFirst = f.hidden();
  auto fName = f.entry(3, 16, name, svc::pic::text(78), {.width = 50});
  auto fLetter = f.choice(5, 16, letter, {"A", "B", "C", "D"});
  auto fMsg = f.message_field(11, 2, 66);
  (void)fMsg;
  f.returns({key::kReject});
  f.help("GET_FILENAME");
  ctx.beep();
  std::string path;
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return {};
    if (field == fFirst) {
      if (k == key::kEsc) return {};
    } else if (field == fName) {
      if (name.blank()) {
        f.message("Please enter a filename.");
        ctx.beep();
        f.select(fName);
        continue;
      }
      // `path` is filled only from a name that passes this check, so an empty path later means
      // that no name has been accepted yet.
      OutFileAnswer a = check_out_file(name.view(), ctx.program_dir, names, rs.REPORT_FILE);
      if (a.check == OutFileCheck::Bad) {
        f.message("Bad filename; Please re-enter!");
        ctx.beep();
        f.select(fName);
        continue;
      }
      path = a.path;
      f.message(a.check == OutFileCheck::WillOverwrite ? "File will be overwritten" : "File will be created");
    } else if (field == fLetter) {
      if (!key::confirms(k)) {
        ctx.beep();
        f.select(fLetter);
        continue;
      }
      char c = letter.view()[0];
      // D chooses no printer: the name says so and the port is emptied, so that no earlier port
      // stays in the run state.
      if (c == 'D') {
        rs.PRINTER_NAME = "NO SELECTION";
        rs.PRINTER_PORT.clear();
      } else {
        SetupPrinter p = setup_printer(ctx.setup, c);
        // A letter whose printer has no name in the setup cannot be chosen.
        if (p.name.blank()) {
          ctx.beep();
          f.select(fLetter);
          continue;
        }
        rs.PRINTER_NAME = p.name;
        rs.PRINTER_PORT = p.port;
      }
      if (path.empty()) {  // reached by the accept key without the name checked
        f.select(fName);
        continue;
      }
      return path;
    }
  }
}

bool ASK_OK(ProgramContext& ctx, std::string_view question) {
  std::string q = std::string(question) + "?";
  // The window is 8 wider than the text but at least 30, and is centred on 80 columns. A
  // 30-character question has 31 with its mark, so the window is 39 wide and starts at column (80
  // - 39) / 2 + 1 = 21.
  int cols = std::max(static_cast<int>(q.size()) + 8, 30);
  int left = std::max((80 - cols) / 2 + 1, 1);
  svc::HelpScope scope(ctx.con, "ASK_OK");
  svc::Window w(ctx.con, 10, left, 6, cols, svc::Frame::Double, kItem);
  w.center(2, q);
  // Yes is highlighted first, so Enter alone agrees.
  bool yes = true;
  ctx.beep();
  for (;;) {
    int mid = cols / 2;
    w.put(4, mid - 7, " Yes ", yes ? kChosen : kItem);
    w.put(4, mid + 3, " No ", yes ? kItem : kChosen);
    int k = ctx.con.get_key();
    if (k == key::kEsc || k == key::kReject) return false;
    if (k == key::kLeft || k == key::kRight || k == ' ' || k == key::kTab) {
      // With two buttons, either arrow, the space bar and Tab all do the same: move to the other
      // one.
      yes = !yes;
    } else if (k == key::kEnter || k == key::kAccept) {
      return yes;
    } else if (upper_char(k) == 'Y') {
      return true;
    } else if (upper_char(k) == 'N') {
      return false;
    }
  }
}

void NO_DATA(ProgramContext& ctx) {
  svc::HelpScope scope(ctx.con, "NO_DATA");
  svc::Window w(ctx.con, 10, 24, 6, 34, svc::Frame::Double, kNoticeAttr);
  w.center(2, "There is no data to report!");
  w.center(4, "Press Any Key");
  ctx.beep();
  // The key itself is dropped; the wait only keeps the notice up until it has been seen.
  ctx.con.get_key();
}

}  // namespace common
