// Character positions in UTF-8 text: scripts and report texts count
// characters (code points), not bytes. Every function walks the text the same
// way, so a length, a position and a prefix always agree, also on damaged
// text: a stray continuation byte counts as one character of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

// Number of characters in `s`.
size_t Utf8Length(std::string_view s);
// Byte range of character `index` (1-based); false when out of range.
bool Utf8CharRange(std::string_view s, size_t index, size_t& start, size_t& length);
// The first `chars` characters of `s`; a character is never cut.
std::string_view Utf8Prefix(std::string_view s, size_t chars);

}  // namespace core
