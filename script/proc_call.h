// Entering and leaving one call of a script routine, inline for the
// interpreter's loop and for calls from the tree or the host.
//
// Locals and Result are variables of the routine's scope: a call starts from
// the values the last call left, a recursive call from its caller's current
// values (which come back when it returns, as the caller's frame is its own).
// The routine's frame base and the running scope point at the frame while it
// runs; everything is put back on the way out, also when an error leaves the
// call.
#pragma once

#include <cstdint>

#include "script/bytecode.h"
#include "script/frame_stack.h"
#include "script/proc_variable.h"
#include "script/script.h"
#include "script/variables.h"

namespace sq {

// Inline in the interpreter's loop: entering and leaving are most of what a
// script call costs.
[[gnu::always_inline]] inline void TsqProcVariable::Enter(TsqActivation& a, TsqFrameStack& stack,
                                                          TsqFrameStack::Mark mark,
                                                          core::Variant* frame) {
  a.markChunk = mark.chunk;
  a.markTop = mark.top;
  a.frame = frame;
  a.outerBase = base_;
  a.executing = executing_;
  const size_t params = static_cast<size_t>(ParamCount());
  const size_t n = locals_.size();
  core::Variant* const to = frame + params;
  if (const core::Variant* from = base_) {
    from += params;
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    TsqVariable* const* locals = locals_.data();
    for (size_t i = 0; i < n; ++i) to[i] = locals[i]->InitialValue();
  }
  TsqScript* tracker = tracker_;
  for (TsqScript* sc = declaring_; sc && !tracker; sc = sc->Parent())
    if (sc->TracksRunningScope()) tracker_ = tracker = sc;
  a.tracker = tracker;
  if (tracker) {
    a.previousScope = tracker->RunningScope();
    tracker->SetRunningScope(local_.get());
  }
  ++stack.depth;
  base_ = frame;
  executing_ = true;
  local_->SetExitRequested(false);
  local_->SetTerminated(false);
}

// The outermost call leaves its locals for the next call: they move out of
// the frame, Result is copied (the caller takes the frame's).
[[gnu::always_inline]] inline void TsqProcVariable::KeepLocals(const TsqActivation& a) {
  if (a.outerBase) return;
  const size_t params = static_cast<size_t>(ParamCount());
  const size_t result = isFunction_ ? resultSlot_ : SIZE_MAX;
  for (size_t i = 0; i < locals_.size(); ++i) {
    core::Variant& slot = a.frame[params + i];
    if (params + i == result)
      locals_[i]->Keep(slot);
    else
      locals_[i]->Keep(std::move(slot));
  }
}

[[gnu::always_inline]] inline void TsqProcVariable::Leave(const TsqActivation& a, TsqFrameStack& stack) {
  executing_ = a.executing;
  base_ = a.outerBase;
  if (a.tracker) a.tracker->SetRunningScope(a.previousScope);
  stack.Pop({a.markChunk, a.markTop});
  --stack.depth;
}

// A call entered in the interpreter's loop returns: var parameters go back
// to the caller's argument slots when the frame had to move, the value to
// `result` (when wanted), the locals stay for the next call.
[[gnu::always_inline]] inline void TsqProcVariable::Return(const TsqCallRecord& call, core::Variant* result,
                                    TsqFrameStack& stack) {
  const TsqActivation& a = call.act;
  local_->SetExitRequested(false);
  KeepLocals(a);
  if (hasVarParams_ && a.frame != call.args)
    for (size_t i = 0; i < call.argc; ++i) call.args[i] = a.frame[i];
  if (result) {
    if (isFunction_)
      *result = std::move(a.frame[resultSlot_]);
    else
      *result = core::Variant::MakeNull();
  }
  Leave(a, stack);
}

}  // namespace sq
