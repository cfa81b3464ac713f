// Calling a script procedure: the frame stack, running-scope tracking, the
// local statements and the Result variable.
#include "script/proc_variable.h"

#include "core/error.h"
#include "script/script.h"
#include "script/statement.h"
#include "script/variables.h"

namespace sq {

namespace {

// Script recursion deeper than this raises instead of exhausting the stack.
constexpr int kMaxCallDepth = 1000;

// Frames of the running calls, last in first out. Chunks never move, so a
// slot's address stays valid while further calls push frames.
class FrameStack {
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
  // Empties the frame (releasing its texts and arrays) and returns to `m`.
  void Pop(Mark m, core::Variant* frame, size_t n) {
    for (size_t i = 0; i < n; ++i) frame[i].Clear();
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

FrameStack& Frames() {
  thread_local FrameStack stack;
  return stack;
}

}  // namespace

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
}

core::Variant TsqProcVariable::Value() {
  return Run(nullptr, 0, true);
}

core::Variant TsqProcVariable::Call(core::Variant* args, size_t argc) {
  return Run(args, argc, false);
}

core::Variant TsqProcVariable::Run(core::Variant* args, size_t argc, bool fromHost) {
  FrameStack& stack = Frames();
  if (stack.depth >= kMaxCallDepth) throw core::Error("Stack overflow");
  if (slottedItems_ != local_->Count()) AssignSlots();
  const size_t params = static_cast<size_t>(ParamCount());
  const size_t size = params + locals_.size();
  const FrameStack::Mark mark = stack.Top();
  core::Variant* frame = stack.Push(size);
  for (size_t i = 0; i < params; ++i) {
    // The caller's argument values are spent: var parameters are copied
    // back from the frame.
    if (i < argc)
      frame[i] = std::move(args[i]);
    else
      frame[i] = Params(static_cast<int>(i))->Staged();
  }
  for (size_t i = 0; i < locals_.size(); ++i) frame[params + i] = locals_[i]->InitialValue();

  TsqScript* tracker = tracker_;
  for (TsqScript* s = declaring_; s && !tracker; s = s->Parent())
    if (s->TracksRunningScope()) tracker_ = tracker = s;
  // Everything is put back on the way out, also when an error leaves the call.
  struct Restore {
    TsqProcVariable* self;
    FrameStack& stack;
    FrameStack::Mark mark;
    core::Variant* frame;
    size_t size;
    core::Variant* base;
    TsqScript* tracker;
    TsqScript* previousScope;
    bool wasExecuting;
    ~Restore() {
      self->executing_ = wasExecuting;
      self->base_ = base;
      if (tracker) tracker->SetRunningScope(previousScope);
      stack.Pop(mark, frame, size);
      --stack.depth;
    }
  } restore{this,      stack, mark,    frame,
            size,      base_, tracker, tracker ? tracker->RunningScope() : nullptr,
            executing_};
  ++stack.depth;
  base_ = frame;
  executing_ = true;
  if (tracker) tracker->SetRunningScope(local_.get());
  local_->SetExitRequested(false);
  local_->SetTerminated(false);
  local_->Statement().Execute();
  local_->SetExitRequested(false);
  if (fromHost) {
    for (size_t i = 0; i < params; ++i) Params(static_cast<int>(i))->Staged() = frame[i];
  } else if (hasVarParams_) {
    for (size_t i = 0; i < params && i < argc; ++i) args[i] = frame[i];
  }
  // The frame is dropped on the way out: its Result moves.
  if (isFunction_) return std::move(ResultVariable()->MutableStored());
  return core::Variant::MakeNull();
}

}  // namespace sq
