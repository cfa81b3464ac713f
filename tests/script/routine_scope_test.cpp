// Routines in all four languages: locals and Result are variables of the
// routine's scope that keep their values from one call to the next (only
// recursion saves and restores them around the inner call), and try ...
// finally runs its whole finally part after break and continue and leaves
// the routine on an exit written inside it.
#include <gtest/gtest.h>

#include "language_fixture.h"

namespace {

struct ScopeCase {
  const char* name;
  const char* language;
  const char* text;
  const char* log;
};

class RoutineScope : public sqtest::LanguageFixture,
                     public ::testing::WithParamInterface<ScopeCase> {
 protected:
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

TEST_P(RoutineScope, RunAndLog) {
  EXPECT_EQ(Run(GetParam().text), GetParam().log);
}

constexpr const char* kVV = "VuredeVizivo";
constexpr const char* kDpp = "D++Azirez";
constexpr const char* kVU = "VazerUdorid";
constexpr const char* kJS = "JScript";

const ScopeCase kCases[] = {
    // A counter kept in a local.
    {"CounterVV", kVV,
     "function Count: Integer; var c: Integer; begin c := c + 1; Result := c end;\r\n"
     "begin Log(Count); Log(Count); Log(Count) end.",
     "1 2 3"},
    {"CounterDpp", kDpp, "int Count() { int c; c = c + 1; return c; } { Log(Count()); Log(Count()); "
     "Log(Count()); }",
     "1 2 3"},
    {"CounterVU", kVU,
     "FUNCTION Count()\r\n  DIM c AS Integer\r\n  c = c + 1\r\n  RETURN c\r\nEND FUNCTION\r\n"
     "Log(Count()) : Log(Count()) : Log(Count())",
     "1 2 3"},
    {"CounterJS", kJS,
     "function Count() { var c; if (c == null) c = 0; c++; return c; } Log(Count()); "
     "Log(Count()); Log(Count());",
     "1 2 3"},
    // A text local grows call by call.
    {"TextLocalVV", kVV,
     "procedure P; var s: String; begin s := s + 'a'; Log(s) end;\r\nbegin P; P; P end.",
     "a aa aaa"},
    // Result keeps the last call's value on a path that sets nothing.
    {"ResultKeptVV", kVV,
     "function F(b: Boolean): Integer; begin if b then Result := 7 end;\r\n"
     "begin Log(F(True)); Log(F(False)) end.",
     "7 7"},
    {"ResultKeptDpp", kDpp, "int F(bool b) { if (b) return 7; } { Log(F(true)); Log(F(false)); }",
     "7 7"},
    {"ResultKeptVU", kVU,
     "FUNCTION F(b)\r\n  IF b THEN RETURN 7\r\nEND FUNCTION\r\nLog(F(True)) : Log(F(False))",
     "7 7"},
    {"ResultKeptJS", kJS, "function F(b) { if (b) return 7; } Log(F(true)); Log(F(false));",
     "7 7"},
    // An inner call starts from its caller's values and gives them back:
    // the deepest level reads v before setting it and sees 1; each level
    // logs its own v afterwards; the next outer call starts from 3.
    {"RecursionVV", kVV,
     "function R(n: Integer): Integer; var v: Integer;\r\n"
     "begin if n = 0 then Result := v else begin v := n; Result := R(n - 1); Log(v) end end;\r\n"
     "begin Log(R(3)); Log(R(0)) end.",
     "1 2 3 1 3"},
    {"RecursionDpp", kDpp,
     "int R(int n) { int v, t; if (n == 0) return v; v = n; t = R(n - 1); Log(v); return t; }\r\n"
     "{ Log(R(3)); Log(R(0)); }",
     "1 2 3 1 3"},
    {"RecursionVU", kVU,
     "FUNCTION R(n)\r\n  DIM v, t\r\n  IF n = 0 THEN RETURN v\r\n  v = n\r\n  t = R(n - 1)\r\n"
     "  Log(v)\r\n  RETURN t\r\nEND FUNCTION\r\nLog(R(3)) : Log(R(0))",
     "1 2 3 1 3"},
    {"RecursionJS", kJS,
     "function R(n) { var v, t; if (n == 0) return v; v = n; t = R(n - 1); Log(v); return t; }\r\n"
     "Log(R(3)); Log(R(0));",
     "1 2 3 1 3"},
    // An error leaving the call keeps what the call had set.
    {"KeptThroughErrorVV", kVV,
     "procedure P; var c: Integer; begin c := c + 1; Log(c); if c = 2 then RaiseException('x') "
     "end;\r\nbegin P; try P except Log('e') end; P end.",
     "1 2 e 3"},
    // break and continue run the whole finally part; an exit inside it leaves
    // the routine at once.
    {"TryFinallyFlowVV", kVV,
     "procedure P; var i: Integer;\r\n"
     "begin for i := 1 to 3 do try if i = 2 then continue; if i = 3 then break; Log(i) "
     "finally Log('f'); Log('g') end;\r\n"
     "try Log('t') finally Log('h'); exit; Log('never') end; Log('after') end;\r\n"
     "begin P; Log('end') end.",
     "1 f g f g f g t h end"},
    {"TryFinallyFlowDpp", kDpp,
     "void P() { int i; for (i = 1; i <= 3; i++) { try { if (i == 2) continue; if (i == 3) break; "
     "Log(i); } finally { Log(\"f\"); Log(\"g\"); } }\r\n"
     "try { Log(\"t\"); } finally { Log(\"h\"); return; Log(\"never\"); } Log(\"after\"); }\r\n"
     "{ P(); Log(\"end\"); }",
     "1 f g f g f g t h end"},
    {"TryFinallyFlowVU", kVU,
     "SUB P()\r\n  FOR i = 1 TO 3\r\n    TRY\r\n      IF i = 2 THEN CONTINUE\r\n"
     "      IF i = 3 THEN BREAK\r\n      Log(i)\r\n    FINALLY\r\n      Log(\"f\")\r\n"
     "      Log(\"g\")\r\n    END TRY\r\n  NEXT\r\n"
     "  TRY\r\n    Log(\"t\")\r\n  FINALLY\r\n    Log(\"h\")\r\n    EXIT\r\n    Log(\"never\")\r\n"
     "  END TRY\r\n  Log(\"after\")\r\nEND SUB\r\nP()\r\nLog(\"end\")",
     "1 f g f g f g t h end"},
    {"TryFinallyFlowJS", kJS,
     "function P() { for (var i = 1; i <= 3; i++) { try { if (i == 2) continue; if (i == 3) break; "
     "Log(i); } finally { Log(\"f\"); Log(\"g\"); } }\r\n"
     "try { Log(\"t\"); } finally { Log(\"h\"); return; Log(\"never\"); } Log(\"after\"); }\r\n"
     "P(); Log(\"end\");",
     "1 f g f g f g t h end"},
};

INSTANTIATE_TEST_SUITE_P(Languages, RoutineScope, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
