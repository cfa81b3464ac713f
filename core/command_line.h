// Small pieces shared by the command lines of the programs: option values
// and dates as a clerk types them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace core {

// Takes the value of the option at args[i] (advancing i past it) into
// `value`. Returns empty when taken, else what is wrong: the value is missing
// ("--csv needs a value") or is itself an option ("--csv needs a value, not
// the option --gbk"). With `anyText` (a password) only a missing value is
// wrong.
std::string TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value,
                            bool anyText = false);

// A date written YYYY-MM-DD between 0001-01-01 and 9999-12-31, a real day.
bool ReadIsoDate(const std::string& text, int& year, int& month, int& day);

}  // namespace core
