// The printf-like format walker and its one-float use; only one argument
// exists there, so a second specifier (other than one that repeats index 0)
// is an error.
#include "core/format_printf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/code_page.h"
#include "core/error.h"
#include "core/float_text.h"
#include "core/format_digits.h"

namespace core {

// The whole format string, not just the faulty specifier, goes into the message.
void ThrowFormatError(std::string_view fmt) {
  throw Error("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

namespace {

// The thousands loop inserts the separator from the right of the integer digits: "1234567" with
// ',' gets separators at positions 4 and then 1, giving "1,234,567". A '.' from FixedDigits
// becomes the settings' decimal separator.
std::string Fixed(double value, int precision, bool thousands, const FormatSettingsData& s) {
  bool nonZero = false;
  std::string text = FixedDigits(value, precision, nonZero);
  size_t dot = text.find('.');
  std::string intPart = text.substr(0, dot);
  if (thousands)
    for (int pos = static_cast<int>(intPart.size()) - 3; pos > 0; pos -= 3)
      intPart.insert(static_cast<size_t>(pos), 1, s.ThousandSeparator);
  if (dot != std::string::npos) intPart += s.DecimalSeparator + text.substr(dot + 1);
  return intPart;
}

// True when text holds a non-zero digit: "-0.00" is written without the sign.
bool HasNonZeroDigit(const std::string& text) {
  return text.find_first_of("123456789") != std::string::npos;
}

// %.*e with precision - 1 gives `precision` significant digits. The exponent is then rewritten as
// "E", a sign that is always shown, and at least three digits: 1234.5 at precision 3 is
// "1.23e+03", which becomes "1.23E+003".
std::string Scientific(double value, int precision, const FormatSettingsData& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
  std::string text = buf;
  size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  size_t dot = mantissa.find('.');
  if (dot != std::string::npos) mantissa[dot] = s.DecimalSeparator;
  // stoi reads the signed exponent text after 'e', such as "+03" or "-05".
  int exponent = std::stoi(text.substr(e + 1));
  std::string digits = std::to_string(std::abs(exponent));
  while (digits.size() < 3) digits.insert(0, 1, '0');
  return mantissa + "E" + (exponent < 0 ? "-" : "+") + digits;
}

}  // namespace

std::string FormatFloatConversion(char type, int precision, double value, const FormatSettingsData& settings) {
  switch (type) {
    case 'f':
    case 'n':
    case 'm': {
      // With no precision, f, n and m give 2 decimals; larger precisions are capped at 18.
      int p = precision < 0 ? 2 : std::min(precision, 18);
      // n and m group thousands, f does not.
      std::string text = Fixed(value, p, type != 'f', settings);
      if (type == 'm') text = settings.CurrencyString + text;
      // The sign goes in front of the currency string: -5 with "$" gives "-$5.00". Values that
      // round to all zeros, such as -0.001 at 2 decimals, stay unsigned.
      if (value < 0 && HasNonZeroDigit(text)) text.insert(0, 1, '-');
      return text;
    }
    case 'e':
      // e and g fall back to 15 digits for a precision below 1, which includes "." alone (0).
      return Scientific(value, precision < 1 ? 15 : std::min(precision, 18), settings);
    case 'g':
      return FloatToStrSep(value, settings.DecimalSeparator, precision < 1 ? 15 : std::min(precision, 18));
    default:
      throw Error(std::string("Format type '") + type + "' does not take a float");
  }
}

void WalkPrintf(std::string_view fmt, std::string& out, const std::function<int()>& star,
                const std::function<std::string(const PrintfField&)>& convert) {
  size_t i = 0;
  // Widths and precisions beyond this are refused rather than padded out.
  constexpr int kMaxNumber = 100000;
  // A "*" takes its value from `star`, which is checked only against the upper bound. Digits are
  // checked after each one is added, so a long digit string fails before int overflows.
  auto readNumber = [&](int& n) {
    if (i < fmt.size() && fmt[i] == '*') {
      if (!star) ThrowFormatError(fmt);
      ++i;
      n = star();
      if (n > kMaxNumber) ThrowFormatError(fmt);
      return true;
    }
    bool any = false;
    n = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      n = n * 10 + (fmt[i++] - '0');
      if (n > kMaxNumber) ThrowFormatError(fmt);
      any = true;
    }
    return any;
  };
  while (i < fmt.size()) {
    char c = fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    PrintfField field;
    int number = 0;
    const size_t start = i;
    // A leading "*" is never read as an index, so star() is called only once, in the width step. A
    // number followed by ':' is the index. With no number, i is put back to the start.
    bool hasNumber = fmt.substr(i, 1) != "*" && readNumber(number);
    if (hasNumber && i < fmt.size() && fmt[i] == ':') {
      field.index = number;
      ++i;
      hasNumber = false;
    } else if (!hasNumber) {
      i = start;
    }
    // '-' is taken only before any width. In "%5-d" the width is 5 and '-' becomes the type.
    // "%0:-8.2f" gives index 0, left-aligned, width 8, precision 2, type f.
    if (!hasNumber && i < fmt.size() && fmt[i] == '-') {
      field.left = true;
      ++i;
    }
    // A number already read and not followed by ':' is the width: "%8.2f" gives width 8.
    if (hasNumber)
      field.width = number;
    else if (readNumber(number))
      field.width = number;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      field.precision = readNumber(number) ? number : 0;
    }
    // A specifier that ends the string before its type is malformed.
    if (i >= fmt.size()) ThrowFormatError(fmt);
    field.type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i++])));
    std::string text = convert(field);
    // Padding counts UTF-8 characters, not bytes: "é" at width 3 gets two spaces.
    const int chars = static_cast<int>(Utf8Length(text));
    if (field.width > chars) {
      std::string pad(static_cast<size_t>(field.width - chars), ' ');
      text = field.left ? text + pad : pad + text;
    }
    out += text;
  }
}

std::string FormatPrintfFloat(std::string_view fmt, double value,
                              const FormatSettingsData& settings) {
  std::string out;
  bool argumentUsed = false;
  // One argument: only index 0 may repeat it.
  WalkPrintf(fmt, out, nullptr, [&](const PrintfField& field) {
    // Index 0 may be used any number of times. Any other index is refused, and so is an unnumbered
    // specifier once the argument has been used. "%f %f" fails, while "%0:f %0:e" and "%f %0:f"
    // pass.
    if (field.index > 0 || (argumentUsed && field.index < 0)) ThrowFormatError(fmt);
    argumentUsed = true;
    const char t = field.type;
    // Other types are refused here, so they raise the format error rather than
    // FormatFloatConversion's own message.
    if (t != 'e' && t != 'f' && t != 'g' && t != 'n' && t != 'm') ThrowFormatError(fmt);
    return FormatFloatConversion(t, field.precision, value, settings);
  });
  return out;
}

}  // namespace core
