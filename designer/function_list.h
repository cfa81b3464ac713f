// The functions an expression can call, as the report's expression context
// registers them: grouped by the runtime library's categories, each with
// its parameters and the registry's description.
#pragma once

#include <string>
#include <vector>

namespace designer {

struct TqdrFunctionInfo {
  std::string category;     // "ctString", "ctMath"...; "ctOther" when the registry has none
  std::string name;         // IntToStr
  std::string signature;    // IntToStr(i: Integer): String
  std::string description;  // the registry's; the name when it has none
  int paramCount = 0;
};

// Every function a report's script offers once prepared, sorted by category
// and name; the aggregate functions are left out (the data tree has them).
// Read once per process: the registrations are fixed at link time.
const std::vector<TqdrFunctionInfo>& ExpressionFunctions();

// The memo text that calls it: [Name] or [Name()].
std::string FunctionCallText(const TqdrFunctionInfo& f);

}  // namespace designer
