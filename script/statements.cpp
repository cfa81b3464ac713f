// Execution of the statement kinds.
#include "script/statements.h"

#include <new>
#include <typeinfo>

#include "core/error.h"
#include "core/exception_kind.h"
#include "core/variant_ops.h"
#include "script/custom_expression.h"
#include "script/designator.h"
#include "script/expression.h"
#include "script/script.h"
#include "script/variables.h"

namespace sq {

namespace {

// Gives the root only when the expression is a TsqExpression whose root has the exact type
// TsqOperandNode (typeid, so derived node types don't count). An assignment can then read that one
// operand directly instead of evaluating the tree; any other shape gives null.
TsqCustomVariable* LoneLiteral(TsqCustomExpression* e) {
  auto* x = dynamic_cast<TsqExpression*>(e);
  if (x && x->Root() && typeid(*x->Root()) == typeid(TsqOperandNode)) return x->Root();
  return nullptr;
}

// Clears continue after a loop iteration; true when the loop must stop.
bool AfterIteration(TsqScript* s) {
  // One word load: when no flag is set, the loop simply goes on.
  if (!s->Interrupted()) return false;
  // Break, exit and terminate end the loop. The loop clears break itself afterwards; exit and
  // terminate stay set, so the enclosing statement lists stop as well.
  if (s->BreakRequested() || s->ExitRequested() || s->Terminated()) return true;
  // Only continue is left: it ended the body early, so it is cleared and the next iteration runs.
  s->SetContinueRequested(false);
  return false;
}

}  // namespace

// One step of a counting loop or an increment: numbers inline, everything
// else by the variant rules.
core::Variant AddStep(const core::Variant& a, const core::Variant& b) {
  core::Variant r;
  // When TryArith can handle the pair, it writes the sum into r; otherwise the general VarAdd is
  // used.
  if (core::TryArith<core::VarOp::Add>(a, b, r)) return r;
  return core::VarAdd(a, b);
}

// VarCompare with Integer against Integer inline.
int CompareStep(const core::Variant& a, const core::Variant& b) {
  // Both integers are compared directly, giving -1, 0 or 1: 3 against 5 gives -1.
  if (a.Type() == core::VarType::Integer && b.Type() == core::VarType::Integer)
    return a.RawInt() < b.RawInt() ? -1 : (a.RawInt() > b.RawInt() ? 1 : 0);
  return core::VarCompare(a, b);
}

// Reports the unit and position to OnRunLine, only when a hook reaches the script. Returns false
// when the script is terminated by then, for example by that hook, so the statement is skipped.
bool BeginStatement(TsqStatement& s) {
  TsqScript* script = s.Script();
  script->RunLine(s.SourceUnit(), s.SourcePos());
  return !script->Terminated();
}

std::string ErrorClassName(const std::exception& e) {
  // Maps the error's kind to the class name a script sees in ExceptionClassName.
  switch (core::KindOf(e)) {
    case core::ErrorKind::General:
      return "Exception";
    case core::ErrorKind::DivByZero:
      return "EDivByZero";
    case core::ErrorKind::ZeroDivide:
      return "EZeroDivide";
    case core::ErrorKind::Variant:
      return "EVariantError";
    case core::ErrorKind::OutOfMemory:
      return "EOutOfMemory";
    case core::ErrorKind::AccessViolation:
      return "EAccessViolation";
  }
  // Reached for a kind value the switch does not name.
  return "Exception";
}

// ---------------------------------------------------------------------------

TsqAssignmentStmt::TsqAssignmentStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> target,
                                     std::unique_ptr<TsqCustomExpression> expr)
    : TsqStatement(script), target_(std::move(target)), expr_(std::move(expr)) {
  // The constructor caches direct items. Stores go straight to the target variable when the target
  // is a lone variable, and reads come from a lone variable or a lone literal, so the full
  // expression is not evaluated.
  targetVar_ = LoneVariable(target_.get());
  sourceItem_ = LoneVariable(expr_.get());
  if (!sourceItem_) sourceItem_ = LoneLiteral(expr_.get());
}

TsqAssignmentStmt::~TsqAssignmentStmt() = default;

core::Variant TsqAssignmentStmt::SourceValue() const {
  // Uses the cached source item when there is one; otherwise evaluates the whole expression.
  return sourceItem_ ? sourceItem_->Value() : expr_->Value();
}

core::Variant TsqAssignmentStmt::TargetValue() const {
  return targetVar_ ? targetVar_->Value() : target_->Value();
}

void TsqAssignmentStmt::Store(const core::Variant& v) {
  if (targetVar_)
    targetVar_->SetValue(v);
  else
    target_->SetValue(v);
}

void TsqAssignmentStmt::Execute() {
  if (!BeginStatement(*this)) return;
  // The source is evaluated in full before anything is stored, so x := x + 1 reads the old x.
  Store(SourceValue());
}

TsqCompoundAssignStmt::TsqCompoundAssignStmt(TsqScript* script, Op op,
                                             std::unique_ptr<TsqCustomExpression> target,
                                             std::unique_ptr<TsqCustomExpression> expr)
    : TsqAssignmentStmt(script, std::move(target), std::move(expr)), op_(op) {}

void TsqCompoundAssignStmt::Execute() {
  if (!BeginStatement(*this)) return;
  // The right side is evaluated before the target is read. A right side that changes the target,
  // such as a call, is seen in lhs.
  core::Variant rhs = SourceValue();
  core::Variant lhs = TargetValue();
  // Numbers inline (the result replaces lhs), everything else by the
  // variant rules.
  switch (op_) {
    case Plus:
      // The result is written back into lhs. For example, with lhs 5 and rhs 2, Minus leaves 3,
      // which Store then writes to the target.
      if (!core::TryArith<core::VarOp::Add>(lhs, rhs, lhs)) lhs = core::VarAdd(lhs, rhs);
      break;
    case Minus:
      if (!core::TryArith<core::VarOp::Sub>(lhs, rhs, lhs)) lhs = core::VarSub(lhs, rhs);
      break;
    case Mul:
      if (!core::TryArith<core::VarOp::Mul>(lhs, rhs, lhs)) lhs = core::VarMul(lhs, rhs);
      break;
    case Div:
      // TryDivide takes the inline path when it can; otherwise VarDiv decides the result.
      if (!core::TryDivide(lhs, rhs, lhs)) lhs = core::VarDiv(lhs, rhs);
      break;
  }
  Store(lhs);
}

// ---------------------------------------------------------------------------

TsqCallStmt::TsqCallStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> designator,
                         std::string modificator)
    : TsqStatement(script), designator_(std::move(designator)), modificator_(std::move(modificator)) {
  // A plain call with no ++ or -- runs only for its effects, so the designator is told that no
  // result is needed.
  if (modificator_.empty()) designator_->SetNeedResult(false);
  // "+" gives +1; any other modificator gives -1. The plain-call case never reads it.
  increment_ = modificator_ == "+" ? 1 : -1;
  // The in-place counter is used only for an exact TsqVariable (not a subclass) that is writable.
  // Every other target takes the read-modify-write path.
  TsqCustomVariable* v = modificator_.empty() ? nullptr : LoneVariable(designator_.get());
  if (v && typeid(*v) == typeid(TsqVariable) && !v->IsReadOnly())
    counter_ = static_cast<TsqVariable*>(v);
}

TsqCallStmt::~TsqCallStmt() = default;

void TsqCallStmt::Execute() {
  if (!BeginStatement(*this)) return;
  if (counter_) {
    // i++ on a number stays in place.
    core::Variant& v = counter_->MutableStored();
    // Adds to the stored variant through a reference, with no copy: 7 with -- becomes 6.
    if (!core::TryArith<core::VarOp::Add>(v, increment_, v))
      v = core::VarAdd(v, core::Variant(increment_));
    return;
  }
  if (modificator_.empty()) {
    // The value is discarded; evaluating the designator is what performs the call.
    designator_->Value();
  } else {
    // Reads, steps and writes back through the designator, for targets that have no cached
    // counter.
    designator_->SetValue(AddStep(designator_->Value(), core::Variant(increment_)));
  }
}

// ---------------------------------------------------------------------------

TsqIfStmt::TsqIfStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> condition)
    : TsqStatement(script), condition_(std::move(condition)), then_(script), else_(script) {}

TsqIfStmt::~TsqIfStmt() = default;

void TsqIfStmt::Execute() {
  if (!BeginStatement(*this)) return;
  core::Variant c = condition_->Value();
  // A Boolean is taken as it is, Null counts as false, and any other value goes through ToBool.
  if (c.IsBoolean() ? c.RawBool() : (!c.IsNull() && c.ToBool()))
    then_.Execute();
  else
    else_.Execute();
}

// ---------------------------------------------------------------------------

TsqCaseSelector::TsqCaseSelector(TsqScript* script, std::unique_ptr<TsqSetExpression> set)
    : TsqStatement(script), set_(std::move(set)), body_(script) {}

TsqCaseSelector::~TsqCaseSelector() = default;

bool TsqCaseSelector::Matches(const core::Variant& v) const {
  return set_->Contains(v);
}

TsqCaseStmt::TsqCaseStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> selector)
    : TsqStatement(script), selector_(std::move(selector)), else_(script) {}

TsqCaseStmt::~TsqCaseStmt() = default;

TsqCaseSelector* TsqCaseStmt::AddSelector(std::unique_ptr<TsqCaseSelector> s) {
  selectors_.push_back(std::move(s));
  return selectors_.back().get();
}

void TsqCaseStmt::Execute() {
  // The selector is evaluated before the line hook runs, unlike most statements here.
  core::Variant v = selector_->Value();
  if (!BeginStatement(*this)) return;
  // The first selector whose set contains the value runs, and later ones are not tested. When none
  // matches, the else part runs, which may be empty.
  for (const auto& s : selectors_) {
    if (s->Matches(v)) {
      s->Execute();
      return;
    }
  }
  else_.Execute();
}

// ---------------------------------------------------------------------------

namespace {
bool IsTrue(TsqCustomExpression& e) {
  core::Variant c = e.Value();
  // Same truth rule as the if statement: Null is false.
  if (c.IsBoolean()) return c.RawBool();
  return !c.IsNull() && c.ToBool();
}
}  // namespace

TsqRepeatStmt::TsqRepeatStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> condition,
                             bool inverse)
    : TsqStatement(script), condition_(std::move(condition)), inverse_(inverse), body_(script) {}

TsqRepeatStmt::~TsqRepeatStmt() = default;

void TsqRepeatStmt::SetCondition(std::unique_ptr<TsqCustomExpression> c) {
  condition_ = std::move(c);
}

void TsqRepeatStmt::Execute() {
  if (!BeginStatement(*this)) return;
  TsqScript* s = Script();
  for (;;) {
    // The body always runs at least once; the condition is tested after it.
    body_.Execute();
    if (AfterIteration(s)) break;
    // With inverse_ false, the loop ends when the condition is true: true != false breaks. With
    // inverse_ true, it ends when the condition is false.
    if (IsTrue(*condition_) != inverse_) break;
  }
  // Break is cleared here so it does not also stop an enclosing loop.
  s->SetBreakRequested(false);
}

TsqWhileStmt::TsqWhileStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> condition)
    : TsqStatement(script), condition_(std::move(condition)), body_(script) {}

TsqWhileStmt::~TsqWhileStmt() = default;

void TsqWhileStmt::Execute() {
  if (!BeginStatement(*this)) return;
  TsqScript* s = Script();
  // The condition is tested before each pass, so a false start runs no body.
  while (IsTrue(*condition_)) {
    body_.Execute();
    if (AfterIteration(s)) break;
  }
  s->SetBreakRequested(false);
}

// ---------------------------------------------------------------------------

TsqForStmt::TsqForStmt(TsqScript* script, TsqCustomVariable* variable,
                       std::unique_ptr<TsqCustomExpression> start,
                       std::unique_ptr<TsqCustomExpression> end, bool down)
    : TsqStatement(script),
      variable_(variable),
      start_(std::move(start)),
      end_(std::move(end)),
      down_(down),
      body_(script) {}

TsqForStmt::~TsqForStmt() = default;

void TsqForStmt::Execute() {
  // Both bounds are evaluated once, before the line hook, as 32-bit integers. Changing them in the
  // body does not change the number of passes.
  const int32_t from = start_->Value().ToInt32();
  const int32_t to = end_->Value().ToInt32();
  if (!BeginStatement(*this)) return;
  TsqScript* s = Script();
  // An empty range runs nothing: ascending from 5 to 3 skips the loop.
  if (down_ ? from >= to : to >= from) {
    // 64-bit count: the full 32-bit range has 2^32 iterations.
    const int64_t count = down_ ? int64_t{from} - to + 1 : int64_t{to} - from + 1;
    const int32_t step = down_ ? -1 : 1;
    int64_t value = from;
    for (int64_t i = 0; i < count; ++i, value += step) {
      // The variable is set from the loop's own counter on each pass, so the body changing the
      // variable does not change how many passes run.
      variable_->SetValue(core::Variant(static_cast<int32_t>(value)));
      body_.Execute();
      if (AfterIteration(s)) break;
    }
  }
  s->SetBreakRequested(false);
}

TsqVbForStmt::TsqVbForStmt(TsqScript* script, TsqCustomVariable* variable,
                           std::unique_ptr<TsqCustomExpression> start,
                           std::unique_ptr<TsqCustomExpression> end,
                           std::unique_ptr<TsqCustomExpression> step)
    : TsqStatement(script),
      variable_(variable),
      start_(std::move(start)),
      end_(std::move(end)),
      step_(std::move(step)),
      body_(script) {}

TsqVbForStmt::~TsqVbForStmt() = default;

void TsqVbForStmt::Execute() {
  // Start, end and step are each evaluated once before the hook; a missing step means 1.
  core::Variant current = start_->Value();
  const core::Variant last = end_->Value();
  const core::Variant step = step_ ? step_->Value() : core::Variant(int32_t{1});
  if (!BeginStatement(*this)) return;
  TsqScript* s = Script();
  // The sign of the step picks the test. A zero step takes the ascending test.
  const bool negative = core::VarCompare(step, core::Variant(int32_t{0})) < 0;
  // With start 1, end 10 and step 3, the body sees 1, 4, 7 and 10; 13 fails the test.
  while (negative ? CompareStep(current, last) >= 0 : CompareStep(current, last) <= 0) {
    variable_->SetValue(current);
    body_.Execute();
    if (AfterIteration(s)) break;
    // The step is added to current, not to the variable, so changes the body makes to the variable
    // are overwritten on the next pass.
    current = AddStep(current, step);
  }
  s->SetBreakRequested(false);
}

TsqCppForStmt::TsqCppForStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> condition)
    : TsqStatement(script),
      condition_(std::move(condition)),
      init_(script),
      step_(script),
      body_(script) {}

TsqCppForStmt::~TsqCppForStmt() = default;

void TsqCppForStmt::SetCondition(std::unique_ptr<TsqCustomExpression> condition) {
  condition_ = std::move(condition);
}

void TsqCppForStmt::Execute() {
  if (!BeginStatement(*this)) return;
  TsqScript* s = Script();
  // The init part runs once, before the first test.
  init_.Execute();
  // Termination is tested here too, so a terminate raised in init or step ends the loop. A null
  // condition loops until break, exit or terminate.
  while (!s->Terminated() && (!condition_ || IsTrue(*condition_))) {
    body_.Execute();
    if (AfterIteration(s)) break;
    // Continue still reaches the step, because AfterIteration cleared it; break, exit and
    // terminate skip the step.
    step_.Execute();
  }
  s->SetBreakRequested(false);
}

// ---------------------------------------------------------------------------

TsqTryStmt::TsqTryStmt(TsqScript* script, bool isExcept)
    : TsqStatement(script), isExcept_(isExcept), body_(script), handler_(script) {}

void TsqTryStmt::HandleError(const core::Error& e) {
  TsqScript* s = Script();
  // Both variables are set before the handler runs, so the except part can read them.
  s->SetVariable("ExceptionClassName", core::Variant(ErrorClassName(e)));
  s->SetVariable("ExceptionMessage", core::Variant(std::string(e.what())));
  handler_.Execute();
}

void TsqTryStmt::Execute() {
  if (!BeginStatement(*this)) return;
  TsqScript* s = Script();
  if (isExcept_) {
    try {
      body_.Execute();
    } catch (const core::Error& e) {
      HandleError(e);
    } catch (const std::bad_alloc&) {
      // Out-of-memory is given the OutOfMemory kind, so the handler sees EOutOfMemory.
      HandleError(core::Error("Out of memory", core::ErrorKind::OutOfMemory));
    }
    return;
  }
  // The finally part runs in full even when exit, break or continue left the
  // guarded part; the flags are restored afterwards.
  auto runFinally = [&] {
    // The flags are saved and cleared first; otherwise the handler's statement list would stop at
    // its first check.
    const bool exitSaved = s->ExitRequested();
    const bool breakSaved = s->BreakRequested();
    const bool continueSaved = s->ContinueRequested();
    s->SetExitRequested(false);
    s->SetBreakRequested(false);
    s->SetContinueRequested(false);
    handler_.Execute();
    // Each flag is OR-ed: one set before the finally part or by it stays set.
    s->SetExitRequested(exitSaved || s->ExitRequested());
    s->SetBreakRequested(breakSaved || s->BreakRequested());
    s->SetContinueRequested(continueSaved || s->ContinueRequested());
  };
  try {
    body_.Execute();
  } catch (...) {
    // A failing finally part replaces the travelling error.
    runFinally();
    // Re-raises the error that was caught, after the finally part has run.
    throw;
  }
  runFinally();
}

void TsqBreakStmt::Execute() {
  // Only the flag is set. Enclosing lists stop at their next check, and the nearest loop clears
  // the flag.
  Script()->SetBreakRequested(true);
}
void TsqContinueStmt::Execute() {
  Script()->SetContinueRequested(true);
}
void TsqExitStmt::Execute() {
  Script()->SetExitRequested(true);
}

TsqWithStmt::TsqWithStmt(TsqScript* script, std::unique_ptr<TsqCustomExpression> designator,
                         TsqCustomVariable* hidden)
    : TsqStatement(script), designator_(std::move(designator)), hidden_(hidden) {}

TsqWithStmt::~TsqWithStmt() = default;

void TsqWithStmt::Execute() {
  // No BeginStatement call, so the line hook is not invoked and termination is not checked. The
  // designator is evaluated once and its value is stored in the hidden variable.
  hidden_->SetValue(designator_->Value());
}

}  // namespace sq
