// A fuzz target that overflows the stack on an input starting with "deep":
// shows that the stand-in driver still saves such an input.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

__attribute__((noinline)) int Descend(volatile const uint8_t* data, int level) {
  volatile char frame[512];
  frame[level % sizeof frame] = static_cast<char>(data[0]);
  return Descend(data, level + 1) + frame[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "deep", 4) == 0) return Descend(data, 0);
  return 0;
}
