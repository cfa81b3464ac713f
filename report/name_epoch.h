// Stamps that let bound names stay bound: the name epoch moves whenever
// something that decides what a report expression's name means changes (the
// report's dataset list, a dataset's user name, report variables, the
// expression cache); NextStamp numbers states of text lists and field layouts
// so that a binding can tell in one comparison whether its source changed.
#pragma once

#include <atomic>
#include <cstdint>

namespace report {

extern std::atomic<uint64_t> nameEpoch;
extern std::atomic<uint64_t> stampCounter;

inline uint64_t NameEpoch() {
  return nameEpoch.load(std::memory_order_relaxed);
}
inline void NamesChanged() {
  nameEpoch.fetch_add(1, std::memory_order_relaxed);
}
// A number never handed out before in this process.
inline uint64_t NextStamp() {
  return stampCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace report
