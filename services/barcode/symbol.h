#pragma once
// A bar-code symbol as modules, encoded by zint.

#include <string>
#include <string_view>
#include <vector>

namespace bc {

struct Symbol {
  // Modules of one kind side by side: one bar or one space.
  struct Run {
    bool dark;
    int modules;
  };
  int width = 0;                        // modules
  std::vector<std::vector<Run>> rows;   // each row's runs, left to right, covering its width
  std::vector<double> row_share;        // each row's share of the bar height (sums to 1)
  // Symbologies of narrow and wide elements only (Code 39, Interleaved 2 of 5,
  // Codabar, MSI): the ratio setting widens their wide elements.
  bool two_widths = false;
};

// Encodes `data` as library type 1..14 (see settings.h). `check` adds the
// optional check character where the symbology has one. Returns false with
// zint's reason in `error` when zint refuses the data.
bool encode(int type, std::string_view data, bool check, Symbol& out, std::string& error);

// The zint symbology number of a library type (0 out of range), for callers
// that compare with zint directly.
int zint_symbology(int type);

}  // namespace bc
