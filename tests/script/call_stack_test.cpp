// The stack of script calls, one row per language and run both ways (the
// tree-only variants run the same rows): deep recursion whose frames cross
// the frame stack's chunks with var parameters and texts; frames too large
// for the stack at a depth the call limit allows give "Stack overflow" and
// leave the stack usable; runs nested through the host (a routine calls a
// host method that calls a routine) unwind on an error to where they
// started; and Terminate from deep inside stops every call.
#include <gtest/gtest.h>

#include <string>

#include "language_fixture.h"

namespace {

constexpr const char* kVV = "VuredeVizivo";
constexpr const char* kDpp = "D++Azirez";
constexpr const char* kVU = "VazerUdorid";
constexpr const char* kJS = "JScript";

struct StackCase {
  const char* name;
  const char* language;
  std::string text;
  const char* log;
};

class CallStack : public sqtest::LanguageFixture, public ::testing::WithParamInterface<StackCase> {
 protected:
  void SetUp() override {
    SetUpLanguage(GetParam().language);
    // Again(name, n) calls the routine `name` with n from the host, as an
    // event or a report expression would.
    script_.AddMethod("function Again(name: String; n: Integer): Variant",
                      [this](core::TObject*, const core::ClassInfo*, const std::string&,
                             core::Variant& args) {
                        core::Variant call = core::Variant::MakeArray({{0, 0}});
                        call.MutableArray().items[0] = args.RawArray().items[1];
                        return script_.CallFunction(args.RawArray().items[0].ToString(), call);
                      });
    // Stop ends the run from wherever it is called.
    script_.AddMethod("procedure Stop", [this](core::TObject*, const core::ClassInfo*,
                                               const std::string&, core::Variant&) {
      script_.Terminate();
      return core::Variant();
    });
  }
};

TEST_P(CallStack, RunAndLog) {
  EXPECT_EQ(Run(GetParam().text), GetParam().log);
}

// A routine with `n` Integer locals declared the language's way.
std::string Locals(const char* language, int n) {
  std::string names;
  for (int i = 0; i < n; ++i) names += (i ? ", v" : "v") + std::to_string(i);
  const std::string l = language;
  if (l == kVV) return "var " + names + ": Integer;\r\n";
  if (l == kDpp) return "int " + names + ";\r\n";
  if (l == kVU) return "  DIM " + names + "\r\n";
  return "var " + names + ";\r\n";
}

// Frames of 2,200 slots: 990 of them take more than the stack's 2,097,152
// slots although the depth stays under the call limit; ten fit.
const int kBigLocals = 2200;

std::vector<StackCase> Cases() {
  return {
      // 900 levels of about ten slots cross the first 4,096-slot chunk: var
      // parameters and texts come back through frames that had to move.
      {"DeepVarParametersVV", kVV,
       "var acc: Integer; s: String;\r\n"
       "procedure Walk(n: Integer; var acc: Integer; var s: String); var t: String;\r\n"
       "begin t := IntToStr(n mod 10); if n > 0 then Walk(n - 1, acc, s); acc := acc + n; "
       "s := s + t end;\r\n"
       "begin acc := 0; s := ''; Walk(900, acc, s); Log(acc); Log(Length(s)); "
       "Log(Copy(s, 1, 12)) end.",
       "405450 901 012345678901"},
      {"DeepVarParametersDpp", kDpp,
       "int acc; String s;\r\n"
       "void Walk(int n, int &acc, String &s) { String t; t = IntToStr(n % 10); "
       "if (n > 0) Walk(n - 1, acc, s); acc = acc + n; s = s + t; }\r\n"
       "{ acc = 0; s = \"\"; Walk(900, acc, s); Log(acc); Log(Length(s)); Log(Copy(s, 1, 12)); }",
       "405450 901 012345678901"},
      {"DeepVarParametersVU", kVU,
       "DIM acc AS Integer, s AS String\r\n"
       "SUB Walk(n AS Integer, BYREF acc AS Integer, BYREF s AS String)\r\n"
       "  DIM t AS String\r\n  t = IntToStr(n MOD 10)\r\n  IF n > 0 THEN Walk(n - 1, acc, s)\r\n"
       "  acc = acc + n\r\n  s = s + t\r\nEND SUB\r\n"
       "acc = 0 : s = \"\"\r\nWalk(900, acc, s)\r\nLog(acc)\r\nLog(Length(s))\r\n"
       "Log(Copy(s, 1, 12))",
       "405450 901 012345678901"},
      {"DeepVarParametersJS", kJS,
       "var acc = 0, s = \"\";\r\n"
       "function Walk(n, &acc, &s) { var t = IntToStr(n % 10); if (n > 0) Walk(n - 1, acc, s); "
       "acc = acc + n; s = s + t; }\r\n"
       "Walk(900, acc, s); Log(acc); Log(Length(s)); Log(Copy(s, 1, 12));",
       "405450 901 012345678901"},
      // The slot bound: the same routine recurses ten deep, then fails at a
      // depth the call limit would allow, then runs again.
      {"FramesTooLargeVV", kVV,
       "function Big(n: Integer): Integer;\r\n" + Locals(kVV, kBigLocals) +
           "begin v1 := n; if n = 0 then Result := 0 else Result := Big(n - 1) + 1; "
           "Result := Result + v1 - n end;\r\n"
           "begin Log(Big(10)); try Log(Big(990)) except Log(ExceptionMessage) end; "
           "Log(Big(20)) end.",
       "10 Stack overflow 20"},
      {"FramesTooLargeDpp", kDpp,
       "int Big(int n) {\r\n" + Locals(kDpp, kBigLocals) +
           "v1 = n; if (n == 0) return 0; return Big(n - 1) + 1 + v1 - n; }\r\n"
           "{ Log(Big(10)); try { Log(Big(990)); } except { Log(ExceptionMessage); } "
           "Log(Big(20)); }",
       "10 Stack overflow 20"},
      {"FramesTooLargeVU", kVU,
       "FUNCTION Big(n AS Integer) AS Integer\r\n" + Locals(kVU, kBigLocals) +
           "  v1 = n\r\n  IF n = 0 THEN RETURN 0\r\n  RETURN Big(n - 1) + 1 + v1 - n\r\n"
           "END FUNCTION\r\n"
           "Log(Big(10))\r\nTRY\r\n  Log(Big(990))\r\nCATCH\r\n  Log(ExceptionMessage)\r\n"
           "END TRY\r\nLog(Big(20))",
       "10 Stack overflow 20"},
      {"FramesTooLargeJS", kJS,
       "function Big(n) {\r\n" + Locals(kJS, kBigLocals) +
           "v1 = n; if (n == 0) return 0; return Big(n - 1) + 1 + v1 - n; }\r\n"
           "Log(Big(10)); try { Log(Big(990)); } except { Log(ExceptionMessage); } "
           "Log(Big(20));",
       "10 Stack overflow 20"},
      // F calls G, G calls F again through the host: runs nest inside
      // runs. An error at the bottom leaves all of them; the locals each
      // level set are kept, and the stack serves the next calls.
      {"NestedThroughTheHostVV", kVV,
       "function G(n: Integer): Integer; begin Result := Again('F', n - 1) end;\r\n"
       "function F(n: Integer): Integer; var k: Integer;\r\n"
       "begin k := n; if n = 0 then Result := 0 else Result := G(n) + 1 end;\r\n"
       "function E(n: Integer): Integer;\r\n"
       "begin if n = 0 then RaiseException('bottom') else Result := Again('E', n - 1) end;\r\n"
       "begin Log(F(150)); try Log(E(40)) except Log(ExceptionMessage) end; Log(F(3)) end.",
       "150 bottom 3"},
      {"NestedThroughTheHostDpp", kDpp,
       "int G(int n) { return Again(\"F\", n - 1); }\r\n"
       "int F(int n) { int k; k = n; if (n == 0) return 0; return G(n) + 1; }\r\n"
       "int E(int n) { if (n == 0) RaiseException(\"bottom\"); return Again(\"E\", n - 1); }\r\n"
       "{ Log(F(150)); try { Log(E(40)); } except { Log(ExceptionMessage); } Log(F(3)); }",
       "150 bottom 3"},
      {"NestedThroughTheHostVU", kVU,
       "FUNCTION G(n AS Integer) AS Integer\r\n  RETURN Again(\"F\", n - 1)\r\nEND FUNCTION\r\n"
       "FUNCTION F(n AS Integer) AS Integer\r\n  IF n = 0 THEN RETURN 0\r\n"
       "  RETURN G(n) + 1\r\nEND FUNCTION\r\n"
       "FUNCTION E(n AS Integer) AS Integer\r\n  IF n = 0 THEN RaiseException(\"bottom\")\r\n"
       "  RETURN Again(\"E\", n - 1)\r\nEND FUNCTION\r\n"
       "Log(F(150))\r\nTRY\r\n  Log(E(40))\r\nCATCH\r\n  Log(ExceptionMessage)\r\nEND TRY\r\n"
       "Log(F(3))",
       "150 bottom 3"},
      {"NestedThroughTheHostJS", kJS,
       "function G(n) { return Again(\"F\", n - 1); }\r\n"
       "function F(n) { if (n == 0) return 0; return G(n) + 1; }\r\n"
       "function E(n) { if (n == 0) RaiseException(\"bottom\"); return Again(\"E\", n - 1); }\r\n"
       "Log(F(150)); try { Log(E(40)); } except { Log(ExceptionMessage); } Log(F(3));",
       "150 bottom 3"},
      // Terminate 300 calls deep: no level goes on after its call.
      {"TerminateDeepVV", kVV,
       "procedure R(n: Integer); begin if n = 0 then Stop else R(n - 1); Log(n) end;\r\n"
       "begin Log('before'); R(300); Log('after') end.",
       "before"},
      {"TerminateDeepDpp", kDpp,
       "void R(int n) { if (n == 0) Stop(); else R(n - 1); Log(n); }\r\n"
       "{ Log(\"before\"); R(300); Log(\"after\"); }",
       "before"},
      {"TerminateDeepVU", kVU,
       "SUB R(n AS Integer)\r\n  IF n = 0 THEN\r\n    Stop()\r\n  ELSE\r\n    R(n - 1)\r\n"
       "  END IF\r\n  Log(n)\r\nEND SUB\r\n"
       "Log(\"before\")\r\nR(300)\r\nLog(\"after\")",
       "before"},
      {"TerminateDeepJS", kJS,
       "function R(n) { if (n == 0) Stop(); else R(n - 1); Log(n); }\r\n"
       "Log(\"before\"); R(300); Log(\"after\");",
       "before"},
  };
}

INSTANTIATE_TEST_SUITE_P(Languages, CallStack, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// After a run ended deep inside (an error, Terminate), the next run of the
// same script starts clean.
TEST_P(CallStack, RunsAgainAfterwards) {
  const std::string first = Run(GetParam().text);
  EXPECT_EQ(first, GetParam().log);
  log_.clear();
  script_.Execute();
  std::string again;
  for (const auto& s : log_) again += (again.empty() ? "" : " ") + s;
  EXPECT_EQ(again, GetParam().log);
}

}  // namespace
