// Object list operations.
#include "script/object_list.h"

#include <string>

#include "core/error.h"
#include "core/variant_ops.h"
#include "script/classes_module.h"

namespace sq {

// Built once on first use and registered as TList, a subclass of the TObject class.
const core::ClassInfo* TsqObjectList::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TsqObjectList>("TList", TObjectClass()).Done();
  return info;
}

// Valid indexes are 0..Count()-1; the error text carries the bad index.
void TsqObjectList::CheckIndex(int i) const {
  if (i < 0 || i >= Count())
    throw core::Error("List index out of bounds (" + std::to_string(i) + ")");
}

const core::Variant& TsqObjectList::Items(int i) const {
  CheckIndex(i);
  return items_[static_cast<size_t>(i)];
}

void TsqObjectList::SetItems(int i, const core::Variant& item) {
  CheckIndex(i);
  items_[static_cast<size_t>(i)] = item;
}

int TsqObjectList::Add(const core::Variant& item) {
  // The size limit is checked before the push, so a full list is left unchanged.
  if (items_.size() >= core::kMaxArrayElements) core::ThrowOutOfMemory();
  items_.push_back(item);
  return Count() - 1;
}

void TsqObjectList::Insert(int i, const core::Variant& item) {
  // An index equal to Count appends: with 3 items, Insert(3) adds a fourth and Insert(4) throws.
  if (i != Count()) CheckIndex(i);
  if (items_.size() >= core::kMaxArrayElements) core::ThrowOutOfMemory();
  items_.insert(items_.begin() + i, item);
}

void TsqObjectList::Delete(int i) {
  CheckIndex(i);
  items_.erase(items_.begin() + i);
}

int TsqObjectList::IndexOf(const core::Variant& item) const {
  // Compared by address: nothing is read through the references.
  for (size_t i = 0; i < items_.size(); ++i)
    if (core::VarCompare(items_[i], item) == 0) return static_cast<int>(i);
  return -1;
}

// The returned index is where the item was before it was deleted.
int TsqObjectList::Remove(const core::Variant& item) {
  const int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

}  // namespace sq
