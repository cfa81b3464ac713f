// UTF-8 character positions, walked with Utf8Next like every other reader.
#include "core/utf8_text.h"

namespace core {

size_t Utf8Length(std::string_view s) {
  size_t count = 0;
  // Counts one per Utf8Next step, so each damaged run counts as a single character, just as the
  // decoder returns it.
  for (size_t at = 0; at < s.size(); ++count) Utf8Next(s, at);
  return count;
}

bool Utf8CharRange(std::string_view s, size_t index, size_t& start, size_t& length) {
  // Index 0, and any index past the last character, return false and leave start and length
  // unchanged.
  if (index < 1) return false;
  size_t at = 0;
  for (size_t i = 1; at < s.size(); ++i) {
    size_t next = at;
    Utf8Next(s, next);
    if (i == index) {
      start = at;
      length = next - at;
      return true;
    }
    at = next;
  }
  return false;
}

std::string_view Utf8Prefix(std::string_view s, size_t chars) {
  size_t at = 0;
  // Stops after `chars` characters or at the end of `s`; 0 gives an empty view.
  for (size_t i = 0; i < chars && at < s.size(); ++i) Utf8Next(s, at);
  return s.substr(0, at);
}

}  // namespace core
