// Script engine speed: recursive fib(27), a string-building loop and a loop
// of built-in calls, each in VuredeVizivo and in Lua 5.4 in the same run; and
// the compile time of a 1,000-line program.
#include <benchmark/benchmark.h>

#include <string>

#include "script/script.h"
#include "script/system_module.h"

#ifdef SURVEY_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

// The script leaves its answer in the global R, which RunInLanguage reads back by name; Fib(27) is
// 196418, the string the benchmark checks.
const char kFib[] =
    "var R: Variant;\r\n"
    "function Fib(n: Integer): Integer;\r\n"
    "begin\r\n"
    "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2)\r\n"
    "end;\r\n"
    "begin R := Fib(27) end.";

// Appends one character per step, so R = Length(s) = 20000 when concatenation works.
const char kStrings[] =
    "var R: Variant; s: String; i: Integer;\r\n"
    "begin s := ''; for i := 1 to 20000 do s := s + 'x'; R := Length(s) end.";

// Each step adds the digit count of i and its rounded square root: for i = 10 that is 2 +
// Round(3.16) = 5. The total must match the Lua version's 1974534.
const char kBuiltins[] =
    "var R: Variant; n, i: Integer;\r\n"
    "begin n := 0; for i := 1 to 20000 do n := n + Length(IntToStr(i)) + Round(Sqrt(i)); "
    "R := n end.";

// Compiles once, outside the timed loop, so only Execute is measured. R is checked after the loop,
// against its string form, so a program in any language passes if its last run left the expected
// value.
void RunInLanguage(benchmark::State& state, const char* language, const char* program,
                   const char* expected) {
  sq::RegisterSystemModule();
  sq::TsqScript script;
  script.AddRTTI();
  script.SetSyntaxType(language);
  script.SetText(program);
  // A compile error is reported with its position and message before any iteration runs.
  if (!script.Compile()) {
    state.SkipWithError((script.ErrorPos() + " " + script.ErrorMsg()).c_str());
    return;
  }
  for (auto _ : state) {
    // Each iteration runs the whole compiled program again; reading R through DoNotOptimize keeps
    // that read from being dropped.
    script.Execute();
    benchmark::DoNotOptimize(script.Find("R")->Value());
  }
  // Only the last iteration's R is checked; a wrong value turns the run into an error showing what
  // R held.
  if (script.Find("R")->Value().ToString() != expected)
    state.SkipWithError(("R = " + script.Find("R")->Value().ToString()).c_str());
}

void RunVuredeVizivo(benchmark::State& state, const char* program, const char* expected) {
  RunInLanguage(state, "VuredeVizivo", program, expected);
}

void BM_Fib27_VuredeVizivo(benchmark::State& state) {
  RunVuredeVizivo(state, kFib, "196418");
}
void BM_StringBuild_VuredeVizivo(benchmark::State& state) {
  RunVuredeVizivo(state, kStrings, "20000");
}
void BM_Builtins_VuredeVizivo(benchmark::State& state) {
  RunVuredeVizivo(state, kBuiltins, "1974534");
}
// No iteration count is fixed, so the library picks one per benchmark.
BENCHMARK(BM_Fib27_VuredeVizivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuild_VuredeVizivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Builtins_VuredeVizivo)->Unit(benchmark::kMillisecond);

#ifdef SURVEY_HAVE_LUA
// Loads the chunk once and keeps the compiled function in the registry, so each iteration only
// pushes it and calls it. The result is the chunk's single return value, read as an integer.
void RunLua(benchmark::State& state, const char* program, long long expected) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // On a load error the message is on top of the stack; the state is closed before returning.
  if (luaL_loadstring(L, program) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  // luaL_ref pops the function off the stack and returns the key it is stored under.
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  long long result = 0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    result = lua_tointeger(L, -1);
    // Popping the result keeps the stack from growing across iterations.
    lua_pop(L, 1);
  }
  // A failed call leaves result at its last value, often 0, so it is also reported as wrong.
  if (result != expected) state.SkipWithError("wrong result");
  lua_close(L);
}

void BM_Fib27_Lua(benchmark::State& state) {
  RunLua(state,
         "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end "
         "return fib(27)",
         196418);
}
void BM_StringBuild_Lua(benchmark::State& state) {
  RunLua(state, "local s = '' for i = 1, 20000 do s = s .. 'x' end return #s", 20000);
}
void BM_Builtins_Lua(benchmark::State& state) {
  // Round half to even, as the script's Round does.
  RunLua(state,
         "local n = 0 local floor, sqrt = math.floor, math.sqrt "
         "for i = 1, 20000 do local r = sqrt(i) local f = floor(r) local d = r - f "
         "if d > 0.5 or (d == 0.5 and f % 2 == 1) then f = f + 1 end "
         "n = n + #tostring(i) + f end return n",
         1974534);
}
BENCHMARK(BM_Fib27_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuild_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Builtins_Lua)->Unit(benchmark::kMillisecond);
#endif

// The same two programs in every language and in Lua, side by side in one run:
// recursive fib(30) and a 3,000,000-step arithmetic loop (typed Integer where
// the language declares types; JScript's names are untyped).
struct LanguageProgram {
  const char* language;
  const char* fib;   // R := Fib(30)
  const char* loop;  // R := the count of the loop
};

// Each entry becomes two benchmarks in RegisterLanguagePrograms. All four languages are checked
// against the same strings, 832040 and 2974286, so an edited program must keep both results. In
// the loop, d / 2 is 3 under integer or real division, so the test is (a + b) * 5 > 13: i = 1
// gives 7 (not counted), i = 2 gives 17 (counted).
const LanguageProgram kLanguagePrograms[] = {
    {"VuredeVizivo",
     "var R: Variant;\r\n"
     "function Fib(n: Integer): Integer;\r\n"
     "begin\r\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\r\n"
     "end;\r\n"
     "begin R := Fib(30) end.",
     "var R: Variant; a, b, c, d, e, i, n: Integer;\r\n"
     "begin\r\n"
     "  n := 0; c := 5; d := 6; e := 10;\r\n"
     "  for i := 1 to 3000000 do begin a := i mod 100; b := i mod 7;\r\n"
     "    if (a + b) * c - d / 2 > e then n := n + 1; end;\r\n"
     "  R := n\r\n"
     "end."},
    {"D++Azirez",
     "Variant R;\r\n"
     "int Fib(int n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\r\n"
     "{ R = Fib(30); }",
     "Variant R; int a, b, c, d, e, i, n;\r\n"
     "{ n = 0; c = 5; d = 6; e = 10;\r\n"
     "  for (i = 1; i <= 3000000; i++) { a = i % 100; b = i % 7;\r\n"
     "    if ((a + b) * c - d / 2 > e) n = n + 1; }\r\n"
     "  R = n; }"},
    {"VazerUdorid",
     "DIM R\r\n"
     "FUNCTION Fib(n AS Integer) AS Integer\r\n"
     "  IF n < 2 THEN RETURN n\r\n"
     "  RETURN Fib(n - 1) + Fib(n - 2)\r\n"
     "END FUNCTION\r\n"
     "R = Fib(30)",
     "DIM R, a AS Integer, b AS Integer, c AS Integer, d AS Integer, e AS Integer, "
     "i AS Integer, n AS Integer\r\n"
     "n = 0 : c = 5 : d = 6 : e = 10\r\n"
     "FOR i = 1 TO 3000000\r\n"
     "  a = i MOD 100 : b = i MOD 7\r\n"
     "  IF (a + b) * c - d / 2 > e THEN n = n + 1\r\n"
     "NEXT\r\n"
     "R = n"},
    {"JScript",
     "var R;\r\n"
     "function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\r\n"
     "R = Fib(30);",
     "var R, a, b, c, d, e, i, n;\r\n"
     "n = 0; c = 5; d = 6; e = 10;\r\n"
     "for (i = 1; i <= 3000000; i++) { a = i % 100; b = i % 7;\r\n"
     "  if ((a + b) * c - d / 2 > e) n = n + 1; }\r\n"
     "R = n;"},
};

// Registers "Fib30/<language>" and "Loop3M/<language>" for each entry; the lambdas copy the entry,
// whose pointers refer to string literals.
void RegisterLanguagePrograms() {
  for (const LanguageProgram& p : kLanguagePrograms) {
    benchmark::RegisterBenchmark(
        (std::string("Fib30/") + p.language).c_str(),
        [p](benchmark::State& s) { RunInLanguage(s, p.language, p.fib, "832040"); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        (std::string("Loop3M/") + p.language).c_str(),
        [p](benchmark::State& s) { RunInLanguage(s, p.language, p.loop, "2974286"); })
        ->Unit(benchmark::kMillisecond);
  }
}
// Runs the registration during static initialization, like the BENCHMARK macros; the comma
// operator only yields a value to store.
const bool languageProgramsRegistered = (RegisterLanguagePrograms(), true);

#ifdef SURVEY_HAVE_LUA
void BM_Fib30_Lua(benchmark::State& state) {
  RunLua(state,
         "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end "
         "return fib(30)",
         832040);
}
void BM_Loop3M_Lua(benchmark::State& state) {
  // Lua's / gives 3.0 here, so the comparisons match the other languages.
  RunLua(state,
         "local a, b, c, d, e, n = 0, 0, 5, 6, 10, 0 "
         "for i = 1, 3000000 do a = i % 100 b = i % 7 "
         "if (a + b) * c - d / 2 > e then n = n + 1 end end return n",
         2974286);
}
BENCHMARK(BM_Fib30_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop3M_Lua)->Unit(benchmark::kMillisecond);
#endif

// Compiles `text` once per iteration; returns its line count.
size_t CompileRepeatedly(benchmark::State& state, const std::string& text) {
  // One script object is reused; Clear before SetText makes each iteration compile from scratch.
  sq::TsqScript script;
  script.AddRTTI();
  for (auto _ : state) {
    script.Clear();
    script.SetText(text);
    if (!script.Compile()) {
      state.SkipWithError((script.ErrorPos() + " " + script.ErrorMsg()).c_str());
      break;
    }
  }
  // Counts the lines of the last text set, which is the given text unless nothing ran.
  return script.Lines().size();
}

// Declaring many variables must stay linear: a program of N declarations
// (30,000 keeps the text under the compiler's one-megabyte limit).
void BM_DeclareVariables(benchmark::State& state) {
  sq::RegisterSystemModule();
  const int n = static_cast<int>(state.range(0));
  std::string text = "var ";
  // The first name goes without a leading comma, so n = 3 gives "var v0, v1, v2: Integer;" and
  // then three separate lines for w0 to w2: 2n variables in all.
  for (int i = 0; i < n; ++i) text += (i ? ", v" : "v") + std::to_string(i);
  text += ": Integer;\r\n";
  for (int i = 0; i < n; ++i) text += "var w" + std::to_string(i) + ": Integer;\r\n";
  text += "begin end.";
  CompileRepeatedly(state, text);
}
// Two sizes show whether the time per declaration stays flat.
BENCHMARK(BM_DeclareVariables)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A 1,000-line program: routines, declarations and every statement kind.
std::string ThousandLines() {
  std::string s = "var total: Integer; s: String;\r\n";
  int lines = 1;
  int k = 0;
  // Starting from the one declaration line, each procedure adds 9, so the loop stops at k = 110
  // procedures and 991 lines.
  while (lines < 990) {
    const std::string n = std::to_string(k++);
    s += "procedure P" + n + "(var a: Integer; b: Integer = 2);\r\n"
         "var i: Integer;\r\n"
         "begin\r\n"
         "  for i := 1 to b do a := a + i * 2 - (i div 3);\r\n"
         "  if (a > 10) and (a < 1000) then a := a - 1 else a := a + 1;\r\n"
         "  case a mod 4 of 0: a := a + 1; 1, 2: a := a + 2 else a := a + 3 end;\r\n"
         "  while a > 100 do a := a div 2;\r\n"
         "  try s := Copy('abcdef', 2, 3) + IntToStr(a) except s := ExceptionMessage end\r\n"
         "end;\r\n";
    // Nine lines per procedure: header, var, begin, five statements, end.
    lines += 9;
  }
  s += "begin\r\n  total := 0;\r\n";
  // Calls P0, P7, …, P105, 16 in all, passing total as the var argument and leaving b at its
  // default of 2; the text then totals about 1,010 lines.
  for (int i = 0; i < k; i += 7) s += "  P" + std::to_string(i) + "(total);\r\n";
  s += "end.";
  return s;
}

void BM_Compile1000Lines(benchmark::State& state) {
  sq::RegisterSystemModule();
  const std::string text = ThousandLines();
  const size_t lines = CompileRepeatedly(state, text);
  // Records the compiled line count alongside the time.
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Compile1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
