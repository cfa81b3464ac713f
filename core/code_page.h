// Conversion between UTF-8 (our text everywhere) and GBK (code page 936),
// the byte strings of the installation's files, settings and templates.
#pragma once

#include <string>
#include <string_view>

#include "core/utf8_text.h"

namespace core {

// Bytes that are not valid GBK become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// Characters GBK cannot hold become "?".
std::string Utf8ToGbk(std::string_view utf8);
// Well-formed UTF-8: no overlong forms, surrogates or code points beyond U+10FFFF.
bool IsValidUtf8(std::string_view s);
// Appends `s` with every byte that does not start a well-formed sequence as
// U+FFFD, and without NUL bytes when `dropNul`.
void AppendValidUtf8(std::string& out, std::string_view s, bool dropNul = false);
// Text as an export file may hold it: well-formed UTF-8 without NUL bytes
// (readers end a cell or a line at a NUL). `s` itself when it already is.
std::string_view ExportText(std::string_view s, std::string& buffer);
// A short string of the original platform: its first 255 characters.
inline std::string Cut255(std::string_view s) {
  return std::string(Utf8Prefix(s, 255));
}

}  // namespace core
