// The list of objects that variants refer to, by serial number: alive ones
// with their class, and the classes of the most recently destroyed ones for
// the error message.
#include "core/object.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/error.h"
#include "core/reflection.h"

namespace core {

namespace {

// Destroyed objects remembered for their class name; older ones are still
// refused, only with a message that names no class.
constexpr size_t kRememberedFreed = 1024;

struct AliveList {
  std::mutex lock;
  uint32_t next = 0;
  std::unordered_map<uint32_t, const ClassInfo*> alive;
  std::deque<std::pair<uint32_t, const ClassInfo*>> freed;
};

AliveList& List() {
  static AliveList* list = new AliveList;  // outlives every static object
  return *list;
}

// One bit per serial, read without the lock: every use of an object from a
// script asks, so the question costs two loads. Chunks are made under the
// list's lock and never freed.
constexpr uint32_t kChunkBits = 1u << 16;
struct BitChunk {
  std::atomic<uint64_t> words[kChunkBits / 64];
};
std::atomic<BitChunk*> bitChunks[(uint64_t{1} << 32) / kChunkBits];

// Called with the list's lock held.
bool SetAliveBit(uint32_t serial, bool alive) {
  std::atomic<BitChunk*>& slot = bitChunks[serial / kChunkBits];
  BitChunk* chunk = slot.load(std::memory_order_acquire);
  if (!chunk) {
    if (!alive) return true;
    chunk = new (std::nothrow) BitChunk();
    if (!chunk) return false;
    slot.store(chunk, std::memory_order_release);
  }
  const uint64_t bit = uint64_t{1} << (serial % 64);
  std::atomic<uint64_t>& word = chunk->words[(serial % kChunkBits) / 64];
  if (alive)
    word.fetch_or(bit, std::memory_order_release);
  else
    word.fetch_and(~bit, std::memory_order_release);
  return true;
}

}  // namespace

TObject::~TObject() {
  if (!serial_) return;
  AliveList& l = List();
  std::lock_guard<std::mutex> guard(l.lock);
  auto it = l.alive.find(serial_);
  if (it == l.alive.end()) return;
  const ClassInfo* cls = it->second;
  l.alive.erase(it);
  SetAliveBit(serial_, false);
  try {
    if (l.freed.size() >= kRememberedFreed) l.freed.pop_front();
    l.freed.emplace_back(serial_, cls);
  } catch (const std::bad_alloc&) {
  }
}

uint32_t TObject::RegisterAlive() const noexcept {
  AliveList& l = List();
  const ClassInfo* cls = ClassType();
  std::lock_guard<std::mutex> guard(l.lock);
  if (serial_) return serial_;
  uint32_t s = ++l.next;
  if (s == 0) s = ++l.next;  // after 2^32 objects the numbers wrap; 0 stays "unchecked"
  try {
    l.alive.emplace(s, cls);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!SetAliveBit(s, true)) {
    l.alive.erase(s);
    return 0;
  }
  serial_ = s;
  return s;
}

bool IsAlive(uint32_t serial) noexcept {
  if (!serial) return true;
  const BitChunk* chunk = bitChunks[serial / kChunkBits].load(std::memory_order_acquire);
  if (!chunk) return false;
  const uint64_t word = chunk->words[(serial % kChunkBits) / 64].load(std::memory_order_acquire);
  return (word >> (serial % 64)) & 1;
}

void CheckAlive(uint32_t serial) {
  if (IsAlive(serial)) return;
  std::string name;
  {
    AliveList& l = List();
    std::lock_guard<std::mutex> guard(l.lock);
    for (const auto& [s, cls] : l.freed)
      if (s == serial) name = cls ? cls->Name() : "TObject";
  }
  if (name.empty())
    throw Error("Access violation: the object has been freed", ErrorKind::AccessViolation);
  throw Error("Access violation: the " + name + " object has been freed",
              ErrorKind::AccessViolation);
}

}  // namespace core
