#pragma once
// A bar-code symbol as modules, encoded by zint.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bc {

struct Symbol {
  // Modules of one kind side by side: one bar or one space.
  struct Run {
    bool dark;
    int modules;
    bool operator==(const Run&) const = default;
  };
  int width = 0;                        // modules
  std::vector<std::vector<Run>> rows;   // each row's runs, left to right, covering its width
  std::vector<double> row_share;        // each row's share of the bar height (sums to 1)
  // Symbologies of narrow and wide elements only (Code 39, Interleaved 2 of 5,
  // Codabar, MSI): the ratio setting widens their wide elements.
  bool two_widths = false;
  int wide_runs = 0;  // runs of the first row over one module (the wide elements of those)

  bool operator==(const Symbol&) const = default;
};

// Encodes symbols one after another through one zint symbol, cleared
// between them rather than made anew: making one clears some 30 KB. Not for
// two threads at once; each thread keeps its own.
class Encoder {
 public:
  Encoder();
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Encodes `data` as library type 1..14 (see settings.h). `check` adds the
  // optional check character where the symbology has one. Returns false with
  // zint's reason in `error` when zint refuses the data.
  bool encode(int type, std::string_view data, bool check, Symbol& out, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> st_;
};

// The same through an encoder of its own.
bool encode(int type, std::string_view data, bool check, Symbol& out, std::string& error);

// The zint symbology number of a library type (0 out of range), for callers
// that compare with zint directly.
int zint_symbology(int type);

}  // namespace bc
