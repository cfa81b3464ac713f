// The bytecode interpreter: one switch over the instructions of a routine.
// Integer and Double operands are handled inline and everything else by the
// variant operations out of line. Run flags (terminate, exit) and the line
// hook are looked at on back-edges and after anything that runs host or tree
// code, never per instruction; while a hook is set a second instance of the
// loop reports each statement start from the line table.
#include <cstdint>

#include "core/error.h"
#include "core/variant_ops.h"
#include "script/bytecode.h"
#include "script/frame_stack.h"
#include "script/proc_variable.h"
#include "script/script.h"
#include "script/statement.h"

namespace sq {

namespace {

using core::Variant;
using core::VarType;

inline void SetInt(Variant& v, int32_t i) {
  v.SetInt(i);
}
inline void SetInt64(Variant& v, int64_t i) {
  v.SetInt64(i);
}
inline void SetBool(Variant& v, bool b) {
  v.SetBool(b);
}
inline void SetDouble(Variant& v, double d) {
  v.SetDouble(d);
}

inline bool BothInt(const Variant& l, const Variant& r) {
  return l.Type() == VarType::Integer && r.Type() == VarType::Integer;
}
inline int32_t Int(const Variant& v) {
  return static_cast<int32_t>(v.RawInt());
}
// Integer read of a declared Integer: no call when it already is one.
inline int32_t AsInt32(const Variant& v) {
  return v.Type() == VarType::Integer ? Int(v) : v.ToInt32();
}
inline int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}
inline bool Number(const Variant& v, double& d) {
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
inline int Sign(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}
// The comparison every relational operator is taken from.
inline int Compare(const Variant& l, const Variant& r) {
  if (BothInt(l, r)) return (l.RawInt() > r.RawInt()) - (l.RawInt() < r.RawInt());
  double a, b;
  if (Number(l, a) && Number(r, b)) return Sign(a, b);
  return core::VarCompare(l, r);
}
inline bool IsTrue(const Variant& v) {
  if (v.IsBoolean()) return v.RawBool();
  return !v.IsNull() && v.ToBool();
}

// Out of line: the general operations.
[[gnu::noinline]] void Slow(Variant& dst, const Variant& l, const Variant& r, core::VarOp op) {
  dst = core::VarOperation(l, r, op);
}
[[gnu::noinline]] void SlowK(Variant& dst, const Variant& l, int32_t k, core::VarOp op) {
  dst = core::VarOperation(l, Variant(k), op);
}
[[gnu::noinline]] int CompareK(const Variant& l, int32_t k) {
  return Compare(l, Variant(k));
}
[[gnu::noinline]] void SlowNot(Variant& dst, const Variant& v) {
  dst = core::VarNot(v);
}
[[gnu::noinline]] void SlowNeg(Variant& dst, const Variant& v) {
  dst = core::VarNeg(v);
}
[[gnu::noinline]] void SlowStep(Variant& dst, const Variant& l, const Variant& r) {
  dst = core::VarAdd(l, r);
}

enum class Leave { Return, Switch };

// A statement the bytecode leaves to the tree may have asked to break,
// continue or leave. Returns the next instruction, or -1 to return.
int AfterTree(TsqScript* s, const TsqInstr& in, int next) {
  if (!s->Interrupted()) return next;
  if (s->Terminated() || s->ExitRequested()) return -1;
  if (s->BreakRequested()) {
    if (in.b == kNoSlot) return -1;
    s->SetBreakRequested(false);
    return in.b;
  }
  if (in.c == kNoSlot) return -1;
  s->SetContinueRequested(false);
  return in.c;
}

template <bool kHooked>
Leave Exec(const TsqCode& code, Variant* const base, TsqFrameStack& stack, uint32_t& pcOut) {
  const TsqInstr* const start = code.code.data();
  TsqScript* const script = code.script;
  const TsqInstr* ip = start + pcOut;
  auto R = [base](uint16_t x) -> Variant& { return base[x]; };
// A backward jump checks the run flags and whether a hook came or went.
#define SQ_JUMP(target)                                                                 \
  do {                                                                                  \
    const TsqInstr* to_ = start + (target);                                             \
    if (to_ < ip && (script->Interrupted() || TsqRunLineHook::AnyInUse() != kHooked)) { \
      if (script->Interrupted()) return Leave::Return;                                  \
      pcOut = static_cast<uint32_t>(to_ - start);                                       \
      return Leave::Switch;                                                             \
    }                                                                                   \
    ip = to_;                                                                           \
  } while (0)
// After host or tree code: stop when the run was ended meanwhile, switch
// loops when a hook came or went.
#define SQ_CHECK_FLAGS()                             \
  do {                                               \
    if (script->Interrupted()) return Leave::Return; \
    if (TsqRunLineHook::AnyInUse() != kHooked) {     \
      pcOut = static_cast<uint32_t>(ip - start);     \
      return Leave::Switch;                          \
    }                                                \
  } while (0)
#define SQ_CMP_JUMP(OP)                              \
  if (Compare(R(in.b), R(in.c)) OP 0) SQ_JUMP(in.a); \
  break
#define SQ_CMPK_JUMP(OP)                                                                \
  {                                                                                     \
    const Variant& v_ = R(in.b);                                                        \
    if ((v_.Type() == VarType::Integer ? (Int(v_) > in.k) - (Int(v_) < in.k)            \
                                       : CompareK(v_, in.k)) OP 0)                      \
      SQ_JUMP(in.a);                                                                    \
    break;                                                                              \
  }
// As SQ_ARITH: an Integer overflow gives the Double result.
#define SQ_ARITHK(OP, BUILTIN, VAROP)                                                      \
  {                                                                                        \
    const Variant& l = R(in.b);                                                            \
    int32_t i;                                                                             \
    if (l.Type() == VarType::Integer) {                                                    \
      if (!BUILTIN(Int(l), in.k, &i))                                                      \
        SetInt(R(in.a), i);                                                                \
      else                                                                                 \
        SetDouble(R(in.a), static_cast<double>(Int(l)) OP static_cast<double>(in.k));      \
    } else if (l.Type() == VarType::Double) {                                              \
      SetDouble(R(in.a), l.RawDouble() OP static_cast<double>(in.k));                      \
    } else {                                                                               \
      SlowK(R(in.a), l, in.k, VAROP);                                                      \
    }                                                                                      \
    break;                                                                                 \
  }
#define SQ_CMP(OP)                                  \
  SetBool(R(in.a), Compare(R(in.b), R(in.c)) OP 0); \
  break
#define SQ_ARITH(OP, BUILTIN, VAROP)                   \
  {                                                    \
    const Variant& l = R(in.b);                        \
    const Variant& r = R(in.c);                        \
    int32_t i;                                         \
    double x, y;                                       \
    if (BothInt(l, r) && !BUILTIN(Int(l), Int(r), &i)) \
      SetInt(R(in.a), i);                              \
    else if (Number(l, x) && Number(r, y))             \
      SetDouble(R(in.a), x OP y);                      \
    else                                               \
      Slow(R(in.a), l, r, VAROP);                      \
    break;                                             \
  }
#define SQ_COMPOUND(OP, BUILTIN, VAROP)        \
  {                                            \
    Variant& l = R(in.a);                      \
    const Variant& r = R(in.b);                \
    int32_t i;                                 \
    double x, y;                               \
    if (BothInt(l, r)) {                       \
      if (!BUILTIN(Int(l), Int(r), &i))        \
        SetInt(l, i);                          \
      else                                     \
        Slow(l, l, r, VAROP);                  \
    } else if (Number(l, x) && Number(r, y)) { \
      SetDouble(l, x OP y);                    \
    } else {                                   \
      Slow(l, l, r, VAROP);                    \
    }                                          \
    break;                                     \
  }
#define SQ_INT(OP)                                                      \
  {                                                                     \
    const int32_t a = AsInt32(R(in.b));                                 \
    SetInt(R(in.a), Wrap(static_cast<int64_t>(a) OP AsInt32(R(in.c)))); \
    break;                                                              \
  }
#define SQ_INTK(OP)                                                      \
  SetInt(R(in.a), Wrap(static_cast<int64_t>(AsInt32(R(in.b))) OP in.k)); \
  break

  for (;;) {
    if constexpr (kHooked) {
      if (TsqStatement* s = code.lines[static_cast<size_t>(ip - start)]) {
        s->Script()->RunLine(s->SourceUnit(), s->SourcePos());
        if (s->Script()->Terminated()) return Leave::Return;
      }
    }
    const TsqInstr& in = *ip++;
    switch (in.op) {
      case TsqOp::Nop:
        break;
      case TsqOp::Move:
        R(in.a) = R(in.b);
        break;
      case TsqOp::Jmp:
        SQ_JUMP(in.a);
        break;
      case TsqOp::JmpIf:
        if (IsTrue(R(in.b))) SQ_JUMP(in.a);
        break;
      case TsqOp::JmpIfNot:
        if (!IsTrue(R(in.b))) SQ_JUMP(in.a);
        break;
      case TsqOp::Add:
        SQ_ARITH(+, __builtin_add_overflow, core::VarOp::Add)
      case TsqOp::Sub:
        SQ_ARITH(-, __builtin_sub_overflow, core::VarOp::Sub)
      case TsqOp::Mul:
        SQ_ARITH(*, __builtin_mul_overflow, core::VarOp::Mul)
      case TsqOp::DivFloat: {
        const Variant& l = R(in.b);
        const Variant& r = R(in.c);
        double x, y;
        if (Number(l, x) && Number(r, y) && y != 0.0)
          SetDouble(R(in.a), x / y);
        else
          Slow(R(in.a), l, r, core::VarOp::Div);
        break;
      }
      case TsqOp::DivInt: {
        const Variant& l = R(in.b);
        const Variant& r = R(in.c);
        if (BothInt(l, r) && r.RawInt() != 0 && r.RawInt() != -1)
          SetInt(R(in.a), Int(l) / Int(r));
        else
          Slow(R(in.a), l, r, core::VarOp::IntDiv);
        break;
      }
      case TsqOp::Mod: {
        const Variant& l = R(in.b);
        const Variant& r = R(in.c);
        if (BothInt(l, r) && r.RawInt() != 0 && r.RawInt() != -1)
          SetInt(R(in.a), Int(l) % Int(r));
        else
          Slow(R(in.a), l, r, core::VarOp::Mod);
        break;
      }
      case TsqOp::AddK:
        SQ_ARITHK(+, __builtin_add_overflow, core::VarOp::Add)
      case TsqOp::SubK:
        SQ_ARITHK(-, __builtin_sub_overflow, core::VarOp::Sub)
      case TsqOp::MulK:
        SQ_ARITHK(*, __builtin_mul_overflow, core::VarOp::Mul)
      // The compiler leaves 0 and -1 to the general forms.
      case TsqOp::DivIntK: {
        const Variant& l = R(in.b);
        if (l.Type() == VarType::Integer)
          SetInt(R(in.a), Int(l) / in.k);
        else
          SlowK(R(in.a), l, in.k, core::VarOp::IntDiv);
        break;
      }
      case TsqOp::ModK: {
        const Variant& l = R(in.b);
        if (l.Type() == VarType::Integer)
          SetInt(R(in.a), Int(l) % in.k);
        else
          SlowK(R(in.a), l, in.k, core::VarOp::Mod);
        break;
      }
      case TsqOp::AddI:
        SQ_INT(+)
      case TsqOp::SubI:
        SQ_INT(-)
      case TsqOp::MulI:
        SQ_INT(*)
      case TsqOp::DivIntI: {
        const int32_t a = AsInt32(R(in.b));
        SetInt(R(in.a), core::IntDivChecked(a, AsInt32(R(in.c))));
        break;
      }
      case TsqOp::ModI: {
        const int32_t a = AsInt32(R(in.b));
        SetInt(R(in.a), core::IntModChecked(a, AsInt32(R(in.c))));
        break;
      }
      case TsqOp::AddIK:
        SQ_INTK(+);
      case TsqOp::SubIK:
        SQ_INTK(-);
      case TsqOp::MulIK:
        SQ_INTK(*);
      // The compiler leaves 0 and -1 to the checked forms.
      case TsqOp::DivIntIK:
        SetInt(R(in.a), AsInt32(R(in.b)) / in.k);
        break;
      case TsqOp::ModIK:
        SetInt(R(in.a), AsInt32(R(in.b)) % in.k);
        break;
      case TsqOp::Lt:
        SQ_CMP(<);
      case TsqOp::Le:
        SQ_CMP(<=);
      case TsqOp::Gt:
        SQ_CMP(>);
      case TsqOp::Ge:
        SQ_CMP(>=);
      case TsqOp::Eq:
        SQ_CMP(==);
      case TsqOp::Ne:
        SQ_CMP(!=);
      case TsqOp::JLt:
        SQ_CMP_JUMP(<);
      case TsqOp::JLe:
        SQ_CMP_JUMP(<=);
      case TsqOp::JGt:
        SQ_CMP_JUMP(>);
      case TsqOp::JGe:
        SQ_CMP_JUMP(>=);
      case TsqOp::JEq:
        SQ_CMP_JUMP(==);
      case TsqOp::JNe:
        SQ_CMP_JUMP(!=);
      case TsqOp::JLtK:
        SQ_CMPK_JUMP(<)
      case TsqOp::JLeK:
        SQ_CMPK_JUMP(<=)
      case TsqOp::JGtK:
        SQ_CMPK_JUMP(>)
      case TsqOp::JGeK:
        SQ_CMPK_JUMP(>=)
      case TsqOp::JEqK:
        SQ_CMPK_JUMP(==)
      case TsqOp::JNeK:
        SQ_CMPK_JUMP(!=)
      case TsqOp::Not: {
        const Variant& v = R(in.b);
        if (v.IsBoolean())
          SetBool(R(in.a), !v.RawBool());
        else
          SlowNot(R(in.a), v);
        break;
      }
      case TsqOp::Neg: {
        const Variant& v = R(in.b);
        if (v.Type() == VarType::Integer && Int(v) != INT32_MIN)
          SetInt(R(in.a), -Int(v));
        else if (v.Type() == VarType::Double)
          SetDouble(R(in.a), -v.RawDouble());
        else
          SlowNeg(R(in.a), v);
        break;
      }
      // Integer pairs by the Integer rules (an overflow goes to the general
      // operation), pairs with a Double in doubles, anything else out of line.
      case TsqOp::AddTo:
        SQ_COMPOUND(+, __builtin_add_overflow, core::VarOp::Add)
      case TsqOp::SubTo:
        SQ_COMPOUND(-, __builtin_sub_overflow, core::VarOp::Sub)
      case TsqOp::MulTo:
        SQ_COMPOUND(*, __builtin_mul_overflow, core::VarOp::Mul)
      case TsqOp::DivTo: {
        Variant& l = R(in.a);
        const Variant& r = R(in.b);
        double x, y;
        if (Number(l, x) && Number(r, y) && y != 0.0)
          SetDouble(l, x / y);
        else
          Slow(l, l, r, core::VarOp::Div);
        break;
      }
      case TsqOp::Load:
        R(in.a) = *in.ref;
        break;
      case TsqOp::Save:
        *in.ref = R(in.b);
        break;
      case TsqOp::Eval:
        R(in.a) = in.item->Value();
        SQ_CHECK_FLAGS();
        break;
      case TsqOp::Store:
        in.item->SetValue(R(in.b));
        SQ_CHECK_FLAGS();
        break;
      case TsqOp::Exec: {
        in.stmt->Execute();
        const int next = AfterTree(script, in, static_cast<int>(ip - start));
        if (next < 0) return Leave::Return;
        ip = start + next;
        SQ_CHECK_FLAGS();
        break;
      }
      case TsqOp::Call: {
        Variant* args = base + in.a;
        Variant* result = in.b == kNoSlot ? nullptr : &R(in.b);
        TsqProcVariable* proc = in.proc;
        const TsqCode* callee = proc->ReadyCode();
        if (!callee || callee->epoch != CodeEpoch() ||
            proc->SlottedItems() != proc->LocalScript().Count())
          callee = proc->Code();
        if (callee) {
          proc->RunCompiled(args, in.c, *callee, stack, result);
        } else {
          Variant r = proc->Call(args, in.c);
          if (result) *result = std::move(r);
        }
        SQ_CHECK_FLAGS();
        break;
      }
      case TsqOp::Incr: {
        Variant& v = R(in.a);
        int32_t i;
        if (v.Type() == VarType::Integer && !__builtin_add_overflow(Int(v), in.k, &i))
          SetInt(v, i);
        else
          SlowStep(v, v, Variant(in.k));
        break;
      }
      case TsqOp::ForPrep: {
        Variant& current = R(in.a);
        Variant& count = R(in.b);
        const int32_t from = current.ToInt32();
        const int32_t to = count.ToInt32();
        const bool down = in.k != 0;
        if (down ? from < to : to < from) {
          ip = start + in.c;
          break;
        }
        // 64-bit count: the full 32-bit range has 2^32 iterations.
        SetInt(current, from);
        SetInt64(count, down ? int64_t{from} - to + 1 : int64_t{to} - from + 1);
        break;
      }
      case TsqOp::ForLoop: {
        Variant& count = R(in.b);
        const int64_t left = count.RawInt() - 1;
        if (left > 0) {
          SetInt64(count, left);
          Variant& current = R(in.a);
          SetInt(current, Int(current) + in.k);
          SQ_JUMP(in.c);
        }
        break;
      }
      case TsqOp::VbForTest: {
        const Variant& current = R(in.a);
        const Variant& last = R(static_cast<uint16_t>(in.a + 1));
        const int c = BothInt(current, last)
                          ? (current.RawInt() > last.RawInt()) - (current.RawInt() < last.RawInt())
                          : core::VarCompare(current, last);
        const bool descending = R(static_cast<uint16_t>(in.a + 3)).RawBool();
        if (descending ? c < 0 : c > 0) ip = start + in.c;
        break;
      }
      case TsqOp::VbForStep: {
        Variant& current = R(in.a);
        const Variant& step = R(static_cast<uint16_t>(in.a + 2));
        int32_t i;
        if (BothInt(current, step) && !__builtin_add_overflow(Int(current), Int(step), &i))
          SetInt(current, i);
        else
          SlowStep(current, current, step);
        SQ_JUMP(in.c);
        break;
      }
      case TsqOp::Ret:
        return Leave::Return;
    }
  }
#undef SQ_JUMP
#undef SQ_CHECK_FLAGS
#undef SQ_CMP_JUMP
#undef SQ_CMPK_JUMP
#undef SQ_ARITHK
#undef SQ_CMP
#undef SQ_ARITH
#undef SQ_INT
#undef SQ_COMPOUND
#undef SQ_INTK
}

}  // namespace

void RunCode(const TsqCode& code, Variant* frame, TsqFrameStack& stack) {
  uint32_t pc = 0;
  bool hooked = TsqRunLineHook::AnyInUse();
  while ((hooked ? Exec<true>(code, frame, stack, pc) : Exec<false>(code, frame, stack, pc)) ==
         Leave::Switch)
    hooked = !hooked;
}

}  // namespace sq
