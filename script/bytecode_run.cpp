// The bytecode interpreter: one loop over the instructions of a routine,
// each handler dispatching the next instruction itself.
// Integer and Double operands are handled inline and everything else by the
// variant operations out of line. Run flags (terminate, exit) and the line
// hook are looked at on back-edges and after anything that runs host or tree
// code, never per instruction; while a hook is set a second instance of the
// loop reports each statement start from the line table. A call of a
// compiled routine is entered in the same loop: the caller's place goes to a
// call record and the loop goes on in the callee's code and frame; its
// return resumes the caller, so script-to-script calls do not recurse on
// the machine's stack.
#include <cassert>
#include <cstdint>

#include "core/error.h"
#include "core/variant_ops.h"
#include "script/bytecode.h"
#include "script/frame_stack.h"
#include "script/proc_call.h"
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

using core::AsInt32;
using core::BothInteger;
using core::NumberOf;
inline int32_t Int(const Variant& v) {
  return core::RawInt32(v);
}
// The comparison every relational operator is taken from.
inline int Compare(const Variant& l, const Variant& r) {
  return core::VarCompareInline(l, r);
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

// Where the loop stands: the running code, its frame and next instruction,
// and the call records below which this run began.
struct RunState {
  const TsqCode* code;
  Variant* base;
  uint32_t pc;
  uint32_t floor;
  uint64_t hooks;  // TsqRunLineHook::Generation() when the loop was chosen
};

template <bool kHooked>
Leave Exec(RunState& st, TsqFrameStack& stack) {
  const TsqCode* code = st.code;
  const TsqInstr* start = code->code.data();
  TsqScript* script = code->script;
  Variant* base = st.base;
  const TsqInstr* ip = start + st.pc;
  // Operands are byte offsets into the frame: one addressing mode, no scaling.
  // The verifier proved them inside the frame; debug builds check again.
  auto R = [&base, &code](uint32_t x) -> Variant& {
    assert(x % sizeof(Variant) == 0 && x / sizeof(Variant) < code->frameSize &&
           "operand outside the running frame");
    (void)code;
    return *reinterpret_cast<Variant*>(reinterpret_cast<char*>(base) + x);
  };
// The next instruction: straight to its handler, or first past the line
// table while a hook is set.
#define SQ_DISPATCH()                                                               \
  do {                                                                              \
    assert(ip >= start && ip < start + code->code.size() && "ip outside the code"); \
    in = ip++;                                                                      \
    goto* kTable[static_cast<uint8_t>(in->op)];                                     \
  } while (0)
#define SQ_NEXT()                \
  do {                           \
    if constexpr (kHooked)       \
      goto next;                 \
    else                         \
      SQ_DISPATCH();             \
  } while (0)
// Hands the place to the other instance of the loop.
#define SQ_SWITCH(at)                               \
  do {                                              \
    st.code = code;                                 \
    st.base = base;                                 \
    st.pc = static_cast<uint32_t>((at) - start);    \
    return Leave::Switch;                           \
  } while (0)
// A backward jump checks the run flags. Hooks come and go only through host
// or tree code run on this thread, which SQ_CHECK_FLAGS follows.
#define SQ_JUMP(target)                                \
  do {                                                 \
    const TsqInstr* to_ = start + (target);            \
    if (to_ < ip && script->Interrupted()) goto leave; \
    ip = to_;                                          \
  } while (0)
// After host or tree code: stop when the run was ended meanwhile, choose the
// loop again when a hook came or went anywhere in the process.
#define SQ_CHECK_FLAGS()                                            \
  do {                                                              \
    if (script->Interrupted()) goto leave;                          \
    if (TsqRunLineHook::Generation() != st.hooks) SQ_SWITCH(ip);    \
  } while (0)
#define SQ_CMP_JUMP(OP)                              \
  if (Compare(R(in->b), R(in->c)) OP 0) SQ_JUMP(in->a); \
  SQ_NEXT()
#define SQ_CMPK_JUMP(OP)                                                                \
  {                                                                                     \
    const Variant& v_ = R(in->b);                                                        \
    if ((v_.Type() == VarType::Integer ? (Int(v_) > in->k) - (Int(v_) < in->k)            \
                                       : CompareK(v_, in->k)) OP 0)                      \
      SQ_JUMP(in->a);                                                                    \
    SQ_NEXT();                                                                              \
  }
#define SQ_ARITHK(VAROP)                                                              \
  {                                                                                   \
    const Variant& l = R(in->b);                                                      \
    if (!core::TryArith<VAROP>(l, in->k, R(in->a))) SlowK(R(in->a), l, in->k, VAROP); \
    SQ_NEXT();                                                                        \
  }
#define SQ_CMP(OP)                                  \
  SetBool(R(in->a), Compare(R(in->b), R(in->c)) OP 0); \
  SQ_NEXT()
#define SQ_ARITH(VAROP)                                                      \
  {                                                                          \
    const Variant& l = R(in->b);                                             \
    const Variant& r = R(in->c);                                             \
    if (!core::TryArith<VAROP>(l, r, R(in->a))) Slow(R(in->a), l, r, VAROP); \
    SQ_NEXT();                                                               \
  }
// a := a op b in place.
#define SQ_COMPOUND(VAROP)                                     \
  {                                                            \
    Variant& l = R(in->a);                                     \
    const Variant& r = R(in->b);                               \
    if (!core::TryArith<VAROP>(l, r, l)) Slow(l, l, r, VAROP); \
    SQ_NEXT();                                                 \
  }
#define SQ_INT(OP)                                                                \
  {                                                                               \
    const int32_t a = AsInt32(R(in->b));                                          \
    SetInt(R(in->a), core::Wrap32(static_cast<int64_t>(a) OP AsInt32(R(in->c)))); \
    SQ_NEXT();                                                                    \
  }
#define SQ_INTK(OP)                                                                 \
  SetInt(R(in->a), core::Wrap32(static_cast<int64_t>(AsInt32(R(in->b))) OP in->k)); \
  SQ_NEXT()

  static void* const kTable[] = {
      &&L_Nop,
      &&L_Move,
      &&L_Jmp,
      &&L_JmpIf,
      &&L_JmpIfNot,
      &&L_Add,
      &&L_Sub,
      &&L_Mul,
      &&L_DivFloat,
      &&L_DivInt,
      &&L_Mod,
      &&L_AddI,
      &&L_SubI,
      &&L_MulI,
      &&L_DivIntI,
      &&L_ModI,
      &&L_AddIK,
      &&L_SubIK,
      &&L_MulIK,
      &&L_DivIntIK,
      &&L_ModIK,
      &&L_AddK,
      &&L_SubK,
      &&L_MulK,
      &&L_DivIntK,
      &&L_ModK,
      &&L_Lt,
      &&L_Le,
      &&L_Gt,
      &&L_Ge,
      &&L_Eq,
      &&L_Ne,
      &&L_JLt,
      &&L_JLe,
      &&L_JGt,
      &&L_JGe,
      &&L_JEq,
      &&L_JNe,
      &&L_JLtK,
      &&L_JLeK,
      &&L_JGtK,
      &&L_JGeK,
      &&L_JEqK,
      &&L_JNeK,
      &&L_Not,
      &&L_Neg,
      &&L_AddTo,
      &&L_SubTo,
      &&L_MulTo,
      &&L_DivTo,
      &&L_Load,
      &&L_Save,
      &&L_Eval,
      &&L_Store,
      &&L_Exec,
      &&L_Call,
      &&L_Incr,
      &&L_ForPrep,
      &&L_ForLoop,
      &&L_VbForTest,
      &&L_VbForStep,
      &&L_Ret,
  };
  static_assert(sizeof kTable / sizeof kTable[0] == static_cast<size_t>(TsqOp::Ret) + 1);
  const TsqInstr* in;

next:
  __attribute__((unused));
  if constexpr (kHooked) {
    if (TsqStatement* s = code->lines[static_cast<size_t>(ip - start)]) {
      s->Script()->RunLine(s->SourceUnit(), s->SourcePos());
      if (s->Script()->Terminated()) goto leave;
      // The hook removed itself: the rest runs in the plain loop.
      if (TsqRunLineHook::Generation() != st.hooks && !script->LineHooked()) SQ_SWITCH(ip);
    }
  }
  SQ_DISPATCH();
      L_Nop:
        SQ_NEXT();
      L_Move:
        R(in->a) = R(in->b);
        SQ_NEXT();
      L_Jmp:
        SQ_JUMP(in->a);
        SQ_NEXT();
      L_JmpIf:
        if (IsTrue(R(in->b))) SQ_JUMP(in->a);
        SQ_NEXT();
      L_JmpIfNot:
        if (!IsTrue(R(in->b))) SQ_JUMP(in->a);
        SQ_NEXT();
      L_Add:
        SQ_ARITH(core::VarOp::Add)
      L_Sub:
        SQ_ARITH(core::VarOp::Sub)
      L_Mul:
        SQ_ARITH(core::VarOp::Mul)
      L_DivFloat: {
        const Variant& l = R(in->b);
        const Variant& r = R(in->c);
        if (!core::TryDivide(l, r, R(in->a))) Slow(R(in->a), l, r, core::VarOp::Div);
        SQ_NEXT();
      }
      L_DivInt: {
        const Variant& l = R(in->b);
        const Variant& r = R(in->c);
        if (!core::TryIntDivide<core::VarOp::IntDiv>(l, r, R(in->a)))
          Slow(R(in->a), l, r, core::VarOp::IntDiv);
        SQ_NEXT();
      }
      L_Mod: {
        const Variant& l = R(in->b);
        const Variant& r = R(in->c);
        if (!core::TryIntDivide<core::VarOp::Mod>(l, r, R(in->a)))
          Slow(R(in->a), l, r, core::VarOp::Mod);
        SQ_NEXT();
      }
      L_AddK:
        SQ_ARITHK(core::VarOp::Add)
      L_SubK:
        SQ_ARITHK(core::VarOp::Sub)
      L_MulK:
        SQ_ARITHK(core::VarOp::Mul)
      // The compiler leaves 0 and -1 to the general forms.
      L_DivIntK: {
        const Variant& l = R(in->b);
        if (l.Type() == VarType::Integer)
          SetInt(R(in->a), Int(l) / in->k);
        else
          SlowK(R(in->a), l, in->k, core::VarOp::IntDiv);
        SQ_NEXT();
      }
      L_ModK: {
        const Variant& l = R(in->b);
        if (l.Type() == VarType::Integer)
          SetInt(R(in->a), Int(l) % in->k);
        else
          SlowK(R(in->a), l, in->k, core::VarOp::Mod);
        SQ_NEXT();
      }
      L_AddI:
        SQ_INT(+)
      L_SubI:
        SQ_INT(-)
      L_MulI:
        SQ_INT(*)
      L_DivIntI: {
        const int32_t a = AsInt32(R(in->b));
        SetInt(R(in->a), core::IntDivChecked(a, AsInt32(R(in->c))));
        SQ_NEXT();
      }
      L_ModI: {
        const int32_t a = AsInt32(R(in->b));
        SetInt(R(in->a), core::IntModChecked(a, AsInt32(R(in->c))));
        SQ_NEXT();
      }
      L_AddIK:
        SQ_INTK(+);
      L_SubIK:
        SQ_INTK(-);
      L_MulIK:
        SQ_INTK(*);
      // The compiler leaves 0 and -1 to the checked forms.
      L_DivIntIK:
        SetInt(R(in->a), AsInt32(R(in->b)) / in->k);
        SQ_NEXT();
      L_ModIK:
        SetInt(R(in->a), AsInt32(R(in->b)) % in->k);
        SQ_NEXT();
      L_Lt:
        SQ_CMP(<);
      L_Le:
        SQ_CMP(<=);
      L_Gt:
        SQ_CMP(>);
      L_Ge:
        SQ_CMP(>=);
      L_Eq:
        SQ_CMP(==);
      L_Ne:
        SQ_CMP(!=);
      L_JLt:
        SQ_CMP_JUMP(<);
      L_JLe:
        SQ_CMP_JUMP(<=);
      L_JGt:
        SQ_CMP_JUMP(>);
      L_JGe:
        SQ_CMP_JUMP(>=);
      L_JEq:
        SQ_CMP_JUMP(==);
      L_JNe:
        SQ_CMP_JUMP(!=);
      L_JLtK:
        SQ_CMPK_JUMP(<)
      L_JLeK:
        SQ_CMPK_JUMP(<=)
      L_JGtK:
        SQ_CMPK_JUMP(>)
      L_JGeK:
        SQ_CMPK_JUMP(>=)
      L_JEqK:
        SQ_CMPK_JUMP(==)
      L_JNeK:
        SQ_CMPK_JUMP(!=)
      L_Not: {
        const Variant& v = R(in->b);
        if (v.IsBoolean())
          SetBool(R(in->a), !v.RawBool());
        else
          SlowNot(R(in->a), v);
        SQ_NEXT();
      }
      L_Neg: {
        const Variant& v = R(in->b);
        if (v.Type() == VarType::Integer && Int(v) != INT32_MIN)
          SetInt(R(in->a), -Int(v));
        else if (v.Type() == VarType::Double)
          SetDouble(R(in->a), -v.RawDouble());
        else
          SlowNeg(R(in->a), v);
        SQ_NEXT();
      }
      // Integer pairs by the Integer rules (an overflow goes to the general
      // operation), pairs with a Double in doubles, anything else out of line.
      L_AddTo:
        SQ_COMPOUND(core::VarOp::Add)
      L_SubTo:
        SQ_COMPOUND(core::VarOp::Sub)
      L_MulTo:
        SQ_COMPOUND(core::VarOp::Mul)
      L_DivTo: {
        Variant& l = R(in->a);
        const Variant& r = R(in->b);
        if (!core::TryDivide(l, r, l)) Slow(l, l, r, core::VarOp::Div);
        SQ_NEXT();
      }
      L_Load:
        R(in->a) = **in->ref;
        SQ_NEXT();
      L_Save:
        **in->ref = R(in->b);
        SQ_NEXT();
      L_Eval:
        R(in->a) = in->item->Value();
        SQ_CHECK_FLAGS();
        SQ_NEXT();
      L_Store:
        in->item->SetValue(R(in->b));
        SQ_CHECK_FLAGS();
        SQ_NEXT();
      L_Exec: {
        in->stmt->Execute();
        const int next = AfterTree(script, *in, static_cast<int>(ip - start));
        if (next < 0) goto leave;
        ip = start + next;
        SQ_CHECK_FLAGS();
        SQ_NEXT();
      }
      L_Call: {
        TsqProcVariable* proc = in->proc;
        const TsqCode* callee = proc->ReadyCode();
        if (!callee || callee->stamp != callee->script->ItemsStamp()) callee = proc->Code();
        // With no arguments field a may be the frame's end: an address only.
        Variant* args = reinterpret_cast<Variant*>(reinterpret_cast<char*>(base) + in->a);
        if (!callee) {
          // The tree runs the body.
          Variant r = proc->Call(args, in->c);
          if (in->b != kNoSlot) R(in->b) = std::move(r);
          SQ_CHECK_FLAGS();
          SQ_NEXT();
        }
        if (stack.depth >= kMaxCallDepth) ThrowStackOverflow();
        assert(stack.calls < static_cast<uint32_t>(stack.depth + 1) &&
               "every entered call counts in the depth");
        assert(in->a + in->c * sizeof(Variant) <= code->frameSize * sizeof(Variant) &&
               "arguments outside the caller's frame");
        const TsqFrameStack::Mark mark = stack.Top();
        Variant* frame = stack.PushAt(args, in->c, callee->frameSize);
        TsqCallRecord& call = stack.Records()[stack.calls];
        call.proc = proc;
        call.code = code;
        call.base = base;
        call.args = args;
        call.ip = ip;
        call.result = in->b;
        call.argc = in->c;
        proc->Enter(call.act, stack, mark, frame);
        ++stack.calls;
        PrimeFrame(*callee, frame);
        code = callee;
        start = code->code.data();
        script = code->script;
        base = frame;
        ip = start;
        SQ_NEXT();
      }
      L_Incr: {
        Variant& v = R(in->a);
        if (!core::TryArith<core::VarOp::Add>(v, in->k, v)) SlowStep(v, v, Variant(in->k));
        SQ_NEXT();
      }
      L_ForPrep: {
        Variant& current = R(in->a);
        Variant& count = R(in->a + sizeof(Variant));
        const int32_t from = current.ToInt32();
        const int32_t to = count.ToInt32();
        const bool down = in->k != 0;
        if (down ? from < to : to < from) {
          ip = start + in->c;
          SQ_NEXT();
        }
        // 64-bit count: the full 32-bit range has 2^32 iterations.
        SetInt(current, from);
        SetInt64(count, down ? int64_t{from} - to + 1 : int64_t{to} - from + 1);
        if (in->b != kNoSlot) SetInt(R(in->b), from);
        SQ_NEXT();
      }
      L_ForLoop: {
        Variant& count = R(in->a + sizeof(Variant));
        const int64_t left = count.RawInt() - 1;
        if (left > 0) {
          SetInt64(count, left);
          Variant& current = R(in->a);
          const int32_t next = Int(current) + in->k;
          SetInt(current, next);
          if (in->b != kNoSlot) SetInt(R(in->b), next);
          SQ_JUMP(in->c);
        }
        SQ_NEXT();
      }
      L_VbForTest: {
        const Variant& current = R(in->a);
        const Variant& last = R(in->a + sizeof(Variant));
        const int c = BothInteger(current, last)
                          ? (current.RawInt() > last.RawInt()) - (current.RawInt() < last.RawInt())
                          : core::VarCompare(current, last);
        const bool descending = R(in->a + 3 * sizeof(Variant)).RawBool();
        if (descending ? c < 0 : c > 0) ip = start + in->c;
        SQ_NEXT();
      }
      L_VbForStep: {
        Variant& current = R(in->a);
        const Variant& step = R(in->a + 2 * sizeof(Variant));
        if (!core::TryArith<core::VarOp::Add>(current, step, current))
          SlowStep(current, current, step);
        SQ_JUMP(in->c);
        SQ_NEXT();
      }
      L_Ret:
  // The running code returns: to the caller entered in this loop, or out.
  leave:
    assert(stack.calls >= st.floor && "returned past the calls this run entered");
    if (stack.calls == st.floor) return Leave::Return;
    {
      const TsqCallRecord& call = stack.Records()[--stack.calls];
      call.proc->Return(call,
                        call.result == kNoSlot
                            ? nullptr
                            : reinterpret_cast<Variant*>(reinterpret_cast<char*>(call.base) +
                                                         call.result),
                        stack);
      code = call.code;
      start = code->code.data();
      script = code->script;
      base = call.base;
      ip = call.ip;
    }
    SQ_CHECK_FLAGS();
    SQ_NEXT();
#undef SQ_JUMP
#undef SQ_DISPATCH
#undef SQ_NEXT
#undef SQ_SWITCH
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
  RunState st{&code, frame, 0, stack.calls, 0};
  try {
    // The hooked loop only for a script a hook reaches. Routines entered in
    // the loop keep it: a hook reaching a routine's local script reaches its
    // callers too, unless it was set on that local script itself.
    Leave left;
    do {
      st.hooks = TsqRunLineHook::Generation();
      left = st.code->script->LineHooked() ? Exec<true>(st, stack) : Exec<false>(st, stack);
    } while (left == Leave::Switch);
    assert(stack.calls == st.floor && "a run returns with the calls it entered left");
  } catch (...) {
    // An error leaves every call this run entered, innermost first; each
    // keeps what it had set, as a call from the tree does.
    while (stack.calls > st.floor) {
      const TsqCallRecord& call = stack.Records()[--stack.calls];
      call.proc->KeepLocals(call.act);
      call.proc->Leave(call.act, stack);
    }
    throw;
  }
}

}  // namespace sq
