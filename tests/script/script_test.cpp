// The script object model: lookup and shadowing, registration rules,
// clearing by owner, the runtime library list, compiling through the
// registered compiler, running, stopping and calling procedures.
#include "script/script.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/reflection.h"
#include "script/class_variable.h"
#include "script/compile_error.h"
#include "script/events.h"
#include "script/messages.h"
#include "script/parser.h"
#include "script/proc_variable.h"
#include "script/rtti_module.h"
#include "script/statement.h"
#include "script/variables.h"
#include "test_support.h"

using core::Variant;

namespace {

// Builds a standalone Integer variable holding value; the caller owns it until Add takes it over.
std::unique_ptr<sq::TsqVariable> Var(const char* name, int32_t value) {
  auto v = std::make_unique<sq::TsqVariable>(name, sq::stInt, "Integer");
  v->SetValue(Variant(value));
  return v;
}

// Minimal statements standing in for the compiled ones.
class AssignStatement : public sq::TsqStatement {
 public:
  AssignStatement(sq::TsqScript* s, std::unique_ptr<sq::TsqExpression> target,
                  std::unique_ptr<sq::TsqExpression> value)
      : TsqStatement(s), target_(std::move(target)), value_(std::move(value)) {}
  // Evaluates the value side first, then writes it through the target expression.
  void Execute() override { target_->SetValue(value_->Value()); }

 private:
  std::unique_ptr<sq::TsqExpression> target_, value_;
};

class IfStatement : public sq::TsqStatement {
 public:
  IfStatement(sq::TsqScript* s, std::unique_ptr<sq::TsqExpression> cond,
              std::unique_ptr<sq::TsqStatement> then, std::unique_ptr<sq::TsqStatement> other)
      : TsqStatement(s), cond_(std::move(cond)), then_(std::move(then)), else_(std::move(other)) {}
  // The chosen branch is dereferenced, so both branches must be non-null.
  void Execute() override { (cond_->Value().ToBool() ? then_ : else_)->Execute(); }

 private:
  std::unique_ptr<sq::TsqExpression> cond_;
  std::unique_ptr<sq::TsqStatement> then_, else_;
};

class CallbackStatement : public sq::TsqStatement {
 public:
  CallbackStatement(sq::TsqScript* s, std::function<void()> f)
      : TsqStatement(s), f_(std::move(f)) {}
  // Runs arbitrary test code at this point in a statement list.
  void Execute() override { f_(); }

 private:
  std::function<void()> f_;
};

std::unique_ptr<sq::TsqStatement> Assign(sq::TsqScript& s, const char* target, const char* value) {
  // Both sides are built in script s, so names resolve in that scope, such as a procedure's
  // locals.
  return std::make_unique<AssignStatement>(&s, sqtest::Build(s, target), sqtest::Build(s, value));
}

TEST(ScriptLookup, CaseInsensitiveAndTheLastAddedWins) {
  sq::TsqScript script;
  auto first = Var("Total", 1);
  auto second = Var("TOTAL", 2);
  sq::TsqCustomVariable* secondRaw = second.get();
  script.Add("Total", std::move(first));
  script.Add("TOTAL", std::move(second));
  // FindLocal matches "total" without regard to case and returns the item added last; Count of 2
  // shows the earlier item was kept, not replaced.
  EXPECT_EQ(secondRaw, script.FindLocal("total"));
  EXPECT_EQ(2, script.Count());
  // Remove hands ownership back to the caller; with the shadowing item gone, Find reaches the
  // first "Total" again, value 1.
  std::unique_ptr<core::TObject> removed = script.Remove(secondRaw);
  EXPECT_EQ(secondRaw, removed.get()) << "Remove hands the item back unfreed";
  EXPECT_EQ(1, script.Find("TOTAL")->Value().ToInt32());
}

TEST(ScriptLookup, ParentChainAndShadowing) {
  sq::TsqScript parent;
  sqtest::AddStandardTypes(parent);
  parent.AddVariable("Shared", "Integer", Variant(int32_t{1}));
  // The child is built over parent: Find walks up to the parent, while FindLocal searches the
  // child alone.
  sq::TsqScript child(&parent);
  EXPECT_EQ(parent.FindLocal("Shared"), child.Find("shared"));
  EXPECT_EQ(nullptr, child.FindLocal("Shared"));

  child.AddVariable("Shared", "Integer", Variant(int32_t{5}));
  EXPECT_EQ(nullptr, child.FindLocal("Shared"))
      << "AddVariable adds nothing when found up the chain";
  EXPECT_EQ(1, child.Find("Shared")->Value().ToInt32());

  // Add places the item in the child unconditionally, shadowing the parent's item without changing
  // it.
  child.Add("Shared", Var("Shared", 9));  // a declaration in the child
  EXPECT_EQ(9, child.Find("Shared")->Value().ToInt32());
  EXPECT_EQ(1, parent.Find("Shared")->Value().ToInt32());
  // Expressions built in the child resolve names the same way Find does, so they see the shadowing
  // item.
  EXPECT_EQ(9, sqtest::Eval(child, "Shared").ToInt32()) << "designators see the child's item";
}

TEST(ScriptRegistration, ConstantsEnumsTypesAndVariables) {
  sq::TsqScript script;
  sqtest::AddStandardTypes(script);
  script.AddConst("Limit", "Integer", Variant(int32_t{10}));
  // A second AddConst for an existing name is ignored, so Limit keeps 10.
  script.AddConst("Limit", "Integer", Variant(int32_t{20}));
  sq::TsqCustomVariable* limit = script.Find("Limit");
  EXPECT_EQ(10, limit->Value().ToInt32());
  EXPECT_TRUE(limit->IsReadOnly());
  limit->SetValue(Variant(int32_t{99}));
  EXPECT_EQ(10, limit->Value().ToInt32()) << "writes to a constant are ignored";
  // An expression built on a constant refuses assignment.
  EXPECT_FALSE(sqtest::Build(script, "Limit")->IsAssignable());

  // Enum members are numbered by position from 0, and spaces after commas are tolerated: alLeft 0,
  // alRight 1, alTop 2.
  script.AddEnum("TAlign", "alLeft, alRight,alTop");
  // Set members take bit values: fsBold 1, fsItalic 2, fsUnderline 4.
  script.AddEnumSet("TStyle", "fsBold,fsItalic,fsUnderline");
  EXPECT_EQ(2, script.Find("alTop")->Value().ToInt32());
  EXPECT_EQ(sq::stEnum, script.Find("alTop")->Typ());
  EXPECT_EQ(4, script.Find("fsUnderline")->Value().ToInt32());
  EXPECT_EQ(sq::stEnum, sq::KindOfTypeName(&script, "TAlign"));
  // An unknown type name is reported as a class kind rather than rejected.
  EXPECT_EQ(sq::stClass, sq::KindOfTypeName(&script, "TUnknown"));

  script.AddVariable("Count", "Integer", Variant(int32_t{1}));
  EXPECT_EQ(sq::stInt, script.Find("Count")->Typ());
  script.SetVariable("Count", Variant(int32_t{2}));
  // SetVariable overwrites an existing item's value; for an unknown name it creates a
  // Variant-typed variable.
  script.SetVariable("Fresh", Variant("x"));
  EXPECT_EQ(2, script.Find("Count")->Value().ToInt32());
  EXPECT_EQ(sq::stVariant, script.Find("Fresh")->Typ());
  EXPECT_EQ("x", script.Find("Fresh")->Value().ToString());
  // No item named "Value" exists unless one is added.
  EXPECT_TRUE(script.Find("Value") == nullptr);
}

TEST(ScriptRegistration, MethodDeclarations) {
  sq::TsqScript script;
  sqtest::AddStandardTypes(script);
  script.AddConst("DefaultStep", "Integer", Variant(int32_t{3}));
  sq::TsqCallMethodEvent none = [](core::TObject*, const core::ClassInfo*, const std::string&,
                                   Variant&) { return Variant(); };
  sq::TsqMethodHelper* copy =
      script.AddMethod("function Copy(s: String; from, count: Integer): String", none, "ctString");
  EXPECT_EQ("Copy", copy->Name());
  EXPECT_EQ("Copy", copy->Description());
  EXPECT_EQ("ctString", copy->Category());
  EXPECT_EQ(sq::stString, copy->Typ());
  ASSERT_EQ(3, copy->ParamCount());
  EXPECT_EQ("count", copy->Params(2)->Name());
  EXPECT_EQ(sq::stInt, copy->Params(2)->Typ());
  EXPECT_FALSE(copy->IsMacro());

  // Defaults may name a constant (DefaultStep, so 3), be a negative float or a string. Only i
  // lacks a default, so RequiredParamCount is 1.
  sq::TsqMethodHelper* inc = script.AddMethod(
      "procedure Inc(var i: Integer; const incr: Integer = DefaultStep; neg: Extended = -1.5; "
      "t: String = 'x')",
      none, "ctOther", "Increments");
  ASSERT_EQ(4, inc->ParamCount());
  EXPECT_TRUE(inc->Params(0)->IsVarParam());
  EXPECT_FALSE(inc->Params(1)->IsVarParam());
  EXPECT_EQ(3, inc->Params(1)->DefValue().ToInt32());
  EXPECT_DOUBLE_EQ(-1.5, inc->Params(2)->DefValue().ToDouble());
  EXPECT_EQ("x", inc->Params(3)->DefValue().ToString());
  EXPECT_EQ(1, inc->RequiredParamCount());
  EXPECT_EQ("Increments", inc->Description());
  EXPECT_EQ(sq::stClass, inc->Typ()) << "no result type";

  sq::TsqMethodHelper* sum = script.AddMethod(
      "macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", none);
  EXPECT_TRUE(sum->IsMacro());
  EXPECT_EQ(sq::stVariant, sum->Typ());
  // The expression yields 2 only when Band's default 0 is stored as an Integer.
  EXPECT_EQ(2, sum->Params(1)->DefValue().Type() == core::VarType::Integer ? 2 : 0);
}

TEST(ScriptClasses, AddClassOnceAndInheritTheDefaultProperty) {
  sq::TsqScript script;
  sqtest::AddStandardTypes(script);
  static const core::ClassInfo base("TBase", nullptr);
  static const core::ClassInfo derived("TDerived", &base);
  sq::TsqClassVariable* b = script.AddClass(&base, "TObject");
  ASSERT_NE(nullptr, b);
  sq::TsqMethodHelper* items =
      b->AddDefaultProperty("Items", "Integer", "Variant",
                            [](core::TObject*, const core::ClassInfo*, const std::string&,
                               sq::TsqMethodHelper&) { return Variant(); });
  const int count = script.Count();
  // AddClass with a ClassInfo already present returns the existing item and adds nothing.
  EXPECT_EQ(b, script.AddClass(&base, "TObject")) << "a known class is not added again";
  EXPECT_EQ(count, script.Count());
  sq::TsqClassVariable* d = script.AddClass(&derived, "TBase");
  // TDerived inherits TBase's default property, so the same helper object is returned.
  EXPECT_EQ(items, d->DefaultProperty());
  EXPECT_TRUE(d->DescendsFrom(b));
  EXPECT_FALSE(b->DescendsFrom(d));
  // The check holds with TBase first and TDerived second and fails when reversed, matching the
  // one-way DescendsFrom.
  EXPECT_TRUE(sq::TypesCompatible(sq::stClass, "TBase", sq::stClass, "TDerived", &script, true));
  EXPECT_FALSE(sq::TypesCompatible(sq::stClass, "TDerived", sq::stClass, "TBase", &script, true));
}

// Owners for AddedBy stamps.
const char kReport = 0, kDesigner = 0;

TEST(ScriptClearing, ClearItemsFreesOnlyThatOwnersItems) {
  sq::TsqScript script;
  // SetAddedBy stamps every following Add with that owner until it is changed; null stamps no
  // owner.
  script.SetAddedBy(&kReport);
  script.Add("a", Var("a", 1));
  script.Add("b", Var("b", 2));
  script.SetAddedBy(&kDesigner);
  script.Add("c", Var("c", 3));
  script.SetAddedBy(nullptr);
  script.Add("d", Var("d", 4));
  EXPECT_EQ(&kReport, script.Find("a")->AddedBy());
  script.AddCodeLine("", "3:1");
  // Only items stamped with this owner are freed, here a and b; c, stamped by another owner, and
  // d, with none, stay. The recorded executable lines are dropped as well.
  script.ClearItems(&kReport);
  EXPECT_EQ(nullptr, script.Find("a"));
  EXPECT_EQ(nullptr, script.Find("b"));
  EXPECT_NE(nullptr, script.Find("c"));
  EXPECT_NE(nullptr, script.Find("d"));
  EXPECT_FALSE(script.IsExecutableLine(3));
}

// Counts CounterModule constructions; the test resets it before creating its script.
int moduleInstances = 0;

class CounterModule : public sq::TsqRTTIModule {
 public:
  // Items a module adds in its constructor become part of the script's runtime library.
  explicit CounterModule(sq::TsqScript& s) : TsqRTTIModule(s) {
    ++moduleInstances;
    s.AddType("Integer", sq::stInt);
    s.AddConst("Answer", "Integer", Variant(int32_t{42}));
  }
};

TEST(ScriptClearing, RuntimeLibraryItemsSurviveClear) {
  sq::RegisterRTTIModule(&sq::MakeRTTIModule<CounterModule>);
  // The same factory is registered twice; AddRTTI is also called twice below.
  sq::RegisterRTTIModule(&sq::MakeRTTIModule<CounterModule>);
  moduleInstances = 0;
  {
    sq::TsqScript script;
    script.AddRTTI();
    script.AddRTTI();
    EXPECT_EQ(1, moduleInstances) << "modules are created once per script";
    EXPECT_TRUE(script.RTTIAdded());
    // Items a module adds carry RuntimeLibraryOwner as their stamp.
    EXPECT_EQ(sq::RuntimeLibraryOwner(), script.Find("Answer")->AddedBy());
    script.Add("Mine", Var("Mine", 1));
    script.SetError("x", "1:1");
    // Clear drops the program's own items and the error text but keeps the runtime library items.
    script.Clear();
    EXPECT_EQ(nullptr, script.Find("Mine"));
    EXPECT_EQ(42, script.Find("Answer")->Value().ToInt32());
    EXPECT_EQ("", script.ErrorMsg());
    // RemoveRTTI takes the module's items out and clears the added flag.
    script.RemoveRTTI();
    EXPECT_EQ(nullptr, script.Find("Answer"));
    EXPECT_FALSE(script.RTTIAdded());
  }
  sq::UnregisterRTTIModule(&sq::MakeRTTIModule<CounterModule>);
  // The list is expected to be empty after a single Unregister, even though Register was called
  // twice.
  EXPECT_TRUE(sq::RTTIModules().empty());
}

TEST(ScriptCompile, ReturnsFalseWithMessageAndPosition) {
  sq::TsqScript script;
  script.SetSyntaxType("Klingon");
  // An unknown syntax type throws instead of returning false.
  EXPECT_THROW(script.Compile(), core::Error) << "the built-in compiler knows no Klingon";
  script.SetSyntaxType("VuredeVizivo");
  script.SetLines({"begin", "  a bad", "end."});
  // A syntax error returns false and stores message and position. "2:5" is line:column counted
  // from 1: in "  a bad", column 5 is the b of bad, where ';' was expected after a.
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ("';' expected", script.ErrorMsg());
  EXPECT_EQ("2:5", script.ErrorPos());
  script.SetLines({"begin", "end."});
  // A successful compile clears the previous message and position.
  EXPECT_TRUE(script.Compile());
  EXPECT_EQ("", script.ErrorMsg());
  EXPECT_EQ("", script.ErrorPos());
  script.SetSyntaxType("Klingon");
  try {
    script.Compile();
    FAIL();
  } catch (const core::Error& e) {
    EXPECT_STREQ("Language 'Klingon' not found", e.what());
  }
}

TEST(ScriptText, LinesJoinWithCrLf) {
  sq::TsqScript script;
  // SetText splits on both LF and CRLF; Text rejoins the lines with CRLF.
  script.SetText("a\nb\r\nc");
  EXPECT_EQ(std::vector<std::string>({"a", "b", "c"}), script.Lines());
  EXPECT_EQ("a\r\nb\r\nc", script.Text());
}

class ScriptRun : public testing::Test {
 protected:
  // The standard types let Build and the proc constructors resolve names such as Integer.
  void SetUp() override { sqtest::AddStandardTypes(script_); }

  // function Fact(n: Integer): Integer;
  // begin if n <= 1 then Result := 1 else Result := Fact(n - 1) * n end;
  sq::TsqProcVariable* AddFactorial() {
    // Builds by hand what the commented source compiles to; the procedure's LocalScript holds n
    // and Result.
    auto proc = std::make_unique<sq::TsqProcVariable>("Fact", &script_, sq::stInt, "Integer", true);
    sq::TsqProcVariable* raw = proc.get();
    raw->AddParameter(std::make_unique<sq::TsqParamItem>("n", sq::stInt, "Integer"));
    script_.Add("Fact", std::move(proc));
    // The statements go into the procedure's own scope, so n and Result resolve there and not in
    // the main script.
    sq::TsqScript& local = raw->LocalScript();
    // The right operand n is read after the inner call: it must be this call's n.
    local.Statement().Add(std::make_unique<IfStatement>(
        &local, sqtest::Build(local, "n <= 1"), Assign(local, "Result", "1"),
        Assign(local, "Result", "Fact(n - 1) * n")));
    return raw;
  }

  sq::TsqScript script_;
};

TEST_F(ScriptRun, RecursiveFunctionKeepsItsLocals) {
  AddFactorial();
  Variant args = Variant::MakeArray({{0, 0}});
  args.MutableArray().items[0] = Variant(int32_t{5});
  // CallFunction passes n = 5, and the recursion gives 5 * 4 * 3 * 2 * 1 = 120.
  EXPECT_EQ(120, script_.CallFunction("Fact", args).ToInt32());
  script_.AddVariable("x", "Integer", Variant(int32_t{0}));
  // The same function is called from a main-program statement: Fact(6) = 720.
  script_.Statement().Add(Assign(script_, "x", "Fact(6)"));
  script_.Execute();
  EXPECT_EQ(720, script_.Find("x")->Value().ToInt32());
}

TEST_F(ScriptRun, CallFunctionSetsOnlyTheGivenParameters) {
  auto proc = std::make_unique<sq::TsqProcVariable>("Pair", &script_, sq::stInt, "Integer", true);
  sq::TsqProcVariable* raw = proc.get();
  raw->AddParameter(std::make_unique<sq::TsqParamItem>("a", sq::stInt, "Integer"));
  raw->AddParameter(std::make_unique<sq::TsqParamItem>("b", sq::stInt, "Integer"));
  script_.Add("Pair", std::move(proc));
  sq::TsqScript& local = raw->LocalScript();
  local.Statement().Add(Assign(local, "Result", "a * 10 + b"));
  local.Statement().Add(Assign(local, "a", "a + 1"));
  // b is set directly on the parameter; CallFunction passes only a = 4, so Result = 4 * 10 + 7 =
  // 47.
  raw->Params(1)->SetValue(Variant(int32_t{7}));
  Variant one = Variant::MakeArray({{0, 0}});
  one.MutableArray().items[0] = Variant(int32_t{4});
  EXPECT_EQ(47, script_.CallFunction("Pair", one).ToInt32()) << "b keeps the value it last held";
  EXPECT_EQ(47, script_.CallFunctionVar("Pair", one).ToInt32());
  // Inside the call a := a + 1 makes a equal to 5, and CallFunctionVar writes that back into the
  // argument array.
  EXPECT_EQ(5, one.RawArray().items[0].ToInt32()) << "CallFunctionVar copies parameters back";
  // An unknown name and a non-procedure both give a null Variant rather than an error.
  EXPECT_TRUE(script_.CallFunction("Nothing", one).IsNull());
  script_.AddVariable("NotAProc", "Integer", Variant(int32_t{1}));
  EXPECT_TRUE(script_.CallFunction("NotAProc", one).IsNull());
}

TEST_F(ScriptRun, TerminateStopsAtTheNextStatementAndExecuteResetsFlags) {
  script_.AddVariable("x", "Integer", Variant(int32_t{0}));
  script_.Statement().Add(Assign(script_, "x", "1"));
  // Terminate is called mid-run, so the following x := 2 never executes and x stays 1.
  script_.Statement().Add(std::make_unique<CallbackStatement>(&script_, [this] {
    EXPECT_TRUE(script_.Running());
    script_.Terminate();
  }));
  script_.Statement().Add(Assign(script_, "x", "2"));
  script_.Execute();
  EXPECT_EQ(1, script_.Find("x")->Value().ToInt32());
  // After Execute returns, both the Terminated and Running flags are false again.
  EXPECT_FALSE(script_.Terminated());
  EXPECT_FALSE(script_.Running());
  EXPECT_TRUE(script_.TracksRunningScope());

  script_.Statement().Clear();
  // x is 1 at this point, so 1 div (x - 1) divides by zero and Execute throws.
  script_.Statement().Add(Assign(script_, "x", "1 div (x - 1)"));
  EXPECT_THROW(script_.Execute(), core::Error);
  EXPECT_FALSE(script_.Running()) << "flags are reset when an error leaves the run";
}

TEST_F(ScriptRun, TerminateReachesProcedureScopes) {
  sq::TsqProcVariable* fact = AddFactorial();
  // Terminate on the main script also marks the procedure's local script, even with nothing
  // running.
  script_.Terminate();
  EXPECT_TRUE(fact->LocalScript().Terminated());
}

TEST_F(ScriptRun, RunningScopeIsTheCalledProceduresLocals) {
  sq::TsqScript* seen = nullptr;
  // Probe is a native method that records RunningScope at the moment it is called.
  script_.AddMethod("procedure Probe",
                    sq::TsqCallMethodEvent(
                        [&](core::TObject*, const core::ClassInfo*, const std::string&, Variant&) {
                          seen = script_.RunningScope();
                          return Variant();
                        }));
  auto proc = std::make_unique<sq::TsqProcVariable>("Outer", &script_, sq::stClass, "", false);
  sq::TsqProcVariable* raw = proc.get();
  script_.Add("Outer", std::move(proc));
  // The lambda holds probe by shared_ptr, so the expression lives as long as the statement.
  std::shared_ptr<sq::TsqExpression> probe = sqtest::Build(raw->LocalScript(), "Probe");
  raw->LocalScript().Statement().Add(
      std::make_unique<CallbackStatement>(&raw->LocalScript(), [probe] { probe->Value(); }));
  // raw->Value() runs Outer, and Outer's statement calls Probe.
  auto call = std::make_unique<CallbackStatement>(&script_, [raw] { raw->Value(); });
  script_.Statement().Add(std::move(call));
  script_.Execute();
  // During the call the running scope is Outer's local script; after the run there is none.
  EXPECT_EQ(&raw->LocalScript(), seen);
  EXPECT_EQ(nullptr, script_.RunningScope());
}

TEST_F(ScriptRun, RunLineGoesToTheNearestHandler) {
  std::vector<std::string> calls;
  script_.OnRunLine = [&](sq::TsqScript& sender, const std::string& unit, const std::string& pos) {
    calls.push_back((&sender == &script_ ? "main " : "child ") + unit + " " + pos);
  };
  sq::TsqScript child(&script_);
  // The child has no handler, so its line goes to the nearest one up the chain with the child as
  // sender; the empty unit leaves two spaces in "child  3:1".
  child.RunLine("", "3:1");
  script_.RunLine("lib", "4:2");
  EXPECT_EQ(std::vector<std::string>({"child  3:1", "main lib 4:2"}), calls);
}

TEST_F(ScriptRun, ExecutableLines) {
  script_.AddCodeLine("", "12:5");
  script_.AddCodeLine("", "3:1");
  script_.AddCodeLine("", "12:9");
  script_.AddCodeLine("unit1", "7:1");
  EXPECT_TRUE(script_.IsExecutableLine(12));
  EXPECT_TRUE(script_.IsExecutableLine(3, ""));
  EXPECT_FALSE(script_.IsExecutableLine(7));
  EXPECT_TRUE(script_.IsExecutableLine(7, "unit1"));
  // A unit's lines are joined with commas in the order first recorded, giving "12,3".
  EXPECT_EQ("12,3", script_.ExecutableLines().at(""));
}

// Event adapters: writing a procedure name installs one; "0" clears it.
class ClickAdapter : public sq::TsqCustomEvent {
 public:
  using TsqCustomEvent::TsqCustomEvent;
};

TEST_F(ScriptRun, EventPropertiesInstallAdapters) {
  sq::TsqCustomEvent* installed = nullptr;
  // Pairs a factory that wraps the object and handler in an adapter with an installer that
  // receives the adapter, or null when cleared; the installer here just records it.
  sq::TsqEventClass click{
      "TNotifyEvent",
      [](core::TObject* obj, sq::TsqProcVariable* proc) {
        return std::make_unique<ClickAdapter>(obj, proc);
      },
      [&](core::TObject*, std::string_view, sq::TsqCustomEvent* adapter) { installed = adapter; }};
  static const core::ClassInfo button("TButtonLike", nullptr);
  sq::TsqClassVariable* cls = script_.AddClass(&button, "");
  cls->AddEvent("OnClick", &click);
  core::TObject component;
  script_.AddVariable("Button", "TButtonLike", Variant(&component));
  script_.AddVariable("clicks", "Integer", Variant(int32_t{0}));

  auto handler =
      std::make_unique<sq::TsqProcVariable>("ButtonClick", &script_, sq::stClass, "", false);
  sq::TsqProcVariable* raw = handler.get();
  raw->AddParameter(std::make_unique<sq::TsqParamItem>("Sender", sq::stVariant, "Variant"));
  script_.Add("ButtonClick", std::move(handler));
  raw->LocalScript().Statement().Add(Assign(raw->LocalScript(), "clicks", "clicks + 1"));

  auto target = sqtest::Build(script_, "Button.OnClick");
  // Writing a procedure name creates an adapter for component and ButtonClick and hands it to the
  // installer.
  target->SetValue(Variant("ButtonClick"));
  ASSERT_NE(nullptr, installed);
  EXPECT_EQ(&component, installed->Instance());
  std::vector<Variant> args{Variant(&component)};
  // Running the adapter calls ButtonClick, which raises clicks from 0 to 1.
  installed->CallHandler(args);
  EXPECT_EQ(1, script_.Find("clicks")->Value().ToInt32());
  // Reading the event property back yields an empty string, not the handler name.
  EXPECT_EQ("", sqtest::Eval(script_, "Button.OnClick").ToString());

  // Writing 0 passes null to the installer.
  target->SetValue(Variant(int32_t{0}));
  EXPECT_EQ(nullptr, installed);
  try {
    // A name that is not a procedure is rejected with an error.
    target->SetValue(Variant("clicks"));
    FAIL();
  } catch (const core::Error& e) {
    EXPECT_STREQ("Event handler must be a procedure", e.what());
  }
}

TEST(ScriptMessages, ReplacedByKey) {
  // Messages are global, so the original text is saved and restored after the replacement is
  // checked.
  const std::string saved = sq::Messages().SIdUndeclared;
  // SetMessage looks the entry up by its field name and returns false for a name it does not know.
  EXPECT_TRUE(sq::SetMessage("SIdUndeclared", "Unbekannt: "));
  EXPECT_FALSE(sq::SetMessage("SNoSuchKey", "x"));
  sq::TsqScript script;
  try {
    // Building an unknown identifier throws a compile error whose text uses the replaced message,
    // with the name appended in quotes.
    sqtest::Build(script, "zz");
    FAIL();
  } catch (const sq::TsqCompileError& e) {
    EXPECT_STREQ("Unbekannt: 'zz'", e.what());
  }
  sq::SetMessage("SIdUndeclared", saved);
  // FormatMessage fills the class name into the message's placeholder.
  EXPECT_EQ("Class TFoo does not have a default property",
            sq::FormatMessage(sq::Messages().SClassError, "TFoo"));
}

}  // namespace
