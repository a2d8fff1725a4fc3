/*
 * Keeps the bar-code settings in two forms, the Settings struct and a fixed 53-byte block, and
 * converts between them. The put and get helpers advance a shared offset, so to_block and
 * from_block must take the fields in the same order. check_settings tests a filled Settings and
 * returns the first reason against it. The constant tables serve the lookups by printer line and
 * by type number, and their texts are handed out as views without copying.
 */
#include "services/barcode/settings.h"

#include <algorithm>
#include <array>

namespace bc {

namespace {

void put16(Block& b, std::size_t& at, std::int16_t v) {
  // The shift is done on the unsigned form, so a negative value keeps its bit pattern: -1 is
  // stored as FF FF, and 300 as 2C 01.
  const auto u = static_cast<std::uint16_t>(v);
  b[at++] = static_cast<std::uint8_t>(u & 0xFF);
  b[at++] = static_cast<std::uint8_t>(u >> 8);
}

void put32(Block& b, std::size_t& at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at++] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

std::int16_t get16(std::span<const std::uint8_t, kBlockSize> b, std::size_t& at) {
  const auto u = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
  at += 2;
  // The cast brings the sign back: FF FF is 65535 before it and -1 after.
  return static_cast<std::int16_t>(u);
}

std::int32_t get32(std::span<const std::uint8_t, kBlockSize> b, std::size_t& at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  at += 4;
  return static_cast<std::int32_t>(u);
}

// The letters give the order on the list, not the code: line B is code 5. Take the code from the
// entry, not from its position.
constexpr std::array<PrinterEntry, 13> kPrinters{{
    {"A. Epson 9 Pin", kEpson9},
    {"B. Epson 24 Pin", kEpson24},
    {"C. ProPrinter 9 Pin", kProPrinter9},
    {"D. ProPrinter 24 Pin", kProPrinter24},
    {"E. Toshiba", kToshiba24},
    {"F. Okidata MicroLine", kOkidata},
    {"G. LaserJet 150 DPI", kLaserJet150},
    {"H. LaserJet 300 DPI", kLaserJet300},
    {"I. LaserJet 150 DPI No Macro", kLaserJet150Inline},
    {"J. LaserJet 300 DPI No Macro", kLaserJet300Inline},
    {"K. DeskJet 150 DPI", kDeskJet150},
    {"L. DeskJet 300 DPI", kDeskJet300},
    {"M. PostScript", kPostScript},
}};

constexpr std::array<std::string_view, 14> kTypeLines{
    " 1. UPC-A",         " 2. UPC-E",          " 3. EAN/JAN-13", " 4. EAN/JAN-8",
    " 5. Code 39",       " 6. Extended 39",    " 7. Interleaved 2 of 5",
    " 8. Code 128",      " 9. Codabar",        "10. Zip+4 POSTNET",
    "11. MSI Plessy",    "12. Code 93",        "13. Extended Code 93",
    "14. UCC-128",
};

// An all-blank text ends up empty and so matches no printer line.
std::string_view rtrim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

Block Settings::to_block() const {
  Block b{};
  std::size_t at = 0;
  put16(b, at, bc_type);
  put16(b, at, printer);
  put32(b, at, reserved1);
  // The offset is 8 here and 26 after these nine values; the two maps of 14 and 13 bytes then fill
  // the block to exactly 53.
  for (std::int16_t v : {height, extra, passes, density, reserved2, lpi, cpi, ratio, reserved3}) put16(b, at, v);
  std::copy(type_map.begin(), type_map.end(), b.begin() + static_cast<long>(at));
  at += type_map.size();
  std::copy(printer_map.begin(), printer_map.end(), b.begin() + static_cast<long>(at));
  return b;
}

Settings Settings::from_block(std::span<const std::uint8_t, kBlockSize> b) {
  Settings s;
  std::size_t at = 0;
  s.bc_type = get16(b, at);
  s.printer = get16(b, at);
  s.reserved1 = get32(b, at);
  // Same order as the list in to_block; a field moved in one but not the other would load into the
  // wrong member.
  for (std::int16_t* v : {&s.height, &s.extra, &s.passes, &s.density, &s.reserved2, &s.lpi, &s.cpi, &s.ratio,
                          &s.reserved3})
    *v = get16(b, at);
  std::copy_n(b.begin() + static_cast<long>(at), s.type_map.size(), s.type_map.begin());
  at += s.type_map.size();
  std::copy_n(b.begin() + static_cast<long>(at), s.printer_map.size(), s.printer_map.begin());
  return s;
}

int Settings::library_type() const {
  if (bc_type < 1 || bc_type > 14) return 0;
  return type_map[static_cast<std::size_t>(bc_type - 1)];
}

std::string check_settings(const Settings& s) {
  const int t = s.library_type();
  // The test is on the mapped type, since a type_map byte can hold up to 255 even when bc_type is
  // in range.
  if (t < 1 || t > 14) return "bar-code type " + std::to_string(s.bc_type) + " is not 1 to 14";
  if (s.printer == -1) return "no printer type chosen";
  if (s.printer < 1 || s.printer > 14) return "printer type " + std::to_string(s.printer) + " is not 1 to 14";
  if (s.height < 1 || s.height > 20) return "bar height " + std::to_string(s.height) + " is not 1 to 20";
  if (s.passes < 1 || s.passes > 5) return "passes " + std::to_string(s.passes) + " is not 1 to 5";
  if (s.density < 1 || s.density > 6) return "density " + std::to_string(s.density) + " is not 1 to 6";
  if (s.lpi != 6 && s.lpi != 8 && s.lpi != 10) return "lines per inch " + std::to_string(s.lpi) + " is not 6, 8 or 10";
  if (s.cpi != 10 && s.cpi != 12 && s.cpi != 17)
    return "characters per inch " + std::to_string(s.cpi) + " is not 10, 12 or 17";
  if (s.ratio < 1 || s.ratio > 3) return "ratio " + std::to_string(s.ratio) + " is not 1 to 3";
  return {};
}

std::span<const PrinterEntry> printer_list() { return kPrinters; }

std::optional<int> printer_code(std::string_view line) {
  line = rtrim(line);
  for (const auto& e : kPrinters)
    if (e.line == line) return e.code;
  if (line == "L. DeskJet 150 DPI") return kDeskJet150;
  return std::nullopt;
}

std::span<const std::string_view> type_lines() { return kTypeLines; }

std::string_view type_name(int type) {
  if (type < 1 || type > 14) return {};
  // Drops the two-character number, the point and the space: " 5. Code 39" becomes "Code 39".
  return kTypeLines[static_cast<std::size_t>(type - 1)].substr(4);
}

}  // namespace bc
