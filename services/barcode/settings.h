#pragma once
// The bar-code settings: which symbology, which printer and how the bars are
// sized. The block form is the 53-byte little-endian record the label
// program fills field by field; `Settings` is its in-memory form.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bc {

inline constexpr std::size_t kBlockSize = 53;
using Block = std::array<std::uint8_t, kBlockSize>;

// Library printer codes. 13 and 14 go beyond the twelve dot-matrix and HP
// printers of the printer list.
enum PrinterCode : int {
  kEpson9 = 1,
  kProPrinter9 = 2,
  kLaserJet150 = 3,
  kLaserJet300 = 4,
  kEpson24 = 5,
  kToshiba24 = 6,
  kOkidata = 7,
  kProPrinter24 = 8,
  kLaserJet150Inline = 9,
  kLaserJet300Inline = 10,
  kDeskJet150 = 11,
  kDeskJet300 = 12,
  kPostScript = 13,         // vector graphics, for any printer behind the spooler
  kLaserJet600Inline = 14,  // PCL raster at 600 dpi, in line
};

struct Settings {
  std::int16_t bc_type = 5;   // 1..14
  std::int16_t printer = -1;  // library printer code; -1 none chosen
  std::int32_t reserved1 = 0;
  std::int16_t height = 2;  // 1..20
  std::int16_t extra = 0;
  std::int16_t passes = 2;   // 1..5 (the forms offer 1..3)
  std::int16_t density = 2;  // 1..6
  std::int16_t reserved2 = 0;
  std::int16_t lpi = 6;    // 6, 8, 10
  std::int16_t cpi = 10;   // 10, 12, 17
  std::int16_t ratio = 3;  // 1..3
  std::int16_t reserved3 = 1;
  std::array<std::uint8_t, 14> type_map{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  std::array<std::uint8_t, 13> printer_map{0, 1, 5, 2, 8, 6, 7, 3, 4, 9, 10, 11, 12};

  Block to_block() const;
  static Settings from_block(std::span<const std::uint8_t, kBlockSize> b);

  // The library type that bc_type selects through the type map (0 when
  // bc_type is out of 1..14).
  int library_type() const;

  bool operator==(const Settings&) const = default;
};

// "" when every setting is in the library's range, else the reason.
std::string check_settings(const Settings& s);

// One entry of the "Bar Code Printer List".
struct PrinterEntry {
  std::string_view line;  // "A. Epson 9 Pin", the stored form
  int code;               // library printer code
};
// The printer list: A to L as the forms have always offered, then
// "M. PostScript".
std::span<const PrinterEntry> printer_list();
// The library code of a stored printer line ("L. DeskJet 150 DPI" is an old
// spelling of K and still selects it); nullopt when the line is not on the
// list. Trailing blanks are ignored.
std::optional<int> printer_code(std::string_view line);

// The bar-code types: " 1. UPC-A" ... "14. UCC-128".
std::span<const std::string_view> type_lines();
// "Code 39" for 5; "" out of 1..14.
std::string_view type_name(int type);

}  // namespace bc
