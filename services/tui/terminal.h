#pragma once
// The terminal backend: the console on a real terminal. ncurses
// (wide-character) sets the terminal up and knows its capabilities; the
// frames are put together here from those capabilities and sent in one
// write each. Keys are read byte by byte through the key decoder
// (keymap.h), so that every terminal gives the same key codes.
//
// - Code page 437 is drawn as Unicode (line characters from the terminal's
//   alternate set when the locale is not UTF-8, plain ASCII where it has
//   none).
// - Colours: the 16 text-mode foregrounds when the terminal has 16 colours,
//   else the 8 base colours with bold for the bright ones.
// - Only the rows that changed are drawn (rows are compared whole, then the
//   changed stretch of each is sent), and a frame goes out in one write;
//   the cursor shows only where the screen's cursor is visible (entry
//   fields) and is switched only when that changes.
// - A terminal shrunk below 80x25 asks to be enlarged; resizing redraws.
// - Beeps ring the terminal bell without waiting: the bell goes out with the
//   next frame or before the next wait for a key, so a burst of beeps over
//   type-ahead rings once and never stalls the keys. A silent pause
//   (frequency 0) waits, at most 500 ms.
// - The terminal is put back as it was when the backend goes away, when the
//   program ends by exit(), and on the fatal signals.
//
// open_terminal() throws std::runtime_error when standard input and output
// are not a terminal. A process has one terminal: open one backend at a
// time. A closed terminal (end of input) is a fault: wait_key() throws
// std::runtime_error.

#include <memory>

#include "services/tui/backend.h"

namespace svc {

std::unique_ptr<Backend> open_terminal();

}  // namespace svc
