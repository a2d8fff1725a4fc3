// "Printing Setup Options" (GET_CPY): copies, page range and printer.

#include <string>

#include "common/delivery.h"
#include "common/report_dialogs.h"
#include "services/core/strings.h"
#include "services/tui/form.h"
#include "services/tui/keys.h"
#include "services/tui/window.h"

namespace common {
namespace {

namespace key = svc::key;

// A page field's text: a number, or the word shown for its default.
bool page_value(std::string_view text, std::string_view word, long word_value, long& value) {
  std::string t = svc::upper(svc::clip(text));
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  // Blank text counts as the default word and case does not matter: "last", "LAST" and an empty
  // field all give word_value.
  if (t.empty() || t == svc::upper(word)) {
    value = word_value;
    return true;
  }
  long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Tested after each digit, so v never grows past 999999 and cannot overflow, however long the
    // text is.
    if (v > 99999) return false;
  }
  value = v;
  return true;
}

}  // namespace

// Runs the form until the printer field is accepted with a printer on file, which returns the
// copies (1 to 9), or until a cancel, which returns 0 with both pages 0. The answers stay in
// locals until then, so a refused field leaves the result fields of rs_ as they were.
int Delivery::GET_CPY() {
  const long pages = rs_.PAGES_DONE;
  svc::Text<1> copies("1");
  svc::Text<5> from_text("First");
  svc::Text<5> to_text("Last");
  long from = 1;
  long to = pages;
  // A blank default is set to A in the setup itself, while a letter outside A to D is replaced
  // only in the local copy.
  if (ctx_.setup.PRINT_TO.blank()) ctx_.setup.PRINT_TO = "A";
  svc::Text<1> letter = ctx_.setup.PRINT_TO;
  if (letter.view()[0] < 'A' || letter.view()[0] > 'D') letter = "A";

  svc::Form f(ctx_.con, 5, 12, 17, 58, {.title = " Printing Setup Options "});
  f.text(3, 4, "# of Copies        :");
  f.text(3, 28, "(1 to 9)");
  f.text(5, 4, "Start on Page      :");
  f.text(6, 4, "End on Page        :");
  f.text(7, 4, "Last Page is       : " + std::to_string(pages));
  f.text(9, 4, "Printer Selection  :");
  for (char c = 'A'; c <= 'D'; ++c) {
    SetupPrinter p = setup_printer(ctx_.setup, c);
    std::string line = std::string(1, c) + "  " + std::string(p.name.clipped());
    if (!p.name.blank()) line += " - " + std::string(p.port.clipped());
    f.text(9 + (c - 'A'), 29, line);
  }
  f.legend(16, 4, "F9", "Continue");
  f.legend(16, 20, "ESC", "Cancel");
  auto fFirst = f.hidden();
  auto fCopies = f.entry(3, 25, copies);
  auto fFrom = f.entry(5, 25, from_text);
  auto fTo = f.entry(6, 25, to_text);
  // One letter typed beside the list of the four printers (buttons would
  // cover the list).
  auto fLetter = f.entry(9, 25, letter, {.upper = true});
  f.message_field(14, 2, 54);
  f.returns({key::kF(9), key::kAccept, key::kReject});
  f.help("GET_CPY");
  f.message("Select Print Options or F9 to Accept Defaults");
  ctx_.beep();
  auto cancel = [&] {
    rs_.FROM_PAGE = 0;
    rs_.TO_PAGE = 0;
    return 0;
  };
  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return cancel();
    // These keys do not leave the form by themselves. Control goes back to accept, and the only
    // successful return is still the one behind the printer checks below.
    if (k == key::kF(9) || k == key::kAccept) {
      f.update();
      f.select_all();
      continue;
    }
    if (field == fFirst) {
      if (k == key::kEsc) return cancel();
    } else if (field == fCopies) {
      char c = copies.view()[0];
      if (c < '1' || c > '9') {
        ctx_.beep();
        f.select(fCopies);
        continue;
      }
      // Without a page count the page fields are passed over: even the default "First" means page
      // 1, which is greater than 0 and would be refused.
      if (pages == 0) f.select(fLetter);
    } else if (field == fFrom) {
      long v = 0;
      // With 12 pages, 13 is refused and 0 passes, to be raised to 1 below and shown as "First".
      if (!page_value(from_text.view(), "First", 1, v) || v > pages) {
        ctx_.beep();
        f.select(fFrom);
        continue;
      }
      from = v < 1 ? 1 : v;
      from_text = from <= 1 ? std::string("First") : std::to_string(from);
      f.display(fFrom);
    } else if (field == fTo) {
      long v = 0;
      // The end may not lie before the start already accepted. With start 3 and 12 pages, 2 and 13
      // are refused, 3 to 12 pass, and 0 stands for the last page and is shown as "Last".
      if (!page_value(to_text.view(), "Last", pages, v) || (v != 0 && (v < from || v > pages))) {
        ctx_.beep();
        f.select(fTo);
        continue;
      }
      to = v == 0 ? pages : v;
      to_text = to == pages ? std::string("Last") : std::to_string(to);
      f.display(fTo);
    } else if (field == fLetter) {
      const char c = letter.view()[0];
      if (c < 'A' || c > 'D') {
        ctx_.beep();
        f.select(fLetter);
        continue;
      }
      SetupPrinter p = setup_printer(ctx_.setup, letter.view()[0]);
      // A setup slot without a printer name is listed on the form but cannot be chosen.
      if (p.name.blank()) {
        ctx_.beep();
        f.select(fLetter);
        continue;
      }
      // The setup's name must also be the key of a record in the printer file. While that file is
      // not open, no printer counts as known.
      bool known = false;
      if (pri_.is_open()) {
        pri_.clear();
        pri_.rec.NAME = p.name;
        known = pri_.get(data::PriRec::NAME_KEY) == svc::kOk;
      }
      if (!known) {
        ctx_.beep();
        svc::Window w(ctx_.con, 12, 10, 3, 62, svc::Frame::Single, svc::make_attr(svc::color::kWhite, svc::color::kRed));
        w.put(2, 2, " PRINTER NOT FOUND, PRESS ANY KEY & SELECT ANOTHER PRINTER");
        ctx_.con.get_key();
        f.select(fLetter);
        continue;
      }
      rs_.PRINTER_NAME = p.name;
      rs_.PRINTER_PORT = p.port;
      rs_.FROM_PAGE = pages == 0 ? 0 : from;
      // 0 stands for "to the last page". Of 12 pages, 3 to 12 is stored as 3 and 0, and 3 to 5 as
      // 3 and 5; without a page count both are 0.
      rs_.TO_PAGE = pages == 0 || to == pages ? 0 : to;
      return copies.view()[0] - '0';
    }
  }
}

}  // namespace common
