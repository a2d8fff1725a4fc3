#pragma once
// Pictures: how a value looks on a screen or in a report, and how typed text
// becomes a value again. Entry fields and displays use the same picture, so
// a value is always entered in the form in which it is shown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/core/datetime.h"

namespace svc {

struct Picture {
  enum class Kind : std::uint8_t {
    Text,     // plain text of `width` columns
    Number,   // whole or decimal number, right-aligned in `width`
    DateMdy,  // mm/dd/yy, 8 columns
    Time12,   // hh:mmAM, 7 columns (tables and the station's clock)
    Time24,   // hh:mm, 5 columns (durations and entry of times of day)
    Pattern,  // digits placed into a mask: '#' is a digit, anything else is literal
  };
  Kind kind = Kind::Text;
  int width = 0;
  int decimals = 0;         // Number: digits after the point
  bool blank_zero = false;  // Number: 0 shows as blanks
  bool commas = false;      // Number: thousands separated by ","
  std::string mask;         // Pattern
};

namespace pic {
Picture text(int width);
Picture number(int width, int decimals = 0, bool blank_zero = false, bool commas = false);
Picture date();
Picture time12();
Picture time24();
Picture pattern(std::string_view mask);  // for example "(###)###-####"
}  // namespace pic

// Numbers are whole values with a scale: the value means v / 10^scale. A
// decimal 7.4 field has scale 4, a counter scale 0.
std::string format_number(const Picture& p, std::int64_t v, int scale = 0);
std::string format_date(Date d);    // "mm/dd/yy"; blanks for 0
std::string format_time12(Time t);  // " 8:05AM"; blanks for 0
std::string format_time24(Time t);  // "08:05"; hours past 23 keep counting; blanks for 0
// Any numeric kind by its picture (Number, Date, Time12, Time24).
std::string format_value(const Picture& p, std::int64_t v, int scale = 0);
// Text and Pattern pictures: the text clipped or padded to the width.
std::string format_text(const Picture& p, std::string_view s);

// Typed text back to a value; nullopt when the text does not fit the picture.
// Blank input is 0 for numbers, dates and times.
// A number takes commas only between thousands ("1,234,567") and no more
// decimals than its picture shows (trailing zeros aside): 2.5 is no whole
// number and 1.239 no two-decimal one, so that no value changes silently.
std::optional<std::int64_t> parse_number(const Picture& p, std::string_view s, int scale = 0);
// Why typed text that a parse refused does not fit the picture, as the
// message line says it ("INVALID DATE - USE MM/DD/YY", "WHOLE NUMBERS ONLY").
// A number that reads well but was refused is too large for its variable.
std::string refusal(const Picture& p, std::string_view s);
// mm/dd/yy, m/d/yy, mm/dd/yyyy or mmddyy; a two-digit year is expanded
// around `reference_year`.
std::optional<Date> parse_date(std::string_view s, int reference_year);
// h:mm, h:mm:ss, with or without AM/PM ("8:05a", "8:05 PM", "17:30").
// Twelve o'clock AM is midnight (1).
std::optional<Time> parse_time(std::string_view s);
// The digits of `s` placed into the mask, or nullopt when the count differs.
// A blank entry gives a blank result.
std::optional<std::string> parse_pattern(const Picture& p, std::string_view s);
// Any numeric kind by its picture.
std::optional<std::int64_t> parse_value(const Picture& p, std::string_view s, int scale,
                                        int reference_year);

}  // namespace svc
