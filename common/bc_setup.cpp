/*
 * Runs the bar-code setup form and the pick lists it opens. The number, printer and port fields
 * work on the caller's record, while access level and print name pass through local text that is
 * copied to and from it. A completed field that has a check goes through bc_field_error(); a
 * failure puts the cursor back on it, and confirming repeats the checks before kind.save is
 * called. pick() draws the lists, and its 1-based result serves as the type number or as the index
 * of the chosen line.
 */
#include "common/bc_setup.h"

#include <array>
#include <vector>

#include "services/barcode/settings.h"
#include "services/core/strings.h"
#include "services/tui/keys.h"
#include "services/tui/memlist.h"
#include "services/tui/row_source.h"
#include "services/tui/table.h"

namespace common {
namespace {
namespace key = svc::key;
using FieldId = svc::Form::FieldId;

constexpr std::array<std::string_view, 6> kPorts{"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2"};

// One of the three pick lists: a title, a legend, a message and lines; the
// 1-based line chosen, 0 when left.
std::size_t pick(ProgramContext& ctx, std::string_view title, std::string_view legend_key,
                 std::string_view legend_word, std::string_view message, const std::vector<std::string>& lines,
                 std::size_t start) {
  svc::MemList<std::string> list;
  std::size_t width = 0;
  for (const auto& l : lines) {
    list.add(l);
    width = std::max(width, l.size());
  }
  // The box is six columns wider than the longest line but at least 50, and shows at most 14 lines
  // at a time. A 50-column box starts at column (80 - 50) / 2 + 1 = 16.
  const int cols = std::max<int>(static_cast<int>(width) + 6, 50);
  const int rows = std::min<int>(static_cast<int>(lines.size()), 14);
  const int left = (80 - cols) / 2 + 1;
  svc::Form f(ctx.con, 3, left, rows + 6, cols, {.title = std::string(title).c_str()});
  // "Press ESC to Cancel", or the key and its word alone.
  const bool press = !legend_word.empty() && legend_word.substr(0, 3) == "to ";
  // Width of the whole legend, for centring it: "ESC" and "to Cancel" take 3 + 1 + 9, plus 6 for
  // "Press" and its space, 19 in all. In a 50-column box "Press" starts at column 16 and "ESC" at
  // 22.
  const int span = static_cast<int>(legend_key.size() + 1 + legend_word.size()) + (press ? 6 : 0);
  int at = (cols - span) / 2 + 1;
  if (press) {
    f.text(rows + 3, at, "Press");
    at += 6;
  }
  f.legend(rows + 3, at, legend_key, legend_word);
  f.message_field(rows + 4, 2, cols - 2);
  f.message(message);
  f.returns({key::kEsc, key::kEnter, key::kAccept, key::kReject, key::kF(9)});
  f.help("BCSET");
  svc::ListSource<std::string> src(list);
  using Row = svc::ListRow<std::string>;
  svc::Table<Row> t(f, 2, 3, rows, cols - 4, src, [](const Row& r) { return " " + r.item; });
  t.first_page();
  if (start > 1) t.refill_at(Row{list.at(start), start});
  ctx.beep();
  for (;;) {
    auto [k, row] = t.accept();
    if (k == key::kEsc || k == key::kReject || k == key::kF(9)) return 0;
    // Enter without a row under the highlight is ignored and the loop goes on, so 0 comes back
    // only when the operator leaves.
    if ((k == key::kEnter || k == key::kAccept) && row) return row->pos;
  }
}

}  // namespace

bool is_label_port(std::string_view port) {
  // The clipped text must equal a port exactly, so "lpt1" and a blank port both fail. The form's
  // port field is set to upper case for this reason.
  const std::string_view p = svc::clip_view(port);
  for (auto q : kPorts)
    if (p == q) return true;
  return false;
}

bool is_label_entry(const data::DefRec& d) { return d.REPORT == kContinuous || d.REPORT == kSheets; }

// Looks at one field and changes nothing, so the form can call it when a field completes and again
// on saving. The limit for the type comes from the caller: with max_type 12, type 13 is refused,
// and so is 0, an empty type.
std::string bc_field_error(BcField field, const data::DefRec& d, int max_type) {
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  switch (field) {
    case BcField::Type:
      if (!in(d.BC_TYPE, 1, max_type)) return "Bar Type Must Be 1 through " + std::to_string(max_type);
      return {};
    case BcField::Printer: {
      // The whole line as the list shows it; the library code alone is not enough.
      auto code = bc::printer_code(d.PRINTER.view());
      return code ? std::string() : std::string("Printer is not on List!");
    }
    case BcField::Port: return is_label_port(d.PORT.view()) ? std::string() : std::string("Location is not on List!");
    case BcField::Height: return in(d.BC_HEIGHT, 1, 20) ? std::string() : "Height Must Be 1 through 20";
    case BcField::Passes: return in(d.PASSES, 1, 3) ? std::string() : "Passes Must Be 1 through 3";
    case BcField::Density: return in(d.DENSITY, 1, 6) ? std::string() : "Density Must Be 1 through 6";
    case BcField::Lpi:
      return d.LPI == 6 || d.LPI == 8 || d.LPI == 10 ? std::string() : "LPI Must Be 6, 8 or 10";
    case BcField::Cpi:
      return d.CPI == 10 || d.CPI == 12 || d.CPI == 17 ? std::string() : "CPI Must Be 10, 12 or 17";
    case BcField::Ratio: return in(d.RATIO, 1, 3) ? std::string() : "RATIO Must Be 1, 2 or 3";
  }
  return {};
}

int BC_TYPE(ProgramContext& ctx, int max_type) {
  std::vector<std::string> lines;
  // The position of the chosen line is returned as the type number, so the lines must stay in type
  // order; cutting the list at max_type drops only the highest types.
  for (auto l : bc::type_lines())
    if (static_cast<int>(lines.size()) < max_type) lines.emplace_back(l);
  // The highlight starts on " 5. Code 39".
  std::size_t n = pick(ctx, " Bar Code Type List ", "ESC", "to Cancel", "Highlight Bar Code to use, then Press ENTER",
                       lines, 5);
  return static_cast<int>(n);
}

std::string BC_LIST(ProgramContext& ctx) {
  std::vector<std::string> lines;
  for (const auto& e : bc::printer_list()) lines.emplace_back(e.line);
  std::size_t n = pick(ctx, " Bar Code Printer List ", "ESC", "to Abort", "Highlight Printer to use, then Press ENTER",
                       lines, 1);
  return n == 0 ? std::string() : lines[n - 1];
}

std::string BC_LPT(ProgramContext& ctx) {
  std::vector<std::string> lines(kPorts.begin(), kPorts.end());
  std::size_t n = pick(ctx, " Printer Ports ", "ESC", "Cancel", "Highlight Printer Port to use, then Press ENTER",
                       lines, 1);
  return n == 0 ? std::string() : lines[n - 1];
}

// Picks and completed fields change `d` while the form is open, and leaving does not undo them.
// After a false result the caller must not take the record for the stored entry; kind.stock may
// have changed too.
bool bc_setup_form(ProgramContext& ctx, data::DefRec& d, BcFormKind& kind) {
  const bool labels = kind.labels;
  svc::HelpScope help(ctx.con, "BCSET");
  svc::Form f(ctx.con, 3, 14, 20, 54, {.title = " Bar Code Setup "});
  constexpr int kLabel = 3;
  constexpr int kField = 22;
  auto fFirst = f.hidden();
  int row = 2;
  // The choice offers only 1 to 3, so a stored level outside that range is shown as the nearest
  // one: 0 as 1, 7 as 3. Where the form has the access field, saving writes the shown value to the
  // record.
  svc::Text<1> access(std::to_string(std::clamp<int>(d.ACCESS, 1, 3)));
  svc::Text<1> stock(std::string(1, kind.stock));
  // 0 stands for a field this variant of the form does not have; the tests on fSize and fStock
  // below depend on it.
  FieldId fAccess = 0, fStock = 0, fSize = 0;
  if (labels) {
    f.text(row, kLabel, "Label Type");
    if (kind.stock_open) fStock = f.entry(row, kField, stock, svc::EntryOptions{.upper = true});
    else fStock = f.display(row, kField, stock, svc::pic::text(1));
    fSize = f.display(row, kField + 3, 24);
  } else {
    f.text(row, kLabel, "Access Level");
    fAccess = f.choice(row, kField, access, {"1", "2", "3"});
  }
  ++row;
  svc::Text<1> name(d.PRINT_NAME == "N" ? "N" : "Y");
  f.text(row, kLabel, "Print Name");
  auto fName = f.choice(row++, kField, name, {"Yes", "No"});
  f.text(row, kLabel, "Bar Code Type");
  auto fType = f.entry(row, kField, d.BC_TYPE, svc::pic::number(2, 0, true));
  auto fTypeName = f.display(row++, kField + 4, 24);
  f.text(row, kLabel, "Printer to Use");
  auto fPrinter = f.entry(row++, kField, d.PRINTER, svc::EntryOptions{});
  f.text(row, kLabel, "Printer Location");
  auto fPort = f.entry(row++, kField, d.PORT, svc::EntryOptions{.upper = true});
  FieldId fPage = 0;
  if (!labels) {
    f.text(row, kLabel, "Page Length");
    fPage = f.entry(row++, kField, d.PAGE_LEN, svc::pic::number(3));
  }
  // Adds a caption and a two-digit entry on the record's own field, then steps to the next row, so
  // the order of the calls below is the order on the screen.
  auto number = [&](std::string_view caption, std::int16_t& v) {
    f.text(row, kLabel, caption);
    return f.entry(row++, kField, v, svc::pic::number(2));
  };
  auto fHeight = number("Bar Code Height", d.BC_HEIGHT);
  auto fPasses = number("Printer Passes", d.PASSES);
  auto fDensity = number("Print Density", d.DENSITY);
  auto fLpi = number("Lines Per Inch", d.LPI);
  auto fCpi = number("Characters/Inch", d.CPI);
  auto fRatio = number("Print Ratio", d.RATIO);
  if (labels) {
    f.text(row, kLabel, "Page Length");
    fPage = f.entry(row++, kField, d.PAGE_LEN, svc::pic::number(3));
  }
  ++row;
  const std::string confirm = labels ? " Press ENTER to Save & Continue " : " Press ENTER to Continue ";
  auto fSave = f.pause(row, (54 - static_cast<int>(confirm.size())) / 2 + 1, confirm);
  row += 2;
  f.message_field(row++, 2, 52);
  f.legend(row, 14, "F5", "Lookup");
  f.legend(row, 30, "^ESC", "Cancel");
  f.returns({key::kAccept, key::kReject, key::kF(9), key::kF(5)});
  const std::string prompt = "Press F9 to Accept Defaults & Continue";

  auto show_names = [&] {
    f.set_text(fTypeName, std::string(bc::type_name(d.BC_TYPE)));
    if (fSize) f.set_text(fSize, stock == "S" ? kSheetSize : kContinuousSize);
  };
  auto refuse = [&](FieldId id, std::string_view text) {
    ctx.beep();
    f.message(text);
    f.select(id);
  };
  // Needed whenever `d` was filled from outside the form: f.display() alone would show the old
  // access level and print name, since those two fields show local copies.
  auto show_all = [&] {
    access = std::to_string(std::clamp<int>(d.ACCESS, 1, 3));
    name = d.PRINT_NAME == "N" ? "N" : "Y";
    f.display();
    show_names();
  };
  show_all();
  f.message(prompt);
  ctx.beep();

  // The list of a field with one, for F5 or an empty value; false when the
  // operator left it without a choice (the cursor stays).
  auto look_up = [&](FieldId id) -> bool {
    if (id == fType) {
      int t = BC_TYPE(ctx, kind.max_type);
      if (t == 0) return false;
      d.BC_TYPE = static_cast<std::int16_t>(t);
    } else if (id == fPrinter) {
      std::string p = BC_LIST(ctx);
      if (p.empty()) return false;
      d.PRINTER = p;
    } else if (id == fPort) {
      std::string p = BC_LPT(ctx);
      if (p.empty()) return false;
      d.PORT = p;
    } else {
      return true;
    }
    f.display(id);
    show_names();
    return true;
  };
  // On success the prompt replaces any earlier refusal. On failure refuse() has already moved the
  // cursor, so the field branches below can ignore the result; the save branch needs it to stop at
  // the first failure.
  auto check = [&](FieldId id, BcField field) {
    std::string why = bc_field_error(field, d, kind.max_type);
    if (why.empty()) {
      f.message(prompt);
      return true;
    }
    refuse(id, why);
    return false;
  };

  for (;;) {
    auto [field, k] = f.accept();
    if (k == key::kReject) return false;
    if (k == key::kAccept || k == key::kF(9)) {
      f.update();
      f.select_all();
      continue;
    }
    if (k == key::kF(5)) {
      f.update(field);
      if (field == fType || field == fPrinter || field == fPort) {
        if (look_up(field)) {
          // Picked: the field's check runs as on its completion.
          f.select(field);
        }
      }
      f.select(field);
      continue;
    }
    if (field == fFirst) {
      if (k == key::kEsc) return false;
      continue;
    }
    if (field == fStock && fStock != 0 && kind.stock_open) {
      if (stock != "C" && stock != "S") {
        ctx.beep();
        stock = std::string(1, kind.stock);
        f.display(fStock);
        f.select(fStock);
        continue;
      }
      // Only a real change of stock loads an entry, so completing the field with the same letter
      // keeps the edits made so far. Going from C to S, load('S', d) fills the record and
      // show_all() displays it; when nothing is loaded, the new stock stays and so do the old
      // values.
      if (stock.view()[0] != kind.stock) {
        kind.stock = stock.view()[0];
        if (kind.load && kind.load(kind.stock, d)) show_all();
      }
      show_names();
    } else if (field == fAccess) {
      d.ACCESS = static_cast<data::Byte>(access.view()[0] - '0');
    } else if (field == fName) {
      d.PRINT_NAME = name;
    } else if (field == fType) {
      // A type of 0 opens the list at once, as a blank printer or port does below. Leaving the
      // list without a choice keeps the cursor here; a pick goes on to the check like a typed
      // value.
      if (d.BC_TYPE == 0 && !look_up(fType)) {
        f.select(fType);
        continue;
      }
      show_names();
      check(fType, BcField::Type);
    } else if (field == fPrinter) {
      if (d.PRINTER.blank() && !look_up(fPrinter)) {
        f.select(fPrinter);
        continue;
      }
      check(fPrinter, BcField::Printer);
    } else if (field == fPort) {
      if (d.PORT.blank() && !look_up(fPort)) {
        f.select(fPort);
        continue;
      }
      check(fPort, BcField::Port);
    } else if (field == fHeight) {
      check(fHeight, BcField::Height);
    } else if (field == fPasses) {
      check(fPasses, BcField::Passes);
    } else if (field == fDensity) {
      check(fDensity, BcField::Density);
    } else if (field == fLpi) {
      check(fLpi, BcField::Lpi);
    } else if (field == fCpi) {
      check(fCpi, BcField::Cpi);
    } else if (field == fRatio) {
      check(fRatio, BcField::Ratio);
    } else if (field == fPage) {
      // Not checked: the page length of the labels.
    } else if (field == fSave) {
      if (!key::confirms(k)) {
        ctx.beep();
        f.select(fSave);
        continue;
      }
      f.update();
      // The label form has no access field, and its local text is only a clamped copy, so the
      // record's own level is kept.
      d.ACCESS = labels ? d.ACCESS : static_cast<data::Byte>(access.view()[0] - '0');
      d.PRINT_NAME = name;
      // The checks once more, so that no path saves a value that fails.
      static constexpr std::array<BcField, 9> kAll{BcField::Type,    BcField::Printer, BcField::Port,
                                                   BcField::Height,  BcField::Passes,  BcField::Density,
                                                   BcField::Lpi,     BcField::Cpi,     BcField::Ratio};
      // Must stay in the same order as kAll: ids[i] is the field the cursor returns to when the
      // check kAll[i] fails.
      const std::array<FieldId, 9> ids{fType, fPrinter, fPort, fHeight, fPasses, fDensity, fLpi, fCpi, fRatio};
      bool ok = true;
      for (std::size_t i = 0; i < kAll.size() && ok; ++i) ok = check(ids[i], kAll[i]);
      if (!ok) continue;
      if (labels) kind.stock = stock.view()[0];
      // Without a save callback the form simply ends with true. After a refused save the record
      // may hold other values, so they are shown before the operator goes on.
      if (!kind.save || kind.save(f, d)) return true;
      show_all();
      f.select(labels ? fName : fAccess);
    }
  }
}

}  // namespace common
