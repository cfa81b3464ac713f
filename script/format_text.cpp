// Format, FormatFloat, FormatMaskText and the text parsers.
#include "script/format_text.h"

#include <cmath>
#include <cstdio>

#include "core/code_page.h"
#include "core/date_time.h"
#include "core/error.h"
#include "core/float_text.h"
#include "core/format_float.h"
#include "core/format_printf.h"
#include "core/text_util.h"
#include "core/utf8_text.h"

namespace sq {

namespace {

[[noreturn]] void FormatError(std::string_view fmt) {
  core::ThrowFormatError(fmt);
}

}  // namespace

// Each field takes the next argument, and a '*' width or precision also takes one as an Int32;
// asking for more arguments than were passed raises the format error. Every returned piece is
// handed to WalkPrintf, which builds the output.
std::string FormatText(std::string_view fmt, const std::vector<core::Variant>& args) {
  std::string out;
  size_t argIndex = 0;
  auto next = [&]() -> const core::Variant& {
    if (argIndex >= args.size()) FormatError(fmt);
    return args[argIndex++];
  };
  core::WalkPrintf(
      fmt, out, [&] { return next().ToInt32(); },
      [&](const core::PrintfField& field) {
        // An explicit index such as %1:d moves the argument cursor, so later fields without an
        // index go on from index + 1.
        if (field.index >= 0) argIndex = static_cast<size_t>(field.index);
        const core::Variant& a = next();
        const int prec = field.precision;
        const char type = field.type;
        std::string piece;
        switch (type) {
          case 'd':
          case 'u':
          case 'x': {
            if (!a.IsOrdinal()) FormatError(fmt);
            int64_t v = a.ToInt64();
            // 'u' keeps only the low 32 bits as unsigned, so -1 prints as 4294967295.
            if (type == 'u') v = static_cast<uint32_t>(v);
            std::string digits;
            if (type == 'x') {
              char buf[32];
              // A negative value prints in hex as its 32-bit two's complement (-1 gives FFFFFFFF);
              // a non-negative one prints with all its 64 bits.
              std::snprintf(buf, sizeof buf, "%llX",
                            static_cast<unsigned long long>(v < 0 ? static_cast<uint32_t>(v) : v));
              digits = buf;
            } else {
              // Only the magnitude is padded and the sign goes in front afterwards, so %.4d of -7
              // gives -0007 rather than 00-7.
              digits = std::to_string(v < 0 ? -v : v);
            }
            if (prec > static_cast<int>(digits.size()))
              digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
            piece = (v < 0 && type == 'd' ? "-" : "") + digits;
            break;
          }
          case 'e':
          case 'f':
          case 'g':
          case 'n':
          case 'm':
            // Any numeric variant is accepted here, integers included.
            if (!a.IsNumeric()) FormatError(fmt);
            piece = core::FormatFloatConversion(type, prec, a.ToDouble());
            break;
          case 'p': {
            char buf[32];
            // 'p' gives at least eight upper-case hex digits.
            std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(a.ToInt64()));
            piece = buf;
            break;
          }
          case 's':
            // Numbers and booleans are rejected for 's', but Null, Empty and other kinds pass and
            // print as their ToString text.
            if (!a.IsString() && !a.IsNull() && !a.IsEmpty() && (a.IsNumeric() || a.IsBoolean()))
              FormatError(fmt);
            piece = a.ToString();
            // The precision counts characters: a character is never cut.
            if (prec >= 0) piece = std::string(core::Utf8Prefix(piece, static_cast<size_t>(prec)));
            break;
          default:
            FormatError(fmt);
        }
        return piece;
      });
  return out;
}

std::string FormatFloatText(std::string_view fmt, double value) {
  // One float-pattern formatter serves scripts and memo formats alike.
  return core::FormatFloat(fmt, value);
}

// The mask can carry ';save;blank' sections. For example "99-99;0;_" with value "123" gives
// "12-3_": the '-' is copied from the mask, and the missing fifth character becomes the blank.
std::string FormatMaskText(std::string_view mask, std::string_view value) {
  std::string m(mask);
  bool saveLiterals = true;
  char blank = '_';
  size_t semi = m.find(';');
  if (semi != std::string::npos) {
    std::string rest = m.substr(semi + 1);
    m.resize(semi);
    // A second section that starts with '0' means the value holds no literals. Any other first
    // character, or an empty section, keeps them.
    if (!rest.empty()) saveLiterals = rest[0] != '0';
    size_t semi2 = rest.find(';');
    // The blank is the first character of the third section. It stays '_' when that section is
    // absent or empty.
    if (semi2 != std::string::npos && semi2 + 1 < rest.size()) blank = rest[semi2 + 1];
  }
  std::string out;
  size_t vi = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    char c = m[i];
    // Case markers take no value character and add nothing to the output.
    if (c == '!' || c == '>' || c == '<') continue;
    // A backslash copies the next mask character as a literal. A backslash at the very end is not
    // a slot, so it is copied itself.
    if (c == '\\' && i + 1 < m.size()) {
      out += m[++i];
      if (saveLiterals && vi < value.size() && value[vi] == m[i]) ++vi;
      continue;
    }
    const bool slot = std::string_view("09#LlAaCc").find(c) != std::string_view::npos;
    if (!slot) {
      out += c;
      if (saveLiterals && vi < value.size() && value[vi] == c) ++vi;
      continue;
    }
    // A slot takes the next value character as it is, whatever class of character the slot asks
    // for.
    out += vi < value.size() ? value[vi++] : blank;
  }
  return out;
}

// ---------------------------------------------------------------------------

bool TryStrToInt(std::string_view s, int32_t& out) {
  // The text is trimmed first, and one leading sign is allowed.
  std::string_view t = core::TrimView(s);
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  int64_t v = 0;
  // With a '$' or '0x' prefix, up to eight hex digits are read as a 32-bit pattern, so "$FFFFFFFF"
  // gives -1.
  if (t[0] == '$' || (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))) {
    t.remove_prefix(t[0] == '$' ? 1 : 2);
    if (t.empty() || t.size() > 8) return false;
    for (char c : t) {
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                          : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (neg) out = -out;
    return true;
  }
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
    // The loop stops once the magnitude passes 2^31, which keeps v from overflowing. 2147483648
    // passes only when negated, at the range check below.
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool TryStrToFloat(std::string_view s, double& out) {
  return core::TextToFloat(core::TrimView(s), out);
}

namespace {

// Reads at most five digits and leaves i after them, so "123456" gives 12345 with i at the '6'. It
// returns false when no digit is there.
bool ReadInt(std::string_view s, size_t& i, int& v) {
  size_t start = i;
  v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 5)
    v = v * 10 + (s[i++] - '0');
  return i > start;
}

bool ParseDate(std::string_view s, size_t& i, double& out) {
  const auto& fs = core::FormatSettings();
  int a, b, c;
  if (!ReadInt(s, i, a)) return false;
  // The locale's date separator, '-' and '/' are all accepted, and they may be mixed.
  if (i >= s.size() || (s[i] != fs.DateSeparator && s[i] != '-' && s[i] != '/')) return false;
  ++i;
  if (!ReadInt(s, i, b)) return false;
  int year, month, day;
  if (i < s.size() && (s[i] == fs.DateSeparator || s[i] == '-' || s[i] == '/')) {
    ++i;
    if (!ReadInt(s, i, c)) return false;
    // Order from the short date format: y first, or d before m.
    std::string order;
    // The order is the first y, m and d in the short date format: "dd/mm/yyyy" gives "dmy", so
    // "3/4/21" reads as 3 April 2021.
    for (char ch : core::LowerCase(fs.ShortDateFormat))
      if ((ch == 'y' || ch == 'm' || ch == 'd') && order.find(ch) == std::string::npos) order += ch;
    if (order.size() != 3) order = "ymd";
    int vals[3] = {a, b, c};
    year = month = day = 0;
    for (int k = 0; k < 3; ++k) {
      if (order[static_cast<size_t>(k)] == 'y') year = vals[k];
      if (order[static_cast<size_t>(k)] == 'm') month = vals[k];
      if (order[static_cast<size_t>(k)] == 'd') day = vals[k];
    }
    // Any year below 100 is windowed, even one written as 0049: 49 becomes 2049 and 50 becomes
    // 1950.
    if (year < 100) year += year < 50 ? 2000 : 1900;
  } else {
    // A date needs all three parts, so "3/4" fails.
    return false;
  }
  if (!core::IsValidDate(year, month, day)) return false;
  out = core::EncodeDate(year, month, day);
  return true;
}

// Hours and minutes are required, while seconds and a '.ms' part are optional, so "7" alone fails.
bool ParseTime(std::string_view s, size_t& i, double& out) {
  const auto& fs = core::FormatSettings();
  int h, m = 0, sec = 0, ms = 0;
  if (!ReadInt(s, i, h)) return false;
  if (i < s.size() && (s[i] == fs.TimeSeparator || s[i] == ':')) {
    ++i;
    if (!ReadInt(s, i, m)) return false;
    if (i < s.size() && (s[i] == fs.TimeSeparator || s[i] == ':')) {
      ++i;
      if (!ReadInt(s, i, sec)) return false;
      if (i < s.size() && s[i] == '.') {
        ++i;
        // The digits after the '.' are read as a whole number of milliseconds, so ".5" gives 5 ms,
        // not 500.
        if (!ReadInt(s, i, ms)) return false;
      }
    }
  } else {
    return false;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  std::string rest = core::UpperCase(s.substr(i));
  // 12 AM becomes hour 0 and 1 PM becomes 13; an hour above 12 with a suffix fails.
  if (rest.rfind("AM", 0) == 0 || rest.rfind("PM", 0) == 0) {
    if (h > 12) return false;
    if (rest[0] == 'P' && h < 12) h += 12;
    if (rest[0] == 'A' && h == 12) h = 0;
    // Only the two letters are consumed, and the callers require the text to end there.
    i += 2;
  }
  if (h > 23 || m > 59 || sec > 59 || ms > 999) return false;
  out = core::EncodeTime(h, m, sec, ms);
  return true;
}

}  // namespace

bool TryStrToDate(std::string_view s, double& out) {
  std::string_view t = core::TrimView(s);
  size_t i = 0;
  // The whole trimmed text must be used up.
  return ParseDate(t, i, out) && i == t.size();
}

bool TryStrToTime(std::string_view s, double& out) {
  std::string_view t = core::TrimView(s);
  size_t i = 0;
  return ParseTime(t, i, out) && i == t.size();
}

bool TryStrToDateTime(std::string_view s, double& out) {
  std::string_view t = core::TrimView(s);
  size_t i = 0;
  double d = 0, tm = 0;
  // ParseDate may move i before it fails, so i is set back before a time-only parse.
  size_t save = i;
  if (!ParseDate(t, i, d)) {
    i = save;
    if (!ParseTime(t, i, tm) || i != t.size()) return false;
    out = tm;
    return true;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  // When nothing follows the date, the time stays 0.
  if (i < t.size() && !ParseTime(t, i, tm)) return false;
  if (i != t.size()) return false;
  // The time takes the date's sign, so d = -2 with tm = 0.25 gives -2.25.
  out = d + (d < 0 ? -tm : tm);
  return true;
}

}  // namespace sq
