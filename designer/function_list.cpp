// Reading the registered functions out of a prepared report's script.
#include "designer/function_list.h"

#include <algorithm>
#include <set>

#include "core/text_util.h"
#include "report/report.h"
#include "script/helpers.h"
#include "script/script.h"
#include "script/variables.h"

namespace designer {

namespace {

bool IsAggregate(const std::string& name) {
  // Aggregate names are compared ignoring case and are left out of the list.
  for (const char* a : {"SUM", "AVG", "MIN", "MAX", "COUNT"})
    if (core::EqualsNoCase(name, a)) return true;
  return false;
}

// Example: "Pos" with parameters Sub: String and S: String returning Integer gives "Pos(Sub:
// String; S: String): Integer"; without parameters no parentheses are written.
std::string Signature(const sq::TsqMethodHelper& m) {
  std::string text = m.Name();
  if (m.ParamCount() > 0) {
    text += "(";
    for (int i = 0; i < m.ParamCount(); ++i) {
      const sq::TsqParamItem* p = m.Params(i);
      if (i) text += "; ";
      if (p->IsVarParam()) text += "var ";
      text += p->Name();
      if (!p->TypeName().empty()) text += ": " + p->TypeName();
    }
    text += ")";
  }
  if (!m.TypeName().empty()) text += ": " + m.TypeName();
  return text;
}

std::vector<TqdrFunctionInfo> Collect() {
  std::vector<TqdrFunctionInfo> list;
  report::TqdrReport blank;
  blank.PrepareScript();  // registers the runtime library and the report's functions
  std::set<std::string> seen;
  // The walk starts at the report's script and climbs through its parents; names are kept once,
  // ignoring case, so the first script to declare a name wins.
  for (sq::TsqScript* s = blank.Script(); s; s = s->Parent())
    for (int i = 0; i < s->Count(); ++i) {
      auto* m = dynamic_cast<sq::TsqMethodHelper*>(s->Items(i));
      // Index properties, class references and unnamed items are not functions to list.
      if (!m || m->IsIndexProperty() || m->ClassRef() || m->Name().empty()) continue;
      if (IsAggregate(m->Name()) || !seen.insert(core::UpperCase(m->Name())).second) continue;
      TqdrFunctionInfo f;
      // A missing category files under "ctOther", and a missing description falls back to the
      // name.
      f.category = m->Category().empty() ? "ctOther" : m->Category();
      f.name = m->Name();
      f.signature = Signature(*m);
      f.description = m->Description().empty() ? m->Name() : m->Description();
      f.paramCount = m->ParamCount();
      list.push_back(std::move(f));
    }
  // Sorted by category, then by upper-cased name.
  std::sort(list.begin(), list.end(), [](const TqdrFunctionInfo& a, const TqdrFunctionInfo& b) {
    if (a.category != b.category) return a.category < b.category;
    return core::UpperCase(a.name) < core::UpperCase(b.name);
  });
  return list;
}

}  // namespace

const std::vector<TqdrFunctionInfo>& ExpressionFunctions() {
  // Built once on the first call and shared by all later calls.
  static const std::vector<TqdrFunctionInfo> functions = Collect();
  return functions;
}

std::string FunctionCallText(const TqdrFunctionInfo& f) {
  // "[Name()]" for a function with parameters, "[Name]" otherwise.
  return "[" + f.name + (f.paramCount > 0 ? "()]" : "]");
}

}  // namespace designer
