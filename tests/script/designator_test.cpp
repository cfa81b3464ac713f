// Designators over a host class: published properties read through the class
// information, callback properties, methods in both callback forms, default
// and other index properties, string and array elements, and the compile
// errors of name paths.
#include "script/designator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/reflection.h"
#include "script/class_variable.h"
#include "script/compile_error.h"
#include "script/expression.h"
#include "script/helpers.h"
#include "script/script.h"
#include "script/variables.h"
#include "test_support.h"

using core::Variant;

namespace {

// Host class whose properties are published through StaticClass. items is read and written by the
// Items callback registered in SetUp.
class THost : public core::TObject {
  CORE_DECLARE_CLASS()
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c) { caption_ = c; }
  int32_t Width() const { return width_; }
  void SetWidth(int32_t w) { width_ = w; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  // Ratio has no setter in the class information, so its designator is not assignable.
  double Ratio() const { return 0.25; }
  // OnClick is registered as an Event. EventsAreNotPublishedAsProperties shows that a script
  // cannot reach it as a property.
  const std::string& OnClick() const { return onClick_; }
  void SetOnClick(const std::string& s) { onClick_ = s; }

  std::vector<std::string> items{"a", "b", "c"};

 private:
  std::string caption_ = "Title";
  int32_t width_ = 40;
  bool visible_ = true;
  std::string onClick_;
};

// TChildHost registers no members of its own. It gets THost's properties, methods and default
// property because THost's class information is its ancestor.
class TChildHost : public THost {
  CORE_DECLARE_CLASS()
};

// TPlain has no members and no default property, which the NoDefaultProperty error case relies on.
class TPlain : public core::TObject {
  CORE_DECLARE_CLASS()
};

// The static local builds the class information on the first call, and every later call returns
// the same pointer. ConstructorAndDestructorModes compares against that pointer.
const core::ClassInfo* THost::StaticClass() {
  static const core::ClassInfo* info = core::ClassBuilder<THost>("THost", nullptr)
                                           .String<&THost::Caption, &THost::SetCaption>("Caption")
                                           .Integer<&THost::Width, &THost::SetWidth>("Width")
                                           .Boolean<&THost::Visible, &THost::SetVisible>("Visible")
                                           .Float<&THost::Ratio>("Ratio")
                                           .Event<&THost::OnClick, &THost::SetOnClick>("OnClick")
                                           .Done();
  return info;
}

const core::ClassInfo* TChildHost::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TChildHost>("TChildHost", THost::StaticClass()).Done();
  return info;
}

const core::ClassInfo* TPlain::StaticClass() {
  static const core::ClassInfo* info = core::ClassBuilder<TPlain>("TPlain", nullptr).Done();
  return info;
}

// Root class information named "TObject" with no ancestor. SetUp adds it with an empty parent
// name, and the other classes name "TObject" as their parent.
const core::ClassInfo* RootClass() {
  static const core::ClassInfo* info = core::ClassBuilder<core::TObject>("TObject", nullptr).Done();
  return info;
}

// This is used by callbacks registered on THost's class variable, which the tests reach through
// Host and Child.
THost* HostOf(core::TObject* obj) {
  return static_cast<THost*>(obj);
}

class DesignatorTest : public testing::Test {
 protected:
  // The root class is added first, and each class after the class it names as parent. Objects and
  // variables are added after the classes.
  void SetUp() override {
    sqtest::AddStandardTypes(script_);
    script_.AddClass(RootClass(), "");
    sq::TsqClassVariable* host = script_.AddClass(THost::StaticClass(), "TObject");
    // b defaults to 10, so Sum(5) = 5 + 10 = 15. The name passed in is upper-cased, and the tests
    // expect "SUM".
    host->AddMethod("function Sum(a: Integer; b: Integer = 10): Integer",
                    [this](core::TObject*, const core::ClassInfo*, const std::string& name,
                           sq::TsqMethodHelper& m) {
                      names_.push_back(name);
                      return Variant(m.ParamValue(0).ToInt32() + m.ParamValue(1).ToInt32());
                    });
    host->AddMethod(
        "procedure Twice(var x: Integer)",
        [](core::TObject*, const core::ClassInfo*, const std::string&, sq::TsqMethodHelper& m) {
          // The value written with SetParamValue is copied back into the var argument: i goes from
          // 3 to 6.
          m.SetParamValue(0, Variant(m.ParamValue(0).ToInt32() * 2));
          return Variant::MakeNull();
        });
    // One callback serves both reading and writing. The name passed in tells them apart:
    // "ITEMS.GET" or "ITEMS.SET". A write receives the new value as parameter 1. items.at throws
    // std::out_of_range for an index past the three items.
    host->AddDefaultProperty("Items", "Integer", "String",
                             [this](core::TObject* obj, const core::ClassInfo*,
                                    const std::string& name, sq::TsqMethodHelper& m) {
                               names_.push_back(name);
                               auto& items = HostOf(obj)->items;
                               size_t at = static_cast<size_t>(m.ParamValue(0).ToInt32());
                               if (name == "ITEMS.SET") {
                                 items.at(at) = m.ParamValue(1).ToString();
                                 return Variant::MakeNull();
                               }
                               return Variant(items.at(at));
                             });
    // The value is the first index times 10 plus the second: Cell[2, 3] = 23. The tests show this
    // property is not assignable.
    host->AddIndexProperty(
        "Cell", "Integer, Integer", "Integer",
        [](core::TObject*, const core::ClassInfo*, const std::string&, sq::TsqMethodHelper& m) {
          return Variant(m.ParamValue(0).ToInt32() * 10 + m.ParamValue(1).ToInt32());
        },
        true);
    // Getter-only property: Width 40 gives 80. Its designator is not assignable.
    host->AddProperty("Area", "Integer",
                      [](core::TObject* obj, const core::ClassInfo*, const std::string&) {
                        return Variant(HostOf(obj)->Width() * 2);
                      });
    host->AddProperty("Shown", "Boolean",
                      [](core::TObject* obj, const core::ClassInfo*, const std::string&) {
                        return Variant(HostOf(obj)->Width());  // normalised to a Boolean
                      });
    script_.AddClass(TChildHost::StaticClass(), "THost");
    script_.AddClass(TPlain::StaticClass(), "TObject");
    script_.AddObject("Host", &host_);
    script_.AddObject("Child", &child_);
    script_.AddObject("Plain", &plain_);
    // i starts at 3. VarParametersAreCopiedBack takes it through 6, 7 and 12.
    script_.AddVariable("i", "Integer", Variant(int32_t{3}));
    script_.AddVariable("s", "String", Variant("\xE4\xB8\xAD\xE6\x96\x87z"));  // two CJK + z
    // Bounds 1..3, so v[1] = 10, v[2] = 20 and v[3] = 30.
    Variant arr = Variant::MakeArray({{1, 3}});
    arr.MutableArray().items = {Variant(int32_t{10}), Variant(int32_t{20}), Variant(int32_t{30})};
    script_.AddVariable("v", "Variant", arr);

    // A declared two-dimensional array with its own helper, as the compiler makes it.
    auto grid = std::make_unique<sq::TsqVariable>("grid", sq::stArray, "Array");
    auto helper = std::make_unique<sq::TsqArrayHelper>("grid", 2, 2, sq::stInt, "Integer");
    // The raw helper pointer is taken before the helper's unique_ptr is moved into script_.
    grid->SetRefItem(helper.get());
    // Bounds 0..1 and 0..2. grid[0, 2] exists but is unassigned, so it reads as empty, while
    // grid[2, 0] is out of bounds.
    grid->SetValue(Variant::MakeArray({{0, 1}, {0, 2}}));
    script_.Add("", std::move(helper));
    script_.Add("grid", std::move(grid));

    // This uses the argument-array callback form. The new value written into element 0 is copied
    // back to the var parameter n, and incr defaults to 1.
    script_.AddMethod("procedure Inc(var n: Integer; incr: Integer = 1)",
                      sq::TsqCallMethodEvent([](core::TObject*, const core::ClassInfo*,
                                                const std::string&, Variant& args) {
                        auto& a = args.MutableArray().items;
                        a[0] = Variant(a[0].ToInt32() + a[1].ToInt32());
                        return Variant::MakeNull();
                      }));
    // A macrofunction receives its arguments as source text and does not evaluate them, so
    // Host.Sum(1) is never called. It always returns 0.
    script_.AddMethod("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                      sq::TsqCallMethodEvent([this](core::TObject*, const core::ClassInfo*,
                                                    const std::string& name, Variant& args) {
                        names_.push_back(name);
                        for (const Variant& a : args.RawArray().items)
                          texts_.push_back(a.ToString());
                        return Variant(int32_t{0});
                      }));
  }

  // Compiles and evaluates one expression against script_.
  Variant Eval(const char* text) { return sqtest::Eval(script_, text); }
  // Returns the designator behind the expression's root node, or null when the root is not a
  // designator node.
  sq::TsqDesignator* RootDesignator(std::unique_ptr<sq::TsqExpression>& e) {
    auto* node = dynamic_cast<sq::TsqDesignatorNode*>(e->Root());
    return node ? node->Designator() : nullptr;
  }

  sq::TsqScript script_;
  THost host_;
  TChildHost child_;
  TPlain plain_;
  std::vector<std::string> names_;
  std::vector<std::string> texts_;
};

// Names match regardless of case ("host.width"). SetValue on a built expression goes through the
// published setter.
TEST_F(DesignatorTest, PublishedPropertiesReadAndWrite) {
  EXPECT_EQ("Title", Eval("Host.Caption").ToString());
  EXPECT_EQ(41, Eval("host.width + 1").ToInt32());
  EXPECT_TRUE(Eval("Host.Visible").ToBool());
  EXPECT_DOUBLE_EQ(0.25, Eval("Host.Ratio").ToDouble());
  auto caption = sqtest::Build(script_, "Host.Caption");
  EXPECT_EQ(sq::stString, caption->Typ());
  caption->SetValue(Variant("New"));
  EXPECT_EQ("New", host_.Caption());
  auto ratio = sqtest::Build(script_, "Host.Ratio");
  EXPECT_FALSE(ratio->IsAssignable()) << "a property without a setter is read-only";
}

// Building a path to an Event property throws a compile error.
TEST_F(DesignatorTest, EventsAreNotPublishedAsProperties) {
  EXPECT_THROW(sqtest::Build(script_, "Host.OnClick"), sq::TsqCompileError);
}

// Shown's callback returns Width, 40, and the result is checked to be a Boolean true.
TEST_F(DesignatorTest, CallbackPropertiesAndBooleanNormalising) {
  EXPECT_EQ(80, Eval("Host.Area").ToInt32());
  EXPECT_FALSE(sqtest::Build(script_, "Host.Area")->IsAssignable());
  Variant shown = Eval("Host.Shown");
  EXPECT_TRUE(shown.IsBoolean());
  EXPECT_TRUE(shown.RawBool());
}

// Child.Sum works because method lookup walks from TChildHost up to THost.
TEST_F(DesignatorTest, MethodsGetArgumentsAndDefaults) {
  EXPECT_EQ(3, Eval("Host.Sum(1, 2)").ToInt32());
  EXPECT_EQ(15, Eval("Host.Sum(5)").ToInt32()) << "missing trailing arguments take defaults";
  EXPECT_EQ(std::vector<std::string>({"SUM", "SUM"}), names_);
  EXPECT_EQ(7, Eval("Child.Sum(3, 4)").ToInt32()) << "members are found in ancestors";
}

// Both callback forms copy var results back: 3 * 2 = 6, then 6 + 1 = 7, then 7 + 5 = 12.
TEST_F(DesignatorTest, VarParametersAreCopiedBack) {
  Eval("Host.Twice(i)");
  EXPECT_EQ(6, script_.Find("i")->Value().ToInt32());
  Eval("Inc(i)");
  EXPECT_EQ(7, script_.Find("i")->Value().ToInt32());
  Eval("Inc(i, 5)");
  EXPECT_EQ(12, script_.Find("i")->Value().ToInt32());
}

// names_ shows two reads (Host[1], Host.Items[2]) followed by one write (Host[0] := 'z'), in that
// order.
TEST_F(DesignatorTest, DefaultAndIndexProperties) {
  EXPECT_EQ("b", Eval("Host[1]").ToString());
  EXPECT_EQ("c", Eval("Host.Items[2]").ToString());
  auto target = sqtest::Build(script_, "Host[0]");
  target->SetValue(Variant("z"));
  EXPECT_EQ("z", host_.items[0]);
  EXPECT_EQ(std::vector<std::string>({"ITEMS.GET", "ITEMS.GET", "ITEMS.SET"}), names_);
  EXPECT_EQ(23, Eval("Host.Cell[2, 3]").ToInt32());
  EXPECT_FALSE(sqtest::Build(script_, "Host.Cell[0, 0]")->IsAssignable());
  EXPECT_EQ("b", Eval("Child[1]").ToString()) << "a class inherits its ancestor's default property";
}

// Each argument's text is passed exactly as written in the source.
TEST_F(DesignatorTest, MacroArgumentsArriveAsSourceText) {
  Eval("IIF(i > 1, 'a' + 'b', Host.Sum(1))");
  EXPECT_EQ(std::vector<std::string>({"IIF"}), names_) << "Sum must not be called";
  EXPECT_EQ(std::vector<std::string>({"i > 1", "'a' + 'b'", "Host.Sum(1)"}), texts_);
}

// Indexes count characters, not bytes: s[2] is a three-byte character and s[3] is "z". An index
// past the end gives empty text without an error. Writing s[1] replaces only the first character.
TEST_F(DesignatorTest, StringCharactersCountCharacters) {
  EXPECT_EQ("\xE6\x96\x87", Eval("s[2]").ToString());
  EXPECT_EQ("z", Eval("s[3]").ToString());
  EXPECT_EQ("", Eval("s[9]").ToString());
  EXPECT_EQ("i", Eval("Host.Caption[2]").ToString());
  auto e = sqtest::Build(script_, "s[1]");
  EXPECT_NE(nullptr, dynamic_cast<sq::TsqStringDesignator*>(RootDesignator(e)));
  e->SetValue(Variant("Q"));
  EXPECT_EQ("Q\xE6\x96\x87z", script_.Find("s")->Value().ToString());
}

// v is indexed from its lower bound 1, and grid from 0. Writing v[3] leaves v[1] at 10.
TEST_F(DesignatorTest, ArrayElements) {
  EXPECT_EQ(20, Eval("v[2]").ToInt32());
  auto cell = sqtest::Build(script_, "grid[1, 2]");
  EXPECT_NE(nullptr, dynamic_cast<sq::TsqArrayDesignator*>(RootDesignator(cell)));
  cell->SetValue(Variant(int32_t{9}));
  EXPECT_EQ(9, Eval("grid[1, 2]").ToInt32());
  EXPECT_TRUE(Eval("grid[0, 2]").IsEmpty());
  try {
    Eval("grid[2, 0]");
    FAIL();
  } catch (const core::Error& e) {
    EXPECT_STREQ("Variant or safe array index out of bounds", e.what());
  }
  auto element = sqtest::Build(script_, "v[3]");
  element->SetValue(Variant(int32_t{7}));
  EXPECT_EQ(7, Eval("v[3]").ToInt32());
  EXPECT_EQ(10, Eval("v[1]").ToInt32());
}

// A bare variable compiles to a direct variable designator that points at the script's own
// variable. A property path does not.
TEST_F(DesignatorTest, SimplePathsAreSpecialised) {
  auto e = sqtest::Build(script_, "i");
  auto* d = dynamic_cast<sq::TsqVariableDesignator*>(RootDesignator(e));
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(script_.Find("i"), d->Variable()) << "a variable read is a direct reference";
  e = sqtest::Build(script_, "Host.Width");
  EXPECT_EQ(nullptr, dynamic_cast<sq::TsqVariableDesignator*>(RootDesignator(e)));
}

// is succeeds for the object's class and any ancestor, and fails in the other direction or for an
// unrelated class.
TEST_F(DesignatorTest, IsTestsTheClassChain) {
  EXPECT_TRUE(Eval("Child is THost").ToBool());
  EXPECT_TRUE(Eval("Child is TChildHost").ToBool());
  EXPECT_FALSE(Eval("Host is TChildHost").ToBool());
  EXPECT_FALSE(Eval("Plain is THost").ToBool());
}

// message is what e.what() must return. position is the line:column where the error is reported.
struct PathErrorCase {
  const char* name;
  const char* text;
  const char* message;
  const char* position;
};

class DesignatorErrors : public DesignatorTest,
                         public testing::WithParamInterface<PathErrorCase> {};

// Build must throw TsqCompileError; if it returns, the test fails and shows the text.
TEST_P(DesignatorErrors, CompileFails) {
  const PathErrorCase& c = GetParam();
  try {
    sqtest::Build(script_, c.text);
    FAIL() << c.text;
  } catch (const sq::TsqCompileError& e) {
    EXPECT_STREQ(c.message, e.what()) << c.text;
    EXPECT_EQ(c.position, e.Position()) << c.text;
  }
}

// Member errors point at the member after "Host.", column 6. Index and call errors point at the
// bracket or at the name itself.
INSTANTIATE_TEST_SUITE_P(
    Paths, DesignatorErrors,
    testing::Values(
        PathErrorCase{"UndeclaredName", "1 + nope", "Undeclared identifier: 'nope'", "1:5"},
        PathErrorCase{"UndeclaredMember", "Host.Nope", "Undeclared identifier: 'Nope'", "1:6"},
        PathErrorCase{"TooFewArguments", "Host.Sum()", "Not enough actual parameters", "1:6"},
        PathErrorCase{"TooManyArguments", "Host.Sum(1, 2, 3)", "Too many actual parameters", "1:6"},
        PathErrorCase{"ArgumentType", "Host.Sum('a')", "Incompatible types: 'Integer', 'String'",
                      "1:6"},
        PathErrorCase{"IndexPropertyWithoutIndex", "Host.Items", "Index required", "1:6"},
        PathErrorCase{"NoDefaultProperty", "Plain[0]",
                      "Class TPlain does not have a default property", "1:6"},
        PathErrorCase{"MemberOfString", "s.Length", "Strings doesn't have properties or methods",
                      "1:3"},
        PathErrorCase{"IndexOnInteger", "i[1]", "Array type required", "1:2"},
        PathErrorCase{"VariantArrayWithoutIndex", "v.x", "Index required", "1:3"},
        PathErrorCase{"ArgumentsToAVariable", "i(1)", "Too many actual parameters", "1:1"}),
    [](const testing::TestParamInfo<PathErrorCase>& info) { return std::string(info.param.name); });

// With declareVars false, an unknown name does not fail. It becomes a new Variant local, found by
// FindLocal, whose value is null.
TEST_F(DesignatorTest, UndeclaredNamesBecomeVariantsWithoutDeclarations) {
  std::vector<sq::TsqNamePart> parts(1);
  parts[0].name = "misspelt";
  sq::TsqDesignatorOptions options;
  options.declareVars = false;
  auto d = sq::CompileDesignator(script_, std::move(parts), options);
  sq::TsqCustomVariable* v = script_.FindLocal("misspelt");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(sq::stVariant, v->Typ());
  EXPECT_TRUE(d->Value().IsNull());
}

// A bare name is first looked up as a member of each with-object, so Width reads Host's 40.
TEST_F(DesignatorTest, TypedWithObjectsResolveMembersFirst) {
  sq::TsqCustomVariable* host = script_.Find("Host");
  std::vector<sq::TsqNamePart> parts(1);
  parts[0].name = "Width";
  sq::TsqDesignatorOptions options;
  options.withObjects = {host};
  auto d = sq::CompileDesignator(script_, std::move(parts), options);
  EXPECT_EQ(40, d->Value().ToInt32());
}

// A Variant's value at compile time decides its path: an object gives members, a string gives
// characters ("abc"[2] = "b"). A null value defers binding. Reading then throws TsqCompileError
// until the variable holds an object.
TEST_F(DesignatorTest, VariantsAreTypedByTheirValueWhenCompiled) {
  script_.AddVariable("vo", "Variant", Variant(&host_));
  script_.AddVariable("vt", "Variant", Variant("abc"));
  script_.AddVariable("vn", "Variant", Variant::MakeNull());
  EXPECT_EQ(40, Eval("vo.Width").ToInt32());
  EXPECT_EQ("b", Eval("vt[2]").ToString());
  // Null while compiling: the path is bound when it first runs.
  auto late = sqtest::Build(script_, "vn.Width");
  EXPECT_THROW(late->Value(), sq::TsqCompileError);
  script_.SetVariable("vn", Variant(&host_));
  EXPECT_EQ(40, late->Value().ToInt32());
}

// In Constructor mode the first name must be a class. The constructor callback receives that
// class's information and returns the new object, typed stClass with the class's name. In
// Destructor mode, reading the value calls Free, which THost inherits from TObject.
TEST_F(DesignatorTest, ConstructorAndDestructorModes) {
  THost made;
  bool freed = false;
  sq::TsqClassVariable* root = script_.FindClass("TObject");
  ASSERT_NE(nullptr, root);
  root->AddMethod("procedure Free", [&](core::TObject* obj, const core::ClassInfo*,
                                        const std::string&, sq::TsqMethodHelper&) {
    freed = obj == &made;
    return Variant();
  });
  script_.FindClass("THost")->AddConstructor(
      "constructor Create(w: Integer)",
      [&](core::TObject*, const core::ClassInfo* cls, const std::string&, sq::TsqMethodHelper& m) {
        EXPECT_EQ(THost::StaticClass(), cls);
        made.SetWidth(m.ParamValue(0).ToInt32());
        return Variant(static_cast<core::TObject*>(&made));
      });
  std::vector<sq::TsqNamePart> parts(1);
  parts[0].name = "THost";
  parts[0].args.push_back(sqtest::Build(script_, "5"));
  sq::TsqDesignatorOptions options;
  options.mode = sq::TsqDesignatorMode::Constructor;
  auto created = sq::CompileDesignator(script_, std::move(parts), options);
  EXPECT_EQ(sq::stClass, created->Typ());
  EXPECT_EQ("THost", created->TypeName());
  EXPECT_EQ(&made, sq::ObjectOf(created->Value()));
  EXPECT_EQ(5, made.Width());

  std::vector<sq::TsqNamePart> notClass(1);
  notClass[0].name = "i";
  try {
    sq::CompileDesignator(script_, std::move(notClass), options);
    FAIL();
  } catch (const sq::TsqCompileError& e) {
    EXPECT_STREQ("Class type required", e.what());
  }

  script_.AddObject("Made", &made);
  std::vector<sq::TsqNamePart> target(1);
  target[0].name = "Made";
  options.mode = sq::TsqDesignatorMode::Destructor;
  auto destroy = sq::CompileDesignator(script_, std::move(target), options);
  destroy->Value();
  EXPECT_TRUE(freed);
}

// AddressOf yields the name as a string. ButtonClick is declared nowhere, so the name is not
// looked up.
TEST_F(DesignatorTest, AddressOfGivesTheName) {
  std::vector<sq::TsqNamePart> parts(1);
  parts[0].kind = sq::TsqNamePart::AddressOf;
  parts[0].name = "ButtonClick";
  auto d = sq::CompileDesignator(script_, std::move(parts));
  EXPECT_EQ("ButtonClick", d->Value().ToString());
  EXPECT_EQ(sq::stString, d->Typ());
}

}  // namespace
