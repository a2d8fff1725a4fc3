#include "services/barcode/graphics.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace bc {

namespace {

constexpr int kQuietNarrow = 10;
constexpr char ESC = '\x1B';

std::string num(long v) { return std::to_string(v); }

void le16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The text of a piece on the bands after the first: blanks in its place.
std::string blanks_for(const std::string& text) { return std::string(text.size(), ' '); }

// ---------------------------------------------------------------- dot matrix

enum class Head { Epson9, Epson24, Ibm9, Ibm24, Toshiba, Oki };

class DotMatrix : public Driver {
 public:
  DotMatrix(Head head, Geometry g) : head_(head), g_(g) {}

  void line(const std::vector<DrawPiece>& pieces, const Settings& s, std::string& out) override {
    const int narrow = narrow_dots(s.density, g_.hdpi);
    const double ratio = wide_ratio(s.ratio);
    const int height = height_dots(s, g_);
    std::vector<Raster> rasters;
    for (const auto& p : pieces)
      if (p.symbol) rasters.push_back(rasterize(*p.symbol, narrow, ratio, height));

    out += pitch(s.cpi);
    out += band_spacing();
    const int bands = height / g_.band;
    for (int b = 0; b < bands; ++b) {
      for (int pass = 0; pass < s.passes; ++pass) {
        if (pass > 0) out += '\r';
        std::size_t r = 0;
        for (const auto& p : pieces) {
          if (!p.symbol) continue;
          out += b == 0 ? p.text : blanks_for(p.text);
          band_graphics(rasters[r++], b * g_.band, out);
        }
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

  // Pins of column x for the dots y0 .. y0+n-1, top pin first in the
  // returned bits (bit n-1 is the top).
  static unsigned column(const Raster& r, int x, int y0, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
      v <<= 1;
      const int y = y0 + i;
      if (y < r.h && r.at(x, y)) v |= 1;
    }
    return v;
  }

  void band_graphics(const Raster& r, int y0, std::string& out) const {
    const int cols = r.w;
    switch (head_) {
      case Head::Epson9:
      case Head::Ibm9:
        out += {ESC, 'L'};  // 120 dots per inch, 8 pins
        le16(out, cols);
        for (int x = 0; x < cols; ++x) out += static_cast<char>(column(r, x, y0, 8));
        break;
      case Head::Epson24:
        out += {ESC, '*', static_cast<char>(39)};  // 180 dots per inch, 24 pins
        le16(out, cols);
        for (int x = 0; x < cols; ++x) {
          const unsigned v = column(r, x, y0, 24);
          out += static_cast<char>((v >> 16) & 0xFF);
          out += static_cast<char>((v >> 8) & 0xFF);
          out += static_cast<char>(v & 0xFF);
        }
        break;
      case Head::Ibm24:
        out += {ESC, '[', 'g'};  // count includes the mode byte; mode 11 is 180 dpi, 24 pins
        le16(out, cols * 3 + 1);
        out += static_cast<char>(11);
        for (int x = 0; x < cols; ++x) {
          const unsigned v = column(r, x, y0, 24);
          out += static_cast<char>((v >> 16) & 0xFF);
          out += static_cast<char>((v >> 8) & 0xFF);
          out += static_cast<char>(v & 0xFF);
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
          const unsigned v = column(r, x, y0, 24);
          for (int k = 3; k >= 0; --k) out += static_cast<char>(0x40 | ((v >> (6 * k)) & 0x3F));
        }
        break;
      }
      case Head::Oki: {
        // ETX enters graphics; each column a byte with bit 7 set and the
        // seven pins in bits 0 (top) to 6; ETX STX leaves.
        out += '\x03';
        for (int x = 0; x < cols; ++x) {
          const unsigned v = column(r, x, y0, 7);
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

  Head head_;
  Geometry g_;
};

// ---------------------------------------------------------------- HP PCL

std::string packbits(const std::uint8_t* row, std::size_t n) {
  std::string out;
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out += static_cast<char>(static_cast<int>(257 - run) & 0xFF);
      out += static_cast<char>(row[i]);
      i += run;
      continue;
    }
    std::size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1])) ++lit;
    out += static_cast<char>(lit - 1);
    out.append(reinterpret_cast<const char*>(row + i), lit);
    i += lit;
  }
  return out;
}

class Pcl : public Driver {
 public:
  enum class Kind { Macro, Inline, DeskJet };
  Pcl(Kind kind, int dpi) : kind_(kind), dpi_(dpi) {}

  void line(const std::vector<DrawPiece>& pieces, const Settings& s, std::string& out) override {
    const int narrow = narrow_dots(s.density, dpi_);
    const double ratio = wide_ratio(s.ratio);
    const Geometry g{dpi_, dpi_, 0};
    const int height = height_dots(s, g);
    out += std::string{ESC, '&', 'l'} + num(s.lpi) + "D";
    out += std::string{ESC, '(', 's'} + num(s.cpi) + "H";
    for (const auto& p : pieces) {
      out += p.text;
      if (!p.symbol) continue;
      const Raster r = rasterize(*p.symbol, narrow, ratio, height);
      if (kind_ == Kind::Macro) {
        const std::string key = p.key + "|" + num(narrow) + "|" + num(s.ratio) + "|" + num(height);
        auto it = macros_.find(key);
        if (it == macros_.end()) {
          if (macros_.size() >= 32) {
            out += std::string{ESC, '&', 'f'} + "7X";  // drop our temporary macros
            macros_.clear();
          }
          const int id = next_id_++;
          if (next_id_ > 32000) next_id_ = 1;
          out += std::string{ESC, '&', 'f'} + num(id) + "Y" + ESC + "&f0X";
          raster(r, out);
          out += std::string{ESC, '&', 'f'} + "1X";
          it = macros_.emplace(key, id).first;
        }
        out += std::string{ESC, '&', 'f'} + "0S";
        out += std::string{ESC, '&', 'f'} + num(it->second) + "Y" + ESC + "&f3X";
        out += std::string{ESC, '&', 'f'} + "1S";
      } else {
        out += std::string{ESC, '&', 'f'} + "0S";
        raster(r, out);
        out += std::string{ESC, '&', 'f'} + "1S";
      }
      // Move right past the bars, in units of 1/300".
      out += std::string{ESC, '*', 'p', '+'} + num((r.w * 300 + dpi_ - 1) / dpi_) + "X";
    }
    out += std::string{ESC, '*', 'p', '+'} + num((height * 300 + dpi_ - 1) / dpi_) + "Y";
  }

  void finish(std::string& out) override {
    if (!macros_.empty()) out += std::string{ESC, '&', 'f'} + "7X";
    macros_.clear();
  }

 private:
  void raster(const Raster& r, std::string& out) const {
    const std::size_t bytes = static_cast<std::size_t>((r.w + 7) / 8);
    out += std::string{ESC, '*', 't'} + num(dpi_) + "R";
    if (kind_ == Kind::DeskJet) {
      out += std::string{ESC, '*', 'r'} + num(r.w) + "S";
      out += std::string{ESC, '*', 'b'} + "2M";
    }
    out += std::string{ESC, '*', 'r'} + "1A";
    std::vector<std::uint8_t> row(bytes);
    for (int y = 0; y < r.h; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < r.w; ++x)
        if (r.at(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      if (kind_ == Kind::DeskJet) {
        const std::string packed = packbits(row.data(), row.size());
        out += std::string{ESC, '*', 'b'} + num(static_cast<long>(packed.size())) + "W" + packed;
      } else {
        out += std::string{ESC, '*', 'b'} + num(static_cast<long>(bytes)) + "W";
        out.append(reinterpret_cast<const char*>(row.data()), row.size());
      }
    }
    out += kind_ == Kind::DeskJet ? std::string{ESC, '*', 'r', 'b', 'C'} : std::string{ESC, '*', 'r', 'B'};
  }

  Kind kind_;
  int dpi_;
  std::map<std::string, int> macros_;
  int next_id_ = 1;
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
  out.push_back({false, kQuietNarrow * narrow});
  const auto& r = s.rows[static_cast<std::size_t>(row)];
  int x = 0;
  while (x < s.width) {
    const bool dark = r[static_cast<std::size_t>(x)];
    int len = 1;
    while (x + len < s.width && r[static_cast<std::size_t>(x + len)] == dark) ++len;
    const double w = s.two_widths && len > 1 ? narrow * ratio : narrow * len;
    out.push_back({dark, w});
    x += len;
  }
  out.push_back({false, kQuietNarrow * narrow});
  return out;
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

Raster rasterize(const Symbol& s, int narrow, double ratio, int height) {
  Raster r;
  // Element widths in whole dots; every row of a symbol has the same
  // columns, so the first row's widths fix the raster's width.
  std::vector<std::vector<int>> widths;
  for (int row = 0; row < static_cast<int>(s.rows.size()); ++row) {
    std::vector<int> w;
    for (const auto& e : elements(s, row, narrow, ratio)) w.push_back(static_cast<int>(std::lround(e.width)));
    widths.push_back(std::move(w));
  }
  int total = 0;
  for (int w : widths.front()) total += w;
  r.w = total;
  r.h = height;
  r.px.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
  int y = 0;
  double acc = 0;
  for (std::size_t row = 0; row < s.rows.size(); ++row) {
    acc += s.row_share[row] * height;
    const int y_end = row + 1 == s.rows.size() ? height : static_cast<int>(std::lround(acc));
    const auto els = elements(s, static_cast<int>(row), narrow, ratio);
    int x = 0;
    for (std::size_t i = 0; i < els.size(); ++i) {
      const int w = widths[row][i];
      if (els[i].dark)
        for (int yy = y; yy < y_end; ++yy)
          for (int xx = x; xx < x + w && xx < r.w; ++xx)
            r.px[static_cast<std::size_t>(yy) * static_cast<std::size_t>(r.w) + static_cast<std::size_t>(xx)] = 1;
      x += w;
    }
    y = y_end;
  }
  return r;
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
