#include "services/barcode/graphics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace bc {

namespace {

constexpr int kQuietNarrow = 10;
constexpr char ESC = '\x1B';

std::string num(long v) { return std::to_string(v); }

void append_num(std::string& out, long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A PCL parameterised command: ESC, the two group characters, the value and
// the final character.
void pcl(std::string& out, const char (&group)[3], long value, char final) {
  out += ESC;
  out.append(group, 2);
  append_num(out, value);
  out += final;
}

// The elements of a symbol row, quiet zones included, given to `f` as
// (dark, width): light and dark alternating, starting light.
template <class F>
void each_element(const Symbol& s, int row, double narrow, double ratio, F&& f) {
  f(false, kQuietNarrow * narrow);
  for (const auto& run : s.rows[static_cast<std::size_t>(row)])
    f(run.dark, s.two_widths && run.modules > 1 ? narrow * ratio : narrow * run.modules);
  f(false, kQuietNarrow * narrow);
}

// Draws one row of runs from dot x0 on into `bits` (w dots, packed eight to
// a byte, leftmost dot in the high bit). Each run's start flips the ink, so
// the row is its flips summed up: no branch per bar.
template <class Dots>
void draw_row(const std::vector<Symbol::Run>& runs, int x0, const Dots& dots, int w, std::vector<std::uint64_t>& edges,
              std::vector<std::uint8_t>& bits) {
  const std::size_t nbytes = static_cast<std::size_t>((w + 7) / 8);
  const std::size_t nwords = (nbytes + 7) / 8;
  edges.assign(nwords, 0);
  // The flips of the word being drawn stay in a register: x only grows.
  std::size_t at = 0;
  std::uint64_t word = 0;
  auto flip = [&](int x) {
    const std::size_t i = static_cast<std::size_t>(x) >> 6;
    if (i != at) {
      edges[at] = word;
      at = i;
      word = 0;
    }
    word ^= std::uint64_t{1} << (63 - (x & 63));
  };
  bool ink = false;
  int x = x0;
  for (const auto& run : runs) {
    if (x >= w) break;
    if (run.dark != ink) {
      flip(x);
      ink = run.dark;
    }
    x += dots(run);
  }
  if (ink && x < w) flip(x);
  if (nwords > 0) edges[at] ^= word;
  bits.resize(nbytes);
  std::uint64_t carry = 0;  // all ones while the ink is on across a word end
  for (std::size_t i = 0; i < nwords; ++i) {
    std::uint64_t v = edges[i];
    v ^= v >> 1;
    v ^= v >> 2;
    v ^= v >> 4;
    v ^= v >> 8;
    v ^= v >> 16;
    v ^= v >> 32;
    v ^= carry;
    carry = (v & 1) != 0 ? ~std::uint64_t{0} : 0;
    const std::size_t n = std::min<std::size_t>(8, nbytes - i * 8);
    for (std::size_t k = 0; k < n; ++k) bits[i * 8 + k] = static_cast<std::uint8_t>(v >> (56 - 8 * k));
  }
  // A run cut at the end of the row leaves no ink past it.
  if ((w & 7) != 0) bits[nbytes - 1] &= static_cast<std::uint8_t>(0xFFu << (8 - (w & 7)));
}

void le16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// ---------------------------------------------------------------- dot matrix

enum class Head { Epson9, Epson24, Ibm9, Ibm24, Toshiba, Oki };

class DotMatrix : public Driver {
 public:
  DotMatrix(Head head, Geometry g) : head_(head), g_(g) {}

  void line(const std::vector<DrawPiece>& pieces, const Settings& s, std::string& out) override {
    const int narrow = narrow_dots(s.density, g_.hdpi);
    const double ratio = wide_ratio(s.ratio);
    const int height = height_dots(s, g_);
    const std::uint64_t size = drawn_size(s.printer, narrow, s.ratio, height);
    // The symbols not drawn ahead are drawn here first, so that no pointer
    // into rasters_ is taken while it may still grow.
    std::size_t n = 0;
    for (const auto& p : pieces)
      if (p.symbol && !(p.drawn && p.drawn->size == size)) {
        if (n == rasters_.size()) rasters_.emplace_back();
        rasterize(*p.symbol, narrow, ratio, height, rasters_[n++]);
      }
    n = 0;
    line_rasters_.clear();
    for (const auto& p : pieces)
      if (p.symbol) line_rasters_.push_back(p.drawn && p.drawn->size == size ? &p.drawn->raster : &rasters_[n++]);

    out += pitch(s.cpi);
    out += band_spacing();
    const int bands = height / g_.band;
    std::string band;
    for (int b = 0; b < bands; ++b) {
      // One pass of the band; every pass prints the same bytes again.
      band.clear();
      std::size_t r = 0;
      for (const auto& p : pieces) {
        if (!p.symbol) continue;
        // The text on the first band; blanks in its place on the others.
        if (b == 0) band += p.text;
        else band.append(p.text.size(), ' ');
        // A band that meets the same dot rows as the one above it (every
        // band of a linear bar code) sends the same column bytes again.
        if (r == gfx_.size()) gfx_.emplace_back();
        Graphics& gx = gfx_[r];
        band_masks(*line_rasters_[r], b * g_.band, g_.band, masks_);
        if (b == 0 || masks_ != gx.masks) {
          gx.masks.swap(masks_);
          gx.bytes.clear();
          band_graphics(line_rasters_[r]->w, gx.masks, gx.bytes);
        }
        band += gx.bytes;
        ++r;
      }
      for (int pass = 0; pass < s.passes; ++pass) {
        if (pass > 0) out += '\r';
        out += band;
      }
      if (b + 1 < bands) out += "\r\n";
    }
    out += line_spacing(s.lpi);
    out += pieces.back().symbol ? std::string() : pieces.back().text;
  }

 private:
  std::string pitch(int cpi) const {
    switch (head_) {
      case Head::Epson9:
      case Head::Epson24:
        return cpi == 17 ? std::string{ESC, 'P', '\x0F'} : cpi == 12 ? std::string{'\x12', ESC, 'M'}
                                                                      : std::string{'\x12', ESC, 'P'};
      case Head::Ibm9:
      case Head::Ibm24:
        return cpi == 17 ? std::string{'\x0F'} : cpi == 12 ? std::string{'\x12', ESC, ':'} : std::string{'\x12'};
      case Head::Oki:
        return cpi == 17 ? std::string{'\x1D'} : cpi == 12 ? std::string{'\x1C'} : std::string{'\x1E'};
      case Head::Toshiba:
        // The Toshiba keeps the pitch of its panel; blanks stand in for the
        // text on later bands, so the bars stay in line whatever the pitch.
        return {};
    }
    return {};
  }

  std::string band_spacing() const {
    switch (head_) {
      case Head::Epson9:
      case Head::Ibm9: return {ESC, '3', static_cast<char>(24)};   // 24/216" = 8 dots at 1/72"
      case Head::Epson24: return {ESC, '3', static_cast<char>(24)};  // 24/180"
      case Head::Ibm24: return {ESC, '3', static_cast<char>(28)};    // 28/216", a hair under 24/180": bands overlap
      case Head::Toshiba: return std::string{ESC, 'L'} + "06";       // 6/48", a hair under 24/180"
      case Head::Oki: return {ESC, '%', '9', static_cast<char>(14)}; // 14/144" = 7 dots at 1/72"
    }
    return {};
  }

  std::string line_spacing(int lpi) const {
    switch (head_) {
      case Head::Epson9:
        return lpi == 8 ? std::string{ESC, '0'} : lpi == 10 ? std::string{ESC, '3', static_cast<char>(22)}
                                                            : std::string{ESC, '2'};
      case Head::Epson24:
        return lpi == 8 ? std::string{ESC, '0'} : lpi == 10 ? std::string{ESC, '3', static_cast<char>(18)}
                                                            : std::string{ESC, '2'};
      case Head::Ibm9:
      case Head::Ibm24:
        return lpi == 8 ? std::string{ESC, '0'}
               : lpi == 10 ? std::string{ESC, '3', static_cast<char>(22)}
                           : std::string{ESC, 'A', static_cast<char>(12), ESC, '2'};
      case Head::Toshiba: return std::string{ESC, 'L'} + (lpi == 8 ? "06" : lpi == 10 ? "05" : "08");
      case Head::Oki:
        return lpi == 8 ? std::string{ESC, '8'} : lpi == 10 ? std::string{ESC, '%', '9', static_cast<char>(14)}
                                                            : std::string{ESC, '6'};
    }
    return {};
  }

  // The stripes a band of n pins from line y0 crosses, each with the pins it
  // covers (bit n-1 is the top pin).
  struct PinMask {
    const std::uint8_t* bits;
    unsigned pins;
    bool operator==(const PinMask&) const = default;
  };
  static void band_masks(const Raster& r, int y0, int n, std::vector<PinMask>& out) {
    out.clear();
    for (const auto& st : r.stripes) {
      const int a = std::max(st.y0, y0);
      const int z = std::min(st.y1, y0 + n);
      if (a >= z) continue;
      unsigned pins = 0;
      for (int y = a; y < z; ++y) pins |= 1u << (n - 1 - (y - y0));
      out.push_back({st.bits.data(), pins});
    }
  }
  static unsigned column(const std::vector<PinMask>& masks, int x) {
    unsigned v = 0;
    for (const auto& m : masks)
      if (m.bits[x >> 3] & (0x80u >> (x & 7))) v |= m.pins;
    return v;
  }

  void band_graphics(int cols, const std::vector<PinMask>& masks, std::string& out) const {
    switch (head_) {
      case Head::Epson9:
      case Head::Ibm9:
        out += {ESC, 'L'};  // 120 dots per inch, 8 pins
        le16(out, cols);
        for (int x = 0; x < cols; ++x) out += static_cast<char>(column(masks, x));
        break;
      case Head::Epson24:
      case Head::Ibm24:
        if (head_ == Head::Epson24) {
          out += {ESC, '*', static_cast<char>(39)};  // 180 dots per inch, 24 pins
          le16(out, cols);
        } else {
          out += {ESC, '[', 'g'};  // count includes the mode byte; mode 11 is 180 dpi, 24 pins
          le16(out, cols * 3 + 1);
          out += static_cast<char>(11);
        }
        for (int x = 0; x < cols; ++x) {
          const unsigned v = column(masks, x);
          const char b[3] = {static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                             static_cast<char>(v & 0xFF)};
          out.append(b, 3);
        }
        break;
      case Head::Toshiba: {
        // ESC ; and four decimal digits of columns; each column in four
        // printable bytes of six dots, 0x40 added.
        char count[8];
        std::snprintf(count, sizeof count, "%04d", cols);
        out += {ESC, ';'};
        out += count;
        for (int x = 0; x < cols; ++x) {
          const unsigned v = column(masks, x);
          char b[4];
          for (int k = 3; k >= 0; --k) b[3 - k] = static_cast<char>(0x40 | ((v >> (6 * k)) & 0x3F));
          out.append(b, 4);
        }
        break;
      }
      case Head::Oki: {
        // ETX enters graphics; each column a byte with bit 7 set and the
        // seven pins in bits 0 (top) to 6; ETX STX leaves.
        out += '\x03';
        for (int x = 0; x < cols; ++x) {
          const unsigned v = column(masks, x);
          unsigned rev = 0;
          for (int i = 0; i < 7; ++i)
            if (v & (1u << (6 - i))) rev |= 1u << i;
          out += static_cast<char>(0x80 | rev);
        }
        out += "\x03\x02";
        break;
      }
    }
  }

  bool draw_ahead(const Symbol& sym, const Settings& s, Drawn& into) const override {
    const int narrow = narrow_dots(s.density, g_.hdpi);
    const int height = height_dots(s, g_);
    rasterize(sym, narrow, wide_ratio(s.ratio), height, into.raster);
    into.size = drawn_size(s.printer, narrow, s.ratio, height);
    return true;
  }

  Head head_;
  Geometry g_;
  std::vector<Raster> rasters_;  // the line's symbols, buffers kept from line to line
  std::vector<const Raster*> line_rasters_;  // each symbol's dots: drawn ahead or in rasters_
  // The last band's graphics of each of the line's symbols, with the dot
  // rows it was made from.
  struct Graphics {
    std::vector<PinMask> masks;
    std::string bytes;
  };
  std::vector<Graphics> gfx_;
  std::vector<PinMask> masks_;  // scratch
};

// ---------------------------------------------------------------- HP PCL

}  // namespace

namespace {
// Whether each of eight bytes differs from the one beside it.
bool all_differ8(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  const std::uint64_t d = x ^ y;  // a zero byte where the two agree
  constexpr std::uint64_t kLow = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  return ((d - kLow) & ~d & kHigh) == 0;
}
}  // namespace

std::uint64_t drawn_size(int printer, int narrow, int ratio, int height) {
  // Each part well inside 16 bits (the tallest bars are 750 dots); 1 up front
  // so that no size is 0, which means "not drawn".
  const auto part = [](int v) { return static_cast<std::uint64_t>(v) & 0xFFFF; };
  return (std::uint64_t{1} << 63) | (part(printer) << 48) | (part(narrow) << 32) | (part(ratio) << 16) | part(height);
}

// Delta rows: each run of up to eight changed bytes is a command byte (count
// - 1 in the top three bits, the offset from the end of the last run in the
// low five, 31 and further offset bytes for more) and the new bytes.
void pcl_delta_row(const std::uint8_t* seed, const std::uint8_t* row, std::size_t n, std::string& out) {
  std::size_t i = 0;
  std::size_t last = 0;
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (i + 8 <= n && all_differ8(seed + i, row + i)) j = i + 8;  // a bar code changes most bytes
    while (j < n && j - i < 8 && row[j] != seed[j]) ++j;
    std::size_t offset = i - last;
    out += static_cast<char>(((j - i - 1) << 5) | std::min<std::size_t>(offset, 31));
    if (offset >= 31) {
      for (offset -= 31; offset >= 255; offset -= 255) out += '\xFF';
      out += static_cast<char>(offset);
    }
    out.append(reinterpret_cast<const char*>(row + i), j - i);
    i = j;
    last = j;
  }
}

namespace {

class Pcl : public Driver {
 public:
  enum class Kind { Macro, Inline, DeskJet };
  Pcl(Kind kind, int dpi) : kind_(kind), dpi_(dpi) {}

  void line(const std::vector<DrawPiece>& pieces, const Settings& s, std::string& out) override {
    keys_.clear();
    for (const auto& p : pieces)
      if (p.symbol) keys_.push_back(p.key);
    plan(keys_, s, plan_);
    line_from(pieces, s, plan_, out);
  }

  void plan(const std::vector<std::string>& keys, const Settings& s, LinePlan& into) override {
    into.uses.clear();
    if (kind_ != Kind::Macro) return;
    const int narrow = narrow_dots(s.density, dpi_);
    const int height = height_dots(s, Geometry{dpi_, dpi_, 0});
    for (const auto& k : keys) {
      key_ = k;
      for (int v : {narrow, static_cast<int>(s.ratio), height}) {
        key_ += '|';
        append_num(key_, v);
      }
      LinePlan::Use& u = into.uses.emplace_back();
      auto it = macros_.find(key_);
      if (it == macros_.end()) {
        if (macros_.size() >= 32) {
          u.drop = true;  // our temporary macros go, all together
          macros_.clear();
        }
        u.define = true;
        u.id = next_id_++;
        if (next_id_ > 32000) next_id_ = 1;
        macros_.emplace(key_, u.id);
      } else {
        u.id = it->second;
      }
    }
  }

  bool line_from(const std::vector<DrawPiece>& pieces, const Settings& s, const LinePlan& plan,
                 std::string& out) override {
    const int narrow = narrow_dots(s.density, dpi_);
    const double ratio = wide_ratio(s.ratio);
    const int height = height_dots(s, Geometry{dpi_, dpi_, 0});
    const std::uint64_t size = drawn_size(s.printer, narrow, s.ratio, height);
    pcl(out, "&l", s.lpi, 'D');
    pcl(out, "(s", s.cpi, 'H');
    std::size_t use = 0;
    for (const auto& p : pieces) {
      out += p.text;
      if (!p.symbol) continue;
      const Drawn* ahead = p.drawn && p.drawn->size == size ? p.drawn : nullptr;
      int width = 0;
      if (kind_ == Kind::Macro) {
        const LinePlan::Use u = use < plan.uses.size() ? plan.uses[use++] : LinePlan::Use{};
        if (u.drop) out += "\x1B&f7X";
        if (u.define) {
          pcl(out, "&f", u.id, 'Y');
          out += "\x1B&f0X";
          width = draw(p, ahead, narrow, ratio, height, out);
          out += "\x1B&f1X";
        } else {
          width = ahead ? ahead->raster.w : raster_width(*p.symbol, narrow, ratio);
        }
        out += "\x1B&f0S";
        pcl(out, "&f", u.id, 'Y');
        out += "\x1B&f3X\x1B&f1S";
      } else {
        out += "\x1B&f0S";
        width = draw(p, ahead, narrow, ratio, height, out);
        out += "\x1B&f1S";
      }
      // Move right past the bars, in units of 1/300".
      out += {ESC, '*', 'p', '+'};
      append_num(out, (width * 300 + dpi_ - 1) / dpi_);
      out += 'X';
    }
    out += {ESC, '*', 'p', '+'};
    append_num(out, (height * 300 + dpi_ - 1) / dpi_);
    out += 'Y';
    return true;
  }

  void finish(std::string& out) override {
    if (!macros_.empty()) pcl(out, "&f", 7, 'X');
    macros_.clear();
  }

 private:
  bool draw_ahead(const Symbol& sym, const Settings& s, Drawn& into) const override {
    const int narrow = narrow_dots(s.density, dpi_);
    const int height = height_dots(s, Geometry{dpi_, dpi_, 0});
    // A line takes only the bytes and the width: the dots are drawn in the
    // thread's own scratch, kept from symbol to symbol.
    thread_local Raster dots;
    thread_local Scratch scratch;
    thread_local std::string bytes;
    rasterize(sym, narrow, wide_ratio(s.ratio), height, dots);
    bytes.clear();
    raster(kind_, dpi_, dots, scratch, bytes);
    into.bytes.assign(bytes);  // one allocation of the size it needs
    into.raster.w = dots.w;
    into.raster.h = dots.h;
    into.raster.stripes.clear();
    into.size = drawn_size(s.printer, narrow, s.ratio, height);
    return true;
  }

  // The raster's bytes of one piece, drawn ahead or here; gives its width in dots.
  int draw(const DrawPiece& p, const Drawn* ahead, int narrow, double ratio, int height, std::string& out) {
    if (ahead) {
      out += ahead->bytes;
      return ahead->raster.w;
    }
    rasterize(*p.symbol, narrow, ratio, height, raster_);
    raster(kind_, dpi_, raster_, scratch_, out);
    return raster_.w;
  }

  struct Scratch {
    std::string delta;
    std::string repeats;  // empty delta rows, as many as the tallest raster yet
    std::vector<std::uint8_t> seed;
  };

  // The raster of one symbol in delta-row compression: each distinct dot
  // row once, and an empty row for every line that repeats it.
  static void raster(Kind kind, int dpi, const Raster& r, Scratch& x, std::string& out) {
    const std::size_t bytes = r.row_bytes();
    pcl(out, "*t", dpi, 'R');
    if (kind == Kind::DeskJet) pcl(out, "*r", r.w, 'S');
    pcl(out, "*b", 3, 'M');
    pcl(out, "*r", 1, 'A');
    x.seed.assign(bytes, 0);  // the printer's seed row starts blank
    constexpr std::string_view kRepeat = "\x1B*b0W";
    for (const auto& st : r.stripes) {
      x.delta.clear();
      pcl_delta_row(x.seed.data(), st.bits.data(), bytes, x.delta);
      pcl(out, "*b", static_cast<long>(x.delta.size()), 'W');
      out += x.delta;
      const auto more = static_cast<std::size_t>(st.y1 - st.y0 - 1);
      while (x.repeats.size() < more * kRepeat.size()) x.repeats += kRepeat;
      out.append(x.repeats, 0, more * kRepeat.size());
      x.seed = st.bits;
    }
    // The end that also sets the compression back to none.
    out += kind == Kind::DeskJet ? std::string_view("\x1B*rbC") : std::string_view("\x1B*rC");
  }

  Kind kind_;
  int dpi_;
  std::unordered_map<std::string, int> macros_;  // key and size: the macro's id
  std::vector<std::string> keys_;                // scratch of line()
  LinePlan plan_;
  int next_id_ = 1;
  // Scratch, kept from line to line.
  Raster raster_;
  std::string key_;
  Scratch scratch_;
};

// ---------------------------------------------------------------- PostScript

// Turns the whole output into a PostScript document: text in Courier at the
// pitch and line spacing of the settings, form feeds as page ends, bars as
// filled rectangles. US Letter, a quarter-inch margin.
class PostScript : public Driver {
 public:
  void line(const std::vector<DrawPiece>& pieces, const Settings& s, std::string& out) override {
    cpi_ = s.cpi;
    lpi_ = s.lpi;
    const double narrow = s.density * 72.0 / 120.0;
    const double ratio = wide_ratio(s.ratio);
    const double height = s.height * 9.0;
    for (const auto& p : pieces) {
      if (!p.symbol) {
        y_ -= height;  // the next line goes below the bars
        text(p.text, out);
        continue;
      }
      text(p.text, out);
      flush_run(out);
      start_page(out);
      double x = x_;
      const Symbol& sym = *p.symbol;
      double y_top = y_;
      char buf[96];
      for (std::size_t row = 0; row < sym.rows.size(); ++row) {
        const double rh = height * sym.row_share[row];
        double cx = x;
        for (const auto& e : elements(sym, static_cast<int>(row), narrow, ratio)) {
          if (e.dark) {
            std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f %.3f R\n", cx, y_top - rh, e.width, rh);
            out += buf;
          }
          cx += e.width;
        }
        y_top -= rh;
        x_end_ = cx;
      }
      x_ = x_end_;
    }
  }

  void plain(std::string_view bytes, std::string& out) override { text(bytes, out); }
  // Its document changes with every write: no line is drawn apart.
  bool line_from(const std::vector<DrawPiece>&, const Settings&, const LinePlan&, std::string&) override {
    return false;
  }

  void finish(std::string& out) override {
    flush_run(out);
    if (!started_) {
      header(out);
    }
    if (page_open_) end_page(out);
    out += "%%Trailer\n%%Pages: " + num(pages_) + "\n%%EOF\n";
    started_ = false;
    pages_ = 0;
  }

 private:
  static constexpr double kLeft = 18.0;
  static constexpr double kTop = 792.0 - 18.0;
  static constexpr double kBottom = 18.0;

  double line_height() const { return 72.0 / lpi_; }
  double char_width() const { return 72.0 / cpi_; }

  void header(std::string& out) {
    out += "%!PS-Adobe-3.0\n%%Creator: Vorlane!\n%%Pages: (atend)\n%%BoundingBox: 0 0 612 792\n%%EndComments\n";
    out += "/R { rectfill } bind def\n%%EndProlog\n";
    started_ = true;
  }

  void start_page(std::string& out) {
    if (!started_) header(out);
    if (page_open_) return;
    ++pages_;
    out += "%%Page: " + num(pages_) + " " + num(pages_) + "\n";
    page_open_ = true;
    font_cpi_ = 0;
    x_ = kLeft;
    y_ = kTop - line_height();
  }

  void end_page(std::string& out) {
    flush_run(out);
    out += "showpage\n";
    page_open_ = false;
  }

  void set_font(std::string& out) {
    if (font_cpi_ == cpi_) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "/Courier findfont %.3f scalefont setfont\n", char_width() / 0.6);
    out += buf;
    font_cpi_ = cpi_;
  }

  void flush_run(std::string& out) {
    if (run_.empty()) return;
    set_font(out);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f %.3f moveto (", run_x_, y_);
    out += buf;
    out += run_;
    out += ") show\n";
    run_.clear();
  }

  void text(std::string_view bytes, std::string& out) {
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\r') {
        flush_run(out);
        x_ = kLeft;
      } else if (c == '\n') {
        flush_run(out);
        if (!page_open_) start_page(out);
        y_ -= line_height();
        if (y_ < kBottom) end_page(out);
      } else if (c == '\f') {
        if (!page_open_) start_page(out);
        end_page(out);
      } else if (c >= 0x20) {
        if (!page_open_) start_page(out);
        if (run_.empty()) run_x_ = x_;
        if (c == '(' || c == ')' || c == '\\') {
          run_ += '\\';
          run_ += ch;
        } else if (c < 0x7F) {
          run_ += ch;
        } else {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          run_ += buf;
        }
        x_ += char_width();
      }
    }
  }

  bool started_ = false;
  bool page_open_ = false;
  int pages_ = 0;
  int cpi_ = 10;
  int lpi_ = 6;
  int font_cpi_ = 0;
  double x_ = kLeft;
  double y_ = 0;
  double x_end_ = 0;
  double run_x_ = 0;
  std::string run_;
};

}  // namespace

double wide_ratio(int ratio) { return ratio == 1 ? 2.0 : ratio == 2 ? 2.5 : 3.0; }

std::vector<Element> elements(const Symbol& s, int row, double narrow, double ratio) {
  std::vector<Element> out;
  each_element(s, row, narrow, ratio, [&](bool dark, double w) { out.push_back({dark, w}); });
  return out;
}

double symbol_width(const Symbol& s, double narrow, double ratio) {
  // Whole dots and wide elements of whole or half dots add up without
  // rounding in any order: counted, not summed element by element.
  const bool exact = narrow == std::floor(narrow) && narrow * ratio * 2 == std::floor(narrow * ratio * 2) &&
                     narrow < 1e6 && !s.rows.empty();
  if (exact) {
    const auto runs = static_cast<double>(s.rows.front().size());
    if (!s.two_widths) return narrow * (2 * kQuietNarrow + s.width);
    return narrow * (2 * kQuietNarrow + runs - s.wide_runs) + s.wide_runs * (narrow * ratio);
  }
  double w = 0;
  each_element(s, 0, narrow, ratio, [&](bool, double e) { w += e; });
  return w;
}

Geometry geometry(int printer) {
  switch (printer) {
    case kEpson9:
    case kProPrinter9: return {120, 72, 8};
    case kEpson24:
    case kProPrinter24:
    case kToshiba24: return {180, 180, 24};
    case kOkidata: return {72, 72, 7};
    case kLaserJet150:
    case kLaserJet150Inline:
    case kDeskJet150: return {150, 150, 0};
    case kLaserJet300:
    case kLaserJet300Inline:
    case kDeskJet300: return {300, 300, 0};
    case kLaserJet600Inline: return {600, 600, 0};
    case kPostScript: return {720, 720, 0};
    default: return {};
  }
}

int narrow_dots(int density, int hdpi) {
  const long d = std::lround(density * hdpi / 120.0);
  return d < 1 ? 1 : static_cast<int>(d);
}

int height_dots(const Settings& s, const Geometry& g) {
  if (g.band > 0) return s.height * g.band;
  return (s.height * g.vdpi + 7) / 8;
}

int raster_width(const Symbol& s, int narrow, double ratio) {
  const int quiet = kQuietNarrow * narrow;
  const int wide = static_cast<int>(std::lround(narrow * ratio));
  const int runs = static_cast<int>(s.rows.front().size());
  return 2 * quiet + (s.two_widths ? s.wide_runs * wide + (runs - s.wide_runs) * narrow : narrow * s.width);
}

void rasterize(const Symbol& s, int narrow, double ratio, int height, Raster& r) {
  r.h = height;
  // Element widths in whole dots, each_element's widths rounded; every row
  // of a symbol has the same columns, so the first row fixes the width.
  const int quiet = kQuietNarrow * narrow;
  const int wide = static_cast<int>(std::lround(narrow * ratio));
  // Element widths in dots without a branch a bar: a two-width symbology's
  // runs are narrow (one module) or wide, the others so many modules.
  const int widths[2] = {narrow, wide};
  const bool two = s.two_widths;
  auto dots = [&](const Symbol::Run& run) { return two ? widths[run.modules > 1] : narrow * run.modules; };
  r.w = raster_width(s, narrow, ratio);
  std::size_t used = 0;  // stripes filled; the others keep their buffers for the next symbol
  int y = 0;
  double acc = 0;
  for (std::size_t row = 0; row < s.rows.size(); ++row) {
    acc += s.row_share[row] * height;
    const int y_end = row + 1 == s.rows.size() ? height : static_cast<int>(std::lround(acc));
    if (y_end <= y) continue;
    if (used == r.stripes.size()) r.stripes.emplace_back();
    Raster::Stripe& st = r.stripes[used];
    draw_row(s.rows[row], quiet, dots, r.w, r.edges, st.bits);
    if (used > 0 && r.stripes[used - 1].bits == st.bits) {
      r.stripes[used - 1].y1 = y_end;
    } else {
      st.y0 = y;
      st.y1 = y_end;
      ++used;
    }
    y = y_end;
  }
  r.stripes.resize(used);
}

std::unique_ptr<Driver> make_driver(int printer) {
  const Geometry g = geometry(printer);
  switch (printer) {
    case kEpson9: return std::make_unique<DotMatrix>(Head::Epson9, g);
    case kEpson24: return std::make_unique<DotMatrix>(Head::Epson24, g);
    case kProPrinter9: return std::make_unique<DotMatrix>(Head::Ibm9, g);
    case kProPrinter24: return std::make_unique<DotMatrix>(Head::Ibm24, g);
    case kToshiba24: return std::make_unique<DotMatrix>(Head::Toshiba, g);
    case kOkidata: return std::make_unique<DotMatrix>(Head::Oki, g);
    case kLaserJet150:
    case kLaserJet300: return std::make_unique<Pcl>(Pcl::Kind::Macro, g.hdpi);
    case kLaserJet150Inline:
    case kLaserJet300Inline:
    case kLaserJet600Inline: return std::make_unique<Pcl>(Pcl::Kind::Inline, g.hdpi);
    case kDeskJet150:
    case kDeskJet300: return std::make_unique<Pcl>(Pcl::Kind::DeskJet, g.hdpi);
    case kPostScript: return std::make_unique<PostScript>();
    default: return nullptr;
  }
}

}  // namespace bc
