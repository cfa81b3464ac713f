// TsqClassesModule: the classes module of the runtime library — TObject,
// TPersistent, TStrings, TStringList and TList over our own objects, with the
// TDuplicates enumeration and the stream-mode and seek constants.
#pragma once

#include "script/rtti_module.h"

namespace core {
class ClassInfo;
class TObject;
class Variant;
}

namespace sq {

class TsqMethodHelper;

class TsqClassesModule : public TsqRTTIModule {
 public:
  explicit TsqClassesModule(TsqScript& script);

 private:
  // TList: a list of object references.
  static void AddListClass(TsqScript& s);
};

// Registers the classes module (after the system module).
void RegisterClassesModule();

// A constructor's new object, owned by the script that runs the constructor
// and freed at its end unless the script frees it first.
core::Variant Created(TsqMethodHelper& h, core::TObject* object);

// Class information of the script-visible root classes.
const core::ClassInfo* TObjectClass();
const core::ClassInfo* TPersistentClass();
const core::ClassInfo* TStringsClass();

}  // namespace sq
