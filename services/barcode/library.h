#pragma once
// The bar-code output library: set up with a settings block, armed for one
// print line at a time, it expands the in-band commands of that line into the
// printer's graphics. It is a filter on the program's output: every write
// goes through `write()`, and the bytes it hands back go to the printer.
//
//   Library lib;
//   lib.setup(settings);          // BARCODESETUP
//   lib.trap();                   // BARCODETRAP, before a line with commands
//   lib.write(line, out) ...      // false: the line failed, see error()
//   lib.finish(out);              // at the end of the output
//   lib.release();                // BARCODESETUP with nothing: idle
//
// Lines that carry no command pass unchanged (the PostScript printer, which
// turns the whole output into one document, is the exception).

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/barcode/command.h"
#include "services/barcode/graphics.h"
#include "services/barcode/settings.h"
#include "services/barcode/symbol.h"

namespace bc {

// A symbol encoded, and drawn where its printer draws ahead, away from the
// library that prints it (SymbolMaker), under the key the library finds it by.
struct MadeSymbol {
  std::string key;
  Symbol symbol;
  Drawn drawn;
};

// Makes symbols for a library on another thread, as the library's own
// encoding ahead does: each thread keeps its own maker.
class SymbolMaker {
 public:
  // The symbol of `data` at the settings `s`; false with the encoder's
  // reason in `error` when it refuses the data.
  bool make(const Settings& s, std::string_view data, bool check, MadeSymbol& out, std::string& error) {
    return make(s, s.library_type(), data, check, out, error);
  }
  // The same as library type `type` (which drawing does not depend on).
  bool make(const Settings& s, int type, std::string_view data, bool check, MadeSymbol& out, std::string& error);
  // The bytes of a caught line with bar codes made here, from its plan
  // (Library::plan_line), as the library would print it; false with the
  // reason for a malformed line, a code not among `made`, or a printer whose
  // lines cannot be drawn apart.
  bool draw_line(const Settings& s, std::string_view line, std::span<const MadeSymbol> made, const LinePlan& plan,
                 std::string& out, std::string& error);

 private:
  Driver* driver(int printer);

  Encoder encoder_;
  std::unique_ptr<Driver> driver_;
  int printer_ = 0;
  std::vector<Piece> pieces_;
  std::vector<DrawPiece> draw_;
};

class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void setup(const Settings& s);
  void setup(std::span<const std::uint8_t, kBlockSize> block) { setup(Settings::from_block(block)); }
  void release();
  bool idle() const { return idle_; }

  // The settings in force. A change here (the density of one row, say)
  // takes effect at the next print.
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // Arms the catch of the next write.
  void trap() { armed_ = true; }
  bool armed() const { return armed_; }

  // Passes one write through. The caught write has its commands expanded;
  // false when it cannot be (a setting out of range, data zint refuses, a
  // malformed command), with the reason in error(); `out` is then untouched.
  bool write(std::string_view bytes, std::string& out);
  // What the printer still needs at the end of the output.
  void finish(std::string& out);

  const std::string& error() const { return error_; }

  // Encoding ahead: bar codes the coming lines will ask for, given while the
  // caller still reads what it prints, are encoded and drawn on threads of
  // their own meanwhile, at the settings in force when given. A line that
  // asks for one of them takes it done (working beside the threads and
  // waiting for them if need be); anything else is encoded and drawn when it
  // is met, as always, and so is data the threads could not encode (the line
  // then fails with the reason) or a code that prints at another size than
  // it was drawn for (a row of longer codes at density 1). Up to kAheadLimit
  // symbols; further ones are ignored.
  void ahead(int type, std::string_view data, bool check = false);
  // Hands what was given so far to the thread (after the last of a run).
  void ahead_flush();
  // Drops what was encoded ahead and not yet used.
  void ahead_stop();
  static constexpr std::size_t kAheadLimit = 4096;
  // Symbols kept for reuse (a sheet of one employee's badges, a reprint);
  // past this many they are let go, between lines.
  static constexpr std::size_t kCacheLimit = 2 * kAheadLimit;

  // How wide the bar code of `data` prints with the settings in force, quiet
  // zones included, in inches; 0 when it cannot be encoded (see error()).
  // Lets a caller line up several bar codes of one line in columns.
  double width_inches(std::string_view data);
  // The same for a symbol already made, at the settings `s`.
  static double width_inches(const Symbol& sym, const Settings& s);

  // Moves the library's printer on as the next caught line would, for a line
  // with the bar codes of these keys (symbol_key, in order), at the settings
  // in force, and says how that line uses what the printer keeps: the line
  // is then drawn elsewhere from the plan (SymbolMaker::draw_line) and its
  // bytes go out in its place. False with the reason in error() when no line
  // could print (settings out of range, a printer without graphics).
  bool plan_line(const std::vector<std::string>& keys, LinePlan& plan);
  // The key a symbol is found by.
  static void symbol_key(int type, std::string_view data, bool check, std::string& key);

 private:
  // A symbol with what was drawn of it ahead.
  struct Cached {
    Symbol symbol;
    Drawn drawn;
  };

  // A symbol given ahead, in the order given; `ok` false when the encoder
  // refused its data (the line then meets the refusal again).
  struct Done {
    std::string key;
    Cached cached;
    bool ok = false;
  };

  Driver* driver();
  // The driver a caught line prints with; null with the reason in error_
  // when none can (settings out of range, a printer without graphics).
  Driver* line_driver();
  const Cached* symbol(const std::string& key, int type, std::string_view data, bool check);
  const Cached* done_symbol(const std::string& key);
  void clear_cache();
  // Lets go of the symbols kept, on a thread of its own: a run's thousand
  // drawings take a while to free, and nothing waits for it.
  void let_go();

  // Waits for the threads that encode ahead and takes their symbols.
  void ahead_collect();

  Settings settings_;
  bool idle_ = false;
  bool armed_ = false;
  int driver_code_ = 0;
  std::unique_ptr<Driver> driver_;
  Encoder encoder_;
  std::unordered_map<std::string, Cached> cache_;  // encoded on the spot
  // The symbols given ahead: lines ask for them in the order given, so the
  // next one is looked at first; the index by key is made only when a line
  // asks out of that order.
  std::vector<Done> done_;
  std::size_t next_done_ = 0;
  std::unordered_map<std::string_view, std::size_t> done_index_;
  std::thread reaper_;
  struct Recent {
    std::string key;
    const Cached* symbol = nullptr;  // into cache_
  };
  std::array<Recent, 4> recent_;
  std::size_t next_recent_ = 0;
  std::string error_;
  // Scratch, kept from line to line.
  std::vector<Piece> pieces_;
  std::vector<DrawPiece> draw_;
  std::string key_;
  struct Ahead;
  std::unique_ptr<Ahead> ahead_;
};

}  // namespace bc
