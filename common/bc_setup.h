#pragma once
// The "Bar Code Setup" form and its three pick lists, shared by vrl (which
// writes the label entry back and offers all fourteen bar-code types) and
// vbcprint (which changes the settings for one run and offers twelve).
//
// The form edits a copy of a VRLLIB label entry ("BC_CONT" or "BC_SHEET").
// Its field checks are those of bc_field_error(); F5, or an empty value in a
// field with a list, opens the list. F9 and the accept key complete every
// field, so every check runs; Esc on the first field and the reject key
// leave.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/context.h"
#include "data/records.h"
#include "services/tui/form.h"

namespace common {

// The fields that have a check.
enum class BcField : int { Type, Printer, Port, Height, Passes, Density, Lpi, Cpi, Ratio };

// "" when the entry's value of `field` passes, else the message of the
// refusal. `max_type` is 14 in vrl, 12 in the label program.
std::string bc_field_error(BcField field, const data::DefRec& d, int max_type);

// The six ports of the label printers.
bool is_label_port(std::string_view port);

// The label stocks.
inline constexpr std::string_view kContinuous = "BC_CONT";
inline constexpr std::string_view kSheets = "BC_SHEET";
inline constexpr std::string_view kContinuousSize = "1 - 3 1/2\" x 15/16\"";
inline constexpr std::string_view kSheetSize = "30 - 1\" x 2 5/8\"";
bool is_label_entry(const data::DefRec& d);

// "Bar Code Type List": the chosen type number, 0 when left.
int BC_TYPE(ProgramContext& ctx, int max_type);
// "Bar Code Printer List": the chosen line, "" when left.
std::string BC_LIST(ProgramContext& ctx);
// "Printer Ports": the chosen port, "" when left.
std::string BC_LPT(ProgramContext& ctx);

// How one of the two programs runs the form.
struct BcFormKind {
  bool labels = false;  // vbcprint's form (Label Type, Page Length last, 12 types)
  int max_type = 14;
  // vbcprint: the stock ("C" or "S"), and whether the operator may change it.
  char stock = 'C';
  bool stock_open = false;
  // vbcprint: reads the label entry of a stock into the record; false when
  // there is none (the form then keeps the values it shows).
  std::function<bool(char stock, data::DefRec& d)> load;
  // Called when every field passed and the confirmation was given. true ends
  // the form; false keeps it open on the first field (another station
  // changed the entry: the record holds the stored entry to show).
  std::function<bool(svc::Form& f, data::DefRec& d)> save;
};

// Runs the form over `d`. True when saved (kind.save said so), false when
// the operator left. For vbcprint, `stock` comes back in kind.stock.
bool bc_setup_form(ProgramContext& ctx, data::DefRec& d, BcFormKind& kind);

}  // namespace common
