// How each of the four built-in script languages writes a routine around a
// body: the report's one-line expression functions and the designer's event
// handler skeletons both come from here, so a language is taught once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sq {

// The families the built-in grammars belong to.
enum class TsqDialect { Pascal, CLike, Basic, JScript };

// The dialect of a built-in language (VuredeVizivo, D++Azirez, VazerUdorid,
// JScript; any case); false for any other name.
bool DialectOf(std::string_view language, TsqDialect& dialect);
// The built-in languages, in the order the designer offers them.
const std::vector<std::string>& BuiltInLanguages();

// One parameter of a routine. `type` is a Pascal-style type name; each
// dialect maps it (D++Azirez: bool, int, String, Variant or the class name).
struct TsqRoutineParam {
  const char* name;
  const char* type;
  bool byRef;
};

// A function without parameters named `name` that returns `expr`, on one
// line, followed by the empty main program the language needs to compile
// it alone. Empty for a language without a built-in grammar.
std::string ExpressionFunctionSource(std::string_view language, const std::string& name,
                                     const std::string& expr);
// A procedure `name` with `params` and an empty, indented body line; lines
// end in "\n".
std::string ProcedureSkeleton(TsqDialect dialect, const std::string& name,
                              const std::vector<TsqRoutineParam>& params);
// The empty main program of a dialect ("begin\r\n\r\nend." in Pascal,
// braces in D++Azirez, nothing in the others).
std::string EmptyMainProgram(TsqDialect dialect);

}  // namespace sq
