// The one exception type of the system: carries the message text (UTF-8).
#pragma once

#include <stdexcept>
#include <string>

namespace core {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The text to show for any caught exception: the standard library's own
// texts for exhausted memory ("std::bad_alloc", "vector::_M_realloc_insert")
// become "Out of memory".
std::string MessageOf(const std::exception& e);

[[noreturn]] void ThrowConversionError();
[[noreturn]] void ThrowOperationError();

}  // namespace core
