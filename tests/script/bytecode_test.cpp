// Where compiled routines meet the rest of the engine, one row per language:
// recursion that alternates between bytecode and statements left to the
// tree, errors unwinding compiled frames, var parameters written back into
// frame slots, break/continue/exit raised inside tree statements, and the
// line hook seeing each statement once per run of it, also when it is set or
// removed while a loop runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_fixture.h"
#include "script/proc_variable.h"

namespace {

struct FrameCase {
  const char* name;
  const char* language;
  const char* text;
  const char* expected;
};

class CompiledFrames : public sqtest::LanguageFixture,
                       public ::testing::WithParamInterface<FrameCase> {
 protected:
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

TEST_P(CompiledFrames, RunAndLog) {
  EXPECT_EQ(Run(GetParam().text), GetParam().expected);
}

const char kVV[] = "VuredeVizivo";
const char kDpp[] = "D++Azirez";
const char kVU[] = "VazerUdorid";
const char kJS[] = "JScript";

const FrameCase kFrameCases[] = {
    // D recurses from inside a case or try (run by the tree) back into
    // compiled code; the limit holds across both and the stack is usable
    // again after it.
    {"MixedRecursionVV", kVV,
     "function D(n: Integer): Integer;\r\n"
     "begin case n of 0: Result := 0 else Result := D(n - 1) + 1 end end;\r\n"
     "begin Log(D(500)); try Log(D(5000)) except Log(ExceptionMessage) end; Log(D(3)) end.",
     "500 Stack overflow 3"},
    {"MixedRecursionDpp", kDpp,
     "int D(int n) { int r; try { if (n == 0) r = 0; else r = D(n - 1) + 1; } "
     "finally { } return r; }\r\n"
     "{ Log(D(500)); try { Log(D(5000)); } except { Log(ExceptionMessage); } Log(D(3)); }",
     "500 Stack overflow 3"},
    {"MixedRecursionVU", kVU,
     "FUNCTION D(n AS Integer) AS Integer\r\n"
     "  TRY\r\n    IF n = 0 THEN RETURN 0\r\n    RETURN D(n - 1) + 1\r\n  FINALLY\r\n"
     "  END TRY\r\nEND FUNCTION\r\n"
     "Log(D(500))\r\nTRY\r\n  Log(D(5000))\r\nCATCH\r\n  Log(ExceptionMessage)\r\nEND TRY\r\n"
     "Log(D(3))",
     "500 Stack overflow 3"},
    {"MixedRecursionJS", kJS,
     "function D(n) { var r; try { if (n == 0) r = 0; else r = D(n - 1) + 1; } finally { } "
     "return r; }\r\n"
     "Log(D(500)); try { Log(D(5000)); } except { Log(ExceptionMessage); } Log(D(3));",
     "500 Stack overflow 3"},
    // An error deep in compiled calls leaves every frame; the caller's locals
    // and strings are intact and later calls start clean.
    {"ErrorsUnwindVV", kVV,
     "function F(n: Integer; s: String): Integer; var t: String;\r\n"
     "begin t := s + IntToStr(n); if n = 0 then Result := 1 div n else Result := F(n - 1, t) "
     "end;\r\n"
     "function G: String; var keep: String; k: Integer;\r\n"
     "begin keep := 'kept'; k := 0; try k := F(4, 'x') except Result := keep + ' ' + "
     "ExceptionMessage end end;\r\n"
     "begin Log(G); Log(G) end.",
     "kept Division by zero kept Division by zero"},
    {"ErrorsUnwindJS", kJS,
     "function F(n, s) { var t = s + IntToStr(n); if (n == 0) return 1 % n; return F(n - 1, t); "
     "}\r\n"
     "function G() { var keep = \"kept\"; try { F(4, \"x\"); } except { return keep + \" \" + "
     "ExceptionMessage; } }\r\n"
     "Log(G()); Log(G());",
     "kept Division by zero kept Division by zero"},
    // Var parameters come back into frame slots, globals and array elements.
    {"VarParametersVV", kVV,
     "var g: Integer; a: array[3] of Integer;\r\n"
     "procedure Inc2(var x: Integer); begin x := x + 2 end;\r\n"
     "function L(n: Integer): Integer; var v: Integer; begin v := n; Inc2(v); Inc2(n); "
     "Result := v * 100 + n end;\r\n"
     "begin g := 1; Inc2(g); a[1] := 5; Inc2(a[1]); Log(L(1)); Log(g); Log(a[1]) end.",
     "303 3 7"},
    {"VarParametersDpp", kDpp,
     "int g; int a[3];\r\n"
     "void Inc2(int &x) { x = x + 2; }\r\n"
     "int L(int n) { int v; v = n; Inc2(v); Inc2(n); return v * 100 + n; }\r\n"
     "{ g = 1; Inc2(g); a[1] = 5; Inc2(a[1]); Log(L(1)); Log(g); Log(a[1]); }",
     "303 3 7"},
    {"VarParametersVU", kVU,
     "DIM g AS Integer\r\n"
     "SUB Inc2(BYREF x AS Integer)\r\n  x = x + 2\r\nEND SUB\r\n"
     "FUNCTION L(n AS Integer) AS Integer\r\n  DIM v AS Integer\r\n  v = n\r\n  Inc2(v)\r\n"
     "  Inc2(n)\r\n  RETURN v * 100 + n\r\nEND FUNCTION\r\n"
     "g = 1\r\nInc2(g)\r\nLog(L(1))\r\nLog(g)",
     "303 3"},
    // break, continue and exit raised inside try blocks (run by the tree)
    // leave the compiled loops and routines around them.
    {"FlowThroughTreeVV", kVV,
     "var i: Integer;\r\n"
     "function E(n: Integer): Integer; begin Result := n; try if n > 1 then exit finally "
     "Result := Result * 10 end; Result := -1 end;\r\n"
     "begin for i := 1 to 10 do begin try if i = 2 then continue; if i = 4 then break; Log(i) "
     "finally Log('f') end end; Log(E(1)); Log(E(2)) end.",
     "1 f f 3 f f -1 20"},
    {"FlowThroughTreeJS", kJS,
     "function E(n) { var r = n; try { if (n > 1) return r * 10; } finally { Log(\"e\"); } "
     "return -1; }\r\n"
     "var i = 0; while (i < 10) { i++; try { if (i == 2) continue; if (i == 4) break; Log(i); } "
     "finally { Log(\"f\"); } } Log(E(1)); Log(E(2));",
     "1 f f 3 f f e -1 e 20"},
    // Routines change main-program variables through their address (plain,
    // compound, ++, loop variables, var parameters); Integer literals as
    // right operands give what the same value in a variable gives.
    {"OuterVariablesVV", kVV,
     "var g, i: Integer; v, w: Variant;\r\n"
     "procedure AddTo(var x: Integer; n: Integer); begin x := x + n end;\r\n"
     "procedure Q; begin for i := 1 to 3 do g := g + i; AddTo(g, 10) end;\r\n"
     "begin g := 0; Q; Log(g); Log(i); w := 1; v := 2147483647; Log(v + 1); Log(v + w);\r\n"
     "  v := 7.5; Log(v - 1); Log(v - w); v := 1.5; if v < 2 then Log('lt') else Log('ge') "
     "end.",
     "16 3 2147483648 2147483648 6.5 6.5 lt"},
    {"OuterVariablesDpp", kDpp,
     "int g, i; Variant v, w;\r\n"
     "void Q() { for (i = 1; i <= 3; i++) g += i; g++; }\r\n"
     "{ g = 0; Q(); Log(g); Log(i); w = 1; v = 2147483647; Log(v + 1); Log(v + w);\r\n"
     "  v = 7.5; Log(v - 1); Log(v - w); }",
     "7 4 2147483648 2147483648 6.5 6.5"},
    {"OuterVariablesVU", kVU,
     "DIM g AS Integer, i AS Integer, v, w\r\n"
     "SUB Q()\r\n  FOR i = 1 TO 3\r\n    g = g + i\r\n  NEXT\r\n"
     "  FOR i = 5 TO 1\r\n    g = g + 100\r\n  NEXT\r\nEND SUB\r\n"
     "g = 0\r\nQ()\r\nLog(g)\r\nLog(i)\r\nw = 1 : v = 2147483647\r\nLog(v + 1)\r\nLog(v + w)",
     "6 3 2147483648 2147483648"},
    {"OuterVariablesJS", kJS,
     "var g = 0, i, v, w;\r\n"
     "function Q() { for (i = 1; i <= 3; i++) g += i; g++; }\r\n"
     "Q(); Log(g); Log(i); w = 1; v = 2147483647; Log(v + 1); Log(v + w);\r\n"
     "v = 1.5; if (v < 2) Log(\"lt\"); else Log(\"ge\");",
     "7 4 2147483648 2147483648 lt"},
};

INSTANTIATE_TEST_SUITE_P(Languages, CompiledFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Programs with property paths, built-in calls, arrays, strings, sets and
// every statement kind compile to bytecode as a whole, main program and
// routines alike; only the statements left to the tree run there.
struct CoverageCase {
  const char* name;
  const char* language;
  const char* text;
  const char* log;
};

class CompiledCoverage : public sqtest::LanguageFixture,
                         public ::testing::WithParamInterface<CoverageCase> {
 protected:
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

TEST_P(CompiledCoverage, MainProgramAndRoutinesRunAsBytecode) {
  EXPECT_EQ(Run(GetParam().text), GetParam().log);
  EXPECT_TRUE(script_.RunsCompiled());
  for (int i = 0; i < script_.Count(); ++i)
    if (auto* proc = dynamic_cast<sq::TsqProcVariable*>(script_.Items(i))) {
      EXPECT_NE(proc->Code(), nullptr) << proc->Name();
    }
}

const CoverageCase kCoverageCases[] = {
    {"VV", kVV,
     "var s: String; a: array[3] of Integer; i, n: Integer; sl: TStringList;\r\n"
     "function Twice(x: Variant): Variant; begin Result := x + x end;\r\n"
     "begin sl := TStringList.Create; sl.Add('q'); s := 'ab'; n := 0;\r\n"
     "  for i := 1 to 3 do begin a[i - 1] := i * i; n := n + a[i - 1] end;\r\n"
     "  while n > 10 do n := n - 3; repeat n := n + 1 until n >= 12;\r\n"
     "  if (n in [12, 13]) and not (s = '') then Log(Twice(s) + IntToStr(n) + sl[0]);\r\n"
     "  case n of 12: Log(Length(s)) end; sl.Free end.",
     "abab12q 2"},
    {"Dpp", kDpp,
     "String s; int a[3]; int i, n;\r\n"
     "Variant Twice(Variant x) { return x + x; }\r\n"
     "{ s = \"ab\"; n = 0; for (i = 1; i <= 3; i++) { a[i - 1] = i * i; n += a[i - 1]; }\r\n"
     "  while (n > 10) n = n - 3; if (n == 8) Log(Twice(s) + IntToStr(n)); }",
     "abab8"},
    {"VU", kVU,
     "DIM s, i, n\r\nFUNCTION Twice(x)\r\n  RETURN x + x\r\nEND FUNCTION\r\n"
     "s = \"ab\" : n = 0\r\nFOR i = 1 TO 3\r\n  n = n + i * i\r\nNEXT\r\n"
     "WHILE n > 10\r\n  n = n - 3\r\nWEND\r\nLog(Twice(s) + IntToStr(n))",
     "abab8"},
    {"JS", kJS,
     "var s = \"ab\", n = 0, i, sl = new TStringList;\r\n"
     "function Twice(x) { return x + x; }\r\n"
     "sl.Add(\"q\"); for (i = 1; i <= 3; i++) n += i * i;\r\n"
     "while (n > 10) n = n - 3; Log(Twice(s) + IntToStr(n) + sl[0]); sl.Free();",
     "abab8q"},
};

INSTANTIATE_TEST_SUITE_P(Languages, CompiledCoverage, ::testing::ValuesIn(kCoverageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The line hook: once per executed statement, in order, with loops reporting
// their own line once and their bodies each time round.
struct HookCase {
  const char* name;
  const char* language;
  const char* text;
  const char* lines;  // line numbers reported, space-separated
};

class LineHook : public sqtest::LanguageFixture, public ::testing::WithParamInterface<HookCase> {
 protected:
  void SetUp() override {
    SetUpLanguage(GetParam().language);
    // Hook(True) installs the line hook from inside the running program,
    // Hook(False) removes it.
    script_.AddMethod(
        "procedure Hook(on: Boolean)",
        [this](core::TObject*, const core::ClassInfo*, const std::string&, core::Variant& args) {
          if (args.RawArray().items[0].ToBool())
            script_.OnRunLine = [this](sq::TsqScript&, const std::string&, const std::string& pos) {
              lines_ += (lines_.empty() ? "" : " ") + pos.substr(0, pos.find(':'));
            };
          else
            script_.OnRunLine = nullptr;
          return core::Variant();
        });
  }
  std::string lines_;
};

TEST_P(LineHook, ReportsEachStatementAsItRuns) {
  Run(GetParam().text);
  script_.OnRunLine = nullptr;
  EXPECT_EQ(lines_, GetParam().lines);
}

const HookCase kHookCases[] = {
    // Set before the loop: the for line once, then the body twice.
    {"LoopVV", kVV,
     "var i, n: Integer;\r\nbegin\r\n  Hook(True);\r\n  n := 0;\r\n  for i := 1 to 2 do\r\n"
     "    n := n + i;\r\n  Log(n)\r\nend.",
     "4 5 6 6 7"},
    {"LoopDpp", kDpp,
     "int i, n;\r\n{\r\n  Hook(true);\r\n  n = 0;\r\n  for (i = 1; i <= 2; i++)\r\n"
     "    n = n + i;\r\n  Log(n);\r\n}",
     "4 5 5 6 5 6 5 7"},
    {"LoopVU", kVU,
     "DIM i, n\r\nHook(True)\r\nn = 0\r\nFOR i = 1 TO 2\r\n  n = n + i\r\nNEXT\r\nLog(n)",
     "3 4 5 5 7"},
    {"LoopJS", kJS,
     "var i, n;\r\nHook(true);\r\nn = 0;\r\nwhile (n < 2)\r\n  n = n + 1;\r\nLog(n);", "3 4 5 5 6"},
    // Set and removed inside a running loop: the lines in between only (the
    // call inside each if is a statement of its own).
    {"OnAndOffInsideALoopVV", kVV,
     "var i: Integer;\r\nbegin\r\n  for i := 1 to 4 do\r\n  begin\r\n    if i = 2 then "
     "Hook(True);\r\n"
     "    if i = 3 then Hook(False);\r\n  end\r\nend.",
     "6 5 6 6"},
    // Set inside a routine a loop calls: the rest of the routine, the
    // loop's lines and the later calls' lines.
    {"OnInsideACallVV", kVV,
     "var i: Integer;\r\nprocedure P(n: Integer);\r\nbegin\r\n  if n = 2 then Hook(True);\r\n"
     "  Log(n)\r\nend;\r\nbegin\r\n  for i := 1 to 3 do\r\n    P(i)\r\nend.",
     "5 9 4 5"},
    {"OnInsideACallJS", kJS,
     "var i;\r\nfunction P(n) {\r\n  if (n == 2) Hook(true);\r\n  Log(n);\r\n}\r\n"
     "for (i = 1; i <= 3; i++)\r\n  P(i);",
     "4 6 7 3 4 6"},
    {"OnAndOffInsideALoopJS", kJS,
     "var i;\r\nfor (i = 1; i <= 4; i++) {\r\n  if (i == 2) Hook(true);\r\n"
     "  if (i == 3) Hook(false);\r\n}",
     "4 2 3 4 4"},
};

INSTANTIATE_TEST_SUITE_P(Languages, LineHook, ::testing::ValuesIn(kHookCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The main program keeps its variables in frame slots; the host still reads
// and sets them by name before, during and after a run, and routines reach
// them, also when a routine was compiled before the main program.
struct GlobalsCase {
  const char* name;
  const char* language;
  const char* text;  // Bump adds h to g; the main adds 1..3 to g, calls Bump and Peek
};

class MainFrameGlobals : public sqtest::LanguageFixture,
                         public ::testing::WithParamInterface<GlobalsCase> {
 protected:
  void SetUp() override {
    SetUpLanguage(GetParam().language);
    // Peek logs g as the host reads it while the program runs.
    script_.AddMethod("procedure Peek", [this](core::TObject*, const core::ClassInfo*,
                                               const std::string&, core::Variant&) {
      log_.push_back("host " + script_.Find("g")->Value().ToString());
      return core::Variant();
    });
  }
  std::string RunAgain() {
    log_.clear();
    script_.Execute();
    std::string out;
    for (const auto& s : log_) out += (out.empty() ? "" : " ") + s;
    return out;
  }
};

TEST_P(MainFrameGlobals, HostAndRoutinesSeeTheSlots) {
  script_.SetText(GetParam().text);
  ASSERT_TRUE(script_.Compile()) << script_.ErrorMsg();
  script_.SetVariable("g", core::Variant(int32_t{1000}));
  script_.SetVariable("h", core::Variant(int32_t{10}));
  // A routine run by the host before the main program was ever compiled.
  script_.CallFunction("Bump", core::Variant::MakeArray({}));
  EXPECT_EQ(script_.Find("g")->Value().ToString(), "1010");
  EXPECT_EQ(RunAgain(), "host 1026 1026");
  EXPECT_TRUE(script_.RunsCompiled());
  EXPECT_EQ(script_.Find("g")->Value().ToString(), "1026");
  script_.SetVariable("g", core::Variant(int32_t{0}));
  script_.SetVariable("h", core::Variant(int32_t{1}));
  EXPECT_EQ(RunAgain(), "host 7 7");
  script_.CallFunction("Bump", core::Variant::MakeArray({}));
  EXPECT_EQ(script_.Find("g")->Value().ToString(), "8");
}

const GlobalsCase kGlobalsCases[] = {
    {"VV", kVV,
     "var g, i: Integer; h: Variant;\r\n"
     "procedure Bump; begin g := g + h end;\r\n"
     "begin for i := 1 to 3 do g := g + i; Bump; Peek; Log(g) end."},
    {"Dpp", kDpp,
     "int g, i; Variant h;\r\n"
     "void Bump() { g = g + h; }\r\n"
     "{ for (i = 1; i <= 3; i++) g = g + i; Bump(); Peek(); Log(g); }"},
    {"VU", kVU,
     "DIM g AS Integer, i AS Integer, h\r\n"
     "SUB Bump()\r\n  g = g + h\r\nEND SUB\r\n"
     "FOR i = 1 TO 3\r\n  g = g + i\r\nNEXT\r\nBump()\r\nPeek()\r\nLog(g)"},
    {"JS", kJS,
     "var g, i, h;\r\n"
     "function Bump() { g = g + h; }\r\n"
     "for (i = 1; i <= 3; i++) g = g + i; Bump(); Peek(); Log(g);"},
};

INSTANTIATE_TEST_SUITE_P(Languages, MainFrameGlobals, ::testing::ValuesIn(kGlobalsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
