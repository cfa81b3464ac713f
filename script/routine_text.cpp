// Routine sources per dialect.
#include "script/routine_text.h"

#include "core/text_util.h"

namespace sq {

namespace {

// Only D++Azirez (CLike) renames types; every other dialect gets the Pascal-style name back
// unchanged. For example, "Word" becomes "int", a name starting with 'T' such as "TButton" is kept
// as a class name, and any name not listed, such as "Double", falls through to "Variant".
std::string TypeIn(TsqDialect dialect, const std::string& type) {
  if (dialect != TsqDialect::CLike) return type;
  if (type == "Boolean") return "bool";
  if (type == "Word") return "int";
  if (type == "Char") return "String";
  if (type == "Integer") return "int";
  if (!type.empty() && type[0] == 'T') return type;  // a class
  return "Variant";
}

}  // namespace

// The name is matched without regard to case. On a miss, `dialect` is not written, so a caller may
// read it only after a true return.
bool DialectOf(std::string_view language, TsqDialect& dialect) {
  static const struct {
    const char* name;
    TsqDialect dialect;
  } kKnown[] = {{"VuredeVizivo", TsqDialect::Pascal},
                {"D++Azirez", TsqDialect::CLike},
                {"VazerUdorid", TsqDialect::Basic},
                {"JScript", TsqDialect::JScript}};
  // The first entry whose name matches decides the dialect.
  for (const auto& k : kKnown)
    if (core::EqualsNoCase(language, k.name)) {
      dialect = k.dialect;
      return true;
    }
  return false;
}

// These are the same four names as DialectOf's table, in the same order, so each name here
// resolves to a dialect.
const std::vector<std::string>& BuiltInLanguages() {
  static const std::vector<std::string> languages = {"VuredeVizivo", "D++Azirez", "VazerUdorid",
                                                     "JScript"};
  return languages;
}

// Pascal and D++Azirez append an empty main block so the source compiles on its own; Basic and
// JScript add nothing after the function. `expr` is pasted in as given.
std::string ExpressionFunctionSource(std::string_view language, const std::string& name,
                                     const std::string& expr) {
  TsqDialect dialect;
  if (!DialectOf(language, dialect)) return {};
  switch (dialect) {
    case TsqDialect::Pascal:
      return "function " + name + ": Variant; begin Result := " + expr + " end; begin end.";
    case TsqDialect::CLike:
      return "Variant " + name + "() { return " + expr + "; } {}";
    case TsqDialect::Basic:
      return "function " + name + "\r\nreturn " + expr + "\r\nend function";
    case TsqDialect::JScript:
      return "function " + name + "() { return " + expr + "; }";
  }
  return {};
}

std::string ProcedureSkeleton(TsqDialect dialect, const std::string& name,
                              const std::vector<TsqRoutineParam>& params) {
  // A separator goes in only once `list` is non-empty. Pascal uses "; " and the others use ", ".
  // For example, in CLike the parameters {a, "Integer", byRef} and {b, "Boolean", by value} give
  // "int &a, bool b".
  std::string list;
  for (const TsqRoutineParam& p : params) {
    const std::string type = TypeIn(dialect, p.type);
    switch (dialect) {
      case TsqDialect::Pascal:
        list +=
            std::string(list.empty() ? "" : "; ") + (p.byRef ? "var " : "") + p.name + ": " + type;
        break;
      case TsqDialect::CLike:
        list += std::string(list.empty() ? "" : ", ") + type + (p.byRef ? " &" : " ") + p.name;
        break;
      case TsqDialect::Basic:
        list += std::string(list.empty() ? "" : ", ") + (p.byRef ? "BYREF " : "") + p.name +
                " AS " + type;
        break;
      case TsqDialect::JScript:
        list += std::string(list.empty() ? "" : ", ") + (p.byRef ? "&" : "") + p.name;
        break;
    }
  }
  switch (dialect) {
    case TsqDialect::Pascal:
      return "procedure " + name + "(" + list + ");\nbegin\n  \nend;\n";
    case TsqDialect::CLike:
      return "void " + name + "(" + list + ")\n{\n  \n}\n";
    case TsqDialect::Basic:
      return "SUB " + name + "(" + list + ")\n  \nEND SUB\n";
    case TsqDialect::JScript:
      return "function " + name + "(" + list + ")\n{\n  \n}\n";
  }
  return {};
}

// Lines here end in "\r\n", unlike ProcedureSkeleton's "\n".
std::string EmptyMainProgram(TsqDialect dialect) {
  switch (dialect) {
    case TsqDialect::Pascal:
      return "begin\r\n\r\nend.";
    case TsqDialect::CLike:
      return "{\r\n\r\n}";
    case TsqDialect::Basic:
    case TsqDialect::JScript:
      return {};
  }
  return {};
}

}  // namespace sq
