// Calling a script procedure: the frame stack, running-scope tracking, the
// body (compiled or the tree) and the Result variable.
#include "script/proc_variable.h"

#include <cstdint>

#include "core/error.h"
#include "script/bytecode.h"
#include "script/frame_stack.h"
#include "script/proc_call.h"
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
  slottedStamp_ = local_->ItemsStamp();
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
  // The local script's items changed: slots first, then the code.
  if (slottedStamp_ != local_->ItemsStamp()) AssignSlots();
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

void ThrowStackOverflow() {
  throw core::Error("Stack overflow");
}

core::Variant TsqProcVariable::Run(core::Variant* args, size_t argc, bool fromHost) {
  TsqFrameStack& stack = FrameStack();
  if (stack.depth >= kMaxCallDepth) ThrowStackOverflow();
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
  TsqActivation activation;
  Enter(activation, stack, mark, frame);
  struct Guard {
    TsqProcVariable& proc;
    TsqActivation& a;
    TsqFrameStack& stack;
    bool kept = false;
    ~Guard() {
      if (!kept) proc.KeepLocals(a);
      proc.Leave(a, stack);
    }
  } guard{*this, activation, stack};
  if (code) {
    PrimeFrame(*code, frame);
    RunCode(*code, frame, stack);
  } else {
    local_->Statement().Execute();
  }
  local_->SetExitRequested(false);
  KeepLocals(activation);
  guard.kept = true;
  if (fromHost) {
    for (size_t i = 0; i < params; ++i) Params(static_cast<int>(i))->Staged() = frame[i];
  } else if (hasVarParams_) {
    for (size_t i = 0; i < params && i < argc; ++i) args[i] = frame[i];
  }
  // The frame is dropped on the way out: its Result moves.
  if (isFunction_) return std::move(frame[resultSlot_]);
  return core::Variant::MakeNull();
}

}  // namespace sq
