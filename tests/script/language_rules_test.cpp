// Rules every language must keep, one table row per language: operands left
// to right, the typed mismatch message, late binding through Variants, arrays
// of String, TList, text after the program, procedure frames (recursion, var
// parameters, nested routines, errors leaving calls), objects used after Free
// and values too large for memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "language_fixture.h"

namespace {

// One parameterized case: the program text runs in the named language, and whatever Run returns
// must equal expected exactly.
struct RuleCase {
  // Becomes the suffix of the test name through the name generator of INSTANTIATE_TEST_SUITE_P, so
  // it must be unique and made only of letters, digits and underscores.
  const char* name;
  const char* language;
  // Rows with several lines separate them with \r\n. Compile error positions count line and column
  // from 1: in AssignRealToIntegerVV, "var i: Integer; begin i := 2.5 end." puts the 2 of 2.5 at
  // column 28, hence "1:28", and in StrayBraceJS the brace of "Log(1); }" is the ninth character,
  // hence "1:9".
  const char* text;
  // A log is each Log call's value in call order, separated by single spaces. In
  // VariantIntegerOverflowJS, a starts at 2147483647, the largest 32-bit signed integer, so a + 1
  // = 2147483648, a * 2 = 4294967294 and -a - 2 = -2147483649 all come out exact instead of
  // wrapping.
  const char* expected;  // the log, "error: ..." or "compile error L:C: ..."
};

// gtest builds a new fixture object for every row, so the language chosen in SetUp belongs to that
// row alone.
class LanguageRules : public sqtest::LanguageFixture,
                      public ::testing::WithParamInterface<RuleCase> {
 protected:
  // Runs before RunAndLog's body, so every Run call of a row already uses that row's language.
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

// Frame rows traced: in RecursionKeepsLocalsVV, F(3) calls down to F(0) and each level logs its
// own k only after the inner call returns, so the log is 0 1 2 3 and the result is 3 + 2 + 1 + 0 =
// 6. In LocalsKeepValuesBetweenCallsDpp the locals survive the call, so F(1) leaves k = 1 and s =
// x, and F(2) makes k = 1 + 2 = 3 and s = xx.
TEST_P(LanguageRules, RunAndLog) {
  // Run's whole result is compared, so an extra or missing Log value, a different error text or a
  // moved error position each fails the row.
  EXPECT_EQ(Run(GetParam().text), GetParam().expected);
}

// The four language names the rows choose from; each row names one of these constants rather than
// repeating the text.
const char kVV[] = "VuredeVizivo";
const char kDpp[] = "D++Azirez";
const char kVU[] = "VazerUdorid";
const char kJS[] = "JScript";

// In the LeftToRight rows, N logs its argument and returns it. So N('a') + N('b') + N('c') logs a,
// b and c before the sum abc, and N(7) - N(2) * N(3) logs 7, 2, 3 in that order before 7 - 6 = 1.
// In ListVV, Add(s), Add(nil) and Insert(0, s) give s, s, nil: count 3, IndexOf(s) 0, IndexOf(nil)
// 2. Remove(s) returns 0 and leaves a count of 2, and l[0] is still s, so adding through v makes
// s.Count 1.
const RuleCase kCases[] = {
    // Every operator evaluates its left operand first, typed or not.
    {"LeftToRightVV", kVV,
     "function N(s: Variant): Variant; begin Log(s); Result := s end;\r\n"
     "begin Log(N('a') + N('b') + N('c')); Log(N(7) - N(2) * N(3)); Log(N(1) < N(2)) end.",
     "a b c abc 7 2 3 1 1 2 True"},
    {"LeftToRightDpp", kDpp,
     "Variant N(Variant s) { Log(s); return s; }\r\n"
     "{ Log(N(\"a\") + N(\"b\") + N(\"c\")); Log(N(7) - N(2) * N(3)); Log(N(1) < N(2)); }",
     "a b c abc 7 2 3 1 1 2 True"},
    {"LeftToRightVU", kVU,
     "FUNCTION N(s)\r\n  Log(s)\r\n  RETURN s\r\nEND FUNCTION\r\n"
     "Log(N(\"a\") + N(\"b\") + N(\"c\")) : Log(N(7) - N(2) * N(3)) : Log(N(1) < N(2))",
     "a b c abc 7 2 3 1 1 2 True"},
    {"LeftToRightJS", kJS,
     "function N(s) { Log(s); return s; }\r\n"
     "Log(N(\"a\") + N(\"b\") + N(\"c\")); Log(N(7) - N(2) * N(3)); Log(N(1) < N(2));",
     "a b c abc 7 2 3 1 1 2 True"},
    // Integer arithmetic of untyped values: overflow becomes a real, mixed
    // operands a real, division by zero an error.
    {"VariantIntegerOverflowJS", kJS, "a = 2147483647; Log(a + 1); Log(a * 2); Log(-a - 2);",
     "2147483648 4294967294 -2147483649"},
    {"VariantMixedArithmeticJS", kJS,
     "a = 3; b = 0.5; Log(a + b); Log(a / 2); Log(a % 2); Log(7 div 2);", "3.5 1.5 1 3"},
    {"VariantDivisionByZeroJS", kJS, "a = 1; b = 0; Log(a % b);", "error: Division by zero"},
    // Assignments and initialisers name both types.
    {"AssignRealToIntegerVV", kVV, "var i: Integer; begin i := 2.5 end.",
     "compile error 1:28: Incompatible types: 'Integer', 'Extended'"},
    {"InitStringToIntDpp", kDpp, "{ int i = \"a\"; }",
     "compile error 1:11: Incompatible types: 'Integer', 'String'"},
    {"AssignStringToIntegerVU", kVU, "DIM i AS Integer\r\ni = \"a\"",
     "compile error 2:5: Incompatible types: 'Integer', 'String'"},
    // A Variant that is Null while compiling is bound when it runs.
    {"LateArrayVV", kVV,
     "var v: Variant; begin v := VarArrayCreate([0, 2], 12); v[1] := 'x'; Log(v[1]); "
     "Log(Length(v)) end.",
     "x 3"},
    {"LateObjectVV", kVV,
     "var v: Variant; begin v := TStringList.Create; v.Add('b'); Log(v.Count); Log(v[0]); v.Free "
     "end.",
     "1 b"},
    {"LateObjectDpp", kDpp,
     "Variant v; { v = new TStringList; v.Add(\"b\"); Log(v.Count); delete v; }", "1"},
    {"LateObjectVU", kVU,
     "DIM v\r\nv = NEW TStringList\r\nv.Add(\"b\")\r\nLog(v.Count)\r\nDELETE v", "1"},
    {"LateObjectJS", kJS,
     "var sl = new TStringList; sl.Add(\"b\"); sl.Add(\"c\"); Log(sl.Count); Log(sl[1]); "
     "delete sl;",
     "2 c"},
    {"LateBindingRunsManyTimesJS", kJS,
     "var sl = new TStringList; for (i = 0; i < 3; i++) sl.Add(i); Log(sl.Count); delete sl;", "3"},
    {"LateArrayJS", kJS, "var a = VarArrayCreate([1, 2], 12); a[2] = 5; Log(a[2] * 2);", "10"},
    {"LateStillNullIsAnError", kJS, "var x; x.Add(1);", "error: Undeclared identifier: 'Add'"},
    // Inside with on a Variant, names found nowhere else belong to the object
    // the Variant holds when the statement runs; names in scope stay theirs.
    {"WithVariantVV", kVV,
     "var v: Variant; n: Integer; begin v := TStringList.Create; n := 5;\r\n"
     "  with v do begin Add('a'); Add('b'); Log(Count); Log(n) end; Log(v[1]); v.Free end.",
     "2 5 b"},
    {"WithVariantVU", kVU,
     "DIM v\r\nv = NEW TStringList\r\nWITH v\r\n  Add(\"a\")\r\n  Log(Count)\r\nEND WITH\r\n"
     "DELETE v",
     "1"},
    {"WithVariantJS", kJS,
     "var v = new TStringList; with (v) { Add(\"a\"); Add(\"b\"); Log(Strings[1]); } delete v;",
     "b"},
    {"WithVariantStillNullJS", kJS, "var x; with (x) { Add(1); }",
     "error: Undeclared identifier: 'Add'"},
    // Arrays of String and Char take their element type.
    {"StringArrayVV", kVV,
     "var a: array[2] of String; c: array[1..2] of Char;\r\n"
     "begin a[0] := 'x'; a[1] := 'yz'; c[1] := 'q'; Log(a[0] + a[1] + c[1]) end.",
     "xyzq"},
    {"StringArrayDpp", kDpp, "{ String a[2]; a[0] = \"x\"; a[1] = \"y\"; Log(a[0] + a[1]); }",
     "xy"},
    {"StringArrayVU", kVU, "DIM a[2] AS String\r\na[0] = \"x\" : a[1] = \"y\"\r\nLog(a[0] + a[1])",
     "xy"},
    // TList holds object references.
    {"ListVV", kVV,
     "var l: TList; s: TStringList; v: Variant; begin l := TList.Create; s := "
     "TStringList.Create;\r\n"
     "l.Add(s); l.Add(nil); l.Insert(0, s); Log(l.Count); Log(l.IndexOf(s)); "
     "Log(l.IndexOf(nil));\r\n"
     "Log(l.Remove(s)); Log(l.Count); v := l[0]; v.Add('z'); Log(s.Count);\r\n"
     "l.Delete(0); l.Clear; Log(l.Count); s.Free; l.Free end.",
     "3 0 2 0 2 1 0"},
    {"ListIndexOutOfBoundsJS", kJS, "var l = new TList; l.Delete(0);",
     "error: List index out of bounds (0)"},
    // Text after the end of the program is refused.
    {"StrayWendVU", kVU, "Log(1)\r\nWEND",
     "compile error 2:1: Unexpected text after the end of the program"},
    {"TextAfterEndVV", kVV, "begin Log(1) end.\r\nfoo",
     "compile error 2:1: Unexpected text after the end of the program"},
    {"StrayBraceJS", kJS, "Log(1); }",
     "compile error 1:9: Unexpected text after the end of the program"},
    {"TrailingCommentsAndBlankLinesVU", kVU, "Log(1)\r\n' done\r\n\r\n", "1"},
    // Frames: each activation has its own locals; var parameters, nested
    // routines, exit and errors leave no trace in later calls.
    {"RecursionKeepsLocalsVV", kVV,
     "function F(n: Integer): Integer; var k: Integer; begin k := n;\r\n"
     "  if n > 0 then Result := F(n - 1) + k else Result := 0; Log(k) end;\r\n"
     "begin Log(F(3)) end.",
     "0 1 2 3 6"},
    {"VarParameterThroughRecursionVV", kVV,
     "procedure Count(n: Integer; var total: Integer); begin if n = 0 then exit;\r\n"
     "  total := total + n; Count(n - 1, total) end;\r\n"
     "var t: Integer; begin t := 0; Count(4, t); Log(t) end.",
     "10"},
    {"NestedRoutineSeesOuterLocalsVV", kVV,
     "function Outer(n: Integer): Integer; var acc: Integer;\r\n"
     "  procedure Add(k: Integer); begin acc := acc + k end;\r\n"
     "begin acc := 0; Add(n); Add(n * 10); if n > 1 then Add(Outer(n - 1)); Result := acc end;\r\n"
     "begin Log(Outer(2)) end.",
     "33"},
    {"ErrorUnwindsFramesVV", kVV,
     "function F(n: Integer): Integer; var k: Integer; begin k := n * 2;\r\n"
     "  if n = 0 then RaiseException('deep'); Result := F(n - 1) + k end;\r\n"
     "function G(n: Integer): Integer; var k: Integer; begin k := n; Result := k end;\r\n"
     "begin try F(3) except Log(ExceptionMessage) end; Log(G(5)); Log(G(6)) end.",
     "deep 5 6"},
    // Locals are variables of the routine's scope: the second call starts
    // from what the first left.
    {"LocalsKeepValuesBetweenCallsDpp", kDpp,
     "int F(int n) { int k; String s; k = k + n; s = s + \"x\"; Log(s); return k; }\r\n"
     "{ Log(F(1)); Log(F(2)); }",
     "x 1 xx 3"},
    {"RecursionJS", kJS,
     "function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\r\n"
     "Log(Fib(15));",
     "610"},
    {"RecursionVU", kVU,
     "FUNCTION Fact(n AS Integer) AS Integer\r\n  IF n < 2 THEN RETURN 1\r\n"
     "  RETURN n * Fact(n - 1)\r\nEND FUNCTION\r\nLog(Fact(10))",
     "3628800"},
    {"StackOverflowVV", kVV, "procedure P; begin P end; begin P end.", "error: Stack overflow"},
    {"StackOverflowThenRunsAgainVV", kVV,
     "function D(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := D(n - 1) + 1 "
     "end;\r\n"
     "begin try D(5000) except Log(ExceptionMessage) end; Log(D(500)) end.",
     "Stack overflow 500"},
    // Objects used after Free are refused with their class.
    {"UseAfterFreeVV", kVV,
     "var sl: TStringList; begin sl := TStringList.Create; sl.Free; sl.Add('x') end.",
     "error: Access violation: the TStringList object has been freed"},
    {"DoubleFreeDpp", kDpp, "{ TStringList l = new TStringList; delete l; delete l; }",
     "error: Access violation: the TStringList object has been freed"},
    {"UseAfterFreeVU", kVU, "DIM l AS TList\r\nl = NEW TList\r\nl.Free\r\nLog(l.Count)",
     "error: Access violation: the TList object has been freed"},
    {"UseAfterFreeJS", kJS, "var sl = new TStringList; var t = sl; delete sl; t.Add(\"x\");",
     "error: Access violation: the TStringList object has been freed"},
    {"FreedItemOfAListJS", kJS,
     "var l = new TList; var o = new TStringList; l.Add(o); delete o; var v = l[0]; v.Add(\"x\");",
     "error: Access violation: the TStringList object has been freed"},
    {"FreedPlainObjectVV", kVV,
     "var o: TObject; begin o := TObject.Create; o.Free; Log(o.ClassName) end.",
     "error: Access violation: the TObject object has been freed"},
    {"UseAfterFreeIsCatchableVV", kVV,
     "var sl: TStringList; begin sl := TStringList.Create; sl.Free;\r\n"
     "  try sl.Add('x') except Log(ExceptionClassName) end end.",
     "EAccessViolation"},
    // Values too large for memory fail as script errors.
    {"HugeArrayVV", kVV, "var a: array[0..2000000000] of Integer; begin end.",
     "compile error 1:5: Out of memory"},
    {"TenDimensionsDpp", kDpp, "{ int a[100, 100, 100, 100, 100, 100, 100, 100, 100, 100]; }",
     "compile error 1:3: Out of memory"},
    {"SetLengthHugeVV", kVV, "var a: array[2] of Integer; begin SetLength(a, 2000000000) end.",
     "error: Out of memory"},
    {"SetLengthHugeStringJS", kJS, "var s = \"\"; SetLength(s, 2000000000);",
     "error: Out of memory"},
    {"VarArrayCreateHugeJS", kJS, "var a = VarArrayCreate([0, 2000000000], 12);",
     "error: Out of memory"},
    {"DoublingAStringVV", kVV,
     "var s: String; i: Integer; begin s := 'x'; for i := 1 to 64 do s := s + s end.",
     "error: Out of memory"},
    // The class an except part sees comes from the error itself: a raised
    // text that reads like a system error is still a plain Exception.
    {"DivisionByZeroClassVV", kVV,
     "var a, b: Integer; begin b := 0; try a := 1 div b except Log(ExceptionClassName) end end.",
     "EDivByZero"},
    {"ModByZeroClassDpp", kDpp,
     "{ int a, b; b = 0; try { a = 1 % b; } except { Log(ExceptionClassName); } }", "EDivByZero"},
    {"RealDivisionByZeroClassJS", kJS,
     "var a = 0.5 - 0.5; try { var b = 1 / a; } except { Log(ExceptionClassName); }",
     "EZeroDivide"},
    {"ConversionClassVU", kVU,
     "DIM s AS Variant, i AS Integer\r\ns = \"abc\"\r\nTRY\r\n  i = s * 2\r\nCATCH\r\n"
     "  Log(ExceptionClassName)\r\nEND TRY",
     "EVariantError"},
    {"RaisedSystemTextIsAnExceptionVV", kVV,
     "begin try RaiseException('Division by zero') except Log(ExceptionClassName) end;\r\n"
     "try RaiseException('Out of memory') except Log(ExceptionClassName) end;\r\n"
     "try RaiseException('Access violation at 0') except Log(ExceptionClassName) end end.",
     "Exception Exception Exception"},
    {"RaisedSystemTextIsAnExceptionJS", kJS,
     "try { RaiseException(\"Invalid variant operation\"); } except { Log(ExceptionClassName + "
     "\":\" + ExceptionMessage); }",
     "Exception:Invalid variant operation"},
    {"DoublingAStringIsCatchableJS", kJS,
     "var s = \"x\"; try { while (true) s = s + s; } except { Log(ExceptionClassName); } "
     "Log(Length(s) > 1000000);",
     "EOutOfMemory True"},
};

// Each row becomes Languages/LanguageRules.RunAndLog/<name>; gtest refuses two rows with the same
// name.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Used units are regular files of bounded size.
class UnitFiles : public sqtest::LanguageFixture {
 protected:
  // Only VuredeVizivo programs are compiled here; each case is a uses clause with a quoted path
  // followed by an empty main program.
  void SetUp() override { SetUpLanguage("VuredeVizivo"); }
};

TEST_F(UnitFiles, DevicesAndOversizedFilesAreRefused) {
  // TempDir ends with a path separator, so file names are appended directly; the directory itself
  // is one of the refused uses targets.
  const std::string dir = ::testing::TempDir();
  const std::string big = dir + "big_unit.pas";
  {
    // The stream closes at the end of the enclosing block, so every byte is written before the
    // compiler opens the file.
    std::ofstream out(big, std::ios::binary);
    // Each line is 1023 spaces plus a newline, 1024 bytes; 17 * 1024 lines make 17,825,792 bytes,
    // which is 17 MiB and more than the 16 MB named in the expected message.
    std::string line(1023, ' ');
    line += '\n';
    for (int i = 0; i < 17 * 1024; ++i) out << line;
  }
  const std::string small = ::testing::TempDir() + "small_unit.pas";
  // A complete, small unit with one empty procedure and an empty main block, so the expected
  // result is "compiled".
  std::ofstream(small, std::ios::binary) << "procedure Hello; begin end;\r\nbegin end.";
  // Expected columns point just past the closing quote. "uses '" is six characters, so for
  // /dev/zero (nine characters) the path fills columns 7 to 15, the quote 16 and the semicolon 17,
  // which is the path length plus 8 in general.
  struct Case {
    std::string uses, expected;
  } cases[] = {
      {"/dev/zero", "1:17 Cannot open file \"/dev/zero\""},
      {dir, "1:" + std::to_string(dir.size() + 8) + " Cannot open file \"" + dir + "\""},
      {big, "1:" + std::to_string(big.size() + 8) + " File \"" + big + "\" is larger than 16 MB"},
      {small, "compiled"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompileError("uses '" + c.uses + "';\r\nbegin end."), c.expected) << c.uses;
  }
  // Removes both unit files so the 17 MiB file does not stay in the temp directory.
  std::remove(big.c_str());
  std::remove(small.c_str());
}

}  // namespace
