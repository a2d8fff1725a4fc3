#include "services/barcode/symbol.h"

#include <zint.h>

#include <memory>

namespace bc {

namespace {

struct ZintDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool module_set(const zint_symbol& s, int row, int x) {
  return ((s.encoded_data[row][x >> 3] >> (x & 7)) & 1) != 0;
}

// The runs of like modules of a row, left to right.
void row_runs(const zint_symbol& s, int row, std::vector<Symbol::Run>& out) {
  out.reserve(static_cast<std::size_t>(s.width / 2 + 2));
  for (int x = 0; x < s.width;) {
    const bool dark = module_set(s, row, x);
    int len = 1;
    while (x + len < s.width && module_set(s, row, x + len) == dark) ++len;
    out.push_back({dark, len});
    x += len;
  }
}

}  // namespace

int zint_symbology(int type) {
  switch (type) {
    case 1: return BARCODE_UPCA;
    case 2: return BARCODE_UPCE;
    case 3: return BARCODE_EANX;  // EAN-13 and EAN-8 by the length of the data
    case 4: return BARCODE_EANX;
    case 5: return BARCODE_CODE39;
    case 6: return BARCODE_EXCODE39;
    case 7: return BARCODE_C25INTER;
    case 8: return BARCODE_CODE128;
    case 9: return BARCODE_CODABAR;
    case 10: return BARCODE_POSTNET;
    case 11: return BARCODE_MSI_PLESSEY;
    case 12: return BARCODE_CODE93;
    case 13: return BARCODE_CODE93;  // zint's Code 93 takes full ASCII through its shift characters
    case 14: return BARCODE_GS1_128;
    default: return 0;
  }
}

bool encode(int type, std::string_view data, bool check, Symbol& out, std::string& error) {
  out = Symbol{};
  const int sym = zint_symbology(type);
  if (sym == 0) {
    error = "bar-code type " + std::to_string(type) + " is not 1 to 14";
    return false;
  }
  // EAN-13 and EAN-8 share zint's symbology; the type says which length is meant.
  if (type == 3 && data.size() != 12 && data.size() != 13) {
    error = "EAN-13 data must be 12 or 13 digits";
    return false;
  }
  if (type == 4 && data.size() != 7 && data.size() != 8) {
    error = "EAN-8 data must be 7 or 8 digits";
    return false;
  }
  std::unique_ptr<zint_symbol, ZintDeleter> s(ZBarcode_Create());
  if (!s) {
    error = "out of memory";
    return false;
  }
  s->symbology = sym;
  if (check && (type == 5 || type == 6 || type == 7)) s->option_2 = 1;
  if (type == 11) s->option_2 = 1;  // MSI Plessey with its modulo-10 check
  if (type == 14) s->input_mode = GS1_MODE;
  const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<int>(data.size()));
  if (rc >= ZINT_ERROR) {
    error = s->errtxt;
    if (error.empty()) error = "zint could not encode the data";
    return false;
  }
  out.width = s->width;
  out.two_widths = type == 5 || type == 6 || type == 7 || type == 9 || type == 11;
  out.row_share.reserve(static_cast<std::size_t>(s->rows));
  double total = 0;
  for (int r = 0; r < s->rows; ++r) total += s->row_height[r];
  out.rows.resize(static_cast<std::size_t>(s->rows));
  for (int r = 0; r < s->rows; ++r) {
    row_runs(*s, r, out.rows[static_cast<std::size_t>(r)]);
    out.row_share.push_back(total > 0 ? s->row_height[r] / total : 1.0 / s->rows);
  }
  return true;
}

}  // namespace bc
