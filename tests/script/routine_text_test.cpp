// The routine each language is taught to write compiles in that language's
// own grammar and does what it says: the expression function returns its
// expression, the handler skeleton takes its parameters (one by reference).
#include "script/routine_text.h"

#include <gtest/gtest.h>

#include <string>

#include "language_fixture.h"
#include "script/proc_variable.h"

namespace {

// Pairs a language name with the dialect DialectOf is expected to report for it; the name also
// drives SetUp and the generated test name.
struct RoutineCase {
  const char* language;
  sq::TsqDialect dialect;
};

// Each entry yields one instance of every TEST_P below, so all four languages go through the same
// checks.
const RoutineCase kCases[] = {{"VuredeVizivo", sq::TsqDialect::Pascal},
                              {"D++Azirez", sq::TsqDialect::CLike},
                              {"VazerUdorid", sq::TsqDialect::Basic},
                              {"JScript", sq::TsqDialect::JScript}};

class RoutineText : public sqtest::LanguageFixture,
                    public ::testing::WithParamInterface<RoutineCase> {
 protected:
  // Configures script_ for this case's language before each test, so the text compiled below is
  // read in that language's grammar.
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

TEST_P(RoutineText, DialectIsKnownInAnyCase) {
  sq::TsqDialect dialect{};
  std::string lower = GetParam().language;
  // Lowercasing the name shows that DialectOf matches language names regardless of case.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(sq::DialectOf(lower, dialect));
  EXPECT_EQ(dialect, GetParam().dialect);
}

TEST_P(RoutineText, ExpressionFunctionCompilesAloneAndReturnsItsValue) {
  // Requests a function named qr3f0 whose body yields 6 * 7; it must compile alone, with no main
  // program added.
  script_.SetText(sq::ExpressionFunctionSource(GetParam().language, "qr3f0", "6 * 7"));
  ASSERT_TRUE(script_.Compile()) << script_.ErrorPos() << " " << script_.ErrorMsg();
  // An empty argument array calls the function with no parameters; 6 * 7 gives 42.
  EXPECT_EQ(script_.CallFunction("qr3f0", core::Variant::MakeArray({})).ToInt32(), 42);
}

TEST_P(RoutineText, HandlerSkeletonCompilesWithItsParameters) {
  const sq::TsqDialect dialect = GetParam().dialect;
  // Key's third field is true, so it is the by-reference parameter, while Shift is by value; the
  // empty main program is appended so the text compiles as a whole program.
  const std::string text =
      sq::ProcedureSkeleton(dialect, "OnKey",
                            {{"Key", "Word", true}, {"Shift", "Integer", false}}) +
      sq::EmptyMainProgram(dialect);
  script_.SetText(text);
  ASSERT_TRUE(script_.Compile()) << text << "\n" << script_.ErrorPos() << " " << script_.ErrorMsg();
  // The cast succeeds only if OnKey was compiled into a procedure variable and not some other kind
  // of item.
  auto* handler = dynamic_cast<sq::TsqProcVariable*>(script_.FindLocal("OnKey"));
  ASSERT_NE(handler, nullptr) << text;
  // Bounds {0, 1} make a two-item array, one item per declared parameter: Key = 13 and Shift = 0.
  core::Variant args = core::Variant::MakeArray({{0, 1}});
  args.MutableArray().items[0] = core::Variant(int32_t{13});
  args.MutableArray().items[1] = core::Variant(int32_t{0});
  // CallFunctionVar is used because Key is passed by reference.
  EXPECT_NO_THROW(script_.CallFunctionVar("OnKey", args));
}

INSTANTIATE_TEST_SUITE_P(Languages, RoutineText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoutineCase>& i) {
                           // Test names may only hold letters, digits and underscores, so every
                           // other character is dropped: "D++Azirez" becomes "DAzirez".
                           std::string name;
                           for (const char* c = i.param.language; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(RoutineTextUnknown, OtherLanguagesHaveNoForm) {
  sq::TsqDialect dialect{};
  // "Basic" names a dialect, not a language, so DialectOf rejects it.
  EXPECT_FALSE(sq::DialectOf("Basic", dialect));
  // An unknown language has no function text, so an empty string comes back.
  EXPECT_EQ(sq::ExpressionFunctionSource("Klingon", "f", "1"), "");
}

}  // namespace
