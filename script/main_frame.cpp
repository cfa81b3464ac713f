/*
 * Keeps the slot array a main program's code runs on. Assign gives each variable slot i by handing
 * it the address of base_ rather than base_ itself, so Place can reallocate the array and only
 * needs to update base_ and call FrameMoved. Place moves the values of the variables Assign gave
 * into the slots, and Release moves them back and detaches the variables. A Release during a run
 * parks the old array in retired_ until DropRetired.
 */
#include "script/main_frame.h"

#include "script/variables.h"

namespace sq {

TsqMainFrame::~TsqMainFrame() = default;

void TsqMainFrame::Assign(std::vector<TsqVariable*> vars) {
  vars_ = std::move(vars);
  for (size_t i = 0; i < vars_.size(); ++i)
    vars_[i]->SetFrameSlot({&base_, static_cast<uint32_t>(i), true});
  assigned_ = true;
}

void TsqMainFrame::Place(size_t size) {
  // An existing frame that is large enough is reused as it is; a new frame never has fewer slots
  // than there are variables.
  if (base_ && size <= size_) return;
  if (size < vars_.size()) size = vars_.size();
  auto fresh = std::make_unique<core::Variant[]>(size);
  for (size_t i = 0; i < vars_.size(); ++i) fresh[i] = std::move(vars_[i]->MutableStored());
  slots_ = std::move(fresh);
  base_ = slots_.get();
  size_ = size;
  // Code reaches the variables through their storage, which follows them.
  for (TsqVariable* v : vars_) v->FrameMoved();
}

void TsqMainFrame::Release(bool running) {
  if (!assigned_) return;
  for (TsqVariable* v : vars_) {
    core::Variant value = v->MutableStored();
    v->SetFrameSlot({});
    v->MutableStored() = std::move(value);
  }
  vars_.clear();
  assigned_ = false;
  if (!base_) return;
  base_ = nullptr;
  size_ = 0;
  // Running code may still hold the old base pointer, so the array is kept instead of freed.
  if (running)
    retired_.push_back(std::move(slots_));
  else
    slots_.reset();
}

void TsqMainFrame::ClearTemporaries() {
  for (size_t i = vars_.size(); i < size_; ++i)
    if (base_[i].IsString() || base_[i].IsArray()) base_[i].Clear();
}

}  // namespace sq
