// The plain script items: variables and constants, registered type names,
// string variables with addressable characters, and parameters.
#pragma once

#include <string>
#include <string_view>

#include "script/custom_variable.h"

namespace sq {

// Where a local of a script procedure lives while the procedure runs: slot
// `index` of the frame that `*base` points to (null when no call is active).
// A variable of a main program sits in the script's main frame (`global`),
// which stays in place between runs.
struct TsqFrameSlot {
  core::Variant* const* base = nullptr;
  uint32_t index = 0;
  bool global = false;
  core::Variant* Get() const { return base && *base ? *base + index : nullptr; }
};

// A variable or constant; writes to a read-only item are ignored. A local of
// a procedure keeps its value in the running call's frame; its own value is
// what the last call left, the value the next call starts with.
class TsqVariable : public TsqCustomVariable {
 public:
  TsqVariable(std::string_view name, TsqTypeKind typ, std::string_view typeName)
      : TsqCustomVariable(name, typ, typeName) {}
  core::Variant Value() override { return Stored(); }
  void SetValue(const core::Variant& v) override {
    if (!IsReadOnly()) MutableStored() = v;
  }
  // The stored value without a copy, for direct designators.
  const core::Variant& Stored() const {
    if (core::Variant* slot = frame_.Get()) return *slot;
    return value_;
  }
  core::Variant& MutableStored() {
    if (core::Variant* slot = frame_.Get()) return *slot;
    return value_;
  }
  // The value a new frame starts with: what the last call left.
  const core::Variant& InitialValue() const { return value_; }
  // Keeps a finished call's value for the next call.
  void Keep(const core::Variant& v) { value_ = v; }
  void Keep(core::Variant&& v) { value_ = std::move(v); }
  void SetFrameSlot(TsqFrameSlot slot) {
    frame_ = slot;
    FrameMoved();
  }
  const TsqFrameSlot& FrameSlot() const { return frame_; }
  // Where compiled code reaches a variable of a main program or one outside
  // any frame: the pointer follows the value into and out of the main frame,
  // so code built before the frame moved stays right.
  core::Variant* const* Storage() const { return &storage_; }
  // The main frame placed its slots anew.
  void FrameMoved() {
    core::Variant* slot = frame_.global ? frame_.Get() : nullptr;
    storage_ = slot ? slot : &value_;
  }

 private:
  TsqFrameSlot frame_;
  core::Variant* storage_ = &value_;
};

// A registered type name and its kind.
class TsqTypeVariable : public TsqCustomVariable {
 public:
  TsqTypeVariable(std::string_view name, TsqTypeKind typ) : TsqCustomVariable(name, typ, name) {}
};

// A String or Char variable: always holds text, so single characters can be
// read and changed in place (1-based, counted in characters).
class TsqStringVariable : public TsqVariable {
 public:
  TsqStringVariable(std::string_view name, TsqTypeKind typ, std::string_view typeName);
  void SetValue(const core::Variant& v) override;
  const std::string& Str() const { return Stored().RawString(); }
};

// A parameter of a procedure, function or method.
// A parameter of a script procedure lives in the running call's frame; its
// own value holds what a host call (CallFunction, an event) passes in.
class TsqParamItem : public TsqCustomVariable {
 public:
  TsqParamItem(std::string_view name, TsqTypeKind typ, std::string_view typeName)
      : TsqCustomVariable(name, typ, typeName) {}
  core::Variant Value() override {
    if (core::Variant* slot = frame_.Get()) return *slot;
    return value_;
  }
  void SetValue(const core::Variant& v) override {
    if (core::Variant* slot = frame_.Get())
      *slot = v;
    else
      value_ = v;
  }
  // The value passed in by a host call, outside any frame.
  core::Variant& Staged() { return value_; }
  void SetFrameSlot(TsqFrameSlot slot) { frame_ = slot; }
  const TsqFrameSlot& FrameSlot() const { return frame_; }

  const core::Variant& DefValue() const { return defValue_; }
  void SetDefValue(const core::Variant& v) {
    defValue_ = v;
    hasDefault_ = true;
  }
  bool HasDefault() const { return hasDefault_; }
  bool IsVarParam() const { return isVarParam_; }
  void SetIsVarParam(bool v) { isVarParam_ = v; }

 private:
  TsqFrameSlot frame_;
  core::Variant defValue_;
  bool hasDefault_ = false;
  bool isVarParam_ = false;
};

// Kind of a type name: the registered type of that name in the script or its
// parents; any other name is a class.
TsqTypeKind KindOfTypeName(const class TsqScript* script, std::string_view typeName);

}  // namespace sq
