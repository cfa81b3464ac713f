// When compiled code is kept and when it is built again, in every language:
// a script's code follows its own items only, so another script's frame
// moving its values or a main frame giving its values back leaves it alone,
// while a removal plus an addition between runs builds it again; and a line
// hook reaches the scripts below the one that has it, no other.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "language_fixture.h"
#include "script/bytecode.h"
#include "script/proc_variable.h"
#include "script/variables.h"

namespace {

const char kVV[] = "VuredeVizivo";
const char kDpp[] = "D++Azirez";
const char kVU[] = "VazerUdorid";
const char kJS[] = "JScript";

// Each program declares a main-program variable n, a function Bump that
// adds one to n and returns it, and a main program that adds ten to n and
// logs it through Bump. Other is a second program in the same language
// with variables of its own.
struct ValidityCase {
  const char* name;
  const char* language;
  const char* program;
  const char* other;
};

const ValidityCase kCases[] = {
    {"VV", kVV,
     "var n: Integer;\r\n"
     "function Bump: Integer;\r\nbegin\r\n  n := n + 1;\r\n  Result := n\r\nend;\r\n"
     "begin\r\n  n := n + 10;\r\n  Log(Bump)\r\nend.",
     "var a, b: Integer;\r\nbegin\r\n  a := 2;\r\n  b := a * 3;\r\n  Log(b)\r\nend."},
    {"Dpp", kDpp,
     "int n;\r\n"
     "int Bump() {\r\n  n = n + 1;\r\n  return n;\r\n}\r\n"
     "{\r\n  n = n + 10;\r\n  Log(Bump());\r\n}",
     "int a, b;\r\n{\r\n  a = 2;\r\n  b = a * 3;\r\n  Log(b);\r\n}"},
    {"VU", kVU,
     "DIM n\r\n"
     "FUNCTION Bump\r\n  n = n + 1\r\n  RETURN n\r\nEND FUNCTION\r\n"
     "n = n + 10\r\nLog(Bump)",
     "DIM a, b\r\na = 2\r\nb = a * 3\r\nLog(b)"},
    {"JS", kJS,
     "var n;\r\n"
     "function Bump() {\r\n  n = n + 1;\r\n  return n;\r\n}\r\n"
     "n = n + 10;\r\nLog(Bump());",
     "var a, b;\r\na = 2;\r\nb = a * 3;\r\nLog(b);"},
};

class CodeValidity : public sqtest::LanguageFixture,
                     public ::testing::WithParamInterface<ValidityCase> {
 protected:
  void SetUp() override {
    SetUpLanguage(GetParam().language);
    script_.SetText(GetParam().program);
    ASSERT_TRUE(script_.Compile()) << script_.ErrorPos() << " " << script_.ErrorMsg();
    // Untyped in two of the languages: a number from the start.
    script_.SetVariable("n", core::Variant(int32_t{0}));
    bump_ = dynamic_cast<sq::TsqProcVariable*>(script_.FindLocal("Bump"));
    ASSERT_NE(nullptr, bump_);
  }

  std::string RunAgain() {
    log_.clear();
    script_.Execute();
    std::string out;
    for (const auto& s : log_) out += (out.empty() ? "" : " ") + s;
    return out;
  }
  int BumpByHost() {
    return script_.CallFunction("Bump", core::Variant::MakeNull()).ToInt32();
  }
  // Builds of the main program's code and of Bump's.
  std::pair<uint32_t, uint32_t> Builds() const {
    return {script_.CodeBuilds(), bump_->LocalScript().CodeBuilds()};
  }
  // What a first build gives on this executor: none on the tree.
  static uint32_t One() { return sq::TreeOnly() ? 0 : 1; }

  // Another script in the same language runs its own program: its main
  // frame takes in its variables.
  void RunOther() {
    sq::TsqScript other;
    other.AddRTTI();
    other.SetSyntaxType(GetParam().language);
    other.SetParent(&script_);
    other.SetText(GetParam().other);
    ASSERT_TRUE(other.Compile()) << other.ErrorPos() << " " << other.ErrorMsg();
    log_.clear();
    other.Execute();
    ASSERT_EQ(1u, log_.size());
    EXPECT_EQ("6", log_[0]);
  }

  sq::TsqProcVariable* bump_ = nullptr;
};

TEST_P(CodeValidity, AnotherScriptsFrameLeavesTheCodeBuilt) {
  EXPECT_EQ(1, BumpByHost()) << "called before the main program ever ran";
  EXPECT_EQ("12", RunAgain());
  const auto built = Builds();
  EXPECT_EQ(std::make_pair(One(), One()), built);
  RunOther();
  EXPECT_EQ(13, BumpByHost()) << "reads n where the main frame keeps it";
  EXPECT_EQ("24", RunAgain());
  RunOther();
  EXPECT_EQ("35", RunAgain());
  EXPECT_EQ(built, Builds()) << "nothing of this script changed";
}

TEST_P(CodeValidity, AFrameGivingItsValuesBackLeavesOtherCodeBuilt) {
  EXPECT_EQ("11", RunAgain());
  // A host item removed: the main program is built again, its frame gives
  // the values back to the variables; Bump's code reaches n where it now is.
  script_.AddVariable("Spare", "Integer", core::Variant(int32_t{0}));
  std::unique_ptr<core::TObject> spare = script_.Remove(script_.FindLocal("Spare"));
  ASSERT_NE(nullptr, spare);
  EXPECT_EQ(12, BumpByHost());
  EXPECT_EQ(13, BumpByHost());
  EXPECT_EQ(std::make_pair(One(), One()), Builds());
  EXPECT_EQ("24", RunAgain());
  EXPECT_EQ(std::make_pair(2 * One(), One()), Builds());
  EXPECT_EQ(25, BumpByHost());
}

TEST_P(CodeValidity, ARemovalAndAnAdditionBetweenRunsBuildAgain) {
  EXPECT_EQ("11", RunAgain());
  sq::TsqScript& local = bump_->LocalScript();
  // One item out and one in: the number of items is what it was.
  local.AddVariable("Spare", "Integer", core::Variant(int32_t{0}));
  EXPECT_EQ(12, BumpByHost());
  const auto before = Builds();
  const int count = local.Count();
  std::unique_ptr<core::TObject> spare = local.Remove(local.FindLocal("Spare"));
  ASSERT_NE(nullptr, spare);
  spare.reset();
  local.AddVariable("Extra", "Integer", core::Variant(int32_t{40}));
  ASSERT_EQ(count, local.Count());
  EXPECT_EQ(13, BumpByHost());
  EXPECT_EQ(before.first, Builds().first);
  EXPECT_EQ(before.second + One(), Builds().second);
  auto* extra = dynamic_cast<sq::TsqVariable*>(local.FindLocal("Extra"));
  ASSERT_NE(nullptr, extra);
  EXPECT_EQ(bump_->FrameBase(), extra->FrameSlot().base) << "the new local has a slot";
  EXPECT_EQ(40, extra->Value().ToInt32());

  // The same on the main script: one out, one in.
  script_.AddVariable("Spare", "Integer", core::Variant(int32_t{0}));
  EXPECT_EQ("24", RunAgain());
  const uint32_t mainBuilds = Builds().first;
  spare = script_.Remove(script_.FindLocal("Spare"));
  script_.AddVariable("Other", "Integer", core::Variant(int32_t{0}));
  EXPECT_EQ("35", RunAgain());
  EXPECT_EQ(mainBuilds + One(), Builds().first);
}

INSTANTIATE_TEST_SUITE_P(Languages, CodeValidity, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line hook set on one script reaches that script and those below it
// (its routines, scripts compiled with it as the parent), never another.
class HookReach : public sqtest::LanguageFixture,
                  public ::testing::WithParamInterface<ValidityCase> {
 protected:
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

TEST_P(HookReach, OnlyTheHookedScriptAndItsChildren) {
  sq::TsqScript debugged;
  debugged.SetSyntaxType(GetParam().language);
  debugged.SetParent(&script_);
  std::string lines;
  debugged.OnRunLine = [&](sq::TsqScript& sender, const std::string&, const std::string&) {
    lines += &sender == &debugged ? "d" : "r";
  };
  debugged.SetText(GetParam().program);
  ASSERT_TRUE(debugged.Compile()) << debugged.ErrorPos() << " " << debugged.ErrorMsg();
  debugged.SetVariable("n", core::Variant(int32_t{0}));
  auto* bump = dynamic_cast<sq::TsqProcVariable*>(debugged.FindLocal("Bump"));
  ASSERT_NE(nullptr, bump);
  sq::TsqScript child(&debugged);
  EXPECT_TRUE(debugged.LineHooked());
  EXPECT_TRUE(bump->LocalScript().LineHooked());
  EXPECT_TRUE(child.LineHooked());
  EXPECT_FALSE(script_.LineHooked()) << "the parent has no hook";

  // The other program runs in script_, beside the debugged one.
  bool hookedWhileRunning = true;
  script_.AddMethod("procedure Probe", [&](core::TObject*, const core::ClassInfo*,
                                           const std::string&, core::Variant&) {
    hookedWhileRunning = script_.LineHooked();
    return core::Variant();
  });
  std::string other = GetParam().other;
  other.insert(other.rfind("Log"), "Probe;\r\n");
  if (std::string(GetParam().language) == kVU) other.replace(other.rfind("Probe;"), 6, "Probe");
  EXPECT_EQ("6", Run(other));
  EXPECT_FALSE(hookedWhileRunning);
  EXPECT_EQ("", lines) << "the other script's lines reach no hook";

  debugged.Execute();
  EXPECT_EQ("11", log_.back());
  EXPECT_NE(std::string::npos, lines.find('d'));
  EXPECT_NE(std::string::npos, lines.find('r')) << "Bump's lines reach the hook";

  // Moving a script between parents no hook reaches changes nothing for
  // anyone (the expression cache does it all the time); moving it below the
  // hooked script does.
  sq::TsqScript loose;
  const uint64_t generation = sq::TsqRunLineHook::Generation();
  loose.SetParent(&script_);
  loose.SetParent(nullptr);
  EXPECT_EQ(generation, sq::TsqRunLineHook::Generation());
  loose.SetParent(&debugged);
  EXPECT_TRUE(loose.LineHooked());
  loose.SetParent(&script_);
  EXPECT_FALSE(loose.LineHooked());

  // Set on the parent afterwards: the children see it at once.
  script_.OnRunLine = [](sq::TsqScript&, const std::string&, const std::string&) {};
  EXPECT_TRUE(script_.LineHooked());
  debugged.OnRunLine = nullptr;
  EXPECT_TRUE(debugged.LineHooked()) << "through the parent";
  script_.OnRunLine = nullptr;
  EXPECT_FALSE(debugged.LineHooked());
  EXPECT_FALSE(bump->LocalScript().LineHooked());
  EXPECT_FALSE(child.LineHooked());
}

INSTANTIATE_TEST_SUITE_P(Languages, HookReach, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
