// TqdrCopyPlan: what copying one object's stored properties onto a new
// object of its class does, worked out once from an object that does not
// change (a prototype of the prepared-pages store): the values to set, in
// the order reading the object's text would set them. Copies then set them
// without reading, converting and comparing every property again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/variant.h"

namespace core {
class ClassInfo;
struct PropInfo;
}  // namespace core

namespace report {

struct TqdrCopyPlan {
  enum class Kind {
    kValue,       // prop set to `value`
    kReference,   // prop resolved by the name `text` with the other references
    kStringList,  // the string list of prop gets the lines `text`
    kSubObject,   // the sub-object of prop gets `sub`
    kError,       // reading the source failed: `text` is the message
  };
  struct Step {
    Kind kind;
    const core::PropInfo* prop;
    core::Variant value;
    std::string text;
    std::unique_ptr<TqdrCopyPlan> sub;
  };

  const core::ClassInfo* classType = nullptr;
  std::vector<Step> steps;
  bool hasMemoText = false;
  std::string memoText;
  bool hasStoredData = false;
  std::string storedData;  // the PropData attribute's hex text
};

}  // namespace report
