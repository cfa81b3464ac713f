// Option values and dates of the command lines.
#include "core/command_line.h"

namespace core {

// Returns the problem as text, so an empty result means the value was taken. On success `i` is
// left on the value's index and `value` holds a copy of it.
std::string TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value,
                            bool anyText) {
  const std::string& option = args[i];
  if (i + 1 >= args.size()) return option + " needs a value";
  const std::string& next = args[i + 1];
  // A forgotten value takes the next option as a file name: `--csv --gbk`.
  if (!anyText && next.size() > 2 && next.compare(0, 2, "--") == 0)
    return option + " needs a value, not the option " + next;
  // Only a `--` followed by more characters counts as an option. A lone `--` or a single-dash `-x`
  // is taken as the value.
  value = next;
  ++i;
  return {};
}

bool ReadIsoDate(const std::string& text, int& year, int& month, int& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < lengths[p]; ++k) {
      const char c = text[static_cast<size_t>(starts[p] + k)];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  year = parts[0];
  month = parts[1];
  day = parts[2];
  // Four digits cap the year at 9999, so only year 0 needs rejecting. 1900-02-29 fails because
  // 1900 is divisible by 100 but not by 400, while 2000-02-29 passes.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace core
