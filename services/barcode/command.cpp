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
    out += clip(data);
  } else if (clip(*text).empty()) {
    out += ' ';
  } else {
    out += clip(*text);
  }
  out += '\0';
  for (int o : {opt1, opt2, opt3}) out += static_cast<char>(0x80 | (o & 0x7F));
  return out;
}

bool has_command(std::string_view bytes) { return bytes.find("\xFF\xFF") != std::string_view::npos; }

std::vector<Piece> split_line(std::string_view line, std::string& error) {
  error.clear();
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = line.find("\xFF\xFF", at);
    if (start == std::string_view::npos) {
      pieces.push_back({std::string(line.substr(at)), std::nullopt});
      return pieces;
    }
    Piece p;
    p.text = std::string(line.substr(at, start - at));
    const std::size_t data_at = start + 2;
    const std::size_t data_end = line.find('\0', data_at);
    if (data_end == std::string_view::npos) {
      error = "bar-code command without the end of its data";
      return pieces;
    }
    const std::size_t text_end = line.find('\0', data_end + 1);
    if (text_end == std::string_view::npos) {
      error = "bar-code command without the end of its text";
      return pieces;
    }
    if (line.size() - text_end - 1 < 3) {
      error = "bar-code command without its three option bytes";
      return pieces;
    }
    Command c;
    c.data = std::string(line.substr(data_at, data_end - data_at));
    c.text = std::string(line.substr(data_end + 1, text_end - data_end - 1));
    for (int i = 0; i < 3; ++i) {
      const auto b = static_cast<unsigned char>(line[text_end + 1 + static_cast<std::size_t>(i)]);
      if ((b & 0x80) == 0) {
        error = "bar-code command with a bad option byte";
        return pieces;
      }
      c.options[i] = b & 0x7F;
    }
    if (c.data.empty() || c.data.size() > kMaxData) {
      error = "bar-code data must be 1 to 30 characters";
      return pieces;
    }
    if (c.text.empty() || c.text.size() > kMaxText) {
      error = "bar-code text must be 1 to 30 characters";
      return pieces;
    }
    p.command = std::move(c);
    pieces.push_back(std::move(p));
    at = text_end + 4;
  }
}

}  // namespace bc
