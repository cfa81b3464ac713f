// The one stack of variants that script calls keep their frames on:
// parameters, locals, Result and the temporaries of compiled code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/variant.h"

namespace sq {

// Script recursion deeper than this raises "Stack overflow" instead of
// exhausting the machine's stack.
constexpr int kMaxCallDepth = 1000;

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
    return frame;
  }
  // A frame of `n` slots that starts on the `argc` argument slots at `args`
  // (the top of the caller's frame), so arguments are already in place; they
  // move to a new frame when the frame does not fit in this chunk or the
  // caller's frame is not on the stack (a main program's).
  core::Variant* PushAt(core::Variant* args, size_t argc, size_t n) {
    if (!chunks_.empty()) {
      const Chunk& c = chunks_[chunk_];
      const auto at =
          reinterpret_cast<uintptr_t>(args) - reinterpret_cast<uintptr_t>(c.slots.get());
      if (at <= c.size * sizeof(core::Variant) && at / sizeof(core::Variant) + n <= c.size) {
        const size_t end = at / sizeof(core::Variant) + n;
        if (end > top_) top_ = end;
        return args;
      }
    }
    core::Variant* frame = Push(n);
    for (size_t i = 0; i < argc; ++i) frame[i] = std::move(args[i]);
    return frame;
  }
  // Releases the frame's texts and arrays and returns to `m`. Numbers may
  // stay: every slot is assigned before it is read.
  void Pop(Mark m, core::Variant* frame, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (frame[i].IsString() || frame[i].IsArray()) frame[i].Clear();
    chunk_ = m.chunk;
    top_ = m.top;
  }
  int depth = 0;

 private:
  struct Chunk {
    std::unique_ptr<core::Variant[]> slots;
    size_t size;
  };
  static constexpr size_t kChunk = 4096;
  void NextChunk(size_t n) {
    const size_t next = chunks_.empty() ? 0 : chunk_ + 1;
    const size_t size = n > kChunk ? n : kChunk;
    if (next == chunks_.size())
      chunks_.push_back({std::make_unique<core::Variant[]>(size), size});
    else if (chunks_[next].size < n)  // unused: the frames above it were popped
      chunks_[next] = {std::make_unique<core::Variant[]>(size), size};
    chunk_ = next;
    top_ = 0;
  }
  std::vector<Chunk> chunks_;
  size_t chunk_ = 0, top_ = 0;
};

// The calling thread's frame stack.
TsqFrameStack& FrameStack();

}  // namespace sq
