// The fast value lookup of report expressions, tried before anything is
// compiled: Alias."Field", the eight system variables, the application's
// values, then report variables. (Script variables and compiled expressions
// come after it and are the expression context's part.)
#pragma once

#include <functional>
#include <string>

#include "core/variant.h"

namespace report {

class TqdrDataSet;
class TqdrReport;

// Counters of the run that the system variables read (the band engine keeps them).
struct TqdrRunCounters {
  double startDate = 0, startTime = 0;
  int currentPage = 0;      // zero-based, across the whole prepared output
  int firstReportPage = 0;  // first page of this report in the output
  int totalPages = 0;
  int currentLine = 0, currentLineThrough = 0;
};

// Application values: name in, value out; a value left empty supplies nothing.
using TqdrGetValueFunction = std::function<void(const std::string& name, core::Variant& value)>;

// "Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#".
bool IsSystemVariable(const std::string& name);
// Its place in that list (case-insensitive), -1 for another name.
int SystemVariableIndex(const std::string& name);
core::Variant SystemVariableValue(int index, const TqdrRunCounters& counters);
// Rule 1: the text is Alias."Field" for a dataset of the report's Datasets.
bool IsFieldReference(const TqdrReport& report, const std::string& name, TqdrDataSet*& dataset,
                      std::string& field);
// Rule 1's answer for a field: its value, a null replaced by the field type's
// empty value when the report converts nulls.
core::Variant ConvertNullField(const TqdrReport& report, TqdrDataSet& dataset,
                               const std::string& field, core::Variant value);

// The first rule that applies wins; false when none does.
bool LookupValue(const TqdrReport& report, const TqdrRunCounters& counters,
                 const TqdrGetValueFunction& onGetValue, const std::string& name,
                 core::Variant& value);

}  // namespace report
