// What one expression text of a report resolves to under Calc's lookup order
// (field, system variable, application value, report variable, script
// variable, compiled function), found once and kept while nothing that could
// change the answer has changed: the name epoch for the report's datasets and
// variables, the dataset's field stamp, the main script's items, the
// expression cache.
#pragma once

#include <cstdint>
#include <string>

namespace sq {
class TsqCustomVariable;
class TsqProcVariable;
}  // namespace sq

namespace report {

class TqdrDataSet;

struct TqdrNameBinding {
  enum class Kind : uint8_t { kUnbound, kField, kSystem, kOther };
  Kind kind = Kind::kUnbound;
  uint64_t epoch = 0;  // NameEpoch() when bound
  // kField: the dataset, the field name and its slot at fieldsStamp.
  TqdrDataSet* dataset = nullptr;
  std::string field;
  int slot = -1;
  uint64_t fieldsStamp = 0;
  // kSystem: the system variable; kOther: the report variable (-1: none).
  int index = -1;
  // kOther: the main script's variable of that name at scriptStamp, and the
  // compiled function of the text at cacheStamp (null: not compiled yet).
  sq::TsqCustomVariable* scriptVariable = nullptr;
  uint64_t scriptStamp = 0;
  sq::TsqProcVariable* function = nullptr;
  uint64_t cacheStamp = 0;
};

}  // namespace report
