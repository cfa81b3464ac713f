// Variant storage and conversions.
#include "core/variant.h"

#include <gtest/gtest.h>

#include "core/date_time.h"
#include "core/error.h"
#include "core/exception_kind.h"

#include <new>
#include <stdexcept>

using core::Variant;
using core::VarType;

TEST(Variant, NumbersStayInline) {
  // The size check requires a type tag plus one word at most, so integers and doubles are held in
  // the variant itself.
  static_assert(sizeof(Variant) <= 16, "a variant is a tag and one word");
  Variant v(int32_t{42});
  EXPECT_EQ(v.Type(), VarType::Integer);
  EXPECT_EQ(v.ToInt32(), 42);
  Variant d(2.5);
  EXPECT_EQ(d.Type(), VarType::Double);
}

TEST(Variant, CopiesShareStringsAndArraysCopyOnWrite) {
  Variant a("abc");
  Variant b = a;
  // Equal addresses show that copying a string variant shares the stored string rather than
  // duplicating it.
  EXPECT_EQ(&a.RawString(), &b.RawString());
  Variant arr = Variant::MakeArray({{1, 3}});
  Variant arr2 = arr;
  // Bounds {1, 3} give three elements, 1 to 3 inclusive. MutableArray on the copy must detach it
  // from the shared array first, so the original's element stays Empty and its bounds and size are
  // unchanged.
  arr2.MutableArray().items[0] = Variant(int32_t{7});
  EXPECT_TRUE(arr.RawArray().items[0].IsEmpty()) << "changing a copy must not change the original";
  EXPECT_EQ(arr2.RawArray().items[0].ToInt32(), 7);
  EXPECT_EQ(arr.RawArray().bounds[0].low, 1);
  EXPECT_EQ(arr.RawArray().items.size(), 3u);
  Variant moved = std::move(a);
  // A moved-from variant is left Empty, so its state can be checked.
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(moved.ToString(), "abc");
}

TEST(Variant, TextConversions) {
  // The date case depends on this global short date format, and the setting stays in force for
  // later tests in the same process.
  core::FormatSettings().ShortDateFormat = "yyyy.mm.dd";
  // Currency holds the value times 10000: 12345 prints as 1.2345 and -25000 as -2.5, with trailing
  // zeros dropped. Whole doubles print without a decimal point.
  struct Case {
    const char* name;
    Variant value;
    const char* text;
  } cases[] = {
      {"empty", Variant(), ""},
      {"null", Variant::MakeNull(), ""},
      {"int", Variant(int32_t{-17}), "-17"},
      {"int64", Variant(int64_t{1} << 40), "1099511627776"},
      {"double", Variant(0.1), "0.1"},
      {"whole double", Variant(3.0), "3"},
      {"currency", Variant(core::Currency{12345}), "1.2345"},
      {"currency trailing zeros", Variant(core::Currency{-25000}), "-2.5"},
      {"true", Variant(true), "True"},
      {"date", Variant::MakeDate(core::EncodeDate(2011, 5, 13)), "2011.05.13"},
      {"string", Variant("出院"), "出院"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << c.name;
}

TEST(Variant, NumberConversions) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2. True converts to
  // -1, and text is trimmed before it is parsed.
  EXPECT_EQ(Variant(2.5).ToInt32(), 2) << "ties round to even";
  EXPECT_EQ(Variant(3.5).ToInt32(), 4);
  EXPECT_EQ(Variant(-2.5).ToInt32(), -2);
  EXPECT_EQ(Variant(true).ToInt32(), -1);
  EXPECT_EQ(Variant(" 12 ").ToInt32(), 12);
  EXPECT_DOUBLE_EQ(Variant("1.5e2").ToDouble(), 150.0);
  EXPECT_EQ(Variant().ToInt32(), 0);
  EXPECT_TRUE(Variant("TRUE").ToBool());
  EXPECT_FALSE(Variant("0").ToBool());
  // The same ten-thousandths scale applies here: 1.5 becomes 15000.
  EXPECT_EQ(Variant(1.5).ToCurrency().scaled, 15000);
}

TEST(Variant, BadConversionsRaiseTheVariantError) {
  // Each of these must fail with one shared message: text that is not a number, Null, a comma as
  // decimal mark, empty text (unlike an Empty variant, which gives 0), and a double far outside
  // the 32-bit range.
  const Variant bad[] = {Variant("a"), Variant::MakeNull(), Variant("1,5"), Variant(""),
                         Variant(1e30)};
  for (const Variant& v : bad) {
    try {
      (void)v.ToInt32();
      ADD_FAILURE() << "no error for " << v.ToString();
    } catch (const core::Error& e) {
      EXPECT_STREQ(e.what(), "Invalid variant type conversion");
    }
  }
  // ToBool accepts TRUE and 0 as text but refuses other words.
  EXPECT_THROW((void)Variant("x").ToBool(), core::Error);
}

// A caught exception's text and kind follow one rule: exhausted memory from
// the standard library is out of memory in both (scripts tell EOutOfMemory by
// the kind), a core::Error keeps its own, anything else is general.
TEST(CaughtExceptions, TextAndKindAgree) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    const char* message;
    core::ErrorKind kind;
  } cases[] = {
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), "Out of memory",
       core::ErrorKind::OutOfMemory},
      {"length_error", std::make_exception_ptr(std::length_error("vector::_M_realloc_insert")),
       "Out of memory", core::ErrorKind::OutOfMemory},
      {"core::Error keeps its kind",
       std::make_exception_ptr(core::Error("Division by zero", core::ErrorKind::DivByZero)),
       "Division by zero", core::ErrorKind::DivByZero},
      {"other standard exception", std::make_exception_ptr(std::runtime_error("boom")), "boom",
       core::ErrorKind::General},
  };
  // Rethrowing each stored exception and catching it as std::exception lets MessageOf and KindOf
  // see it through a base-class reference, as a real handler would.
  for (const Case& c : cases) {
    try {
      std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
      EXPECT_EQ(core::MessageOf(e), c.message) << c.name;
      EXPECT_EQ(core::KindOf(e), c.kind) << c.name;
    }
  }
}
