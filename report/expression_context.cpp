// The report's expression context: Calc with its value lookup order, the
// script preparation before every run, and the host functions scripts call
// back (Get, Set, IIF and the aggregate macros).
#include <cctype>

#include "core/error.h"
#include "core/text_util.h"
#include "core/variant_ops.h"
#include "report/component.h"
#include "report/dataset.h"
#include "report/expression_cache.h"
#include "report/name_binding.h"
#include "report/report.h"
#include "report/report_module.h"
#include "report/resources.h"
#include "report/view.h"
#include "script/helpers.h"
#include "script/messages.h"
#include "script/script.h"
#include "script/variables.h"

namespace report {
namespace {

// Switches the main script's running-scope tracking off for the lifetime of
// the guard, and back on afterwards (also when an error travels through).
class TrackingOff {
 public:
  explicit TrackingOff(sq::TsqScript& s) : s_(s) { s_.SetTracksRunningScope(false); }
  ~TrackingOff() { s_.SetTracksRunningScope(true); }

 private:
  sq::TsqScript& s_;
};

// Every byte at or below a space counts as blank, so an empty text, or one of spaces, tabs and
// line breaks only, is blank.
bool IsBlank(const std::string& s) {
  for (unsigned char c : s)
    if (c > ' ') return false;
  return true;
}

// Example: " sum (x)" with '(' gives " sum ", trimmed to "sum", upper-cased to "SUM". When `stop`
// is absent, find returns npos and the whole text is used.
std::string UpperTrimmedBefore(const std::string& s, char stop) {
  std::string head = s.substr(0, s.find(stop));
  size_t b = 0, e = head.size();
  while (b < e && static_cast<unsigned char>(head[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(head[e - 1]) <= ' ') --e;
  head = head.substr(b, e - b);
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head;
}

}  // namespace

// The lookup order is report::LookupValue first, given the run counters (default ones without an
// engine link) and OnGetValue, and then a local of the main script, but only when that local is a
// variable, not a procedure or an object.
bool TqdrReport::LookupValue(const std::string& name, core::Variant& value) const {
  const TqdrRunCounters counters = engineLink_ ? engineLink_->RunCounters() : TqdrRunCounters{};
  if (report::LookupValue(*this, counters, OnGetValue, name, value)) return true;
  if (sq::TsqCustomVariable* v = script_->FindLocal(name); v && dynamic_cast<sq::TsqVariable*>(v)) {
    value = v->Value();
    return true;
  }
  return false;
}

// A null script means the main script. A plain name that LookupValue knows is returned without
// compiling anything; any other text goes through the expression cache. On an error RaiseCalcError
// throws, so Calc returns only a value that was calculated without one.
core::Variant TqdrReport::Calc(const std::string& expr, sq::TsqScript* script) {
  if (!script) script = script_.get();
  core::Variant value;
  if (LookupValue(expr, value)) return value;
  std::string error;
  {
    TrackingOff off(*script_);
    // The guard turns running-scope tracking back on when this block ends, also when the cache
    // call throws.
    value = expressionCache_->Calc(expr, script, error);
  }
  if (error.empty()) return value;
  RaiseCalcError(std::move(error));
}

// Example: with currentObjectName_ "Memo1", the error "x: bad" becomes "Memo1: x: bad", while
// "Memo1: x: bad" is kept as it is; with no current object there is no prefix. The error is added
// to the report's list and then thrown.
void TqdrReport::RaiseCalcError(std::string error) {
  // A nested Calc (an IIF branch) has named the object already.
  const std::string prefix = currentObjectName_ + ": ";
  if (!currentObjectName_.empty() && error.compare(0, prefix.size(), prefix) != 0)
    error = prefix + error;
  AddError(error);
  throw core::Error(error);
}

// Works out once what `expr` names, so CalcBound can skip the search on later calls. A field
// reference keeps its dataset, field, fields stamp and slot; a system variable keeps its index;
// anything else keeps the report-variable index, and a negative index means it is not a report
// variable.
void TqdrReport::BindName(const std::string& expr, TqdrNameBinding& b) const {
  b = TqdrNameBinding();
  b.epoch = NameEpoch();
  if (IsFieldReference(*this, expr, b.dataset, b.field)) {
    b.kind = TqdrNameBinding::Kind::kField;
    b.fieldsStamp = b.dataset->FieldsStamp();
    b.slot = b.dataset->FieldSlot(b.field);
    return;
  }
  // Whatever IsFieldReference left in the field while failing is dropped, so only a field binding
  // carries a field name.
  b.field.clear();
  if ((b.index = SystemVariableIndex(expr)) >= 0) {
    b.kind = TqdrNameBinding::Kind::kSystem;
    return;
  }
  b.kind = TqdrNameBinding::Kind::kOther;
  b.index = variables_->IndexOf(expr);
  // One below the current stamp never matches, so the first CalcOther call looks the script
  // variable up.
  b.scriptStamp = script_->ItemsStamp() - 1;  // looked up at the first use
}

core::Variant TqdrReport::CalcBound(const std::string& expr, TqdrNameBinding& b) {
  // The binding is redone when NameEpoch has moved on or it was never bound; the dataset and slot
  // kept in it are valid only for the epoch recorded here.
  if (b.epoch != NameEpoch() || b.kind == TqdrNameBinding::Kind::kUnbound) BindName(expr, b);
  switch (b.kind) {
    case TqdrNameBinding::Kind::kField: {
      TqdrDataSet& ds = *b.dataset;
      // The dataset's field list changed after binding, so the slot is looked up again by field
      // name before it is read.
      if (b.fieldsStamp != ds.FieldsStamp()) {
        b.slot = ds.FieldSlot(b.field);
        b.fieldsStamp = ds.FieldsStamp();
      }
      return ConvertNullField(*this, ds, b.field, ds.SlotValue(b.slot, b.field));
    }
    case TqdrNameBinding::Kind::kSystem:
      return SystemVariableValue(b.index,
                                 engineLink_ ? engineLink_->RunCounters() : TqdrRunCounters{});
    // Both fall through to CalcOther; after BindName has run, kUnbound no longer occurs here.
    case TqdrNameBinding::Kind::kOther:
    case TqdrNameBinding::Kind::kUnbound:
      break;
  }
  return CalcOther(expr, b);
}

// The order is OnGetValue (any non-empty answer wins), then the report variable by index, then a
// script variable found again only when the script's items have changed, then the text compiled as
// an expression.
core::Variant TqdrReport::CalcOther(const std::string& expr, TqdrNameBinding& b) {
  if (OnGetValue) {
    core::Variant v;
    OnGetValue(expr, v);
    if (!v.IsEmpty()) return v;
  }
  if (b.index >= 0) return variables_->Items(b.index)->Value();
  // Locals that are not variables (procedures, objects) are treated as absent and cached as null
  // until the script's items change again.
  if (b.scriptStamp != script_->ItemsStamp()) {
    b.scriptVariable = script_->FindLocal(expr);
    if (!dynamic_cast<sq::TsqVariable*>(b.scriptVariable)) b.scriptVariable = nullptr;
    b.scriptStamp = script_->ItemsStamp();
  }
  if (b.scriptVariable) return b.scriptVariable->Value();
  std::string error;
  // The function is compiled again when there is none yet or the cache was cleared since, because
  // the cached pointer is gone after a Clear.
  if (!b.function || b.cacheStamp != expressionCache_->Stamp()) {
    // Compiled with the main script as the parent, as Calc(expr) compiles it.
    expressionCache_->Script().SetParent(script_.get());
    b.function = expressionCache_->Function(expr, error);
    b.cacheStamp = expressionCache_->Stamp();
    // RaiseCalcError throws, so a null function is never called below.
    if (!b.function) RaiseCalcError(std::move(error));
  }
  core::Variant value;
  {
    TrackingOff off(*script_);
    value = expressionCache_->Call(b.function, script_.get(), error);
  }
  if (error.empty()) return value;
  RaiseCalcError(std::move(error));
}

void TqdrReport::SetScriptValue(const core::Variant& value) {
  if (valueVariable_) valueVariable_->SetValue(value);
}

// Serves the script's Get. A name with '(' whose head is an aggregate is calculated as an
// expression: "Sum(Amount)" gives head "SUM" and goes to Calc. Any other unknown name is added to
// the error list and gives null without throwing.
core::Variant TqdrReport::GetVariable(const std::string& name) {
  core::Variant value;
  if (LookupValue(name, value)) return value;
  if (name.find('(') != std::string::npos) {
    const std::string head = UpperTrimmedBefore(name, '(');
    if (head == "SUM" || head == "MIN" || head == "MAX" || head == "AVG" || head == "COUNT")
      return Calc(name);
  }
  AddError(Resources().Lookup("clUnknownVar") + " " + name);
  return core::Variant::MakeNull();
}

void TqdrReport::SetVariable(const std::string& name, const core::Variant& value) {
  variables_->SetVariables(name, value);
}

core::Variant TqdrReport::CalcArgument(const std::string& text) {
  // A blank or missing argument is the integer 0, the default the macro declarations give Band and
  // Flags. Other texts are calculated in the running scope, so names local to the running routine
  // resolve.
  if (IsBlank(text)) return core::Variant(int32_t{0});
  return Calc(text, script_->RunningScope());
}

core::Variant TqdrReport::CallMacro(const std::string& name, const core::Variant& args) {
  const auto& a = args.RawArray().items;
  // A missing argument gives an empty text, which CalcArgument turns into 0.
  auto text = [&a](size_t i) { return i < a.size() ? a[i].ToString() : std::string(); };
  // Only the chosen branch is calculated; the other is never compiled or run, so it may hold a
  // name that does not resolve in this case.
  if (name == "IIF") {
    sq::TsqScript* scope = script_->RunningScope();
    core::Variant condition = Calc(text(0), scope);
    bool chosen = false;
    try {
      chosen = core::VarEquals(condition, core::Variant(true));
    } catch (const core::Error&) {
      // A condition that cannot compare with true (a text, say) is not true.
    }
    return Calc(chosen ? text(1) : text(2), scope);
  }
  // COUNT has no Expr argument, so Band and Flags start one place earlier. Example: SUM(Amount,
  // Band1, 2) passes "Amount" uncalculated as the text to aggregate, calculates "Band1" to its
  // object and "2" to flags 2.
  const bool count = name == "COUNT";
  const size_t first = count ? 0 : 1;
  const core::Variant bandArg = CalcArgument(text(first));
  const int flags = CalcArgument(text(first + 1)).ToInt32();
  // A band is named by its object; 0 (or anything not an object) means none.
  core::TObject* band = sq::ObjectOf(bandArg);
  // Without an engine link the result is null, though errors in the Band and Flags arguments have
  // already been raised above.
  if (!engineLink_) return core::Variant::MakeNull();
  return engineLink_->AggregateValue(name, count ? std::string() : text(0), band, flags);
}

// The cache is emptied and set to the report's language before the main script is rebuilt, so no
// function compiled against the old script outlives it. Then the components, Report, Engine and
// Outline are added, followed by Value, Get, Set and the macros, and last the report text is
// compiled. False means the error is already in the report's list.
bool TqdrReport::PrepareScript() {
  expressionCache_->Clear();
  expressionCache_->SetScriptLanguage(scriptLanguage_);
  if (engineLink_) engineLink_->ClearNotifyList();
  RegisterReportScriptModules();
  if (!script_->RTTIAdded()) {
    script_->SetExtendedIdentChars(true);
    script_->AddRTTI();
  }
  // Items this report added earlier are removed, and those added below are marked as added by it;
  // the guard unmarks the script on every way out, including a thrown error.
  script_->ClearItems(this);
  script_->SetAddedBy(this);
  script_->SetTracksRunningScope(true);
  struct Unstamp {
    sq::TsqScript& s;
    ~Unstamp() { s.SetAddedBy(nullptr); }
  } unstamp{*script_};

  for (TqdrComponent* c : AllObjects()) {
    // Each object leaves design mode and gets BeforeStartReport before its name becomes visible to
    // the script.
    c->SetDesigning(false);
    c->BeforeStartReport();
    if (auto* picture = dynamic_cast<TqdrPictureView*>(c)) picture->ResetPictureChanged();
    script_->AddObject(c->Name(), c);
  }
  script_->AddObject("Report", this);
  if (engineLink_) {
    if (core::TObject* engine = engineLink_->EngineObject()) script_->AddObject("Engine", engine);
    if (core::TObject* outline = engineLink_->OutlineObject())
      script_->AddObject("Outline", outline);
  }
  // Value starts null; SetScriptValue writes into it through valueVariable_, found after all
  // additions.
  script_->AddVariable("Value", "Variant", core::Variant::MakeNull());
  script_->AddMethod("function Get(Name: String): Variant",
                     sq::TsqCallMethodEvent([this](core::TObject*, const core::ClassInfo*,
                                                   const std::string&, core::Variant& args) {
                       return GetVariable(args.RawArray().items[0].ToString());
                     }));
  script_->AddMethod("procedure Set(Name: String; Value: Variant)",
                     sq::TsqCallMethodEvent([this](core::TObject*, const core::ClassInfo*,
                                                   const std::string&, core::Variant& args) {
                       const auto& a = args.RawArray().items;
                       SetVariable(a[0].ToString(), a[1]);
                       return core::Variant::MakeNull();
                     }));
  // One handler serves all five macros; it receives the macro's name, which CallMacro uses to
  // choose the calculation.
  const sq::TsqCallMethodEvent macro = [this](core::TObject*, const core::ClassInfo*,
                                              const std::string& name, core::Variant& args) {
    return CallMacro(name, args);
  };
  for (const char* declaration :
       {"macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
        "macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "macrofunction AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "macrofunction MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "macrofunction MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
        "macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"})
    script_->AddMethod(declaration, macro);
  // When Value cannot be found the pointer is null and SetScriptValue does nothing.
  valueVariable_ = script_->FindLocal("Value");

  script_->SetLines(scriptText_->Lines());
  script_->SetSyntaxType(scriptLanguage_);
  bool compiled = false;
  std::string message;
  try {
    compiled = script_->Compile();
    // ErrorMsg is read whether the compile succeeded or not; a thrown error supplies its own text
    // instead.
    message = script_->ErrorMsg();
  } catch (const core::Error& e) {
    message = e.what();
  }
  if (compiled) return true;
  // The error position is formatted into the clScrError text first, and the compiler's message
  // into the result.
  AddError(sq::FormatMessage(
      sq::FormatMessage(Resources().Lookup("clScrError"), script_->ErrorPos()), message));
  return false;
}

}  // namespace report
