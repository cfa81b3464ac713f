// The one stack of variants that script calls keep their frames on:
// parameters, locals, Result and the temporaries of compiled code; and the
// records of the calls compiled code entered without leaving its loop.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/variant.h"

namespace sq {

class TsqCode;
struct TsqInstr;
class TsqProcVariable;
class TsqScript;

// Script recursion deeper than this raises "Stack overflow" instead of
// exhausting the machine's stack; so do frames that would take more than
// kMaxStackSlots slots together (32 MB), whatever their depth.
constexpr int kMaxCallDepth = 1000;
constexpr size_t kMaxStackSlots = size_t{1} << 21;

[[noreturn]] void ThrowStackOverflow();

// What entering a call changed on its routine, given back when the call
// ends, also when an error ends it.
struct TsqActivation {
  size_t markChunk, markTop;  // the stack's top before the frame
  core::Variant* frame;
  core::Variant* outerBase;  // the routine's running frame before (recursion), or null
  TsqScript* tracker;        // the script that records the running scope, or null
  TsqScript* previousScope;
  bool executing;
};

// A call that compiled code entered in its own loop: where the caller
// resumes when the callee returns.
struct TsqCallRecord {
  TsqActivation act;
  TsqProcVariable* proc;
  const TsqCode* code;  // the caller's
  core::Variant* base;  // the caller's frame
  core::Variant* args;  // the arguments in the caller's frame
  const TsqInstr* ip;   // the caller's next instruction
  uint32_t result;      // byte offset of the caller's slot for the value, or kNoSlot
  uint32_t argc;
};

// Frames of the running calls, last in first out. Chunks never move, so a
// slot's address stays valid while further calls push frames.
class TsqFrameStack {
 public:
  struct Mark {
    size_t chunk, top;
  };
  Mark Top() const { return {chunk_, top_}; }
  core::Variant* Push(size_t n) {
    if (chunks_.empty() || top_ + n > chunks_[chunk_].size) NextChunk(n);
    core::Variant* frame = chunks_[chunk_].slots.get() + top_;
    top_ += n;
    if (top_ > used_) used_ = top_;
    return frame;
  }
  // A frame of `n` slots that starts on the `argc` argument slots at `args`
  // (the top of the caller's frame), so arguments are already in place; they
  // move to a new frame when the frame does not fit in this chunk or the
  // caller's frame is not on the stack (a main program's).
  core::Variant* PushAt(core::Variant* args, size_t argc, size_t n) {
    const auto at = reinterpret_cast<uintptr_t>(args);
    if (at >= low_ && at + n * sizeof(core::Variant) <= high_) {
      const size_t end = (at - low_) / sizeof(core::Variant) + n;
      if (end > top_) {
        top_ = end;
        if (end > used_) used_ = end;
      }
      return args;
    }
    core::Variant* frame = Push(n);
    for (size_t i = 0; i < argc; ++i) frame[i] = std::move(args[i]);
    return frame;
  }
  // Returns to `m`. The popped slots keep their values (every slot is
  // assigned before it is read) until the stack is empty again: then every
  // slot used since lets go of its text or array at once, so a return costs
  // nothing per slot and nothing outlives the outermost call.
  void Pop(Mark m) {
    assert((m.chunk < chunk_ || (m.chunk == chunk_ && m.top <= top_)) &&
           "frames are popped in the order they were pushed");
    if (m.chunk != chunk_) LeaveChunk(m.chunk);
    top_ = m.top;
    if (m.top == 0 && m.chunk == 0) Sweep();
  }
  int depth = 0;

  // Records of the calls entered in the interpreter's loop: `calls` in use.
  // There are never more than kMaxCallDepth, as each counts in `depth`.
  TsqCallRecord* Records() const { return records_.get(); }
  uint32_t calls = 0;

 private:
  struct Chunk {
    std::unique_ptr<core::Variant[]> slots;
    size_t size;
    size_t start;  // slots of the chunks below
    size_t used;   // slots used since the last sweep, while not the current chunk
  };
  static constexpr size_t kChunk = 4096;
  void NextChunk(size_t n) {
    const size_t next = chunks_.empty() ? 0 : chunk_ + 1;
    const size_t start = next == 0 ? 0 : chunks_[chunk_].start + chunks_[chunk_].size;
    const size_t size = n > kChunk ? n : kChunk;
    const bool fresh = next == chunks_.size() || chunks_[next].size < n;
    if (start + (fresh ? size : chunks_[next].size) > kMaxStackSlots) ThrowStackOverflow();
    if (next == chunks_.size()) {
      chunks_.push_back({std::make_unique<core::Variant[]>(size), size, start, 0});
    } else if (fresh) {  // unused: the frames above it were popped
      chunks_[next] = {std::make_unique<core::Variant[]>(size), size, start, 0};
    } else {
      chunks_[next].start = start;
    }
    if (next != 0) chunks_[chunk_].used = used_;
    Use(next);
    top_ = 0;
  }
  void LeaveChunk(size_t to) {
    chunks_[chunk_].used = used_;
    Use(to);
  }
  void Use(size_t chunk) {
    if (chunk > reached_) reached_ = chunk;
    chunk_ = chunk;
    used_ = chunks_[chunk].used;
    low_ = reinterpret_cast<uintptr_t>(chunks_[chunk].slots.get());
    high_ = low_ + chunks_[chunk].size * sizeof(core::Variant);
  }
  static void Release(Chunk& c) {
    for (size_t i = 0; i < c.used; ++i) c.slots[i].Clear();
    c.used = 0;
  }
  // Only the chunks reached since the last sweep: one deep recursion does
  // not make every later call walk all the chunks it left.
  void Sweep() {
    if (chunks_.empty()) return;
    chunks_[0].used = used_;
    for (size_t i = 0; i <= reached_; ++i) Release(chunks_[i]);
    used_ = 0;
    reached_ = 0;
  }
  std::vector<Chunk> chunks_;
  size_t chunk_ = 0, top_ = 0;
  size_t used_ = 0;  // slots of the current chunk used since the last sweep
  uintptr_t low_ = 0, high_ = 0;  // the current chunk's slots
  size_t reached_ = 0;            // the highest chunk used since the last sweep
  std::unique_ptr<TsqCallRecord[]> records_ = std::make_unique<TsqCallRecord[]>(kMaxCallDepth);
};

// The calling thread's frame stack.
TsqFrameStack& FrameStack();

}  // namespace sq
