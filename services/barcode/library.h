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

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/barcode/graphics.h"
#include "services/barcode/settings.h"
#include "services/barcode/symbol.h"

namespace bc {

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

  // How wide the bar code of `data` prints with the settings in force, quiet
  // zones included, in inches; 0 when it cannot be encoded (see error()).
  // Lets a caller line up several bar codes of one line in columns.
  double width_inches(std::string_view data);

 private:
  Driver* driver();
  static std::string symbol_key(int type, std::string_view data, bool check);
  const Symbol* symbol(const std::string& key, int type, std::string_view data, bool check);

  Settings settings_;
  bool idle_ = false;
  bool armed_ = false;
  int driver_code_ = 0;
  std::unique_ptr<Driver> driver_;
  std::unordered_map<std::string, Symbol> cache_;
  std::string error_;
};

}  // namespace bc
