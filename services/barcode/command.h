#pragma once
// The in-band bar-code command: a bar code travelling inside an ordinary
// print line.
//
//   FF FF  data  00  text  00  o1 o2 o3
//
// The three option bytes carry bit 7 set and an option value 0..127 in the
// low bits. Option 1 non-zero asks for the optional check character of the
// symbologies that have one (Code 39, Extended 39, Interleaved 2 of 5);
// options 2 and 3 are reserved.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bc {

inline constexpr std::size_t kMaxData = 30;
inline constexpr std::size_t kMaxText = 30;

// BARCODE: the command for `data`. `text` is the human-readable text: left
// out, it repeats the clipped data; blank, it is one blank; otherwise it is
// clipped. Option values are masked to 7 bits.
std::string make_command(std::string_view data, std::optional<std::string_view> text = std::nullopt, int opt1 = 0,
                         int opt2 = 0, int opt3 = 0);

struct Command {
  std::string data;
  std::string text;
  int options[3] = {0, 0, 0};
};

// A print line cut at its commands: plain text and commands in the order
// they come.
struct Piece {
  std::string text;              // plain bytes before the command (or the tail)
  std::optional<Command> command;  // empty for the tail of the line
};

// Splits `line`; the last piece is the tail after the last command and has no
// command. A malformed command (no end of data or text, missing or bad option
// bytes, data or text empty or over 30 characters) gives the reason in `error`.
std::vector<Piece> split_line(std::string_view line, std::string& error);
// The same into `pieces`, whose buffers are reused from line to line; false
// with the reason in `error` when a command is malformed.
bool split_line(std::string_view line, std::vector<Piece>& pieces, std::string& error);

// True when the bytes hold the command introducer.
bool has_command(std::string_view bytes);

}  // namespace bc
