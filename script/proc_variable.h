// TsqProcVariable: a procedure or function of the program. It owns a local
// script (parent: the declaring script) holding its parameters, locals and
// body; a function has a Result variable there. Each call runs in a frame of
// its own on one stack of variants: parameters, locals and Result are slots
// of that frame, so recursion copies nothing and every activation sees its
// own values.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "script/custom_variable.h"
#include "script/frame_stack.h"

namespace sq {

class TsqCode;
class TsqScript;
class TsqVariable;

class TsqProcVariable : public TsqCustomVariable {
 public:
  // `resultType` empty: a procedure. Parameters are added with AddParameter.
  TsqProcVariable(std::string_view name, TsqScript* declaring, TsqTypeKind resultKind,
                  std::string_view resultType, bool isFunction);
  ~TsqProcVariable() override;

  // Calls the procedure with the parameters' values as the host set them
  // (CallFunction, events); afterwards the parameters hold their final values.
  core::Variant Value() override;
  void SetValue(const core::Variant&) override {}
  // One call from script code: `args` (one per parameter, defaults filled
  // in) go into the new frame; var parameters come back in `args`.
  core::Variant Call(core::Variant* args, size_t argc);

  TsqScript& LocalScript() const { return *local_; }
  TsqScript* Declaring() const { return declaring_; }
  bool IsFunction() const { return isFunction_; }
  bool Executing() const { return executing_; }
  TsqVariable* ResultVariable() const;
  // Adds the parameter to the parameter list and to the local script.
  TsqParamItem* AddParameter(std::unique_ptr<TsqParamItem> p);
  // Gives the parameters and the local variables their frame slots. The
  // compiler calls it once the body is compiled; a call made after the
  // local script's items changed (a host added or removed one) calls it
  // again, and the body is compiled again.
  void AssignSlots();
  // Parameters and locals: the frame slots the body's variables name.
  core::Variant* const* FrameBase() const { return &base_; }
  size_t FrameSlots() const { return static_cast<size_t>(ParamCount()) + locals_.size(); }

  // The body compiled to bytecode, or null while the tree runs it (compiled
  // on first use, again after the local script's items changed).
  const TsqCode* Code();
  // The compiled body without compiling (the fast path of a call from
  // compiled code, which checks its stamp).
  const TsqCode* ReadyCode() const { return code_.get(); }
  // A call entered by the interpreter (script/proc_call.h): `frame` holds
  // the parameters; Enter fills in the locals and marks the routine
  // running, Return hands the value and var parameters to the caller and
  // Leave (after KeepLocals when an error ends the call) undoes Enter.
  inline void Enter(TsqActivation& a, TsqFrameStack& stack, TsqFrameStack::Mark mark,
                    core::Variant* frame);
  inline void KeepLocals(const TsqActivation& a);
  inline void Leave(const TsqActivation& a, TsqFrameStack& stack);
  inline void Return(const TsqCallRecord& call, core::Variant* result, TsqFrameStack& stack);

 private:
  core::Variant Run(core::Variant* args, size_t argc, bool fromHost);

  std::unique_ptr<TsqScript> local_;
  TsqScript* declaring_;
  // Local variables in slot order after the parameters.
  std::vector<TsqVariable*> locals_;
  // The local script's ItemsStamp() when the slots were assigned.
  uint64_t slottedStamp_ = UINT64_MAX;
  uint32_t resultSlot_ = 0;
  std::unique_ptr<TsqCode> code_;
  // Code replaced while a call ran it: that call's loop still reads it.
  std::vector<std::unique_ptr<TsqCode>> retiredCode_;
  bool codeTried_ = false;
  // The running call's frame, or null.
  core::Variant* base_ = nullptr;
  // The script up the declaring chain that records the running scope, once
  // one is found (a script keeps the mark once set).
  TsqScript* tracker_ = nullptr;
  bool isFunction_;
  bool executing_ = false;
  bool hasVarParams_ = false;
};

}  // namespace sq
