// Rebuilds from a printer's byte stream the dots it would put on paper, and reads bar codes back
// from those dots. read_output picks a dot-matrix or a PCL interpreter by printer number; both
// walk the bytes with a Cursor, track a print position and mark ink through Page::set, while
// render_postscript fills the same Page from a Ghostscript image. decode_all then cuts a finished
// page into pieces for zxing, and runs measures one row of dots. The macro must come before the
// zxing header, so that text() yields the std::string that decode_one returns.
#define ZX_USE_UTF8 1
#include "tests/barcode/readers.h"

#include <ZXing/ReadBarcode.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace bctest {

// Grows the page to reach the dot, so w and h end at the furthest ink and the readers need no
// paper size. Dots left of or above the origin are dropped silently.
void Page::set(int x, int y) {
  if (x < 0 || y < 0) return;
  if (y >= h) {
    // New rows get the old width here; the block below then widens old and new rows together. That
    // keeps the page rectangular, which at() relies on when it checks x against w alone.
    rows.resize(static_cast<std::size_t>(y + 1), std::vector<std::uint8_t>(static_cast<std::size_t>(w), 0));
    h = y + 1;
  }
  if (x >= w) {
    w = x + 1;
    for (auto& r : rows) r.resize(static_cast<std::size_t>(w), 0);
  }
  rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 1;
}

bool Page::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != 0;
}

// Both sides get the margin: a 100 by 20 page with margin 40 gives gw 180 and gh 100. An empty
// page still yields a blank image of the margins.
std::vector<std::uint8_t> Page::grey(int margin, int& gw, int& gh) const {
  gw = w + 2 * margin;
  gh = h + 2 * margin;
  std::vector<std::uint8_t> g(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (at(x, y)) g[static_cast<std::size_t>(y + margin) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x + margin)] = 0;
  return g;
}

namespace {

constexpr unsigned char ESC = 0x1B;

struct Cursor {
  std::string_view b;
  std::size_t i = 0;
  bool more() const { return i < b.size(); }
  // Does no bounds check, so callers test more() first.
  unsigned char next() { return static_cast<unsigned char>(b[i++]); }
  // Hands out a view into the stream, not a copy. When fewer than n bytes are left, neither the
  // position nor `out` changes.
  bool take(std::size_t n, std::string_view& out) {
    if (i + n > b.size()) return false;
    out = b.substr(i, n);
    i += n;
    return true;
  }
};

// ------------------------------------------------------------ dot matrix

bool read_dot_matrix(int printer, std::string_view bytes, Page& page, std::string& error) {
  // The printer number selects the command set and the dot pitch. Printers 1 and 2 print 120 by 72
  // dots per inch, 7 prints 72 by 72, and 5, 6 and 8 print 180 by 180.
  const bool epson = printer == 1 || printer == 5;
  const bool ibm = printer == 2 || printer == 8;
  const bool toshiba = printer == 6;
  const bool oki = printer == 7;
  const int hdpi = (printer == 1 || printer == 2) ? 120 : oki ? 72 : 180;
  const int vdpi = (printer == 1 || printer == 2 || oki) ? 72 : 180;
  page.dpi_x = hdpi;
  page.dpi_y = vdpi;
  // x counts dots, but y and the line spacings are in inches, because the feed commands use units
  // such as 1/216 inch that need not be whole dots. `pending` holds a spacing that ESC A has set
  // but ESC 2 has not yet put in force.
  double x = 0, y = 0, spacing = 1.0 / 6, pending = 12.0 / 72;
  int cpi = 10;
  Cursor c{bytes};
  // Prints one column and steps one dot right. The highest of the `pins` bits is the top dot, so
  // callers with another bit order must convert first. y is rounded once per column and the pins
  // counted down from there, which keeps a column free of gaps.
  auto plot_column = [&](unsigned bits, int pins) {
    const int y0 = static_cast<int>(std::lround(y * vdpi));
    for (int p = 0; p < pins; ++p)
      if (bits & (1u << (pins - 1 - p))) page.set(static_cast<int>(std::lround(x)), y0 + p);
    x += 1;
  };
  auto fail = [&](const std::string& why) {
    error = why + " at byte " + std::to_string(c.i);
    return false;
  };
  while (c.more()) {
    const unsigned char ch = c.next();
    if (ch == '\r') { x = 0; continue; }
    // A line feed leaves x alone; the carriage return does that part. Passes printed over the same
    // band are therefore a return without a feed.
    if (ch == '\n') { y += spacing; continue; }
    if (ch == '\f') { continue; }
    if (oki && (ch == 0x1E || ch == 0x1C || ch == 0x1D)) { cpi = ch == 0x1E ? 10 : ch == 0x1C ? 12 : 17; continue; }
    // Graphics run from 0x03 to the pair 0x03 0x02. Data bytes must have bit 7 set, so none can be
    // mistaken for the 0x03 that ends them.
    if (oki && ch == 0x03) {
      while (true) {
        if (!c.more()) return fail("graphics without their end");
        const unsigned char g = c.next();
        if (g == 0x03) {
          if (!c.more() || c.next() != 0x02) return fail("bad graphics end");
          break;
        }
        if (!(g & 0x80)) return fail("graphics byte without bit 7");
        // Here bit 0 is the top dot, the reverse of what plot_column expects, so the seven bits
        // are mirrored: 0x81 becomes 0x40, the top pin of seven.
        unsigned top_first = 0;
        for (int p = 0; p < 7; ++p)
          if (g & (1u << p)) top_first |= 1u << (6 - p);
        plot_column(top_first, 7);
      }
      continue;
    }
    // Only the ibm printers take 0x12 as a return to 10 characters per inch; on the epson ones cpi
    // stays until ESC P, ESC M or 0x0F sets it.
    if ((epson || ibm) && ch == 0x12) { if (ibm) cpi = 10; continue; }
    if ((epson || ibm) && ch == 0x0F) { cpi = 17; continue; }
    if (ch == ESC) {
      if (!c.more()) return fail("lone ESC");
      const unsigned char k = c.next();
      std::string_view arg;
      if ((epson || ibm) && k == '3') {
        if (!c.take(1, arg)) return fail("short ESC 3");
        // With these units a feed can match the head exactly: 24/180 inch is 24 dots at 180 dpi on
        // printer 5, and 24/216 inch is 8 dots at 72 dpi on printers 1 and 2, so bands join
        // without a seam.
        const double unit = (printer == 5) ? 180.0 : 216.0;
        spacing = static_cast<unsigned char>(arg[0]) / unit;
      } else if ((epson || ibm) && k == '0') {
        spacing = 1.0 / 8;
      } else if (epson && k == '2') {
        spacing = 1.0 / 6;
      } else if (ibm && k == '2') {
        // ESC 2 puts the ESC A value in force. Without an earlier ESC A it is 12/72, or 6 lines
        // per inch.
        spacing = pending;
      } else if (ibm && k == 'A') {
        if (!c.take(1, arg)) return fail("short ESC A");
        pending = static_cast<unsigned char>(arg[0]) / 72.0;
      } else if (epson && (k == 'P' || k == 'M')) {
        cpi = k == 'P' ? 10 : 12;
      } else if (ibm && k == ':') {
        cpi = 12;
      } else if ((printer == 1 || printer == 2) && k == 'L') {
        if (!c.take(2, arg)) return fail("short ESC L");
        // The column count comes low byte first: 0x2C 0x01 is 44 + 256 = 300 columns, one byte for
        // each.
        const int n = static_cast<unsigned char>(arg[0]) | (static_cast<unsigned char>(arg[1]) << 8);
        if (!c.take(static_cast<std::size_t>(n), arg)) return fail("short bit image");
        for (char b : arg) plot_column(static_cast<unsigned char>(b), 8);
      } else if (printer == 5 && k == '*') {
        if (!c.take(3, arg)) return fail("short ESC *");
        if (static_cast<unsigned char>(arg[0]) != 39) return fail("unexpected bit-image mode");
        const int n = static_cast<unsigned char>(arg[1]) | (static_cast<unsigned char>(arg[2]) << 8);
        if (!c.take(static_cast<std::size_t>(n) * 3, arg)) return fail("short bit image");
        for (int col = 0; col < n; ++col) {
          unsigned v = 0;
          // Three bytes make a column, the first holding the top eight dots, so 0x80 0x00 0x00
          // becomes 0x800000 and inks the top pin.
          for (int k2 = 0; k2 < 3; ++k2) v = (v << 8) | static_cast<unsigned char>(arg[static_cast<std::size_t>(col * 3 + k2)]);
          plot_column(v, 24);
        }
      } else if (printer == 8 && k == '[') {
        if (!c.take(4, arg) || arg[0] != 'g') return fail("bad ESC [");
        const int n = static_cast<unsigned char>(arg[1]) | (static_cast<unsigned char>(arg[2]) << 8);
        // The count includes the mode byte, so n - 1 bytes of dots follow: n = 301 means 300
        // bytes, or 100 columns. A count of 0 is refused too, as -1 % 3 is -1 in C++.
        if (static_cast<unsigned char>(arg[3]) != 11 || (n - 1) % 3 != 0) return fail("unexpected graphics mode");
        if (!c.take(static_cast<std::size_t>(n - 1), arg)) return fail("short graphics");
        for (int col = 0; col < (n - 1) / 3; ++col) {
          unsigned v = 0;
          for (int k2 = 0; k2 < 3; ++k2) v = (v << 8) | static_cast<unsigned char>(arg[static_cast<std::size_t>(col * 3 + k2)]);
          plot_column(v, 24);
        }
      } else if (toshiba && k == 'L') {
        if (!c.take(2, arg)) return fail("short ESC L");
        // The argument is decimal text in 1/48 inch, so "08" is 1/6 inch. It is copied to a string
        // because atoi needs a terminating null, which a view does not have.
        spacing = std::atoi(std::string(arg).c_str()) / 48.0;
      } else if (toshiba && k == ';') {
        if (!c.take(4, arg)) return fail("short ESC ;");
        const int n = std::atoi(std::string(arg).c_str());
        if (!c.take(static_cast<std::size_t>(n) * 4, arg)) return fail("short graphics");
        for (int col = 0; col < n; ++col) {
          unsigned v = 0;
          for (int k2 = 0; k2 < 4; ++k2) {
            const auto b = static_cast<unsigned char>(arg[static_cast<std::size_t>(col * 4 + k2)]);
            if ((b & 0xC0) != 0x40) return fail("graphics byte out of range");
            // Each byte carries six dots below the fixed bits 01, so four bytes fill the 24 pins,
            // top dots first.
            v = (v << 6) | (b & 0x3F);
          }
          plot_column(v, 24);
        }
      } else if (oki && k == '%') {
        if (!c.take(2, arg) || arg[0] != '9') return fail("bad ESC %");
        // The unit is 1/144 inch: a value of 14 feeds 7/72 inch, the height of one seven-pin band.
        spacing = static_cast<unsigned char>(arg[1]) / 144.0;
      } else if (oki && (k == '6' || k == '8')) {
        spacing = k == '6' ? 1.0 / 6 : 1.0 / 8;
      } else {
        return fail("unknown command ESC " + std::to_string(k));
      }
      continue;
    }
    if (ch < 0x20) return fail("unknown control " + std::to_string(ch));
    // Text is not drawn, it just moves x by one character cell, so the page holds bars alone. At
    // 120 dpi and 12 cpi that is 10 dots; at 17 cpi it is about 7.06, which is why x is a double
    // and is rounded only when plotting.
    x += static_cast<double>(hdpi) / cpi;
  }
  return true;
}

// ------------------------------------------------------------ PCL

struct PclState {
  double x = 0, y = 0;  // 1/600 inch
  int lpi = 6, cpi = 10, res = 75, mode = 0;
  bool raster = false;
  double rx = 0;
  int row = 0;
  std::string seed;  // the last raster row, for delta rows
  std::vector<std::pair<double, double>> stack;
  int macro_id = 0;
  std::map<int, std::string> macros;
};

// One raster row of compression `mode` (0 none, 2 run-length, 3 delta row
// against `seed`, the row before it); `out` is the row as printed.
bool unpack(std::string_view in, int mode, const std::string& seed, std::string& out) {
  if (mode == 0) {
    out.assign(in);
    return true;
  }
  if (mode == 3) {
    // Starting from the seed makes an empty input a repeat of the row before.
    out = seed;
    std::size_t i = 0, at = 0;
    while (i < in.size()) {
      const auto cmd = static_cast<unsigned char>(in[i++]);
      // The top three bits give the number of replaced bytes less one, the low five the bytes to
      // skip first. 0x45 skips 5 and replaces 3.
      const std::size_t count = (cmd >> 5) + 1u;
      std::size_t offset = cmd & 0x1Fu;
      if (offset == 31) {
        // An offset of 31 goes on in further bytes, up to and including the first that is not 255:
        // a skip of 100 is 31 and then 69. Starting `more` at 255 makes the loop read at least
        // one.
        unsigned char more = 255;
        while (more == 255) {
          if (i >= in.size()) return false;
          more = static_cast<unsigned char>(in[i++]);
          offset += more;
        }
      }
      if (i + count > in.size()) return false;
      at += offset;
      // Changes may reach past the end of the seed, which is empty at the start of a raster; the
      // bytes between are blank.
      if (out.size() < at + count) out.resize(at + count, '\0');
      out.replace(at, count, in.substr(i, count));
      i += count;
      at += count;
    }
    return true;
  }
  if (mode != 2) return false;
  out.clear();
  std::size_t i = 0;
  while (i < in.size()) {
    // A count of 0 to 127 copies that many bytes plus one; a negative one repeats the next byte 1
    // - n times, so 0xFD (-3) gives four copies. -128 does nothing.
    const auto n = static_cast<signed char>(in[i++]);
    if (n >= 0) {
      const std::size_t len = static_cast<std::size_t>(n) + 1;
      if (i + len > in.size()) return false;
      out.append(in.substr(i, len));
      i += len;
    } else if (n != -128) {
      if (i >= in.size()) return false;
      out.append(static_cast<std::size_t>(1 - n), in[i++]);
    }
  }
  return true;
}

bool read_pcl(std::string_view bytes, PclState& st, Page& page, std::string& error, int depth) {
  Cursor c{bytes};
  auto fail = [&](const std::string& why) {
    error = why + " at byte " + std::to_string(c.i);
    return false;
  };
  // Cursor units per dot: 4 at 150 dpi, 2 at 300 and 1 at 600. The caller must have set page.dpi_x
  // before this.
  const double unit_dot = 600.0 / page.dpi_x;
  while (c.more()) {
    const unsigned char ch = c.next();
    if (ch == '\r') { st.x = 0; continue; }
    if (ch == '\n') { st.y += 600.0 / st.lpi; continue; }
    if (ch == '\f') { continue; }
    if (ch != ESC) {
      if (ch < 0x20) return fail("unknown control");
      st.x += 600.0 / st.cpi;
      continue;
    }
    if (!c.more()) return fail("lone ESC");
    const unsigned char pc = c.next();
    if (pc < 0x21 || pc > 0x2F || !c.more()) return fail("not a parameterised command");
    const unsigned char group = c.next();
    // One escape can carry several commands with the same prefix. A lower-case end letter keeps
    // the sequence open and an upper-case one closes it: ESC *p100x200Y runs as *px with 100 and
    // then *py with 200.
    while (true) {
      std::string value;
      while (c.more() && (std::isdigit(static_cast<unsigned char>(c.b[c.i])) || c.b[c.i] == '+' || c.b[c.i] == '-' ||
                          c.b[c.i] == '.'))
        value += static_cast<char>(c.next());
      if (!c.more()) return fail("command without its end");
      unsigned char term = c.next();
      const bool last = term >= 0x40 && term <= 0x5E;
      const unsigned char t = last ? static_cast<unsigned char>(term + 0x20) : term;
      const double v = value.empty() ? 0 : std::atof(value.c_str());
      // A sign makes a cursor move relative. Moves are in 1/300 inch and double into 1/600: from x
      // = 60, *p+30X goes to 120, while *p30X goes to 60.
      const bool rel = !value.empty() && (value[0] == '+' || value[0] == '-');
      const std::string key{static_cast<char>(pc), static_cast<char>(group), static_cast<char>(t)};
      if (key == "&ld") st.lpi = static_cast<int>(v);
      else if (key == "(sh") st.cpi = static_cast<int>(v);
      else if (key == "&fs") {
        if (v == 0) st.stack.emplace_back(st.x, st.y);
        else if (!st.stack.empty()) { st.x = st.stack.back().first; st.y = st.stack.back().second; st.stack.pop_back(); }
        else return fail("pop without push");
      } else if (key == "*px") st.x = rel ? st.x + v * 2 : v * 2;
      else if (key == "*py") st.y = rel ? st.y + v * 2 : v * 2;
      else if (key == "*tr") {
        st.res = static_cast<int>(v);
        // Raster dots are placed with page.dpi_x, so a raster of another resolution would come out
        // at the wrong scale.
        if (st.res != page.dpi_x) return fail("resolution " + value + " is not the page's");
      } else if (key == "*rs") {
      } else if (key == "*bm") st.mode = static_cast<int>(v);
      else if (key == "*ra") { st.raster = true; st.rx = st.x; st.row = 0; st.seed.clear(); }
      else if (key == "*bw") {
        std::string_view data;
        // The row is taken by its length, so bytes in it that look like ESC are never parsed as
        // commands.
        if (!c.take(static_cast<std::size_t>(v), data)) return fail("short raster row");
        if (!st.raster) return fail("raster row outside raster graphics");
        std::string row;
        if (!unpack(data, st.mode, st.seed, row)) return fail("bad compressed row");
        // The seed is the unpacked row, kept in every mode, so a later delta row builds on the
        // dots as printed.
        st.seed = row;
        // st.y stays at the top of the raster while rows are counted separately. At 300 dpi, y =
        // 120 and row 3 give dot row 60 + 3 = 63.
        const int py = static_cast<int>(std::lround(st.y / unit_dot)) + st.row;
        const int px0 = static_cast<int>(std::lround(st.rx / unit_dot));
        for (std::size_t b = 0; b < row.size(); ++b)
          for (int bit = 0; bit < 8; ++bit)
            if (static_cast<unsigned char>(row[b]) & (0x80 >> bit)) page.set(px0 + static_cast<int>(b * 8) + bit, py);
        ++st.row;
      } else if (key == "*rb" && !last) {
      } else if (key == "*rb" || key == "*rc") {
        // A lower-case b inside a longer sequence was passed over above, so *rbC ends the raster
        // once, at the C.
        if (!st.raster) return fail("end of raster without a start");
        st.raster = false;
        // The cursor drops below the printed rows and returns to the left edge: 100 rows at 300
        // dpi move it 200 units, a third of an inch.
        st.y += st.row * unit_dot;
        st.x = st.rx;
        if (key == "*rc") st.mode = 0;  // ESC * r B keeps the compression mode, ESC * r C resets it
      } else if (key == "&fy") st.macro_id = static_cast<int>(v);
      else if (key == "&fx") {
        const int op = static_cast<int>(v);
        if (op == 0) {
          // The body is cut out as raw bytes and stored without being run, so a definition prints
          // nothing. The 5 added below is the length of the end sequence.
          const std::size_t end = bytes.find("\x1B&f1X", c.i);
          if (end == std::string_view::npos) return fail("macro without its end");
          st.macros[st.macro_id] = std::string(bytes.substr(c.i, end - c.i));
          c.i = end + 5;
        } else if (op == 2 || op == 3) {
          auto it = st.macros.find(st.macro_id);
          if (it == st.macros.end()) return fail("call of an undefined macro");
          // The stream itself has depth 0, so calls may nest three deep. This also stops a macro
          // that calls itself.
          if (depth > 2) return fail("macros nested too deep");
          // Works on a copy, because the body may delete or redefine macros and so free the string
          // its Cursor is reading.
          const std::string body = it->second;
          if (!read_pcl(body, st, page, error, depth + 1)) return false;
        } else if (op == 7) {
          st.macros.clear();
        } else if (op == 8) {
          st.macros.erase(st.macro_id);
        } else {
          return fail("unknown macro control");
        }
      } else {
        return fail("unknown command " + key);
      }
      if (last) break;
    }
  }
  return true;
}

}  // namespace

bool read_output(int printer, std::string_view bytes, Page& page, std::string& error) {
  // Clears dots of an earlier read. After a failure the page keeps what was printed up to the bad
  // byte.
  page = Page{};
  switch (printer) {
    case 1: case 2: case 5: case 6: case 7: case 8:
      return read_dot_matrix(printer, bytes, page, error);
    case 3: case 9: case 11: page.dpi_x = page.dpi_y = 150; break;
    case 4: case 10: case 12: page.dpi_x = page.dpi_y = 300; break;
    case 14: page.dpi_x = page.dpi_y = 600; break;
    default: error = "no reader for printer " + std::to_string(printer); return false;
  }
  PclState st;
  return read_pcl(bytes, st, page, error, 0);
}

bool render_postscript(std::string_view ps, int dpi, Page& page, std::string& error) {
  char dir[] = "/tmp/bcpsXXXXXX";
  // mkdtemp replaces the X's in `dir` with the name it made, so the paths can be built only after
  // it.
  if (!mkdtemp(dir)) {
    error = "no temporary directory";
    return false;
  }
  const std::string in = std::string(dir) + "/in.ps", out = std::string(dir) + "/out.pgm";
  { std::ofstream(in, std::ios::binary) << ps; }
  const std::string cmd = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r" + std::to_string(dpi) +
                          " -dFirstPage=1 -dLastPage=1 -sOutputFile=" + out + " " + in + " 2>" + dir + "/err";
  const int rc = std::system(cmd.c_str());
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int w = 0, h = 0;
  // The header may carry comment lines between its fields.
  auto field = [&f]() {
    std::string t;
    while (f >> t) {
      if (t[0] != '#') return t;
      std::string rest;
      std::getline(f, rest);
    }
    return std::string();
  };
  magic = field();
  w = std::atoi(field().c_str());
  h = std::atoi(field().c_str());
  field();  // the largest grey value
  // Exactly one whitespace byte parts the header from the binary pixels; skipping more could
  // swallow pixels that look like blanks.
  f.get();
  std::vector<char> data(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (!data.empty()) f.read(data.data(), static_cast<long>(data.size()));
  // Cleaning up before the result is checked removes the files on failure too. rmdir needs the
  // directory empty, so it comes last.
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove((std::string(dir) + "/err").c_str());
  rmdir(dir);
  // The stream state also catches a picture cut short, since a read of too few bytes sets the fail
  // bit.
  if (rc != 0 || magic != "P5" || !f) {
    error = "ghostscript failed";
    return false;
  }
  page = Page{};
  page.dpi_x = page.dpi_y = dpi;
  // The size is set directly rather than through set(), so blank paper around the ink stays part
  // of the page.
  page.w = w;
  page.h = h;
  page.rows.assign(static_cast<std::size_t>(h), std::vector<std::uint8_t>(static_cast<std::size_t>(w), 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (static_cast<unsigned char>(data[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]) < 128)
        page.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 1;
  return true;
}

namespace {

std::string decode_one(const Page& page) {
  int gw = 0, gh = 0;
  const auto g = page.grey(40, gw, gh);
  // The dot-matrix heads print wider than tall dots; scale the rows so the
  // image is square-dotted, as the paper would look.
  std::vector<std::uint8_t> img = g;
  int iw = gw, ih = gh;
  if (page.dpi_x != page.dpi_y && page.dpi_y > 0) {
    // Rows are repeated, not blended, so edges stay sharp. At 120 by 72 dpi, 150 rows become 250,
    // and row 249 copies source row 149.
    ih = static_cast<int>(std::lround(gh * static_cast<double>(page.dpi_x) / page.dpi_y));
    img.assign(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih), 255);
    for (int y = 0; y < ih; ++y) {
      const int sy = std::min(gh - 1, static_cast<int>(y * static_cast<double>(page.dpi_y) / page.dpi_x));
      std::copy_n(g.begin() + static_cast<long>(sy) * gw, gw, img.begin() + static_cast<long>(y) * iw);
    }
  }
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
  hints.setTryHarder(true);
  hints.setTryRotate(false);
  const auto r = ZXing::ReadBarcode({img.data(), iw, ih, ZXing::ImageFormat::Lum}, hints);
  // An empty string stands for a piece with no readable code.
  return r.isValid() ? r.text() : std::string();
}

// x1 and y1 are exclusive. The part grows only as far as its last ink, so blank columns and rows
// at the right and bottom vanish, and the dpi is copied for decode_one's scaling.
Page crop(const Page& page, int x0, int x1, int y0, int y1) {
  Page part;
  part.dpi_x = page.dpi_x;
  part.dpi_y = page.dpi_y;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (page.at(x, y)) part.set(x - x0, y - y0);
  return part;
}

}  // namespace

std::vector<std::string> decode_all(const Page& page) {
  // Cut the page into bands of inked rows, each band into pieces at light
  // gaps wider than a tenth of an inch, and decode every piece.
  std::vector<std::string> out;
  auto row_inked = [&](int y) {
    for (int x = 0; x < page.w; ++x)
      if (page.at(x, y)) return true;
    return false;
  };
  // 30 dots at 300 dpi and 7 at 72. Light spaces inside a symbol must be narrower than this, or it
  // is cut in two.
  const int min_gap = std::max(2, page.dpi_x / 10);
  int y = 0;
  while (y < page.h) {
    while (y < page.h && !row_inked(y)) ++y;
    if (y >= page.h) break;
    int y1 = y;
    while (y1 < page.h && row_inked(y1)) ++y1;
    int x = 0;
    while (x < page.w) {
      auto col_inked = [&](int cx) {
        for (int yy = y; yy < y1; ++yy)
          if (page.at(cx, yy)) return true;
        return false;
      };
      while (x < page.w && !col_inked(x)) ++x;
      if (x >= page.w) break;
      int x1 = x, gap = 0;
      while (x1 < page.w && gap < min_gap) {
        // Inked columns reset the count, so the piece ends after min_gap light columns in a row or
        // at the page edge. The light tail goes into the crop, which drops it.
        gap = col_inked(x1) ? 0 : gap + 1;
        ++x1;
      }
      const std::string t = decode_one(crop(page, x, x1, y, y1));
      // Pieces that do not decode are skipped. The results run from the top band down, and left to
      // right within a band.
      if (!t.empty()) out.push_back(t);
      x = x1;
    }
    y = y1;
  }
  return out;
}

// Light, light, dark, dark, light, dark, light gives 2, 1, 1. The list starts and ends dark, so
// its length is odd, except that a row without ink or outside the page gives an empty one.
std::vector<int> runs(const Page& page, int y) {
  std::vector<int> out;
  int first = -1, last = -1;
  for (int x = 0; x < page.w; ++x)
    if (page.at(x, y)) {
      if (first < 0) first = x;
      last = x;
    }
  if (first < 0) return out;
  bool dark = true;
  int len = 0;
  for (int x = first; x <= last; ++x) {
    if (page.at(x, y) == dark) {
      ++len;
    } else {
      out.push_back(len);
      dark = !dark;
      len = 1;
    }
  }
  // The last dark run has no change of colour after it to push it, so it is added here.
  out.push_back(len);
  return out;
}

}  // namespace bctest
