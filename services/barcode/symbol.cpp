#include "services/barcode/symbol.h"

#include <zint.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

namespace bc {

namespace {

// The modules of a zint row as 64-bit words, module x at bit x % 64 of word
// x / 64, and one word of light modules beyond the end.
constexpr std::size_t kRowBytes = sizeof(zint_symbol::encoded_data[0]);
constexpr std::size_t kRowWords = (kRowBytes + 7) / 8 + 1;

void row_words(const zint_symbol& s, int row, std::size_t words, std::uint64_t (&w)[kRowWords]) {
  const unsigned char* b = s.encoded_data[row];
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8 && i * 8 + k < kRowBytes; ++k) v |= static_cast<std::uint64_t>(b[i * 8 + k]) << (8 * k);
    w[i] = v;
  }
  w[words] = 0;
}

// The runs of like modules of a row, left to right: a word at a time, the
// places where a module differs from the one before it are the run ends.
void row_runs(const zint_symbol& s, int row, std::vector<Symbol::Run>& out) {
  const int width = std::clamp(s.width, 0, static_cast<int>(kRowBytes * 8));
  out.clear();
  if (width == 0) return;
  const std::size_t words = static_cast<std::size_t>(width + 63) / 64;
  std::uint64_t w[kRowWords];
  row_words(s, row, words, w);
  out.reserve(static_cast<std::size_t>(width));  // at most one run a module
  bool dark = (w[0] & 1) != 0;
  int start = 0;
  std::uint64_t carry = w[0] & 1;  // module 0 starts a run; it ends none
  for (std::size_t i = 0; i < words; ++i) {
    std::uint64_t changes = w[i] ^ ((w[i] << 1) | carry);
    carry = w[i] >> 63;
    while (changes != 0) {
      const int at = static_cast<int>(i * 64) + std::countr_zero(changes);
      changes &= changes - 1;
      if (at >= width) break;
      out.push_back({dark, at - start});
      start = at;
      dark = !dark;
    }
  }
  out.push_back({dark, width - start});
}

}  // namespace

// One zint symbol for a run of encodes, with the values of its fresh state
// that encoding reads, put back before each one (an encode may change some,
// the height for one).
struct Encoder::State {
  zint_symbol* z = nullptr;
  float height = 0;
  float scale = 1;
  int whitespace_width = 0;
  int whitespace_height = 0;
  int border_width = 0;
  int output_options = 0;
  int option_1 = 0;
  int option_2 = 0;
  int option_3 = 0;
  int show_hrt = 1;
  int input_mode = 0;
  int eci = 0;
  float dot_size = 0;
  float guard_descent = 0;
  zint_structapp structapp{};
  int warn_level = 0;
  int debug = 0;

  State() : z(ZBarcode_Create()) {
    if (!z) return;
    height = z->height;
    scale = z->scale;
    whitespace_width = z->whitespace_width;
    whitespace_height = z->whitespace_height;
    border_width = z->border_width;
    output_options = z->output_options;
    option_1 = z->option_1;
    option_2 = z->option_2;
    option_3 = z->option_3;
    show_hrt = z->show_hrt;
    input_mode = z->input_mode;
    eci = z->eci;
    dot_size = z->dot_size;
    guard_descent = z->guard_descent;
    structapp = z->structapp;
    warn_level = z->warn_level;
    debug = z->debug;
  }
  ~State() {
    if (z) ZBarcode_Delete(z);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The symbol as fresh, for the next encode.
  void renew() {
    ZBarcode_Clear(z);
    z->height = height;
    z->scale = scale;
    z->whitespace_width = whitespace_width;
    z->whitespace_height = whitespace_height;
    z->border_width = border_width;
    z->output_options = output_options;
    z->primary[0] = '\0';
    z->option_1 = option_1;
    z->option_2 = option_2;
    z->option_3 = option_3;
    z->show_hrt = show_hrt;
    z->input_mode = input_mode;
    z->eci = eci;
    z->dot_size = dot_size;
    z->guard_descent = guard_descent;
    z->structapp = structapp;
    z->warn_level = warn_level;
    z->debug = debug;
  }
};

Encoder::Encoder() : st_(std::make_unique<State>()) {}
Encoder::~Encoder() = default;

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

bool Encoder::encode(int type, std::string_view data, bool check, Symbol& out, std::string& error) {
  out.width = 0;
  out.two_widths = false;
  out.wide_runs = 0;
  out.row_share.clear();
  const int sym = zint_symbology(type);
  if (sym == 0) {
    error = "bar-code type " + std::to_string(type) + " is not 1 to 14";
    out.rows.clear();
    return false;
  }
  // EAN-13 and EAN-8 share zint's symbology; the type says which length is meant.
  if (type == 3 && data.size() != 12 && data.size() != 13) {
    error = "EAN-13 data must be 12 or 13 digits";
    out.rows.clear();
    return false;
  }
  if (type == 4 && data.size() != 7 && data.size() != 8) {
    error = "EAN-8 data must be 7 or 8 digits";
    out.rows.clear();
    return false;
  }
  if (!st_->z) {
    error = "out of memory";
    out.rows.clear();
    return false;
  }
  st_->renew();
  zint_symbol* s = st_->z;
  s->symbology = sym;
  if (check && (type == 5 || type == 6 || type == 7)) s->option_2 = 1;
  if (type == 11) s->option_2 = 1;  // MSI Plessey with its modulo-10 check
  if (type == 14) s->input_mode = GS1_MODE;
  const int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  if (rc >= ZINT_ERROR) {
    error = s->errtxt;
    if (error.empty()) error = "zint could not encode the data";
    out.rows.clear();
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
  if (!out.rows.empty())
    for (const auto& run : out.rows.front()) out.wide_runs += run.modules > 1 ? 1 : 0;
  return true;
}

bool encode(int type, std::string_view data, bool check, Symbol& out, std::string& error) {
  Encoder e;
  return e.encode(type, data, check, out, error);
}

}  // namespace bc
