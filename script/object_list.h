// TsqObjectList: the list of object references scripts create as TList. The
// references are kept as variants, so an item whose object was freed is
// refused when it is used, like any other reference.
#pragma once

#include <vector>

#include "core/object.h"
#include "core/reflection.h"
#include "core/variant.h"

namespace sq {

class TsqObjectList : public core::TObject {
  CORE_DECLARE_CLASS()

 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const core::Variant& Items(int i) const;
  void SetItems(int i, const core::Variant& item);
  int Add(const core::Variant& item);
  void Insert(int i, const core::Variant& item);
  void Delete(int i);
  void Clear() { items_.clear(); }
  // Index of the first item referring to the same object (nil matches nil), or -1.
  int IndexOf(const core::Variant& item) const;
  // Deletes the first such item; its former index, or -1.
  int Remove(const core::Variant& item);

 private:
  void CheckIndex(int i) const;
  std::vector<core::Variant> items_;
};

}  // namespace sq
