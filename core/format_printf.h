// The printf-like format language: "%[index:][-][width][.precision]type",
// "%%" a percent sign. One walker parses it for the scripts' Format (many
// arguments, "*" widths) and for display formats (one floating-point
// argument, the types e f g n m).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/date_time.h"

namespace core {

// One specifier as written.
struct PrintfField {
  int index = -1;  // "index:", or -1
  bool left = false;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none; "." alone is 0
  char type = 0;       // lower-cased
};

// Walks `fmt`: literal text and "%%" go to `out`; each specifier goes to
// `convert`, whose text is padded to the width (counted in characters).
// `star` supplies a width or precision written "*" (null: "*" is malformed).
// A malformed specifier raises the format error.
void WalkPrintf(std::string_view fmt, std::string& out, const std::function<int()>& star,
                const std::function<std::string(const PrintfField&)>& convert);
// "Format '<fmt>' invalid or incompatible with argument".
[[noreturn]] void ThrowFormatError(std::string_view fmt);

// Formats value by fmt. Raises core::Error "Format '<fmt>' invalid or
// incompatible with argument" for a type that does not take a float, a second
// argument, or a malformed specifier.
std::string FormatPrintfFloat(std::string_view fmt, double value,
                              const FormatSettingsData& settings = FormatSettings());

// One float conversion of type e, f, g, n or m with its precision (-1: the
// type's default), without width: the part display formats and the scripts'
// Format share.
std::string FormatFloatConversion(char type, int precision, double value,
                                  const FormatSettingsData& settings = FormatSettings());

}  // namespace core
