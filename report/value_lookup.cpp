// Fast value lookup of report expressions.
#include "report/value_lookup.h"

#include "core/text_util.h"
#include "report/collections.h"
#include "report/component.h"
#include "report/dataset.h"
#include "report/dataset_functions.h"
#include "report/options.h"
#include "report/report.h"

namespace report {
namespace {

// The order of these names is the index that SystemVariableValue switches on.
const char* const kSystemNames[] = {"Date",       "Time",        "Page", "Page#",
                                    "TotalPages", "TotalPages#", "Line", "Line#"};

}  // namespace

int SystemVariableIndex(const std::string& name) {
  // Matching ignores case; any other name gives -1.
  for (int i = 0; i < 8; ++i)
    if (core::EqualsNoCase(name, kSystemNames[i])) return i;
  return -1;
}

core::Variant SystemVariableValue(int index, const TqdrRunCounters& c) {
  switch (index) {
    case 0:
      return core::Variant::MakeDate(c.startDate);
    case 1:
      return core::Variant::MakeDate(c.startTime);
    case 2:
      // Page counts from this report's first page and Page# from the whole run: with currentPage 4
      // and firstReportPage 3, Page is 2 and Page# is 5.
      return core::Variant(int32_t{c.currentPage - c.firstReportPage + 1});
    case 3:
      return core::Variant(int32_t{c.currentPage + 1});
    case 4:
      // TotalPages likewise leaves out the pages before this report.
      return core::Variant(int32_t{c.totalPages - c.firstReportPage});
    case 5:
      return core::Variant(int32_t{c.totalPages});
    case 6:
      return core::Variant(int32_t{c.currentLine});
    default:
      // Covers index 7, Line#, and any index out of range.
      return core::Variant(int32_t{c.currentLineThrough});
  }
}

core::Variant ConvertNullField(const TqdrReport& report, TqdrDataSet& dataset,
                               const std::string& field, core::Variant value) {
  // Only null values change, and only when the engine options ask for it; fields of other types
  // stay null.
  if (!value.IsNull() || !report.EngineOptions()->ConvertNulls()) return value;
  switch (dataset.FieldType(field)) {
    case TqdrFieldType::fftNumeric:
      return core::Variant(int32_t{0});
    case TqdrFieldType::fftString:
      return core::Variant("");
    case TqdrFieldType::fftBoolean:
      return core::Variant(false);
  }
  return value;
}

bool IsFieldReference(const TqdrReport& report, const std::string& name, TqdrDataSet*& dataset,
                      std::string& field) {
  // Any text that starts with a dataset's alias, a dot and a double quote is
  // a field reference, whatever follows: QDDBBRXX."a" + 1 names the field
  // `a" + ` (the text after the quote less its last character), which does
  // not exist. Computing with a field takes the <QDDBBRXX."a"> form.
  GetDatasetAndField(report, name, dataset, field);
  // A field reference needs both a dataset that was found and a field name.
  return dataset && !field.empty();
}

bool IsSystemVariable(const std::string& name) {
  return SystemVariableIndex(name) >= 0;
}

bool LookupValue(const TqdrReport& report, const TqdrRunCounters& counters,
                 const TqdrGetValueFunction& onGetValue, const std::string& name,
                 core::Variant& value) {
  value = core::Variant::MakeNull();
  TqdrDataSet* ds = nullptr;
  std::string field;
  // This order gives fields priority over system variables, system variables over the handler, and
  // the handler over report variables of the same name.
  if (IsFieldReference(report, name, ds, field)) {
    value = ConvertNullField(report, *ds, field, ds->Value(field));
    return true;
  }
  if (int index = SystemVariableIndex(name); index >= 0) {
    value = SystemVariableValue(index, counters);
    return true;
  }
  if (onGetValue) {
    core::Variant v;
    onGetValue(name, v);
    // An empty Variant from the handler means it had no value; any other value, null included, is
    // taken.
    if (!v.IsEmpty()) {
      value = v;
      return true;
    }
  }
  int vi = report.Variables()->IndexOf(name);
  if (vi >= 0) {
    value = report.Variables()->Items(vi)->Value();
    return true;
  }
  // When nothing is found, value is left null.
  return false;
}

}  // namespace report
