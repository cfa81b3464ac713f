// The root of every object a variant can reference and a script can see.
// Class information (name, parent, published properties) is attached by the
// reflection layer (core/reflection.h); a plain TObject has none.
//
// Liveness: the first time a variant refers to an object, the object gets a
// serial number that is never reused and is listed as alive until it is
// destroyed. Variants carry the serial, so a reference that outlived its
// object is recognised (CheckAlive) instead of touching freed memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class ClassInfo;

class TObject {
 public:
  TObject() = default;
  // A copy is another object: it gets its own serial when it needs one.
  TObject(const TObject&) noexcept {}
  TObject& operator=(const TObject&) noexcept { return *this; }
  virtual ~TObject();
  // Reflection record of the object's most derived registered class, or null.
  virtual const ClassInfo* ClassType() const { return nullptr; }
  // The class name from ClassType(), or "TObject" when the class has none.
  std::string_view ClassName() const;
  // True when the object's class is `info` or derives from it.
  bool InheritsFrom(const ClassInfo* info) const;
  // Why a script may not free the object now (naming it); empty when it may.
  virtual std::string WhyNotFreeable() const { return {}; }

  // The object's serial, listing it as alive on first use; 0 when the list
  // could not grow (such a reference is not checked).
  uint32_t LiveSerial() const noexcept { return serial_ ? serial_ : RegisterAlive(); }

 private:
  uint32_t RegisterAlive() const noexcept;
  mutable uint32_t serial_ = 0;
};

// Whether the object that got `serial` still exists (0 counts as alive).
bool IsAlive(uint32_t serial) noexcept;
// Raises "Access violation" naming the class of the freed object when the
// object that got `serial` no longer exists.
void CheckAlive(uint32_t serial);

}  // namespace core
