#pragma once
// Drawing symbols as printer graphics.
//
// Sizes, for every printer:
//   narrow element  density x 1/120 inch, rounded to the printer's dots (at least one dot);
//   wide element    narrow x 2, 2.5 or 3 for ratio 1, 2 or 3 (two-width symbologies only);
//   quiet zone      10 narrow elements on each side;
//   bar height      height x one print-head band (8 dots at 1/72" on the 9-pin printers, 24 at
//                   1/180" on the 24-pin ones, 7 at 1/72" on the Okidata) or height x 1/8 inch on
//                   the page printers.
//
// Dot-matrix lines print their text, then the bars band by band (each band `passes` times over),
// with the line spacing of one band, and end with the spacing of the lines-per-inch setting. Page
// printers (PCL, PostScript) hang the bars from the line's baseline and move the next line down
// below them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/barcode/settings.h"
#include "services/barcode/symbol.h"

namespace bc {

// A symbol in dots: its distinct dot rows, each packed eight dots to a byte
// (leftmost dot in the high bit) with the raster lines it fills. A linear bar
// code is one dot row over its whole height, POSTNET two; the drivers send a
// row once and repeat it rather than rebuild it line by line.
struct Raster {
  struct Stripe {
    int y0 = 0;  // raster lines y0 .. y1-1
    int y1 = 0;
    std::vector<std::uint8_t> bits;  // row_bytes() bytes
  };
  int w = 0;
  int h = 0;
  std::vector<Stripe> stripes;  // top to bottom, covering 0 .. h
  std::vector<std::uint64_t> edges;  // scratch of the drawing

  std::size_t row_bytes() const { return static_cast<std::size_t>((w + 7) / 8); }
};

// Widths of a row's elements: light and dark alternating, starting light
// (the quiet zone), in units of `narrow`.
struct Element {
  bool dark;
  double width;
};
std::vector<Element> elements(const Symbol& s, int row, double narrow, double ratio);
// The width of a symbol's first row, quiet zones included, in units of `narrow`.
double symbol_width(const Symbol& s, double narrow, double ratio);

// The wide-to-narrow ratio of a ratio setting.
double wide_ratio(int ratio);

struct Geometry {
  int hdpi = 0;  // horizontal dots per inch
  int vdpi = 0;  // vertical dots per inch
  int band = 0;  // dots per print-head band (0: page printer)
};
Geometry geometry(int printer);

int narrow_dots(int density, int hdpi);
int height_dots(const Settings& s, const Geometry& g);

// The width in dots of `s` drawn at these sizes, quiet zones included.
int raster_width(const Symbol& s, int narrow, double ratio);
// Draws `s` into `out`, reusing its buffers.
void rasterize(const Symbol& s, int narrow, double ratio, int height, Raster& out);

// PCL delta-row compression (mode 3): `row` as changes to `seed`, the row
// before it (n bytes each), appended to `out`. A row equal to its seed gives
// no bytes: the printer repeats the seed row.
void pcl_delta_row(const std::uint8_t* seed, const std::uint8_t* row, std::size_t n, std::string& out);

// A symbol drawn ahead of its line for one size (Driver::draw_ahead).
struct Drawn {
  std::uint64_t size = 0;  // drawn_size() of what it was drawn for; 0: not drawn
  Raster raster;
  std::string bytes;  // the printer's own bytes of the raster, where its driver keeps them
};
// The printer and the size a symbol is drawn at, as one value.
std::uint64_t drawn_size(int printer, int narrow, int ratio, int height);

// One print line with its bar codes, already encoded.
struct DrawPiece {
  std::string text;
  const Symbol* symbol = nullptr;  // null for the tail
  const Drawn* drawn = nullptr;    // the symbol drawn ahead, if it was
  std::string key;                 // identifies the symbol (the macro cache)
};

// How a line uses what its printer keeps from line to line (the PCL macros):
// one entry a bar code of the line, in order. The one driver that prints a
// run makes it for each line in turn (Driver::plan); the line itself can then
// be drawn from it by any driver of that printer, on any thread.
struct LinePlan {
  struct Use {
    bool drop = false;    // the macros kept so far are dropped first
    bool define = false;  // the bar code is defined as macro `id` here
    int id = 0;
  };
  std::vector<Use> uses;
};

// A printer's drawing of caught lines. One Driver lives for one set-up.
class Driver {
 public:
  virtual ~Driver() = default;
  // Bytes for one caught line.
  virtual void line(const std::vector<DrawPiece>& pieces, const Settings& s, std::string& out) = 0;
  // Moves the driver on as line() would for a line with the bar codes of
  // these library keys, in order, and says how that line uses it; nothing
  // for a printer that keeps nothing from line to line.
  virtual void plan(const std::vector<std::string>& keys, const Settings& s, LinePlan& into) {
    (void)keys, (void)s;
    into.uses.clear();
  }
  // Bytes for a caught line from its plan, the driver's own state left as
  // it is (a driver of the thread's own). False for a printer whose lines
  // cannot be drawn apart from the run.
  virtual bool line_from(const std::vector<DrawPiece>& pieces, const Settings& s, const LinePlan& plan,
                         std::string& out) {
    (void)plan;
    line(pieces, s, out);
    return true;
  }
  // Bytes for a write that carries no command (most printers: unchanged).
  virtual void plain(std::string_view bytes, std::string& out) { out.append(bytes); }
  // What the end of the output still needs.
  virtual void finish(std::string& out) { (void)out; }
  // Draws `sym` as line() would at the settings `s`, into `into`, before its
  // line comes: on any thread, touching nothing of the driver's own. A
  // line() that meets a piece drawn for its size takes that drawing. False
  // for a driver that draws in line only.
  virtual bool draw_ahead(const Symbol& sym, const Settings& s, Drawn& into) const {
    (void)sym, (void)s, (void)into;
    return false;
  }
};

// The driver of a library printer code (1..14); null for an unknown code.
std::unique_ptr<Driver> make_driver(int printer);

}  // namespace bc
