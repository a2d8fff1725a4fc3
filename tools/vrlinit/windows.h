#pragma once
// The texts of the information windows delivered with the system.

#include <cstdint>
#include <span>
#include <string_view>

namespace vrlinit {

struct WindowText {
  std::uint8_t window;
  std::string_view desc;   // up to 25 characters
  std::string_view line1;  // up to 72 characters each
  std::string_view line2;
};

// Windows 1 to 42 in number order.
std::span<const WindowText> window_texts();

}  // namespace vrlinit
