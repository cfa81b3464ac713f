// Memo display formats over the core formatters.
#include "report/memo_format.h"

#include <algorithm>

#include "core/code_page.h"
#include "core/date_time.h"
#include "core/error.h"
#include "core/format_float.h"
#include "core/format_printf.h"
#include "core/text_util.h"
#include "report/find_expression.h"

namespace report {
namespace {

std::string FormatNumeric(const core::Variant& value, const TqdrFormat& format) {
  const core::FormatSettingsData& settings = core::FormatSettings();
  double number = value.ToDouble();
  const std::string& fs = format.FormatStr();
  // A format string starting with '#' goes to the float pattern formatter, anything else, empty
  // included, to the printf-like one.
  std::string text = !fs.empty() && fs[0] == '#' ? core::FormatFloat(fs, number, settings)
                                                 : core::FormatPrintfFloat(fs, number, settings);
  const std::string& sep = format.DecimalSeparator();
  // With FormatStr "%2.2f", separator "," and a machine separator '.', 3.5 formats as "3.50" and
  // becomes "3,50"; longer separators are ignored.
  if (sep.size() == 1 && sep[0] != settings.DecimalSeparator)
    std::replace(text.begin(), text.end(), settings.DecimalSeparator, sep[0]);
  return text;
}

bool EqualsTrue(const core::Variant& value) {
  // Booleans are read directly; anything else goes through ToBool, where a conversion error counts
  // as false.
  if (value.IsBoolean()) return value.RawBool();
  try {
    return value.ToBool();
  } catch (const core::Error&) {
    return false;
  }
}

}  // namespace

std::string FormatData(const core::Variant& value, const TqdrFormat& format) {
  if (value.IsNull()) return std::string();
  try {
    switch (format.Kind()) {
      case TqdrFormatKind::fkText:
        return value.ToString();
      case TqdrFormatKind::fkNumeric:
        return FormatNumeric(value, format);
      case TqdrFormatKind::fkDateTime:
        return core::FormatDateTime(format.FormatStr(), value.ToDate());
      case TqdrFormatKind::fkBoolean: {
        const std::string& fs = format.FormatStr();
        size_t comma = fs.find(',');
        // With FormatStr "No,Yes" true gives "Yes" and false "No"; without a comma true gives ""
        // and false the whole string.
        if (EqualsTrue(value))
          return comma == std::string::npos ? std::string()
                                            : core::Cut255(std::string_view(fs).substr(comma + 1));
        return fs.substr(0, comma);
      }
    }
  } catch (const core::Error&) {
  }
  // Reached when formatting throws a core::Error.
  return value.ToString();
}

bool SplitFormatSuffix(const std::string& expr, std::string& valuePart, TqdrFormat& format) {
  valuePart = expr;
  size_t p = expr.find(" #");
  if (p == std::string::npos) return false;
  std::string formatPart = expr.substr(p + 2);
  if (formatPart.find(')') != std::string::npos) return false;
  valuePart = expr.substr(0, p);
  // The format is reset first, so a kind or separator left in it by an earlier call does not carry
  // over.
  format.SetKind(TqdrFormatKind::fkText);
  format.SetDecimalSeparator(std::string());
  // An expression ending in " #" has an empty format part: text kind, empty format string, and
  // still true.
  char kind = formatPart.empty() ? '\0' : formatPart[0];
  switch (kind) {
    case 'N':
    case 'n':
      // Suffix "N%8,2f" gives separator ",", and the ',' itself becomes '.', leaving FormatStr
      // "%8.2f" once the letter is dropped; the last ',' or '-' found wins.
      format.SetKind(TqdrFormatKind::fkNumeric);
      // In a float pattern "," groups thousands; only printf-like formats
      // name their decimal separator this way.
      if (formatPart.size() < 2 || formatPart[1] != '#')
        for (char& c : formatPart)
          if (c == ',' || c == '-') {
            format.SetDecimalSeparator(std::string(1, c));
            c = '.';
          }
      break;
    case 'D':
    case 'd':
    case 'T':
    case 't':
      format.SetKind(TqdrFormatKind::fkDateTime);
      break;
    case 'B':
    case 'b':
      format.SetKind(TqdrFormatKind::fkBoolean);
      break;
    default:
      break;
  }
  format.SetFormatStr(formatPart.empty() ? std::string()
                                         : core::Cut255(std::string_view(formatPart).substr(1)));
  return true;
}

bool IsHiddenZero(const core::Variant& value) {
  if (value.IsString() || value.IsNull() || value.IsArray() || value.IsObject()) return false;
  if (value.IsBoolean()) return !value.RawBool();
  return value.ToDouble() == 0.0;
}

std::string CalcAndFormat(const std::string& expr, const TqdrFormat& displayFormat, bool hideZeros,
                          const std::function<core::Variant(const std::string&)>& calc,
                          core::Variant& value) {
  std::string valuePart;
  TqdrFormat suffixFormat;
  bool hasFormat = SplitFormatSuffix(expr, valuePart, suffixFormat);
  // Compared case-insensitively on the value part, so a format suffix does not stop the
  // placeholder; calc is not called for it.
  if (core::EqualsNoCase(valuePart, "TOTALPAGES#"))
    value = core::Variant("[TotalPages#]");
  else
    value = calc(valuePart);
  // Zeros are hidden before formatting, so no format can turn a hidden zero into text.
  if (hideZeros && IsHiddenZero(value)) return std::string();
  return FormatData(value, hasFormat ? suffixFormat : displayFormat);
}

std::string ExpandAndFormat(std::string_view text, const TqdrFormat& format,
                            const std::function<core::Variant(const std::string&)>& calc) {
  // Zeros are never hidden here, and each computed value is dropped.
  return ExpandExpressions(text, "[", "]", [&](const std::string& expr) {
    core::Variant value;
    return CalcAndFormat(expr, format, false, calc, value);
  });
}

}  // namespace report
