#pragma once
// The terminal backend: the console on a real terminal, drawn with
// ncurses (wide-character) and read byte by byte through the key decoder
// (keymap.h), so that every terminal gives the same key codes.
//
// - Code page 437 is drawn as Unicode (line characters from the terminal's
//   alternate set when the locale is not UTF-8).
// - Colours: the 16 text-mode foregrounds when the terminal has 16 colours,
//   else the 8 base colours with bold for the bright ones.
// - Only the cells that changed are drawn. The cursor shows only where the
//   screen's cursor is visible (entry fields).
// - A terminal smaller than 80x25 shows the top-left part; resizing redraws.
// - Beeps ring the terminal bell; durations are milliseconds, kept short
//   (a beep waits at most 250 ms, a silent pause at most 500 ms).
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
