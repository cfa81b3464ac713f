// TsqMainFrame: the frame a main program's compiled code runs on. The
// script's own variables take its first slots and keep their values there
// between runs, so the host, routines and the watch reach them by name while
// the code reads them as registers; the code's temporaries follow.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/variant.h"

namespace sq {

class TsqVariable;

class TsqMainFrame {
 public:
  TsqMainFrame() = default;
  TsqMainFrame(const TsqMainFrame&) = delete;
  TsqMainFrame& operator=(const TsqMainFrame&) = delete;
  ~TsqMainFrame();

  // Names slots 0..n-1 after `vars`; their values stay where they are until
  // Place moves them.
  void Assign(std::vector<TsqVariable*> vars);
  bool Assigned() const { return assigned_; }
  size_t Count() const { return vars_.size(); }
  core::Variant* const* Base() const { return &base_; }
  core::Variant* Slots() const { return base_; }
  size_t Size() const { return size_; }
  // Moves the variables' values into a frame of at least `size` slots.
  void Place(size_t size);
  // The values go back into the variables and the slots are given up. A
  // frame that running code still uses stays alive until DropRetired.
  void Release(bool running);
  void DropRetired() { retired_.clear(); }
  // Temporaries hold no texts or arrays between runs.
  void ClearTemporaries();

 private:
  std::vector<TsqVariable*> vars_;
  std::unique_ptr<core::Variant[]> slots_;
  std::vector<std::unique_ptr<core::Variant[]>> retired_;
  core::Variant* base_ = nullptr;
  size_t size_ = 0;
  bool assigned_ = false;
};

}  // namespace sq
