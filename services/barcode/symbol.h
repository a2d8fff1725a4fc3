#pragma once
// A bar-code symbol as modules, encoded by zint.

#include <string>
#include <string_view>
#include <vector>

namespace bc {

struct Symbol {
  int width = 0;                         // modules
  std::vector<std::vector<bool>> rows;   // dark modules, row by row
  std::vector<double> row_share;         // each row's share of the bar height (sums to 1)
  // Symbologies of narrow and wide elements only (Code 39, Interleaved 2 of 5,
  // Codabar, MSI): the ratio setting widens their wide elements.
  bool two_widths = false;
  bool dark(int row, int x) const { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)]; }
};

// Encodes `data` as library type 1..14 (see settings.h). `check` adds the
// optional check character where the symbology has one. Returns false with
// zint's reason in `error` when zint refuses the data.
bool encode(int type, std::string_view data, bool check, Symbol& out, std::string& error);

// The zint symbology number of a library type (0 out of range), for callers
// that compare with zint directly.
int zint_symbology(int type);

}  // namespace bc
