// The system module: built-in functions through compiled programs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "script/custom_variable.h"
#include "script/script.h"
#include "script/classes_module.h"
#include "script/dialogs_module.h"
#include "script/system_module.h"

namespace {

// Each test gets a script whose runtime library holds the system, classes, forms and dialogs
// modules.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The modules are registered before AddRTTI, which builds the script's runtime library from
    // the registered list.
    sq::RegisterSystemModule();
    sq::RegisterClassesModule();
    sq::RegisterFormsModule();
    sq::RegisterDialogsModule();
    script_.AddRTTI();
  }

  // Runs `body` after declaring R and returns R's text (or the error text).
  std::string Value(const std::string& expr, const std::string& decls = "") {
    // Clear drops the previous program's items but keeps the runtime library, so one script serves
    // many calls.
    script_.Clear();
    // The expression is placed in a complete program that assigns it to the Variant R. For
    // example, "Int(2.7)" becomes "var R: Variant;  begin R := Int(2.7) end.".
    script_.SetText("var R: Variant; " + decls + " begin R := " + expr + " end.");
    // A compile failure comes back as text, so a table row can expect it.
    if (!script_.Compile()) return "compile: " + script_.ErrorMsg();
    try {
      script_.Execute();
    } catch (const core::Error& e) {
      // A runtime error becomes "error: " plus its message, which is the form the table rows
      // compare against.
      return std::string("error: ") + e.what();
    }
    // R's value after the run, converted to text.
    return script_.Find("R")->Value().ToString();
  }

  // Unlike Value, Run takes a whole program that must declare R itself, puts the position into
  // compile errors and lets runtime errors reach the test.
  std::string Run(const std::string& program) {
    script_.Clear();
    script_.SetText(program);
    if (!script_.Compile()) return "compile " + script_.ErrorPos() + ": " + script_.ErrorMsg();
    script_.Execute();
    return script_.Find("R")->Value().ToString();
  }

  sq::TsqScript script_;
};

// One expression row: name becomes the test name, expr is passed to Value, and result is the exact
// expected text.
struct FunctionCase {
  const char* name;
  const char* expr;
  const char* result;
};

// Combines the Runtime script with one FunctionCase row per test instance.
class Functions : public Runtime, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(Functions, Result) {
  // Error rows must include the "error: " prefix, because the whole string returned by Value is
  // compared.
  EXPECT_EQ(Value(GetParam().expr), GetParam().result);
}

// Worked examples: Round(2.5), Round(3.5) and Round(-2.5) give 2 4 -2, so ties go to the even
// neighbour. '%5d' pads 7 on the left to width five and '%-3s' pads ab on the right.
// FormatFloat('0.0;(0.0);zero', -1.25) uses the second section for a negative value and rounds to
// (1.3). The '/' in a FormatDateTime pattern becomes the settings' date separator, here '-'.
const FunctionCase kFunctions[] = {
    {"Copy", "Copy('abcdef', 2, 3)", "bcd"},
    {"CopyPastTheEnd", "Copy('abc', 2, 10)", "bc"},
    {"CopyCountsCharacters", "Copy('\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97', 2, 1)", "\xE5\xA5\xBD"},
    {"Pos", "Pos('cd', 'abcdef')", "3"},
    {"PosAbsent", "Pos('x', 'abc')", "0"},
    {"NameCase", "NameCase('jOHN smith')", "John Smith"},
    {"TrimControlCharacters", "'[' + Trim(#9 + ' a b ' + #13#10) + ']'", "[a b]"},
    {"RoundTiesToEven",
     "IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5))", "2 4 -2"},
    {"TruncTowardZero", "Trunc(-1.7)", "-1"},
    {"IntIsFloat", "VarType(Int(2.7))", "5"},
    {"IntValue", "Int(2.7)", "2"},
    {"Frac", "Frac(2.75)", "0.75"},
    {"LengthOfNumber", "Length(123)", "3"},
    {"DaysInMonthLeap", "DaysInMonth(2000, 2)", "29"},
    {"DaysInMonthCentury", "DaysInMonth(1900, 2)", "28"},
    {"DaysInMonthBadMonth", "DaysInMonth(2000, 13)", "0"},
    {"DayOfWeekSunday", "DayOfWeek(EncodeDate(2024, 3, 10))", "1"},
    {"IsLeapYear", "IsLeapYear(2024) and not IsLeapYear(2100)", "True"},
    {"EncodeDateInvalid", "EncodeDate(2023, 2, 29)", "error: Invalid argument to date encode"},
    {"EncodeTimeInvalid", "EncodeTime(24, 0, 0, 0)", "error: Invalid argument to time encode"},
    {"EncodeDateIsADate", "VarType(EncodeDate(2024, 1, 1))", "7"},
    {"ValidIntRejectsTrailing", "ValidInt('12a')", "False"},
    {"ValidIntHex", "ValidInt('$1F')", "True"},
    {"StrToIntHex", "StrToInt('$1F')", "31"},
    {"StrToIntInvalid", "StrToInt('x1')", "error: 'x1' is not a valid integer value"},
    {"ValidFloat", "ValidFloat('1.5')", "True"},
    {"ValidDate", "ValidDate('2024-02-29')", "True"},
    {"ValidDateImpossible", "ValidDate('2023-02-29')", "False"},
    {"StrToDateIsADate", "VarType(StrToDate('2024-01-02'))", "7"},
    {"FormatIntegerAndString", "Format('%d-%s|%5d|%-3s|', [42, 'x', 7, 'ab'])", "42-x|    7|ab |"},
    {"FormatFixedAndHex", "Format('%.2f %x %.3d', [3.14159, 255, 7])", "3.14 FF 007"},
    {"FormatIndex", "Format('%1:s %0:s', ['a', 'b'])", "b a"},
    // Precision and width count characters; a character is never cut.
    {"FormatStringPrecisionCutsCharacters",
     "Format('%.2s|%-4.3s|%.9s', ['出院病人', '病案首页', 'ab'])", "出院|病案首 |ab"},
    {"FormatMismatch", "Format('%d', ['a'])",
     "error: Format '%d' invalid or incompatible with argument"},
    {"FormatFloatPattern", "FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
    {"FormatFloatOptionalDigits", "FormatFloat('0.##', 2.5)", "2.5"},
    {"FormatFloatSections",
     "FormatFloat('0.0;(0.0);zero', -1.25) + ' ' + FormatFloat('0;-0;zero', 0)", "(1.3) zero"},
    {"FormatFloatLiteral", "FormatFloat('0.0 \"kg\"', 3)", "3.0 kg"},
    {"FormatDateTimeSeparatorFromSettings", "FormatDateTime('yyyy/mm/dd', EncodeDate(2024, 3, 5))",
     "2024-03-05"},
    {"ChrOrd", "Chr(65) + IntToStr(Ord('a'))", "A97"},
    {"OrdOfEmptyText", "Ord('')", "0"},
    {"OrdOfChinese", "Ord('出院')", "20986"},
    // Damaged text reads as U+FFFD, as everywhere else; a surrogate code has
    // no UTF-8 form of its own.
    {"OrdOfCutSequence", "Ord('\xE5\x87')", "65533"},
    {"SurrogateCodeHasNoUtf8Form", "Ord(#$D800)", "65533"},
    {"CompareText", "CompareText('abc', 'ABC')", "0"},
    {"VarTypeOfString", "VarType('a')", "256"},
    {"Constants", "IntToStr(varArray) + ' ' + IntToStr(varString)", "8192 256"},
    {"KeyCodes", "IntToStr(VK_F1) + ' ' + IntToStr(VK_F2) + ' ' + IntToStr(VK_F3)", "112 113 114"},
    {"CreateOleObjectFails", "CreateOleObject('Word.Application')",
     "error: Automation objects are not available on this platform: Word.Application"},
};

// Row names become test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(System, Functions, ::testing::ValuesIn(kFunctions),
                         [](const auto& info) { return std::string(info.param.name); });

// One program row: text is a whole program that declares R, and result is R's expected text.
struct ProgramCase {
  const char* name;
  const char* text;
  const char* result;
};

class RuntimePrograms : public Runtime, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(RuntimePrograms, Result) {
  // Run lets a runtime error escape, so a failing row shows up as an exception rather than a text
  // mismatch.
  EXPECT_EQ(Run(GetParam().text), GetParam().result);
}

// Traces: IncDec goes 1, 2, 7, 5. DeleteInsert turns 'abcdef' into 'aef', then 'aXYef'. In
// StringList, sorting leaves a, b, k=v, so the concatenation reads "ab3v" before the class name.
// In CommaTextAndFind, 'x,"y z",w' sorts to w, x, y z; Find gives index 1, and the item containing
// a space is quoted again.
const ProgramCase kRuntimePrograms[] = {
    {"IncDec",
     "var R: Variant; i: Integer; begin i := 1; Inc(i); Inc(i, 5); Dec(i, 2); R := i end.", "5"},
    {"DeleteInsert",
     "var R: Variant; s: String; begin s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); R := s end.",
     "aXYef"},
    {"DecodeDate",
     "var R: Variant; y, m, d: Word; begin DecodeDate(EncodeDate(2024, 3, 5), y, m, d); "
     "R := IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(d) end.",
     "2024/3/5"},
    {"LengthOfArray", "var R: Variant; a: array[5] of Integer; begin R := Length(a) end.", "5"},
    {"SetLengthString", "var R: Variant; s: String; begin s := 'abcdef'; SetLength(s, 2); R := s end.",
     "ab"},
    {"VarArrayCreate",
     "var R: Variant; begin R := IntToStr(Length(VarArrayCreate([1, 3], varVariant))) + ' ' + "
     "IntToStr(VarType(VarArrayCreate([0, 1, 0, 2], varInteger))) end.",
     "3 8195"},
    {"StringList",
     "var R: Variant; sl: TStringList; begin sl := TStringList.Create; sl.Add('b'); sl.Add('a'); "
     "sl.Sorted := True; sl.Values['k'] := 'v'; R := sl[0] + sl.Strings[1] + IntToStr(sl.Count) + "
     "sl.Values['k'] + sl.ClassName; sl.Free end.",
     "ab3vTStringList"},
    {"StringListCommaTextAndFind",
     "var R: Variant; sl: TStringList; i: Integer; begin sl := TStringList.Create; "
     "sl.CommaText := 'x,\"y z\",w'; sl.Sort; sl.Sorted := True; "
     "if sl.Find('x', i) then R := IntToStr(i) + ':' + sl.CommaText; sl.Free end.",
     "1:w,x,\"y z\""},
    {"WithBindsTheObjectOnce",
     "var R: Variant; sl: TStringList; begin sl := TStringList.Create; "
     "with sl do begin Add('a'); Add('b'); R := IntToStr(Count) + Strings[1] end; sl.Free end.",
     "2b"},
    {"RaiseExceptionIsCaught",
     "var R: Variant; begin try RaiseException('stop') except R := ExceptionMessage end end.", "stop"},
};

// VarArrayCreate bounds are inclusive, so [1, 3] gives 3 items. An integer array's VarType is 8192
// (varArray, per the Constants row) plus 3 for the element type, hence 8195.
INSTANTIATE_TEST_SUITE_P(System, RuntimePrograms, ::testing::ValuesIn(kRuntimePrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// What a program made and left alive (a forgotten Free, an error half-way) is
// freed with the script; what it freed itself is not freed again.
TEST_F(Runtime, ObjectsTheProgramLeftAreFreedWithTheScript) {
  struct Case {
    const char* name;
    const char* program;
  };
  // Both programs leave R's list alive. The first frees nothing. The second frees s itself and
  // then fails on R.Delete(0) of the empty list, so cleanup must skip s and still free the list.
  const Case cases[] = {
      {"forgotten", "var R, S: Variant; begin R := TList.Create; S := TStringList.Create; "
                    "R.Add(S); R.Add(TObject.Create) end."},
      {"error half-way", "var R: Variant; s: TStringList; begin R := TList.Create; "
                         "s := TStringList.Create; s.Free; R.Delete(0) end."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh script per case, so resetting it frees only that case's objects.
    auto script = std::make_unique<sq::TsqScript>();
    script->AddRTTI();
    script->SetText(c.program);
    ASSERT_TRUE(script->Compile()) << script->ErrorMsg();
    try {
      script->Execute();
    } catch (const core::Error&) {
      // the second program's end
    }
    // RawObject yields the list without taking ownership; its serial is read now because the
    // pointer dangles after the reset.
    core::TObject* list = script->Find("R")->Value().RawObject();
    ASSERT_NE(list, nullptr);
    const uint32_t serial = list->LiveSerial();
    script.reset();
    // The serial can still be queried after the object is gone, which the raw pointer cannot.
    EXPECT_FALSE(core::IsAlive(serial));
  }
}

TEST_F(Runtime, RandomFollowsTheLinearCongruentialGenerator) {
  // Each Random call advances the global seed as seed * 134775813 + 1, which is how 0 turns into 1
  // and 1 into 134775814.
  sq::SetRandomSeed(0);
  // seed 0 -> 1 -> 134775814
  Value("Random");
  EXPECT_EQ(sq::RandomSeed(), 1u);
  Value("Random");
  EXPECT_EQ(sq::RandomSeed(), 134775814u);
  // Resetting the seed must reproduce the same result text.
  sq::SetRandomSeed(0);
  std::string first = Value("Random");
  sq::SetRandomSeed(0);
  EXPECT_EQ(Value("Random"), first);
}

TEST_F(Runtime, EvaluateCompilesAnExpressionAgainstTheScript) {
  // Base is registered before Evaluate so the expression can refer to it: 40 + 2 gives 42.
  script_.AddVariable("Base", "Integer", core::Variant(int32_t{40}));
  EXPECT_EQ(script_.Evaluate("Base + 2").ToString(), "42");
  // Evaluate sees the runtime library too: Copy('abc', 2, 1) gives b and Round(1.5) gives 2.
  EXPECT_EQ(script_.Evaluate("Copy('abc', 2, 1) + IntToStr(Round(1.5))").ToString(), "b2");
  // A compile error comes back as the value.
  EXPECT_EQ(script_.Evaluate("Base +").ToString(), "';' expected");
}

// Stands in for the user interface, recording messages and answering dialogs without any user.
class ScriptedHost : public sq::TsqDialogHost {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  int MessageDlg(const std::string& msg, int, int buttons) override {
    shown = msg;
    return buttons & 1 ? 6 : 1;  // mbYes in the set: answer mrYes
  }
  bool InputQuery(const std::string&, const std::string& prompt, std::string& value) override {
    // A prompt of "cancel" acts as a refused dialog and leaves value as it was; any other prompt
    // appends "!" and accepts.
    if (prompt == "cancel") return false;
    value += "!";
    return true;
  }
  std::string shown;
  std::vector<std::string> messages;
};

TEST_F(Runtime, ShowMessageGoesToTheHost) {
  auto host = std::make_shared<ScriptedHost>();
  // The dialog host is process-wide, so it is reset to null after each run to keep it from
  // reaching later tests.
  sq::SetDialogHost(host);
  // ShowMessage(12) converts the number, so the host receives "12".
  Run("var R: Variant; begin ShowMessage('hi'); ShowMessage(12) end.");
  sq::SetDialogHost(nullptr);
  EXPECT_EQ(host->messages, (std::vector<std::string>{"hi", "12"}));
}

TEST_F(Runtime, DialogsGoThroughTheHost) {
  auto host = std::make_shared<ScriptedHost>();
  sq::SetDialogHost(host);
  // Trace: MessageDlg with mbYes in the buttons answers 6. InputBox('c', 'p', 'x') gets "x!". The
  // 'cancel' prompt is refused, so InputBox returns its default y. InputQuery turns v from 'a'
  // into 'a!' and returns true. R therefore ends as "6x!ya!".
  std::string r = Run(
      "var R: Variant; v: String; begin v := 'a'; R := IntToStr(MessageDlg('Sure?', mtConfirmation, "
      "mbYes + mbNo, 0)) + InputBox('c', 'p', 'x') + InputBox('c', 'cancel', 'y'); "
      "if InputQuery('c', 'p', v) then R := R + v end.");
  sq::SetDialogHost(nullptr);
  EXPECT_EQ(r, "6x!ya!");
  EXPECT_EQ(host->shown, "Sure?");
  // The buttons as a set constructor, as scripts usually write them.
  sq::SetDialogHost(host);
  // [mbYes, mbNo] answers 6 and [mbOK] answers 1, so R = 6 * 10 + 1 = 61.
  r = Run("var R: Variant; begin R := MessageDlg('Sure?', mtConfirmation, [mbYes, mbNo], 0); "
          "R := R * 10 + MessageDlg('OK?', mtInformation, [mbOK], 0) end.");
  sq::SetDialogHost(nullptr);
  EXPECT_EQ(r, "61");
}

}  // namespace
