// Expressions: building by priority, the compile-time type check, fast
// paths, short-circuit, Null rules, sets and the run-time error texts.
#include "script/expression.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/error.h"
#include "script/designator.h"
#include "script/helpers.h"
#include "script/script.h"
#include "test_support.h"

using core::Variant;
using core::VarType;

namespace {

// Fixture with fixed variables and one method. big and vbig hold the same value, one typed Integer
// and one typed Variant, so that typed wrapping can be set against Variant widening. G returns
// True and counts each call in calls_ for the short-circuit test.
class ExpressionTest : public testing::Test {
 protected:
  void SetUp() override {
    sqtest::AddStandardTypes(script_);
    script_.AddVariable("i", "Integer", Variant(int32_t{7}));
    script_.AddVariable("j", "Integer", Variant(int32_t{2}));
    script_.AddVariable("big", "Integer", Variant(int32_t{2147483647}));
    script_.AddVariable("vbig", "Variant", Variant(int32_t{2147483647}));
    script_.AddVariable("r", "Extended", Variant(0.5));
    script_.AddVariable("s", "String", Variant("xyz"));
    script_.AddVariable("t", "Boolean", Variant(true));
    script_.AddVariable("f", "Boolean", Variant(false));
    script_.AddVariable("vf", "Variant", Variant(false));
    script_.AddVariable("vs1", "Variant", Variant("1"));
    script_.AddVariable("vsa", "Variant", Variant("a"));
    script_.AddVariable("nul", "Variant", Variant::MakeNull());
    // Bounds 0..2 with items 1, Null and 5. 3 in arr is expected True and 6 in arr False, even
    // though 3 is not one of the items.
    Variant arr = Variant::MakeArray({{0, 2}});
    arr.MutableArray().items = {Variant(int32_t{1}), Variant::MakeNull(), Variant(int32_t{5})};
    script_.AddVariable("arr", "Variant", arr);
    script_.AddMethod("function G: Boolean",
                      sq::TsqCallMethodEvent([this](core::TObject*, const core::ClassInfo*,
                                                    const std::string&, Variant&) {
                        ++calls_;
                        return Variant(true);
                      }));
  }

  // Owns every variable and method added in SetUp. Each test gets a fresh fixture, so values
  // written by one test do not reach another.
  sq::TsqScript script_;
  int calls_ = 0;
};

struct ValueCase {
  const char* name;
  const char* text;
  Variant expected;
};

class ExpressionValues : public ExpressionTest, public testing::WithParamInterface<ValueCase> {};

// The types are compared first, as ints, so that a wrong kind fails with a readable message. After
// that, a Null result has nothing more to compare, floats are compared by DOUBLE_EQ, and all other
// results by their text.
TEST_P(ExpressionValues, Evaluate) {
  const ValueCase& c = GetParam();
  Variant v = sqtest::Eval(script_, c.text);
  ASSERT_EQ(static_cast<int>(c.expected.Type()), static_cast<int>(v.Type()))
      << c.text << " gave " << v.ToString();
  if (c.expected.IsNull()) return;
  if (c.expected.IsFloat())
    EXPECT_DOUBLE_EQ(c.expected.ToDouble(), v.ToDouble()) << c.text;
  else
    EXPECT_EQ(c.expected.ToString(), v.ToString()) << c.text;
}

// Passing an int32_t makes the expected Variant Integer-typed, which the type check in Evaluate
// relies on.
Variant Int(int32_t v) {
  return Variant(v);
}

// Worked cases: not t = f reads as (not t) = f, that is False = False, giving True. not 5 is the
// bitwise complement, -6. 1 < 2 = t groups as (1 < 2) = t.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExpressionValues,
    testing::Values(ValueCase{"MulBeforeAdd", "1 + 2 * 3", Int(7)},
                    ValueCase{"Brackets", "(1 + 2) * 3", Int(9)},
                    ValueCase{"LeftAssociative", "10 - 4 - 3", Int(3)},
                    ValueCase{"NestedBrackets", "((2 + 3) * (4 - 1)) div 2", Int(7)},
                    ValueCase{"IntDiv", "7 div 2", Int(3)},
                    ValueCase{"RealDivOfInts", "7 / 2", Variant(3.5)},
                    ValueCase{"Mod", "7 mod 3", Int(1)},
                    ValueCase{"UnaryMinusBindsFirst", "-i * j", Int(-14)},
                    ValueCase{"UnaryMinusOfBracket", "-(1 + 2)", Int(-3)},
                    ValueCase{"UnaryMinusAsRightOperand", "2 * -3", Int(-6)},
                    ValueCase{"NotAppliesToNextOperand", "not t = f", Variant(true)},
                    ValueCase{"NotOfInteger", "not 5", Int(-6)},
                    ValueCase{"ComparisonChainGroupsLeft", "1 < 2 = t", Variant(true)},
                    ValueCase{"BracketedOr", "(i = 7) or (j = 5)", Variant(true)}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Typed Integer arithmetic wraps at 32 bits: big + 1 gives -2^31, and big * 2 = 4294967294 wraps
// to -2. The same sum on the Variant vbig turns Real instead. Strings are compared byte by byte,
// so 'a' < 'B' is False. A decimal literal wider than 32 bits is Real, while a hex literal keeps
// its bits, so $FFFFFFFF gives -1.
INSTANTIATE_TEST_SUITE_P(
    Variants, ExpressionValues,
    testing::Values(ValueCase{"NumericStringPlusInt", "vs1 + 2", Variant(3.0)},
                    ValueCase{"StringConcat", "'ab' + 'cd'", Variant("abcd")},
                    ValueCase{"NullPlusOne", "nul + 1", Variant::MakeNull()},
                    ValueCase{"NullEqualsNull", "nul = nul", Variant(true)},
                    ValueCase{"NullBelowZero", "nul < 0", Variant(true)},
                    ValueCase{"LowerAfterUpper", "'a' < 'B'", Variant(false)},
                    ValueCase{"ByteCompare", "'abc' < 'abd'", Variant(true)},
                    ValueCase{"PrefixSmaller", "'ab' < 'abc'", Variant(true)},
                    ValueCase{"IntegerWrapsAt32Bits", "big + 1", Int(-2147483647 - 1)},
                    ValueCase{"IntegerMulWraps", "big * 2", Int(-2)},
                    ValueCase{"VariantOverflowTurnsReal", "vbig + 1", Variant(2147483648.0)},
                    ValueCase{"IntPlusFloat", "i + r", Variant(7.5)},
                    ValueCase{"WideDecimalLiteralIsReal", "3000000000 + 0", Variant(3000000000.0)},
                    ValueCase{"HexLiteralKeepsBits", "$FFFFFFFF", Int(-1)},
                    ValueCase{"FloatLiteral", "1.25 * 2", Variant(2.5)}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// In [1, 3..6], elements and ranges are mixed, and both bounds of a range count. The elements can
// be computed: i in [j + 5] is 7 in [7].
INSTANTIATE_TEST_SUITE_P(
    Sets, ExpressionValues,
    testing::Values(ValueCase{"InRange", "5 in [1, 3..6]", Variant(true)},
                    ValueCase{"BelowRange", "2 in [1, 3..6]", Variant(false)},
                    ValueCase{"AboveRange", "7 in [1, 3..6]", Variant(false)},
                    ValueCase{"SingleElement", "1 in [1, 3..6]", Variant(true)},
                    ValueCase{"RangeBound", "6 in [1, 3..6]", Variant(true)},
                    ValueCase{"ComputedElements", "i in [j + 5]", Variant(true)},
                    ValueCase{"EmptySet", "1 in []", Variant(false)},
                    ValueCase{"StringInSet", "s in ['abc', 'xyz']", Variant(true)},
                    ValueCase{"InVariantArrayRange", "3 in arr", Variant(true)},
                    ValueCase{"OutsideVariantArrayRange", "6 in arr", Variant(false)}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* text;
  const char* error;
};

class ExpressionErrors : public ExpressionTest, public testing::WithParamInterface<ErrorCase> {};

// Eval must throw core::Error, and its text must match exactly. Returning a value fails the test.
TEST_P(ExpressionErrors, Raise) {
  const ErrorCase& c = GetParam();
  try {
    sqtest::Eval(script_, c.text);
    FAIL() << c.text << " should fail with " << c.error;
  } catch (const core::Error& e) {
    EXPECT_STREQ(c.error, e.what()) << c.text;
  }
}

// These pass the type check and fail only when run. For example, j - 2 is 0 only at run time.
INSTANTIATE_TEST_SUITE_P(
    Runtime, ExpressionErrors,
    testing::Values(ErrorCase{"TextPlusInt", "vsa + 2", "Invalid variant type conversion"},
                    ErrorCase{"IntDivByZero", "7 div (j - 2)", "Division by zero"},
                    ErrorCase{"IntModByZero", "7 mod 0", "Division by zero"},
                    ErrorCase{"RealDivByZero", "1 / 0", "Floating point division by zero"},
                    ErrorCase{"NullAgainstEmpty", "nul < arr", "Invalid variant operation"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The type check reports the column of the failing operator. In i = 7 or j = 2, or binds first, so
// the text groups as (i = (7 or j)) = 2. That compares a Boolean with 2 at the second '=', column
// 12. In FirstFailureWins, the '<' at column 4 is reported and the later '*' is not.
INSTANTIATE_TEST_SUITE_P(
    TypeCheck, ExpressionErrors,
    testing::Values(ErrorCase{"BooleanComparedWithLess", "t < f", "Incompatible types at 1:3"},
                    ErrorCase{"StringPlusIntLiteral", "'1' + 2", "Incompatible types at 1:5"},
                    ErrorCase{"StringTimesNumber", "s * 2", "Incompatible types at 1:3"},
                    ErrorCase{"UnbracketedOrChain", "i = 7 or j = 2", "Incompatible types at 1:12"},
                    ErrorCase{"FirstFailureWins", "(t < f) + ('a' * 2)",
                              "Incompatible types at 1:4"},
                    ErrorCase{"MinusOfString", "-s", "Incompatible types at 1:1"},
                    ErrorCase{"IntPlusString", "i + s", "Incompatible types at 1:3"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// G is skipped only when both operands are typed Boolean and the left one decides. vf is a
// Variant, so vf and G still calls G once.
TEST_F(ExpressionTest, BooleanAndOrShortCircuitOnlyWhenBothTyped) {
  struct Case {
    const char* text;
    int calls;
    bool result;
  } cases[] = {
      {"f and G", 0, false}, {"t and G", 1, true},   {"t or G", 0, true},
      {"f or G", 1, true},   {"vf and G", 1, false},
  };
  for (const Case& c : cases) {
    calls_ = 0;
    Variant v = sqtest::Eval(script_, c.text);
    EXPECT_EQ(c.calls, calls_) << c.text;
    EXPECT_EQ(c.result, v.ToBool()) << c.text;
  }
}

// Each text must build with no failure text, and its kind is checked. BothInteger is set for two
// Integer operands and cleared when one operand is a Variant.
TEST_F(ExpressionTest, TypeCheckSetsKindsAndFlags) {
  struct Case {
    const char* text;
    sq::TsqTypeKind kind;
  } cases[] = {
      {"i + j", sq::stInt},      {"i / j", sq::stFloat},     {"i + r", sq::stFloat},
      {"r + i", sq::stFloat},    {"i < j", sq::stBool},      {"i in [1]", sq::stBool},
      {"s + 'a'", sq::stString}, {"vs1 + 1", sq::stVariant}, {"t and f", sq::stBool},
      {"nul", sq::stVariant},
  };
  for (const Case& c : cases) {
    std::string fail;
    auto e = sqtest::Build(script_, c.text, &fail);
    EXPECT_EQ("", fail) << c.text;
    EXPECT_EQ(c.kind, e->Typ()) << c.text;
  }
  auto e = sqtest::Build(script_, "i + j");
  auto* op = dynamic_cast<sq::TsqOperatorNode*>(e->Root());
  ASSERT_NE(nullptr, op);
  EXPECT_TRUE(op->BothInteger());
  e = sqtest::Build(script_, "i + vbig");
  EXPECT_FALSE(dynamic_cast<sq::TsqOperatorNode*>(e->Root())->BothInteger());
}

// Drives the builder directly, in the order operand, operator, operand, then Finalize. StrCat
// joins when either side is text and adds when both are numbers. A Null right side leaves "n"
// unchanged.
TEST_F(ExpressionTest, StrCatJoinsTextOtherwiseAdds) {
  struct Case {
    Variant left, right;
    const char* expected;
  } cases[] = {{Variant("a"), Variant(int32_t{1}), "a1"},
               {Variant(int32_t{1}), Variant(int32_t{2}), "3"},
               {Variant("n"), Variant::MakeNull(), "n"}};
  for (const Case& c : cases) {
    sq::TsqExpression e(&script_);
    e.AddOperand(c.left);
    EXPECT_TRUE(e.AddOperator("StrCat"));
    e.AddOperand(c.right);
    e.Finalize();
    EXPECT_EQ(c.expected, e.Value().ToString());
  }
}

// A bare variable builds to an assignable expression whose SetValue writes through to the script's
// variable. An operator result is not assignable, and SetValue on it throws.
TEST_F(ExpressionTest, AssignmentGoesThroughARootDesignator) {
  auto target = sqtest::Build(script_, "i");
  EXPECT_TRUE(target->IsAssignable());
  target->SetValue(Variant(int32_t{42}));
  EXPECT_EQ(42, script_.Find("i")->Value().ToInt32());
  auto sum = sqtest::Build(script_, "i + 1");
  EXPECT_FALSE(sum->IsAssignable());
  EXPECT_THROW(sum->SetValue(Variant(int32_t{1})), core::Error);
}

// Finalize on an empty builder returns an empty string and leaves the value Null. An unknown
// operator returns false. SourceText drops the leading blanks but keeps the inner and trailing
// ones.
TEST_F(ExpressionTest, BuilderEdges) {
  sq::TsqExpression empty(&script_);
  EXPECT_EQ("", empty.Finalize());
  EXPECT_TRUE(empty.Value().IsNull());
  sq::TsqExpression e(&script_);
  EXPECT_FALSE(e.AddOperator("**")) << "an unknown operator adds no node";
  e.AddOperand(Variant(int32_t{2}));
  e.Finalize();
  EXPECT_EQ(2, e.Value().ToInt32());
  auto text = sqtest::Build(script_, "  i  +  1 ");
  EXPECT_EQ("i  +  1 ", text->SourceText());
}

// Freeing a tree takes no stack per level: a tree deeper than any stack
// (the compiler refuses such texts earlier, a builder may not) goes on a
// thread with a small one.
TEST_F(ExpressionTest, DeepTreeIsFreedWithoutRecursion) {
  // Set inside the thread so that the check after RunOnStack can see it.
  bool built = false;
  auto body = [&] {
    auto e = std::make_unique<sq::TsqExpression>(&script_);
    // 200000 open brackets with no closing ones, then a single operand, so the tree is as deep as
    // the count.
    for (int i = 0; i < 200000; ++i) e->AddOperator("(");
    e->AddOperand(Variant(int32_t{1}));
    built = e->Root() != nullptr;
    e.reset();
  };
  // A 256 KiB stack, so that freeing the tree in e.reset() one stack frame per level would
  // overflow it.
  sqtest::RunOnStack(256 * 1024, body);
  EXPECT_TRUE(built);
}

// NumberValue reads decimal as Integer, $ as hex (1F gives 31) and exponent forms as Real.
// StringValue removes the outer quotes, and '' gives an empty string.
TEST(ExpressionLiterals, NumberAndStringTokens) {
  EXPECT_EQ(VarType::Integer, sq::TsqExpression::NumberValue("12").Type());
  EXPECT_EQ(31, sq::TsqExpression::NumberValue("$1F").ToInt32());
  EXPECT_DOUBLE_EQ(0.0015, sq::TsqExpression::NumberValue("1.5e-3").ToDouble());
  EXPECT_EQ("it's", sq::TsqExpression::StringValue("'it's'").ToString());
  EXPECT_EQ("", sq::TsqExpression::StringValue("''").ToString());
}

}  // namespace
