// The one exception type of the system: carries the message text (UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace core {

// What failed, set where the error is raised: a script's except part tells
// errors apart by it (its class name), never by the message text, which
// callers may word or translate as they like.
enum class ErrorKind : uint8_t {
  General,
  DivByZero,        // integer div or mod by 0
  ZeroDivide,       // real division by 0
  Variant,          // invalid variant conversion or operation
  OutOfMemory,      // a value past the limits below, or a failed allocation
  AccessViolation,  // a freed object used
};

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, ErrorKind kind = ErrorKind::General)
      : std::runtime_error(message), kind_(kind) {}
  ErrorKind Kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// The text to show for any caught exception: the standard library's own
// texts for exhausted memory ("std::bad_alloc", "vector::_M_realloc_insert")
// become "Out of memory".
std::string MessageOf(const std::exception& e);

[[noreturn]] void ThrowConversionError();
[[noreturn]] void ThrowOperationError();
// "Out of memory": a value larger than the limits below was asked for, or an
// allocation failed.
[[noreturn]] void ThrowOutOfMemory();

// The largest array (elements) and text (bytes) one value may hold. Larger
// requests fail at once instead of exhausting the machine's memory.
constexpr size_t kMaxArrayElements = size_t{1} << 25;
constexpr size_t kMaxTextBytes = size_t{1} << 28;
// Raises out of memory when a text of `bytes` would be too large.
inline void CheckTextSize(size_t bytes) {
  if (bytes > kMaxTextBytes) ThrowOutOfMemory();
}

}  // namespace core
