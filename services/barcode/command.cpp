/*
 * Packs a bar code into bytes that can ride inside a print line, and cuts such a line back into
 * plain text and commands. Both directions must agree on the framing: 00 ends data and text, so
 * neither may contain it. Length limits are checked only when splitting, not when building.
 */
#include "services/barcode/command.h"

namespace bc {

namespace {

constexpr char kFF = static_cast<char>(0xFF);

std::string_view clip(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string make_command(std::string_view data, std::optional<std::string_view> text, int opt1, int opt2, int opt3) {
  std::string out;
  out.reserve(data.size() + 40);
  out += kFF;
  out += kFF;
  out += data;
  out += '\0';
  if (!text) {
    // Only the readable text is clipped; the data above keeps its trailing blanks.
    out += clip(data);
  } else if (clip(*text).empty()) {
    out += ' ';
  } else {
    out += clip(*text);
  }
  out += '\0';
  // Bit 7 keeps an option of 0 from going out as a 00 byte. An option of 200 is sent as C8 and
  // reads back as 72.
  for (int o : {opt1, opt2, opt3}) out += static_cast<char>(0x80 | (o & 0x7F));
  return out;
}

bool has_command(std::string_view bytes) { return bytes.find("\xFF\xFF") != std::string_view::npos; }

std::vector<Piece> split_line(std::string_view line, std::string& error) {
  std::vector<Piece> pieces;
  split_line(line, pieces, error);
  return pieces;
}

bool split_line(std::string_view line, std::vector<Piece>& pieces, std::string& error) {
  error.clear();
  std::size_t n = 0;  // pieces filled
  // Hands out old pieces before growing the vector, so the caller must overwrite both text and
  // command. A reference holds only until the next call.
  auto next_piece = [&]() -> Piece& {
    if (n == pieces.size()) pieces.emplace_back();
    return pieces[n++];
  };
  // Keeps the pieces completed before the bad command and drops leftovers of an earlier line.
  auto failed = [&](const char* why) {
    error = why;
    pieces.resize(n);
    return false;
  };
  std::size_t at = 0;
  while (true) {
    const std::size_t start = line.find("\xFF\xFF", at);
    if (start == std::string_view::npos) {
      // Added even when empty, so a line without commands gives one piece.
      Piece& tail = next_piece();
      tail.text.assign(line.substr(at));
      tail.command.reset();
      pieces.resize(n);
      return true;
    }
    const std::size_t data_at = start + 2;
    const std::size_t data_end = line.find('\0', data_at);
    if (data_end == std::string_view::npos) return failed("bar-code command without the end of its data");
    const std::size_t text_end = line.find('\0', data_end + 1);
    if (text_end == std::string_view::npos) return failed("bar-code command without the end of its text");
    if (line.size() - text_end - 1 < 3) return failed("bar-code command without its three option bytes");
    int options[3];
    for (int i = 0; i < 3; ++i) {
      const auto b = static_cast<unsigned char>(line[text_end + 1 + static_cast<std::size_t>(i)]);
      if ((b & 0x80) == 0) return failed("bar-code command with a bad option byte");
      options[i] = b & 0x7F;
    }
    const std::string_view data = line.substr(data_at, data_end - data_at);
    const std::string_view text = line.substr(data_end + 1, text_end - data_end - 1);
    if (data.empty() || data.size() > kMaxData) return failed("bar-code data must be 1 to 30 characters");
    if (text.empty() || text.size() > kMaxText) return failed("bar-code text must be 1 to 30 characters");
    Piece& p = next_piece();
    p.text.assign(line.substr(at, start - at));
    if (!p.command) p.command.emplace();
    p.command->data.assign(data);
    p.command->text.assign(text);
    for (int i = 0; i < 3; ++i) p.command->options[i] = options[i];
    // Steps over the 00 and three option bytes: with text_end 7, the options are at 8 to 10 and
    // scanning resumes at 11.
    at = text_end + 4;
  }
}

}  // namespace bc
