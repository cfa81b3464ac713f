// Variant arithmetic and comparison: the rules every script and report
// expression relies on. Each operand is mapped to a class (Empty, Null,
// integer, real, currency, string, Boolean, date); the pair of classes picks
// how the operation is carried out.
#pragma once

#include <cstdint>

#include "core/variant.h"

namespace core {

enum class VarOp : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, Shl, Shr, And, Or, Xor };

// Binary operation; failures raise core::Error with the system's texts
// ("Invalid variant operation", "Invalid variant type conversion",
// "Division by zero", "Floating point division by zero", ...).
Variant VarOperation(const Variant& left, const Variant& right, VarOp op);

inline Variant VarAdd(const Variant& l, const Variant& r) {
  return VarOperation(l, r, VarOp::Add);
}
inline Variant VarSub(const Variant& l, const Variant& r) {
  return VarOperation(l, r, VarOp::Sub);
}
inline Variant VarMul(const Variant& l, const Variant& r) {
  return VarOperation(l, r, VarOp::Mul);
}
inline Variant VarDiv(const Variant& l, const Variant& r) {
  return VarOperation(l, r, VarOp::Div);
}

// Numeric negation by the value's class: Null stays Null, strings negate as reals.
Variant VarNeg(const Variant& v);
// Boolean negation; Null stays Null; anything else is the bitwise complement
// of its integer value.
Variant VarNot(const Variant& v);

// Three-way comparison (-1, 0, 1). Null equals Null and is less than every
// other value; strings compare byte by byte. Object references compare by
// address, nil (the integer 0) being the null reference.
int VarCompare(const Variant& left, const Variant& right);
inline bool VarEquals(const Variant& l, const Variant& r) {
  return VarCompare(l, r) == 0;
}

// 32-bit integer arithmetic of the both-integer fast path: wraps on
// overflow, "Division by zero" for div and mod by 0.
int32_t IntDivChecked(int32_t a, int32_t b);
int32_t IntModChecked(int32_t a, int32_t b);

// --- The inline front of the rules above -----------------------------------
// Integer and Double operands, the kinds scripts compute with, are handled
// here without a call; the results are exactly VarOperation's and
// VarCompare's, and every other kind returns false for the caller to call
// them. The bytecode, the expression tree and the tree's statements all take
// this one path.

inline bool BothInteger(const Variant& l, const Variant& r) {
  return l.Type() == VarType::Integer && r.Type() == VarType::Integer;
}
inline int32_t RawInt32(const Variant& v) {
  return static_cast<int32_t>(v.RawInt());
}
// The value of an Integer or Double; false for every other kind.
inline bool NumberOf(const Variant& v, double& d) {
  if (v.Type() == VarType::Double) {
    d = v.RawDouble();
    return true;
  }
  if (v.Type() == VarType::Integer) {
    d = static_cast<double>(v.RawInt());
    return true;
  }
  return false;
}

namespace detail {
// a op b in 32 bits; true when it overflows.
template <VarOp kOp>
[[gnu::always_inline]] inline bool Overflows(int32_t a, int32_t b, int32_t* r) {
  static_assert(kOp == VarOp::Add || kOp == VarOp::Sub || kOp == VarOp::Mul);
  return kOp == VarOp::Add   ? __builtin_add_overflow(a, b, r)
         : kOp == VarOp::Sub ? __builtin_sub_overflow(a, b, r)
                             : __builtin_mul_overflow(a, b, r);
}
// Integer a op b: Integer unless it overflows, then in doubles as
// VarOperation does.
template <VarOp kOp>
[[gnu::always_inline]] inline void IntArith(int32_t a, int32_t b, Variant& out) {
  int32_t i;
  if (!Overflows<kOp>(a, b, &i)) return out.SetInt(i);
  const double x = a, y = b;
  out.SetDouble(kOp == VarOp::Add ? x + y : kOp == VarOp::Sub ? x - y : x * y);
}
template <VarOp kOp>
[[gnu::always_inline]] inline void RealArith(double x, double y, Variant& out) {
  out.SetDouble(kOp == VarOp::Add ? x + y : kOp == VarOp::Sub ? x - y : x * y);
}
}  // namespace detail

// `out` := l op r for Add, Sub and Mul: an Integer pair stays Integer unless
// it overflows 32 bits, then it and every other Integer/Double pair is
// computed in doubles. `out` may be `l` or `r`.
template <VarOp kOp>
[[gnu::always_inline]] inline bool TryArith(const Variant& l, const Variant& r, Variant& out) {
  if (BothInteger(l, r)) {
    detail::IntArith<kOp>(RawInt32(l), RawInt32(r), out);
    return true;
  }
  double x, y;
  if (!NumberOf(l, x) || !NumberOf(r, y)) return false;
  detail::RealArith<kOp>(x, y, out);
  return true;
}
// The same with an Integer right operand.
template <VarOp kOp>
[[gnu::always_inline]] inline bool TryArith(const Variant& l, int32_t k, Variant& out) {
  if (l.Type() == VarType::Integer) {
    detail::IntArith<kOp>(RawInt32(l), k, out);
    return true;
  }
  if (l.Type() != VarType::Double) return false;
  detail::RealArith<kOp>(l.RawDouble(), k, out);
  return true;
}
// `/` on two numbers with a divisor other than 0 (whose errors VarOperation
// raises).
[[gnu::always_inline]] inline bool TryDivide(const Variant& l, const Variant& r, Variant& out) {
  double x, y;
  if (!NumberOf(l, x) || !NumberOf(r, y) || y == 0.0) return false;
  out.SetDouble(x / y);
  return true;
}
// div and mod of an Integer pair; a divisor of 0 (the error) or -1 (MinInt
// div -1 widens) is left to VarOperation.
template <VarOp kOp>
[[gnu::always_inline]] inline bool TryIntDivide(const Variant& l, const Variant& r, Variant& out) {
  static_assert(kOp == VarOp::IntDiv || kOp == VarOp::Mod);
  if (!BothInteger(l, r) || r.RawInt() == 0 || r.RawInt() == -1) return false;
  out.SetInt(kOp == VarOp::IntDiv ? RawInt32(l) / RawInt32(r) : RawInt32(l) % RawInt32(r));
  return true;
}
// Operands of declared Integer type: read as 32-bit integers (no call when
// the value is one) and wrapped to 32 bits after the operation.
inline int32_t AsInt32(const Variant& v) {
  return v.Type() == VarType::Integer ? RawInt32(v) : v.ToInt32();
}
inline int32_t Wrap32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}
// VarCompare, with numbers inline.
inline int VarCompareInline(const Variant& l, const Variant& r) {
  if (BothInteger(l, r)) return (l.RawInt() > r.RawInt()) - (l.RawInt() < r.RawInt());
  double a, b;
  if (NumberOf(l, a) && NumberOf(r, b)) return a < b ? -1 : (a > b ? 1 : 0);
  return VarCompare(l, r);
}

}  // namespace core
