// String variables and type-name lookup.
#include "script/variables.h"

#include "script/script.h"

namespace sq {

// A String or Char variable created here starts with empty text rather than an unset value.
TsqStringVariable::TsqStringVariable(std::string_view name, TsqTypeKind typ,
                                     std::string_view typeName)
    : TsqVariable(name, typ, typeName) {
  value_ = core::Variant("");
}

void TsqStringVariable::SetValue(const core::Variant& v) {
  if (IsReadOnly()) return;
  // Any non-text value is stored as its ToString text, so Str() and 1-based character access
  // always find a string.
  if (v.IsString())
    MutableStored() = v;
  else
    MutableStored() = core::Variant(v.ToString());
}

TsqTypeKind KindOfTypeName(const TsqScript* script, std::string_view typeName) {
  if (script && !typeName.empty()) {
    if (auto* t = dynamic_cast<TsqTypeVariable*>(script->Find(typeName))) return t->Typ();
  }
  // A null script, an empty name, or a name that is not bound to a TsqTypeVariable all give
  // stClass.
  return stClass;
}

}  // namespace sq
