// Calling a script procedure: the frame stack, running-scope tracking, the
// body (compiled or the tree) and the Result variable.
#include "script/proc_variable.h"

#include <cstdint>

#include "core/error.h"
#include "script/bytecode.h"
#include "script/frame_stack.h"
#include "script/script.h"
#include "script/statement.h"
#include "script/variables.h"

namespace sq {

TsqFrameStack& FrameStack() {
  thread_local TsqFrameStack stack;
  return stack;
}

TsqProcVariable::TsqProcVariable(std::string_view name, TsqScript* declaring,
                                 TsqTypeKind resultKind, std::string_view resultType,
                                 bool isFunction)
    : TsqCustomVariable(name, resultKind, resultType),
      local_(std::make_unique<TsqScript>(declaring)),
      declaring_(declaring),
      isFunction_(isFunction) {
  SetIsReadOnly(true);
  if (isFunction) {
    auto result = std::make_unique<TsqVariable>("Result", resultKind, resultType);
    SetRefItem(result.get());
    local_->Add("Result", std::move(result));
  }
}

TsqProcVariable::~TsqProcVariable() {
  // The local script lists the parameters without owning them; it goes first.
  local_.reset();
}

TsqVariable* TsqProcVariable::ResultVariable() const {
  return static_cast<TsqVariable*>(RefItem());
}

TsqParamItem* TsqProcVariable::AddParameter(std::unique_ptr<TsqParamItem> p) {
  TsqParamItem* raw = p.get();
  AddParam(std::move(p));
  local_->AddReference(raw->Name(), raw);
  return raw;
}

void TsqProcVariable::AssignSlots() {
  slottedItems_ = local_->Count();
  const uint32_t params = static_cast<uint32_t>(ParamCount());
  hasVarParams_ = false;
  for (uint32_t i = 0; i < params; ++i) {
    Params(static_cast<int>(i))->SetFrameSlot({&base_, i});
    hasVarParams_ = hasVarParams_ || Params(static_cast<int>(i))->IsVarParam();
  }
  locals_.clear();
  for (int i = 0; i < local_->Count(); ++i) {
    // Constants keep one value for every call.
    auto* var = dynamic_cast<TsqVariable*>(local_->Items(i));
    if (!var || var->IsReadOnly()) continue;
    var->SetFrameSlot({&base_, params + static_cast<uint32_t>(locals_.size())});
    locals_.push_back(var);
  }
  if (isFunction_) resultSlot_ = ResultVariable()->FrameSlot().index;
  // Compiled code names the old slots.
  if (executing_ && code_) retiredCode_.push_back(std::move(code_));
  code_.reset();
  codeTried_ = false;
}

const TsqCode* TsqProcVariable::Code() {
  if (slottedItems_ != local_->Count()) AssignSlots();
  if (code_ && code_->epoch != CodeEpoch()) {
    // A main frame moved values the code reads in place.
    if (executing_) retiredCode_.push_back(std::move(code_));
    code_.reset();
    codeTried_ = false;
  }
  if (!codeTried_) {
    codeTried_ = true;
    code_ = CompileCode(local_->Statement(), *local_, this);
  }
  return code_.get();
}

core::Variant TsqProcVariable::Value() {
  return Run(nullptr, 0, true);
}

core::Variant TsqProcVariable::Call(core::Variant* args, size_t argc) {
  return Run(args, argc, false);
}

// One activation. Locals and Result are variables of the routine's scope:
// a call starts from the values the last call left, a recursive call from
// its caller's current values (which come back when it returns, as the
// caller's frame is its own). The routine's frame base and the running scope
// point at the frame; everything is put back on the way out, also when an
// error leaves the call. Slots from `clearFrom` on are emptied then (var
// parameters left in place stay).
// Kept inline: a call of its own costs about a tenth of a recursive call
// (fib(30) 64 -> 71 ms).
struct TsqProcVariable::Activation {
  [[gnu::always_inline]] Activation(TsqProcVariable& p, TsqFrameStack& s, TsqFrameStack::Mark m, core::Variant* f,
             size_t from, size_t n)
      : proc(p), stack(s), mark(m), frame(f), clearFrom(from), size(n), base(p.base_),
        executing(p.executing_) {
    const size_t params = static_cast<size_t>(p.ParamCount());
    if (base) {
      for (size_t i = 0; i < p.locals_.size(); ++i) f[params + i] = base[params + i];
    } else {
      for (size_t i = 0; i < p.locals_.size(); ++i) f[params + i] = p.locals_[i]->InitialValue();
    }
    tracker = p.tracker_;
    for (TsqScript* sc = p.declaring_; sc && !tracker; sc = sc->Parent())
      if (sc->TracksRunningScope()) p.tracker_ = tracker = sc;
    if (tracker) {
      previousScope = tracker->RunningScope();
      tracker->SetRunningScope(p.local_.get());
    }
    ++stack.depth;
    p.base_ = f;
    p.executing_ = true;
    p.local_->SetExitRequested(false);
    p.local_->SetTerminated(false);
  }
  [[gnu::always_inline]] ~Activation() {
    if (!kept) Keep();
    proc.executing_ = executing;
    proc.base_ = base;
    if (tracker) tracker->SetRunningScope(previousScope);
    stack.Pop(mark, frame + clearFrom, size - clearFrom);
    --stack.depth;
  }
  Activation(const Activation&) = delete;
  Activation& operator=(const Activation&) = delete;
  // The outermost call leaves its locals for the next call: they move out of
  // the frame, Result is copied (the caller takes the frame's).
  [[gnu::always_inline]] void Keep() {
    kept = true;
    if (base) return;
    const size_t params = static_cast<size_t>(proc.ParamCount());
    const size_t result = proc.isFunction_ ? proc.resultSlot_ : SIZE_MAX;
    for (size_t i = 0; i < proc.locals_.size(); ++i) {
      core::Variant& slot = frame[params + i];
      if (params + i == result)
        proc.locals_[i]->Keep(slot);
      else
        proc.locals_[i]->Keep(std::move(slot));
    }
  }

  TsqProcVariable& proc;
  TsqFrameStack& stack;
  TsqFrameStack::Mark mark;
  core::Variant* frame;
  size_t clearFrom, size;
  core::Variant* base;
  TsqScript* tracker = nullptr;
  TsqScript* previousScope = nullptr;
  bool executing;
  bool kept = false;
};

core::Variant TsqProcVariable::Run(core::Variant* args, size_t argc, bool fromHost) {
  TsqFrameStack& stack = FrameStack();
  if (stack.depth >= kMaxCallDepth) throw core::Error("Stack overflow");
  const TsqCode* code = Code();
  const size_t params = static_cast<size_t>(ParamCount());
  const size_t size = code ? code->frameSize : FrameSlots();
  const TsqFrameStack::Mark mark = stack.Top();
  core::Variant* frame = stack.Push(size);
  for (size_t i = 0; i < params; ++i) {
    // The caller's argument values are spent: var parameters are copied
    // back from the frame.
    if (i < argc)
      frame[i] = std::move(args[i]);
    else
      frame[i] = Params(static_cast<int>(i))->Staged();
  }
  Activation activation(*this, stack, mark, frame, 0, size);
  if (code) {
    PrimeFrame(*code, frame);
    RunCode(*code, frame, stack);
  } else {
    local_->Statement().Execute();
  }
  local_->SetExitRequested(false);
  activation.Keep();
  if (fromHost) {
    for (size_t i = 0; i < params; ++i) Params(static_cast<int>(i))->Staged() = frame[i];
  } else if (hasVarParams_) {
    for (size_t i = 0; i < params && i < argc; ++i) args[i] = frame[i];
  }
  // The frame is dropped on the way out: its Result moves.
  if (isFunction_) return std::move(frame[resultSlot_]);
  return core::Variant::MakeNull();
}

void TsqProcVariable::RunCompiled(core::Variant* args, size_t argc, const TsqCode& code,
                                  TsqFrameStack& stack, core::Variant* result) {
  if (stack.depth >= kMaxCallDepth) throw core::Error("Stack overflow");
  const TsqFrameStack::Mark mark = stack.Top();
  core::Variant* frame = stack.PushAt(args, argc, code.frameSize);
  const bool moved = frame != args;
  Activation activation(*this, stack, mark, frame, hasVarParams_ && !moved ? argc : 0,
                        code.frameSize);
  PrimeFrame(code, frame);
  RunCode(code, frame, stack);
  local_->SetExitRequested(false);
  activation.Keep();
  if (moved && hasVarParams_)
    for (size_t i = 0; i < argc; ++i) args[i] = frame[i];
  if (!result) return;
  if (isFunction_)
    *result = std::move(frame[resultSlot_]);
  else
    *result = core::Variant::MakeNull();
}

}  // namespace sq
