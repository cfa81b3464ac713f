// Variant arithmetic and comparison by operand class.
#include "core/variant_ops.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/error.h"

namespace core {

namespace {

// Operand classes; the order is the row/column order of the kind table.
enum Cls : uint8_t { E, N, I, R, C, S, B, D };
// How a pair of classes is computed.
enum Kind : uint8_t { kErr, kNull, kInt, kReal, kCur, kStr, kBool, kDate };

// Rows are the left operand's class and columns the right's, and the table is symmetric. Empty in
// either position always errors. Null meets anything else as Null. Date outranks every class
// except Empty and Null. For example, an Integer and a String meet at kReal, so both are computed
// as reals, while two Strings meet at kStr.
constexpr Kind kKinds[8][8] = {
    /* E */ {kErr, kErr, kErr, kErr, kErr, kErr, kErr, kErr},
    /* N */ {kErr, kNull, kNull, kNull, kNull, kNull, kNull, kNull},
    /* I */ {kErr, kNull, kInt, kReal, kCur, kReal, kInt, kDate},
    /* R */ {kErr, kNull, kReal, kReal, kCur, kReal, kReal, kDate},
    /* C */ {kErr, kNull, kCur, kCur, kCur, kCur, kCur, kDate},
    /* S */ {kErr, kNull, kReal, kReal, kCur, kStr, kBool, kDate},
    /* B */ {kErr, kNull, kInt, kReal, kCur, kBool, kBool, kDate},
    /* D */ {kErr, kNull, kDate, kDate, kDate, kDate, kDate, kDate},
};

// Type codes not listed here (Empty, Dispatch, Error, Variant, Unknown, Array) fall to E, so any
// operation on them fails through the kErr row or column.
Cls ClassOf(const Variant& v) {
  switch (v.Type()) {
    case VarType::Null:
      return N;
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Byte:
    // Wider and unsigned integers come from database fields; they count as
    // integers rather than failing as unknown kinds.
    case VarType::ShortInt:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
      return I;
    case VarType::Single:
    case VarType::Double:
      return R;
    case VarType::Currency:
      return C;
    case VarType::String:
    case VarType::OleStr:
      return S;
    case VarType::Boolean:
      return B;
    case VarType::Date:
      return D;
    default:
      return E;
  }
}

[[noreturn]] void Fail(const char* text, ErrorKind kind = ErrorKind::General) {
  throw Error(text, kind);
}

// These operations only make sense on integers; the real, currency and Boolean paths send them to
// IntArith after converting both operands with ToInt64.
bool IsIntOp(VarOp op) {
  return op == VarOp::IntDiv || op == VarOp::Mod || op == VarOp::Shl || op == VarOp::Shr ||
         op == VarOp::And || op == VarOp::Or || op == VarOp::Xor;
}

bool Fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Narrows to Integer when the value fits, otherwise keeps Int64: 5 gives Integer, 2147483648 gives
// Int64.
Variant FromInt64(int64_t v) {
  if (Fits32(v)) return Variant(static_cast<int32_t>(v));
  return Variant(v);
}

// A zero divisor raises instead of giving infinity or NaN: 0/0 or NaN/0 is an invalid operation,
// any other numerator a ZeroDivide error; -0.0 counts as zero too.
double RealDivide(double a, double b) {
  if (b == 0.0) {
    if (a == 0.0 || std::isnan(a)) Fail("Invalid floating point operation");
    Fail("Floating point division by zero", ErrorKind::ZeroDivide);
  }
  return a / b;
}

// Only the four basic operations are handled here; any other op reaches ThrowOperationError.
Variant RealArith(double a, double b, VarOp op) {
  switch (op) {
    case VarOp::Add:
      return Variant(a + b);
    case VarOp::Sub:
      return Variant(a - b);
    case VarOp::Mul:
      return Variant(a * b);
    case VarOp::Div:
      return Variant(RealDivide(a, b));
    default:
      break;
  }
  ThrowOperationError();
}

// Integer operations on values already converted to integers. Values inside
// the 32-bit range follow 32-bit rules (add, subtract and multiply that
// overflow become real arithmetic); wider values use 64 bits the same way.
Variant IntArith(int64_t a, int64_t b, VarOp op) {
  // When both inputs fit 32 bits, the result must also fit 32 bits: 2000000000 + 2000000000 fits
  // in 64 bits but becomes the Double 4e9, not an Int64.
  const bool narrow = Fits32(a) && Fits32(b);
  switch (op) {
    case VarOp::Add:
    case VarOp::Sub:
    case VarOp::Mul: {
      int64_t r;
      bool overflow;
      if (op == VarOp::Add)
        overflow = __builtin_add_overflow(a, b, &r);
      else if (op == VarOp::Sub)
        overflow = __builtin_sub_overflow(a, b, &r);
      else
        overflow = __builtin_mul_overflow(a, b, &r);
      if (narrow) {
        if (overflow || !Fits32(r))
          return RealArith(static_cast<double>(a), static_cast<double>(b), op);
        return Variant(static_cast<int32_t>(r));
      }
      // Wide operands fall back to doubles only on 64-bit overflow; results that shrink back into
      // range return as Integer.
      if (overflow) return RealArith(static_cast<double>(a), static_cast<double>(b), op);
      return FromInt64(r);
    }
    // Division is always real, so 7 / 2 gives 3.5.
    case VarOp::Div:
      return Variant(RealDivide(static_cast<double>(a), static_cast<double>(b)));
    case VarOp::IntDiv:
      if (b == 0) Fail("Division by zero", ErrorKind::DivByZero);
      // Negation replaces a / -1, which is undefined for the smallest value; narrow -2147483648
      // div -1 gives the Int64 2147483648, and the wide minimum wraps to itself through unsigned
      // arithmetic.
      if (b == -1)
        return FromInt64(narrow ? -static_cast<int64_t>(a)
                                : static_cast<int64_t>(0 - static_cast<uint64_t>(a)));
      return FromInt64(a / b);
    case VarOp::Mod:
      if (b == 0) Fail("Division by zero", ErrorKind::DivByZero);
      // Anything mod -1 is 0; answering directly avoids the undefined minimum % -1.
      if (b == -1) return Variant(int32_t{0});
      return FromInt64(a % b);
    case VarOp::Shl:
      // Shift counts are masked to 31 or 63, and the shift runs on unsigned values; narrow 1 shl
      // 33 gives 2.
      if (narrow) return Variant(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));
      return FromInt64(static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63)));
    case VarOp::Shr:
      // Logical shift, as on the platform's unsigned shift of a 32-bit register.
      if (narrow) return Variant(static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31)));
      return FromInt64(static_cast<int64_t>(static_cast<uint64_t>(a) >> (b & 63)));
    // Bitwise operations work on all 64 bits; results within the 32-bit range come back as
    // Integer.
    case VarOp::And:
      return FromInt64(a & b);
    case VarOp::Or:
      return FromInt64(a | b);
    case VarOp::Xor:
      return FromInt64(a ^ b);
  }
  ThrowOperationError();
}

Variant AsInt(const Variant& l, const Variant& r, VarOp op) {
  return IntArith(l.ToInt64(), r.ToInt64(), op);
}

Variant AsReal(const Variant& l, const Variant& r, VarOp op) {
  if (IsIntOp(op)) return AsInt(l, r, op);
  return RealArith(l.ToDouble(), r.ToDouble(), op);
}

// The value is scaled by 10000 in long double and rounded by nearbyint: 1.23456 gives 12345.6,
// rounded to 12346. The negated range test also rejects NaN, because every comparison with NaN is
// false.
Currency CurrencyFrom(long double v) {
  long double scaled = std::nearbyint(v * 10000.0L);
  if (!(scaled >= -9.2233720368547758e18L && scaled <= 9.2233720368547758e18L))
    Fail("Integer overflow");
  return Currency{static_cast<int64_t>(scaled)};
}

long double CurrencyOperand(const Variant& v) {
  if (v.Type() == VarType::Currency) return static_cast<long double>(v.RawInt()) / 10000.0L;
  return static_cast<long double>(v.ToDouble());
}

Variant AsCurrency(const Variant& l, const Variant& r, VarOp op) {
  switch (op) {
    case VarOp::Add:
    case VarOp::Sub: {
      // Addition and subtraction stay on scaled integers, so they are exact: 1.5 + 2.25 gives
      // 15000 + 22500 = 37500, shown as 3.75.
      int64_t a = l.ToCurrency().scaled, b = r.ToCurrency().scaled, s;
      bool overflow =
          op == VarOp::Add ? __builtin_add_overflow(a, b, &s) : __builtin_sub_overflow(a, b, &s);
      if (overflow) Fail("Integer overflow");
      return Variant(Currency{s});
    }
    // Multiplication unscales both operands and rescales the product: 1.5 * 2 gives 3.0, stored as
    // 30000.
    case VarOp::Mul:
      return Variant(CurrencyFrom(CurrencyOperand(l) * CurrencyOperand(r)));
    case VarOp::Div: {
      long double a = CurrencyOperand(l), b = CurrencyOperand(r);
      // The divide-by-zero errors are the same as in RealDivide.
      if (b == 0) {
        if (a == 0) Fail("Invalid floating point operation");
        Fail("Floating point division by zero", ErrorKind::ZeroDivide);
      }
      return Variant(CurrencyFrom(a / b));
    }
    // Div-like and bitwise operations convert both operands to integers.
    default:
      return AsInt(l, r, op);
  }
}

// Reached only when both operands are strings. Add concatenates them after the combined length is
// checked; other operations treat both as numbers, so "6" * "7" gives 42.0.
Variant AsString(const Variant& l, const Variant& r, VarOp op) {
  if (op == VarOp::Add) {
    CheckTextSize(l.RawString().size() + r.RawString().size());
    return Variant(l.RawString() + r.RawString());
  }
  return AsReal(l, r, op);
}

// And, Or and Xor combine the ToBool results; both operands have already been evaluated, so the &&
// does not skip any operand. The arithmetic operations go through AsReal.
Variant AsBool(const Variant& l, const Variant& r, VarOp op) {
  switch (op) {
    case VarOp::And:
      return Variant(l.ToBool() && r.ToBool());
    case VarOp::Or:
      return Variant(l.ToBool() || r.ToBool());
    case VarOp::Xor:
      return Variant(l.ToBool() != r.ToBool());
    default:
      return AsReal(l, r, op);
  }
}

// Adding yields a Date. A Date minus a Date yields a plain Double day count, while a Date minus a
// number stays a Date.
Variant AsDate(const Variant& l, const Variant& r, VarOp op) {
  if (op == VarOp::Add) return Variant::MakeDate(l.ToDouble() + r.ToDouble());
  if (op == VarOp::Sub) {
    double d = l.ToDouble() - r.ToDouble();
    if (l.Type() == VarType::Date && r.Type() == VarType::Date) return Variant(d);
    return Variant::MakeDate(d);
  }
  return AsReal(l, r, op);
}

// If either operand is NaN, both tests are false and the result is 0.
int Sign(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Ordinals count as object-like so that nil, held as the integer 0, can be compared with a
// reference.
bool IsObjectLike(const Variant& v) {
  return v.IsObject() || v.IsOrdinal();
}

// For an ordinal, its raw integer stands for the address.
intptr_t ObjectAddress(const Variant& v) {
  if (v.IsObject()) return reinterpret_cast<intptr_t>(v.RawObject());
  return static_cast<intptr_t>(v.RawInt());
}

}  // namespace

// kInt only covers integer and Boolean pairs; Div still goes real there, so 1 / 2 gives 0.5.
Variant VarOperation(const Variant& left, const Variant& right, VarOp op) {
  switch (kKinds[ClassOf(left)][ClassOf(right)]) {
    case kErr:
      ThrowOperationError();
    case kNull:
      return Variant::MakeNull();
    case kInt:
      if (op == VarOp::Div) return RealArith(left.ToDouble(), right.ToDouble(), op);
      return AsInt(left, right, op);
    case kReal:
      return AsReal(left, right, op);
    case kCur:
      return AsCurrency(left, right, op);
    case kStr:
      return AsString(left, right, op);
    case kBool:
      return AsBool(left, right, op);
    case kDate:
      return AsDate(left, right, op);
  }
  ThrowOperationError();
}

// Integer -2147483648 negates to the Double 2147483648.0, and the Int64 minimum also becomes a
// Double. A Single stays a Single, and a Currency negates its scaled value exactly.
Variant VarNeg(const Variant& v) {
  switch (ClassOf(v)) {
    case N:
      return v;
    case I: {
      int64_t i = v.RawInt();
      // -MinInt does not fit in 32 bits: real, like an overflowing subtraction.
      if (i == std::numeric_limits<int32_t>::min()) return Variant(-static_cast<double>(i));
      if (Fits32(i)) return Variant(static_cast<int32_t>(-i));
      if (i == std::numeric_limits<int64_t>::min()) return Variant(-static_cast<double>(i));
      return Variant(-i);
    }
    case R:
      return v.Type() == VarType::Single ? Variant::MakeSingle(static_cast<float>(-v.RawDouble()))
                                         : Variant(-v.RawDouble());
    case C:
      return Variant(Currency{-v.RawInt()});
    case D:
      return Variant::MakeDate(-v.RawDouble());
    case S:
      return Variant(-v.ToDouble());
    case B:
      return FromInt64(-v.ToInt64());
    case E:
      break;
  }
  ThrowOperationError();
}

// An Int64 keeps all 64 bits; every other kind is complemented as a 32-bit integer, so 5 gives -6.
Variant VarNot(const Variant& v) {
  if (v.IsBoolean()) return Variant(!v.RawBool());
  if (v.IsNull()) return v;
  if (v.Type() == VarType::Int64) return Variant(~v.RawInt());
  return Variant(static_cast<int32_t>(~v.ToInt32()));
}

int VarCompare(const Variant& left, const Variant& right) {
  // Object references are addresses; nil is the integer 0.
  if (left.IsObject() || right.IsObject()) {
    // Null sorts below a reference, and two Nulls are equal.
    if (left.IsNull()) return right.IsNull() ? 0 : -1;
    if (right.IsNull()) return 1;
    // An object can only be compared with another object or an ordinal; a string or real raises.
    if (!IsObjectLike(left) || !IsObjectLike(right)) ThrowOperationError();
    intptr_t a = ObjectAddress(left), b = ObjectAddress(right);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  Cls lc = ClassOf(left), rc = ClassOf(right);
  switch (kKinds[lc][rc]) {
    case kErr:
      ThrowOperationError();
    case kNull:
      // Two Nulls are equal; otherwise whichever side is Null is the lesser.
      return lc == rc ? 0 : (lc == N ? -1 : 1);
    case kInt: {
      int64_t a = left.ToInt64(), b = right.ToInt64();
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case kCur:
      // Two Currencies compare their scaled integers exactly; mixed pairs compare as doubles.
      if (lc == C && rc == C) {
        int64_t a = left.RawInt(), b = right.RawInt();
        return a < b ? -1 : (a > b ? 1 : 0);
      }
      return Sign(left.ToDouble(), right.ToDouble());
    case kReal:
    case kDate:
      return Sign(left.ToDouble(), right.ToDouble());
    case kStr: {
      // char_traits<char>::compare orders bytes as unsigned, like memcmp.
      int c = left.RawString().compare(right.RawString());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // False is less than True.
    case kBool: {
      bool a = left.ToBool(), b = right.ToBool();
      return a == b ? 0 : (a ? 1 : -1);
    }
  }
  ThrowOperationError();
}

// Negating through unsigned makes MinInt div -1 wrap to MinInt instead of being undefined.
int32_t IntDivChecked(int32_t a, int32_t b) {
  if (b == 0) Fail("Division by zero", ErrorKind::DivByZero);
  if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  return a / b;
}

// The -1 case returns 0 without evaluating MinInt % -1.
int32_t IntModChecked(int32_t a, int32_t b) {
  if (b == 0) Fail("Division by zero", ErrorKind::DivByZero);
  if (b == -1) return 0;
  return a % b;
}

}  // namespace core
