// Expression cache: one compiled function per distinct expression text.
#include "report/expression_cache.h"

#include "core/error.h"
#include "core/text_util.h"
#include "report/resources.h"
#include "script/messages.h"
#include "script/proc_variable.h"
#include "script/routine_text.h"
#include "script/script.h"

namespace report {

// The cache script accepts extended identifier characters, as the main script does in
// PrepareScript, so an expression can name the same objects the report script can.
TqdrExpressionCache::TqdrExpressionCache() : script_(std::make_unique<sq::TsqScript>()) {
  script_->SetExtendedIdentChars(true);
}

TqdrExpressionCache::~TqdrExpressionCache() = default;

void TqdrExpressionCache::Clear() {
  // The stamp goes up before anything is destroyed, so a caller holding a function from Function
  // or Call (CalcOther compares its cacheStamp) sees that every pointer it got before this Clear
  // is gone.
  ++stamp_;
  functions_.clear();
  // The parent is dropped, so the emptied script refers to no scope until the next Calc, Check or
  // Call sets one.
  script_->SetParent(nullptr);
  script_->Clear();
  script_->SetLines({});
}

std::string TqdrExpressionCache::FunctionSource(const std::string& language,
                                                const std::string& name, const std::string& expr) {
  return sq::ExpressionFunctionSource(language, name, expr);
}

// Only ASCII letters outside quotes are folded: `name + 'ab'` becomes `NAME + 'ab'`. A literal
// closes only on its own quote character, so in `"it's" + x` the apostrophe stays inside the
// double-quoted text and `x` is still folded.
std::string TqdrExpressionCache::Key(const std::string& expr) {
  std::string key = expr;
  char quote = 0;
  for (char& c : key) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

sq::TsqProcVariable* TqdrExpressionCache::Compile(const std::string& expr, std::string& errorMsg) {
  // The name comes from the map size, so with three cached functions the next is qr3f3. Failed
  // compiles are removed below and never enter the map, so a later success can reuse that name;
  // after Clear the count restarts at qr3f0.
  const std::string name = "qr3f" + std::to_string(functions_.size());
  const std::string source = FunctionSource(language_, name, expr);
  const std::string prefix = Resources().Lookup("clExprError") + " '" + expr + "': ";
  if (source.empty()) {
    errorMsg = prefix + sq::FormatMessage(sq::Messages().SLangNotFound, language_);
    return nullptr;
  }
  // The language is set on every compile, so a SetScriptLanguage between calls applies to the next
  // new text; the script text is replaced by this one function's source.
  script_->SetSyntaxType(language_);
  script_->SetText(source);
  bool compiled = false;
  try {
    compiled = script_->Compile();
  } catch (const core::Error& e) {
    errorMsg = prefix + e.what();
    // A thrown error is treated like a failed compile: the half-declared function is removed so
    // the name is free again.
    if (core::TObject* partial = script_->FindLocal(name)) script_->Remove(partial);
    return nullptr;
  }
  if (!compiled) {
    errorMsg = prefix + script_->ErrorMsg();
    // A function declared before the error would block the next text's name.
    if (core::TObject* partial = script_->FindLocal(name)) script_->Remove(partial);
    return nullptr;
  }
  auto* function = dynamic_cast<sq::TsqProcVariable*>(script_->FindLocal(name));
  if (!function) {
    // NEVER: a source that compiled always declares its function.
    errorMsg = prefix + sq::NamedMessage(sq::Messages().SIdUndeclared, name);
    return nullptr;
  }
  return function;
}

sq::TsqProcVariable* TqdrExpressionCache::Function(const std::string& expr, std::string& errorMsg) {
  std::string key = Key(expr);
  // The lookup uses the folded key, so `a+b` and `A+B` share one compiled function.
  if (auto it = functions_.find(key); it != functions_.end()) return it->second;
  sq::TsqProcVariable* function = Compile(expr, errorMsg);
  // Only successful compiles are kept; a text that fails is compiled again, and reports its error
  // again, on every call.
  if (function) functions_.emplace(std::move(key), function);
  return function;
}

core::Variant TqdrExpressionCache::Call(sq::TsqProcVariable* function, sq::TsqScript* scope,
                                        std::string& errorMsg) {
  // The parent decides where the function's names resolve at run time, so one cached function
  // serves each scope it is called with.
  script_->SetParent(scope);
  errorMsg.clear();
  core::Variant value = core::Variant::MakeNull();
  try {
    function->SetNeedResult(true);
    value = function->Value();
  } catch (const std::exception& e) {
    errorMsg = core::MessageOf(e);
  }
  return value;
}

bool TqdrExpressionCache::Check(const std::string& expr, sq::TsqScript* scope,
                                std::string& errorMsg) {
  // The parent is set before Function, so a text compiled now resolves its names in `scope`.
  script_->SetParent(scope);
  errorMsg.clear();
  return Function(expr, errorMsg) != nullptr;
}

core::Variant TqdrExpressionCache::Calc(const std::string& expr, sq::TsqScript* scope,
                                        std::string& errorMsg) {
  script_->SetParent(scope);
  errorMsg.clear();
  sq::TsqProcVariable* function = Function(expr, errorMsg);
  if (!function) return core::Variant::MakeNull();
  return Call(function, scope, errorMsg);
}

}  // namespace report
