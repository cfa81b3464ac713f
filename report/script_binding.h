// Helpers of the report's script modules: a member's body written against
// the instance's own class, with a nil or foreign instance refused.
#pragma once

#include <string>

#include "core/error.h"
#include "core/object.h"
#include "core/variant.h"
#include "script/helpers.h"

namespace report::binding {

using sq::TsqMethodHelper;
using Helper = sq::TsqHelperMethodEvent;

template <class T>
T& Self(core::TObject* o) {
  auto* t = dynamic_cast<T*>(o);
  if (!t) throw core::Error("Object reference is nil");
  return *t;
}

inline core::Variant Obj(core::TObject* o) {
  return o ? core::Variant(o) : core::Variant(int32_t{0});
}

// A method whose body only needs the instance and the helper.
template <class T, class F>
Helper Member(F body) {
  return [body](core::TObject* o, const core::ClassInfo*, const std::string&,
                TsqMethodHelper& h) -> core::Variant { return body(Self<T>(o), h); };
}

template <class T, class F>
sq::TsqGetPropertyEvent Getter(F body) {
  return [body](core::TObject* o, const core::ClassInfo*, const std::string&) -> core::Variant {
    return body(Self<T>(o));
  };
}

template <class T, class F>
sq::TsqSetPropertyEvent Setter(F body) {
  return [body](core::TObject* o, const core::ClassInfo*, const std::string&,
                const core::Variant& v) { body(Self<T>(o), v); };
}

}  // namespace report::binding
