// UTF-8 text, decoded in one place: every reader of our UTF-8 (text layout,
// PDF strings, HTML export, script strings, file validation) walks it with
// Utf8Next, so a length, a position, a prefix and a drawn character always
// agree, also on damaged text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character that starts at s[at] (at < s.size()) and moves `at`
// past it. A well-formed sequence gives its code point and `valid`. Anything
// else gives U+FFFD, clears `valid` and moves past the longest start of a
// well-formed sequence found there (at least one byte), so "\xE5\x87" followed
// by "a" is one U+FFFD and then "a". Overlong forms, UTF-16 surrogates and code
// points beyond U+10FFFF are never well-formed. NUL decodes as U+0000: callers
// that cannot hold it drop it.
inline char32_t Utf8Next(std::string_view s, size_t& at, bool& valid) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  valid = true;
  if (c < 0x80) {
    ++at;
    return c;
  }
  valid = false;
  size_t i = at + 1;
  char32_t code;
  int trail;
  unsigned char low = 0x80, high = 0xBF;  // range of the next byte
  if (c >= 0xC2 && c <= 0xDF) {
    trail = 1;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    trail = 2;
    code = c & 0x0F;
    if (c == 0xE0) low = 0xA0;   // below is overlong
    if (c == 0xED) high = 0x9F;  // above are surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    trail = 3;
    code = c & 0x07;
    if (c == 0xF0) low = 0x90;   // below is overlong
    if (c == 0xF4) high = 0x8F;  // above is beyond U+10FFFF
  } else {
    at = i;
    return kReplacementChar;
  }
  for (; trail > 0; --trail, ++i) {
    if (i >= s.size()) break;
    const unsigned char t = static_cast<unsigned char>(s[i]);
    if (t < low || t > high) break;
    code = (code << 6) | (t & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  at = i;
  if (trail > 0) return kReplacementChar;
  valid = true;
  return code;
}

inline char32_t Utf8Next(std::string_view s, size_t& at) {
  bool valid;
  return Utf8Next(s, at, valid);
}

// Appends the UTF-8 form of `code`; surrogates and code points beyond
// U+10FFFF, which have none, append U+FFFD.
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementChar;
  char buf[4];
  size_t n;
  if (code < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (code >> 6));
    n = 2;
  } else if (code < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (code >> 12));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (code >> 18));
    n = 4;
  }
  for (size_t k = 1; k < n; ++k)
    buf[k] = static_cast<char>(0x80 | ((code >> (6 * (n - 1 - k))) & 0x3F));
  out.append(buf, n);
}

// Number of characters in `s`.
size_t Utf8Length(std::string_view s);
// Byte range of character `index` (1-based); false when out of range.
bool Utf8CharRange(std::string_view s, size_t index, size_t& start, size_t& length);
// The first `chars` characters of `s`; a character is never cut.
std::string_view Utf8Prefix(std::string_view s, size_t chars);

}  // namespace core
