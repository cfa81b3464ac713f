// Expression trees: building by priority, the compile-time type check and
// evaluation of every operator.
#include "script/expression.h"

#include <array>
#include <utility>

#include "core/date_time.h"
#include "core/error.h"
#include "core/float_text.h"
#include "core/reflection.h"
#include "core/text_util.h"
#include "core/variant_ops.h"
#include "script/class_variable.h"
#include "script/compile_error.h"
#include "script/designator.h"
#include "script/messages.h"
#include "script/parser.h"
#include "script/script.h"

namespace sq {

namespace {

using core::AsInt32;
using core::Wrap32;

// Maps a literal's runtime variant type to the compile-time kind used by the type check. Any
// variant type not listed falls to stInt, and Null or Empty become stVariant.
TsqTypeKind KindOfValue(const core::Variant& v) {
  switch (v.Type()) {
    case core::VarType::Boolean:
      return stBool;
    case core::VarType::Single:
    case core::VarType::Double:
    case core::VarType::Currency:
    case core::VarType::Date:
      return stFloat;
    case core::VarType::String:
    case core::VarType::OleStr:
      return stString;
    case core::VarType::Null:
    case core::VarType::Empty:
      return stVariant;
    default:
      return stInt;
  }
}

// Pairs an operator's source text with its enum value. MakeOperatorNode matches the text without
// regard to case, so "DIV" and "div" give the same node.
struct OperatorText {
  const char* text;
  TsqOperator op;
};

// The lookup table for MakeOperatorNode. "unminus" names unary minus, and " " maps to TNoneNode,
// the kind of node the root placeholder is.
constexpr OperatorText kOperators[] = {
    {"not", TsqOperator::Not},        {"unminus", TsqOperator::UnMinus},
    {"*", TsqOperator::Mul},          {"/", TsqOperator::DivFloat},
    {"div", TsqOperator::DivInt},     {"mod", TsqOperator::Mod},
    {"and", TsqOperator::And},        {"shl", TsqOperator::Shl},
    {"shr", TsqOperator::Shr},        {"+", TsqOperator::Plus},
    {"strcat", TsqOperator::StrCat},  {"-", TsqOperator::Minus},
    {"or", TsqOperator::Or},          {"xor", TsqOperator::Xor},
    {"=", TsqOperator::Eq},           {"<>", TsqOperator::NonEq},
    {"<", TsqOperator::Less},         {">", TsqOperator::Great},
    {"<=", TsqOperator::LessEq},      {">=", TsqOperator::GreatEq},
    {"in", TsqOperator::In},          {"is", TsqOperator::Is},
    {")", TsqOperator::RightBracket}, {"(", TsqOperator::LeftBracket},
    {" ", TsqOperator::None},
};

// The six relational operators. Check gives each of them a Boolean result whatever its operands,
// as it does for In and Is.
bool IsComparison(TsqOperator op) {
  switch (op) {
    case TsqOperator::Great:
    case TsqOperator::Less:
    case TsqOperator::LessEq:
    case TsqOperator::GreatEq:
    case TsqOperator::NonEq:
    case TsqOperator::Eq:
      return true;
    default:
      return false;
  }
}

// Operators a left operand of kind `l` admits.
bool Allowed(TsqTypeKind l, TsqOperator op) {
  // Only bool, char/string and class/array left kinds are restricted here. Numeric, enum and
  // variant left operands admit every operator, which leaves the decision to TypesCompatible and
  // to the runtime variant rules.
  switch (l) {
    case stBool:
      return op == TsqOperator::Eq || op == TsqOperator::NonEq || op == TsqOperator::And ||
             op == TsqOperator::Or || op == TsqOperator::Xor || op == TsqOperator::Not;
    case stChar:
    case stString:
      return IsComparison(op) || op == TsqOperator::Plus || op == TsqOperator::StrCat ||
             op == TsqOperator::In;
    case stClass:
    case stArray:
      return op == TsqOperator::Eq || op == TsqOperator::NonEq;
    default:
      return true;
  }
}

// Tests membership in a variant array shaped like the output of TsqSetExpression::Value, where a
// Null item between two others marks an inclusive range. For [1, 3, Null, 5, 9], the value 4
// matches at i = 1 because 3 <= 4 <= 5; a non-matching value skips to 9. A right side that is not
// an array raises an operation error.
bool InArray(const core::Variant& v, const core::Variant& array) {
  if (!array.IsArray()) core::ThrowOperationError();
  const auto& items = array.RawArray().items;
  const size_t n = items.size();
  for (size_t i = 0; i < n;) {
    // A range needs two items after i, so a Null near the end is not read as a range mark and is
    // compared as a plain value.
    if (i + 2 < n && items[i + 1].IsNull()) {
      if (core::VarCompare(v, items[i]) >= 0 && core::VarCompare(v, items[i + 2]) <= 0) return true;
      i += 3;
      continue;
    }
    if (core::VarCompare(v, items[i]) == 0) return true;
    ++i;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes.

TsqOperandNode::TsqOperandNode(const core::Variant& v) {
  // The kind comes from the literal's variant type, so 12 checks as stInt and 2.5 as stFloat. The
  // type name is the kind's generic name, because no declared type stands behind a literal.
  value_ = v;
  SetTyp(KindOfValue(v));
  SetTypeName(TypeKindName(Typ(), ""));
}

TsqDesignatorNode::TsqDesignatorNode(std::unique_ptr<TsqDesignator> d)
    : TsqOperandNode(core::Variant::MakeNull()), designator_(std::move(d)) {
  SetTyp(designator_->Typ());
  SetTypeName(designator_->TypeName());
  // For a plain variable or parameter, the constructor caches pointers to its frame slot and to
  // the value used outside any frame, so Value() can bypass the designator. Any other designator
  // leaves slot_ null. These pointers point into the variable or parameter object and stay valid
  // only while it lives.
  if (auto* vd = dynamic_cast<TsqVariableDesignator*>(designator_.get())) {
    if (auto* v = dynamic_cast<TsqVariable*>(vd->Variable())) {
      slot_ = &v->FrameSlot();
      outside_ = &v->InitialValue();
    } else if (auto* p = dynamic_cast<TsqParamItem*>(vd->Variable())) {
      slot_ = &p->FrameSlot();
      outside_ = &p->Staged();
    }
  }
}

// The destructor is defined here, where the designator type is complete, as std::unique_ptr's
// deleter requires.
TsqDesignatorNode::~TsqDesignatorNode() = default;

core::Variant TsqDesignatorNode::DesignatorValue() {
  return designator_->Value();
}
// Writes always go through the designator, even for a variable whose reads use the cached slot.
void TsqDesignatorNode::SetValue(const core::Variant& v) {
  designator_->SetValue(v);
}

// A set constructor checks as Variant because its value is a variant array. TInNode tests
// membership on the set itself, so that array need not be built.
TsqSetNode::TsqSetNode(std::unique_ptr<TsqSetExpression> s)
    : TsqOperandNode(core::Variant::MakeNull()), set_(std::move(s)) {
  SetTyp(stVariant);
  SetTypeName("Variant");
}

// Works like InArray but on the unevaluated elements: a null element between two non-null ones
// marks a range. Both bounds are evaluated again on every test. A null entry anywhere else is
// skipped by the elements_[i] check.
bool TsqSetExpression::Contains(const core::Variant& v) const {
  const size_t n = elements_.size();
  for (size_t i = 0; i < n;) {
    if (i + 2 < n && !elements_[i + 1] && elements_[i] && elements_[i + 2]) {
      if (core::VarCompare(v, elements_[i]->Value()) >= 0 &&
          core::VarCompare(v, elements_[i + 2]->Value()) <= 0)
        return true;
      i += 3;
      continue;
    }
    if (elements_[i] && core::VarCompare(v, elements_[i]->Value()) == 0) return true;
    ++i;
  }
  return false;
}

// Builds a zero-based array with one item per element, where range marks become Null. An empty set
// gets the bounds 0..-1 and returns before any item is touched.
core::Variant TsqSetExpression::Value() {
  const int32_t n = static_cast<int32_t>(elements_.size());
  core::Variant array = core::Variant::MakeArray({core::ArrayBound{0, n - 1}});
  if (n == 0) return array;
  auto& items = array.MutableArray().items;
  for (int32_t i = 0; i < n; ++i) {
    const auto& e = elements_[static_cast<size_t>(i)];
    items[static_cast<size_t>(i)] = e ? e->Value() : core::Variant::MakeNull();
  }
  return array;
}

// A lower number binds tighter: unary is 1, multiplicative 2, additive 3, relational 4, and
// operands 0. Brackets (5, 6) and the root placeholder (7) rank above every operator, so the climb
// in AddOperator stops beneath them. In a + b * c, "*" (2) ranks below "+" (3), so the climb from
// b stops at once and "*" takes b as its left operand.
int TsqOperatorNode::Priority() const {
  switch (op_) {
    case TsqOperator::Not:
    case TsqOperator::UnMinus:
      return 1;
    case TsqOperator::Mul:
    case TsqOperator::DivFloat:
    case TsqOperator::DivInt:
    case TsqOperator::Mod:
    case TsqOperator::And:
    case TsqOperator::Shl:
    case TsqOperator::Shr:
      return 2;
    case TsqOperator::Plus:
    case TsqOperator::StrCat:
    case TsqOperator::Minus:
    case TsqOperator::Or:
    case TsqOperator::Xor:
      return 3;
    case TsqOperator::Eq:
    case TsqOperator::NonEq:
    case TsqOperator::Less:
    case TsqOperator::Great:
    case TsqOperator::LessEq:
    case TsqOperator::GreatEq:
    case TsqOperator::In:
    case TsqOperator::Is:
      return 4;
    case TsqOperator::RightBracket:
      return 5;
    case TsqOperator::LeftBracket:
      return 6;
    case TsqOperator::None:
      return 7;
  }
  return 7;
}

// The root placeholder and an open bracket hold their content only as the left child and pass its
// value through. Finalize removes the placeholder, and ')' removes a matched bracket.
core::Variant TNoneNode::Value() {
  return LeftValue();
}
core::Variant TLeftBracketNode::Value() {
  return LeftValue();
}
core::Variant TRightBracketNode::Value() {
  return LeftValue();
}

// Integer and Double operands take the inline path of core/variant_ops.h;
// every other kind goes to the general variant operation out of line. Each
// node evaluates its left operand first.
#define SQ_COMPARE_NODE(Class, OP)                           \
  core::Variant Class::Value() {                             \
    core::Variant l = LeftValue();                           \
    core::Variant r = RightValue();                          \
    return core::Variant(core::VarCompareInline(l, r) OP 0); \
  }
// Each comparison turns the sign of the three-way compare into a Boolean. For 3 > 2 the compare
// gives a positive value, and positive > 0 is true.
SQ_COMPARE_NODE(TGreatNode, >)
SQ_COMPARE_NODE(TLessNode, <)
SQ_COMPARE_NODE(TLessEqNode, <=)
SQ_COMPARE_NODE(TGreatEqNode, >=)
SQ_COMPARE_NODE(TNonEqNode, !=)
SQ_COMPARE_NODE(TEqNode, ==)
#undef SQ_COMPARE_NODE

// Typed Integer on both sides wraps at 32 bits (div and mod by 0 raise);
// values of other declared kinds follow the variant rules (an Integer
// overflow becomes a real).
namespace {
// The sum is widened to 64 bits so the exact result exists before Wrap32 keeps the low 32 bits.
// For example, 2147483647 + 1 becomes -2147483648. A product of two 32-bit values always fits in
// 64 bits, so TypedMul is exact before wrapping too.
inline int32_t TypedAdd(int32_t a, int32_t b) {
  return Wrap32(static_cast<int64_t>(a) + b);
}
inline int32_t TypedSub(int32_t a, int32_t b) {
  return Wrap32(static_cast<int64_t>(a) - b);
}
inline int32_t TypedMul(int32_t a, int32_t b) {
  return Wrap32(static_cast<int64_t>(a) * b);
}
}  // namespace
// BothInteger is set by Check only when both declared kinds are stInt. The left value is read into
// a local before the right one, because the order of function arguments is unspecified. Otherwise
// TRY tries the inline operation into `out`, and when it declines, VarOperation decides.
#define SQ_NUMBER_NODE(Class, TYPED, TRY, VAROP)                \
  core::Variant Class::Value() {                                \
    if (BothInteger()) {                                        \
      int32_t a = AsInt32(left_->Value());                      \
      return core::Variant(TYPED(a, AsInt32(right_->Value()))); \
    }                                                           \
    core::Variant l = LeftValue();                              \
    core::Variant r = RightValue();                             \
    core::Variant out;                                          \
    if (TRY<VAROP>(l, r, out)) return out;                      \
    return core::VarOperation(l, r, VAROP);                     \
  }
// Plus, Minus and Mul wrap through the helpers above. div and mod use core's checked helpers on
// the typed path and TryIntDivide on the variant path.
SQ_NUMBER_NODE(TPlusNode, TypedAdd, core::TryArith, core::VarOp::Add)
SQ_NUMBER_NODE(TMinusNode, TypedSub, core::TryArith, core::VarOp::Sub)
SQ_NUMBER_NODE(TMulNode, TypedMul, core::TryArith, core::VarOp::Mul)
SQ_NUMBER_NODE(TDivIntNode, core::IntDivChecked, core::TryIntDivide, core::VarOp::IntDiv)
SQ_NUMBER_NODE(TModNode, core::IntModChecked, core::TryIntDivide, core::VarOp::Mod)
#undef SQ_NUMBER_NODE

core::Variant TStrCatNode::Value() {
  // When the left value is a string, the right value is converted to text and appended, after
  // CheckTextSize has vetted the combined length. A non-string left value falls back to variant
  // addition, as for "+".
  core::Variant l = LeftValue();
  core::Variant r = RightValue();
  if (l.IsString()) {
    std::string right = r.ToString();
    core::CheckTextSize(l.RawString().size() + right.size());
    return core::Variant(l.RawString() + right);
  }
  return core::VarAdd(l, r);
}

// "/" has no typed integer path. Check types it as stFloat even for two Integers, so 7 / 2 checks
// as a real.
core::Variant TDivFloatNode::Value() {
  core::Variant l = LeftValue();
  core::Variant r = RightValue();
  core::Variant out;
  if (core::TryDivide(l, r, out)) return out;
  return core::VarDiv(l, r);
}

// When both operands are typed Boolean, a false left value returns at once and the right side is
// never evaluated, so its calls do not run. Otherwise both sides are evaluated: two Boolean values
// combine logically, and anything else goes to the variant And operation.
core::Variant TAndNode::Value() {
  core::Variant l = LeftValue();
  if (BothBoolean()) {
    if (!l.ToBool()) return l;
    return RightValue();
  }
  core::Variant r = RightValue();
  if (l.IsBoolean() && r.IsBoolean()) return core::Variant(l.RawBool() && r.RawBool());
  return core::VarOperation(l, r, core::VarOp::And);
}

// Works like And: with both operands typed Boolean, a true left value ends the evaluation before
// the right side runs.
core::Variant TOrNode::Value() {
  core::Variant l = LeftValue();
  if (BothBoolean()) {
    if (l.ToBool()) return l;
    return RightValue();
  }
  core::Variant r = RightValue();
  if (l.IsBoolean() && r.IsBoolean()) return core::Variant(l.RawBool() || r.RawBool());
  return core::VarOperation(l, r, core::VarOp::Or);
}

// Xor and the shifts have no typed path. The left value is taken into a local first, so it is
// evaluated before the right one.
core::Variant TXorNode::Value() {
  core::Variant l = LeftValue();
  return core::VarOperation(l, RightValue(), core::VarOp::Xor);
}
core::Variant TShlNode::Value() {
  core::Variant l = LeftValue();
  return core::VarOperation(l, RightValue(), core::VarOp::Shl);
}
core::Variant TShrNode::Value() {
  core::Variant l = LeftValue();
  return core::VarOperation(l, RightValue(), core::VarOp::Shr);
}
// Not and unary minus are attached before their operand, and Attach then places that operand as
// their left child. The right child stays empty.
core::Variant TNotNode::Value() {
  return core::VarNot(LeftValue());
}
core::Variant TUnMinusNode::Value() {
  return core::VarNeg(LeftValue());
}

// A set constructor on the right is tested element by element without building its array.
// Otherwise the right value is evaluated; two ordinals are treated as a flag set, and anything
// else must be an array shaped like a set value.
core::Variant TInNode::Value() {
  core::Variant l = LeftValue();
  if (auto* set = dynamic_cast<TsqSetNode*>(right_.get()))
    return core::Variant(set->Set().Contains(l));
  core::Variant r = RightValue();
  // A set property reads as its flags (members count 1, 2, 4, ...): a member
  // is in it when its flag is.
  if (!r.IsArray() && r.IsOrdinal() && l.IsOrdinal()) {
    // If the property reads 5 (flags 1 and 4), the member flag 4 gives 5 & 4 = 4, so it is in the
    // set. Flag 2 gives 0, so it is not. A flag of 0 never counts as in.
    const int64_t flag = l.ToInt64();
    return core::Variant(flag != 0 && (r.ToInt64() & flag) == flag);
  }
  return core::Variant(InArray(l, r));
}

// The right side must be a designator whose last item is a script class variable. Anything else,
// or a left value that holds no object, yields false. A class with a native reference is compared
// by native inheritance. Otherwise the object's native class name is looked up among the script's
// classes, and that class's script ancestry decides the result.
core::Variant TIsNode::Value() {
  core::TObject* obj = ObjectOf(LeftValue());
  auto* node = dynamic_cast<TsqDesignatorNode*>(right_.get());
  if (!obj || !node || node->Designator()->Items().empty()) return core::Variant(false);
  auto* cls = dynamic_cast<TsqClassVariable*>(node->Designator()->Items().back().Ref);
  if (!cls) return core::Variant(false);
  const core::ClassInfo* info = obj->ClassType();
  if (info && cls->ClassRef()) return core::Variant(info->InheritsFrom(cls->ClassRef()));
  TsqScript* script = node->Designator()->Script();
  TsqClassVariable* objClass = info && script ? script->FindClass(info->Name()) : nullptr;
  return core::Variant(objClass != nullptr && objClass->DescendsFrom(cls));
}

// Scans the table in order and builds the node class for the first text that matches without
// regard to case. An unknown text returns null, and AddOperator reports that as false.
std::unique_ptr<TsqOperatorNode> MakeOperatorNode(std::string_view text) {
  for (const OperatorText& o : kOperators) {
    if (!core::EqualsNoCase(text, o.text)) continue;
    switch (o.op) {
      case TsqOperator::None:
        return std::make_unique<TNoneNode>();
      case TsqOperator::Great:
        return std::make_unique<TGreatNode>();
      case TsqOperator::Less:
        return std::make_unique<TLessNode>();
      case TsqOperator::LessEq:
        return std::make_unique<TLessEqNode>();
      case TsqOperator::GreatEq:
        return std::make_unique<TGreatEqNode>();
      case TsqOperator::NonEq:
        return std::make_unique<TNonEqNode>();
      case TsqOperator::Eq:
        return std::make_unique<TEqNode>();
      case TsqOperator::Plus:
        return std::make_unique<TPlusNode>();
      case TsqOperator::StrCat:
        return std::make_unique<TStrCatNode>();
      case TsqOperator::Minus:
        return std::make_unique<TMinusNode>();
      case TsqOperator::Or:
        return std::make_unique<TOrNode>();
      case TsqOperator::Xor:
        return std::make_unique<TXorNode>();
      case TsqOperator::Mul:
        return std::make_unique<TMulNode>();
      case TsqOperator::DivFloat:
        return std::make_unique<TDivFloatNode>();
      case TsqOperator::DivInt:
        return std::make_unique<TDivIntNode>();
      case TsqOperator::Mod:
        return std::make_unique<TModNode>();
      case TsqOperator::And:
        return std::make_unique<TAndNode>();
      case TsqOperator::Shl:
        return std::make_unique<TShlNode>();
      case TsqOperator::Shr:
        return std::make_unique<TShrNode>();
      case TsqOperator::LeftBracket:
        return std::make_unique<TLeftBracketNode>();
      case TsqOperator::RightBracket:
        return std::make_unique<TRightBracketNode>();
      case TsqOperator::Not:
        return std::make_unique<TNotNode>();
      case TsqOperator::UnMinus:
        return std::make_unique<TUnMinusNode>();
      case TsqOperator::In:
        return std::make_unique<TInNode>();
      case TsqOperator::Is:
        return std::make_unique<TIsNode>();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The expression.

TsqExpression::TsqExpression(TsqScript* script)
    : TsqCustomExpression("", stVariant, "Variant"), script_(script) {
  // The tree starts as a TNoneNode placeholder. Its priority 7 is above every operator, so the
  // climb in AddOperator always finds a parent. Finalize later lifts the real root out of the
  // placeholder's left child.
  root_ = std::make_unique<TNoneNode>();
  current_ = root_.get();
}

// Without recursion: a long operator chain is as deep as it is long. Each
// step either frees a node without a left child or rotates the left child up,
// so no stack and no memory grow with the depth.
TsqExpression::~TsqExpression() {
  TsqExpressionNode* node = root_.release();
  while (node) {
    // This step rotates the tree: the left child moves up and takes `node` as its right child,
    // while `node` adopts that child's old right subtree. No node is freed in this step, but the
    // left chain shortens by one.
    if (TsqExpressionNode* left = node->left_.release()) {
      node->left_ = std::move(left->right_);
      left->right_.reset(node);
      node = left;
    } else {
      // With no left child, the right subtree is released first, so deleting `node` frees that
      // node alone and does not recurse. The walk then continues down the right subtree.
      TsqExpressionNode* right = node->right_.release();
      delete node;
      node = right;
    }
  }
}

// An integer token that fits in 32 bits becomes an Integer. For example, 3000000000 exceeds
// INT32_MAX and becomes the real 3e9, while $FFFFFFFF keeps its low 32 bits and becomes -1.
core::Variant TsqExpression::NumberValue(std::string_view token) {
  int64_t i;
  if (ParseIntegerToken(token, i)) {
    if (i >= INT32_MIN && i <= INT32_MAX) return core::Variant(static_cast<int32_t>(i));
    // Hexadecimal literals are bit patterns: keep the low 32 bits. A decimal
    // literal too wide for 32 bits becomes a real instead of wrapping.
    if (!token.empty() && token[0] == '$') return core::Variant(Wrap32(i));
    return core::Variant(static_cast<double>(i));
  }
  // The token's '.' is replaced by the decimal separator from FormatSettings before TextToFloat
  // reads it. A token that cannot be read raises a conversion error.
  std::string text(token);
  size_t dot = text.find('.');
  if (dot != std::string::npos) text[dot] = core::FormatSettings().DecimalSeparator;
  double d;
  if (!core::TextToFloat(text, d)) core::ThrowConversionError();
  return core::Variant(d);
}

// Drops the first and last characters, which are the quotes. A token shorter than two characters
// gives an empty string. Nothing inside the quotes is unescaped here.
core::Variant TsqExpression::StringValue(std::string_view token) {
  if (token.size() < 2) return core::Variant("");
  return core::Variant(token.substr(1, token.size() - 2));
}

// Sets the back link before moving ownership in; a null child simply empties the slot. Whatever
// the slot held before is destroyed, so callers take the old child out first with TakeChild.
void TsqExpression::PutChild(TsqExpressionNode* parent, std::unique_ptr<TsqExpressionNode> child,
                             bool asLeft) {
  if (child) child->parent_ = parent;
  (asLeft ? parent->left_ : parent->right_) = std::move(child);
}

// Picks the slot by pointer: if `child` is not the left child, the right slot is taken whatever it
// holds. The taken node is detached (its parent_ is cleared), and ownership passes to the caller.
std::unique_ptr<TsqExpressionNode> TsqExpression::TakeChild(TsqExpressionNode* parent,
                                                            TsqExpressionNode* child) {
  std::unique_ptr<TsqExpressionNode>& slot =
      parent->left_.get() == child ? parent->left_ : parent->right_;
  std::unique_ptr<TsqExpressionNode> taken = std::move(slot);
  if (taken) taken->parent_ = nullptr;
  return taken;
}

// Fills the current node's first empty slot, left before right, and makes the new node current.
// For a + b, `a` fills the placeholder's left slot, '+' then takes `a` as its left operand, and
// `b` fills the right slot of '+'.
void TsqExpression::Attach(std::unique_ptr<TsqExpressionNode> node) {
  TsqExpressionNode* raw = node.get();
  if (!current_->left_)
    PutChild(current_, std::move(node), true);
  else if (!current_->right_)
    PutChild(current_, std::move(node), false);
  else
    return;  // two operands without an operator: the grammar never sends this
  current_ = raw;
}

void TsqExpression::AddOperand(const core::Variant& v, std::string_view pos) {
  auto node = std::make_unique<TsqOperandNode>(v);
  node->SetSourcePos(pos);
  Attach(std::move(node));
}

void TsqExpression::AddNumber(std::string_view token, std::string_view pos) {
  AddOperand(NumberValue(token), pos);
}

void TsqExpression::AddString(std::string_view token, std::string_view pos) {
  AddOperand(StringValue(token), pos);
}

void TsqExpression::AddDesignator(std::unique_ptr<TsqDesignator> d, std::string_view pos) {
  auto node = std::make_unique<TsqDesignatorNode>(std::move(d));
  node->SetSourcePos(pos);
  Attach(std::move(node));
}

void TsqExpression::AddSet(std::unique_ptr<TsqSetExpression> s, std::string_view pos) {
  auto node = std::make_unique<TsqSetNode>(std::move(s));
  node->SetSourcePos(pos);
  Attach(std::move(node));
}

// Prefix operators and '(' attach like operands and wait for their content as the left child. A
// binary operator climbs from the current node, then replaces the node where it stopped and takes
// that node as its left operand.
bool TsqExpression::AddOperator(std::string_view text, std::string_view pos) {
  std::unique_ptr<TsqOperatorNode> node = MakeOperatorNode(text);
  // Once the expression is finalized, the tree is closed and operators are refused.
  if (!node || finalized_) return false;
  node->SetSourcePos(pos);
  const TsqOperator op = node->Op();
  if (op == TsqOperator::LeftBracket || op == TsqOperator::Not || op == TsqOperator::UnMinus) {
    Attach(std::move(node));
    return true;
  }
  // The climb passes operands, operators and stray ')' (priority 5 or less) and stops at the
  // nearest '(' or at the placeholder. A matched bracket is replaced in its parent by its content,
  // and the ')' node itself is dropped. The content becomes current, so a following operator
  // climbs from it; an empty pair of brackets leaves the parent current.
  if (op == TsqOperator::RightBracket) {
    TsqExpressionNode* n = current_;
    while (n && n->Priority() <= 5) n = n->parent_;
    auto* bracket = dynamic_cast<TLeftBracketNode*>(n);
    if (!bracket || !bracket->parent_) return true;  // unmatched: the grammar reports it
    TsqExpressionNode* parent = bracket->parent_;
    const bool wasLeft = parent->left_.get() == bracket;
    std::unique_ptr<TsqExpressionNode> inner = TakeChild(bracket, bracket->left_.get());
    TsqExpressionNode* innerRaw = inner.get();
    std::unique_ptr<TsqExpressionNode> dead = TakeChild(parent, bracket);
    PutChild(parent, std::move(inner), wasLeft);
    current_ = innerRaw ? innerRaw : parent;
    return true;
  }
  // An operator that follows an open bracket with nothing in it yet goes inside the bracket as its
  // content, instead of climbing out of it.
  if (dynamic_cast<TLeftBracketNode*>(current_)) {
    Attach(std::move(node));
    return true;
  }
  const int priority = node->Priority();
  TsqExpressionNode* n = current_;
  while (n->parent_ && priority >= n->parent_->Priority()) n = n->parent_;
  TsqExpressionNode* parent = n->parent_;
  if (!parent) return false;  // never: the root placeholder binds loosest
  const bool wasLeft = parent->left_.get() == n;
  std::unique_ptr<TsqExpressionNode> operand = TakeChild(parent, n);
  TsqOperatorNode* raw = node.get();
  PutChild(parent, std::move(node), wasLeft);
  PutChild(raw, std::move(operand), true);
  current_ = raw;
  return true;
}

// Checks in post-order: both children are checked before their operator. Operands report their own
// kind, and the placeholder and brackets pass the left kind through. Each other operator gets its
// evaluation flags and a result kind. Only the first incompatible operator's position is kept in
// failPos.
TsqTypeKind TsqExpression::Check(TsqExpressionNode* node, std::string& typeName,
                                 std::string& failPos) {
  if (!node) {
    typeName = "Variant";
    return stVariant;
  }
  auto* op = dynamic_cast<TsqOperatorNode*>(node);
  if (!op) {
    typeName = node->TypeName();
    return node->Typ();
  }
  std::string ln, rn;
  TsqTypeKind l = Check(node->Left(), ln, failPos);
  TsqTypeKind r = Check(node->Right(), rn, failPos);
  const TsqOperator code = op->Op();
  if (code == TsqOperator::None || code == TsqOperator::LeftBracket ||
      code == TsqOperator::RightBracket) {
    typeName = ln;
    op->SetTyp(l);
    op->SetTypeName(ln);
    return l;
  }
  // These flags switch on the 32-bit integer path and the Boolean short-circuit at evaluation.
  // They depend on declared kinds, so an operand typed Variant always takes the general path.
  op->SetFlags(l == stInt && r == stInt, l == stBool && r == stBool);
  // A set member tested against a set property: the member's flag type
  // (TFontStyles) and the property's element type (TFontStyle) differ.
  const bool ordinal = (l == stEnum || l == stInt) && (r == stEnum || r == stInt);
  const bool skip = (code == TsqOperator::Is && l == stClass && r == stClass) ||
                    (code == TsqOperator::In && ordinal);
  if (!skip && (!TypesCompatible(l, ln, r, rn, script_, false) || !Allowed(l, code))) {
    // An operator without a source position is reported as "0:0", so failPos is still non-empty
    // and the failure is not lost.
    if (failPos.empty()) failPos = op->SourcePos().empty() ? std::string("0:0") : op->SourcePos();
  }
  // Comparisons, In and Is give Boolean. Mixing Integer with Float, or "/" on two Integers, gives
  // Float. Otherwise the left kind and its type name carry over, so 1 + 2.5 checks as stFloat.
  TsqTypeKind result = l;
  typeName = ln;
  if (IsComparison(code) || code == TsqOperator::In || code == TsqOperator::Is) {
    result = stBool;
  } else if ((l == stInt && r == stFloat) || (l == stFloat && r == stInt) ||
             (code == TsqOperator::DivFloat && l == stInt && r == stInt)) {
    result = stFloat;
  }
  // Only a changed kind gets a generic type name; an unchanged kind keeps the left operand's
  // declared name.
  if (result != l) typeName = TypeKindName(result, "");
  op->SetTyp(result);
  op->SetTypeName(typeName);
  return result;
}

// Runs only once: a second call returns an empty text without checking again. The placeholder is
// removed here, so root_ becomes the first real node, or null for an empty expression, whose Value
// is Null. The placeholder itself is destroyed on return.
std::string TsqExpression::Finalize() {
  if (finalized_) return std::string();
  finalized_ = true;
  std::unique_ptr<TsqExpressionNode> placeholder = std::move(root_);
  root_ = TakeChild(placeholder.get(), placeholder->Left());
  current_ = root_.get();
  std::string typeName, failPos;
  TsqTypeKind kind = Check(root_.get(), typeName, failPos);
  SetTyp(kind);
  SetTypeName(typeName);
  return failPos;
}

// Only an expression that is a lone designator can be assigned. "x" qualifies, and so does "(x)"
// once its bracket is removed, but "x + 0" raises.
void TsqExpression::SetValue(const core::Variant& v) {
  if (auto* d = dynamic_cast<TsqDesignatorNode*>(root_.get())) {
    d->SetValue(v);
    return;
  }
  throw core::Error(Messages().SLeftCantAssigned);
}

// Applies the same test as SetValue plus the designator's read-only flag, so callers can check
// before assigning.
bool TsqExpression::IsAssignable() const {
  auto* d = dynamic_cast<TsqDesignatorNode*>(root_.get());
  return d && !d->Designator()->IsReadOnly();
}

// Peels the layers in turn: an expression becomes its root, and a designator node becomes its
// designator. Only a variable designator yields a variable. A null `e` stays null through every
// cast, so the result is null.
TsqCustomVariable* LoneVariable(TsqCustomVariable* e) {
  if (auto* x = dynamic_cast<TsqExpression*>(e)) e = x->Root();
  if (auto* node = dynamic_cast<TsqDesignatorNode*>(e)) e = node->Designator();
  auto* d = dynamic_cast<TsqVariableDesignator*>(e);
  return d ? d->Variable() : nullptr;
}

}  // namespace sq
