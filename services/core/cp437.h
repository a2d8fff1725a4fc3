#pragma once
// Code page 437 is the character set of every text in memory (one byte per
// character, box drawing included). The database and the terminal speak
// Unicode; these functions translate at those two borders only.

#include <cstdint>
#include <string>
#include <string_view>

namespace svc {

// The Unicode character drawn for a code page 437 byte. Bytes below 32 are the
// graphic symbols of the code page (code 16 is the pointer triangle).
char32_t cp437_to_unicode(std::uint8_t c);

// The code page 437 byte for a Unicode character, or '?' when it has none.
std::uint8_t unicode_to_cp437(char32_t u);

// Whole strings. Pure ASCII passes through unchanged without a per-byte table
// walk, which keeps record reads fast.
std::string cp437_to_utf8(std::string_view cp437);
void cp437_to_utf8(std::string_view cp437, std::string& out);
std::string utf8_to_cp437(std::string_view utf8);
// Writes at most `cap` bytes to `out`, returns the number written.
std::size_t utf8_to_cp437(std::string_view utf8, char* out, std::size_t cap);

// Appends the UTF-8 form of one Unicode character.
void append_utf8(std::string& out, char32_t u);

}  // namespace svc
