// Compiling a statement tree to register bytecode. Variables of the routine
// (or of the main program) and literals become frame slots, variables kept
// elsewhere are loaded and saved through their address; whatever the instructions do not express (try, case, with,
// compound assignments, designator paths, set and object operators) is kept
// as the tree node and called from one instruction.
#include <cassert>
#include <cstdlib>
#include <string_view>
#include <typeinfo>

#include "script/bytecode.h"
#include "script/designator.h"
#include "script/expression.h"
#include "script/main_frame.h"
#include "script/proc_variable.h"
#include "script/script.h"
#include "script/statements.h"
#include "script/variables.h"

namespace sq {

namespace {

// The routine is left to the tree when it outgrows the 16-bit operands.
struct TooLarge {};

constexpr size_t kMaxInstructions = 0xFFF0;
constexpr uint32_t kMaxSlots = 0x7FF0;
constexpr uint16_t kConstBit = 0x8000;

bool IsExpressionOperand(const TsqExpressionNode* n) {
  return typeid(*n) == typeid(TsqOperandNode);
}

}  // namespace

class TsqCodeCompiler {
 public:
  TsqCodeCompiler(TsqScript& script, TsqProcVariable* proc) {
    code_ = std::make_unique<TsqCode>();
    code_->script = &script;
    const TsqMainFrame& main = script.MainFrame();
    ownBase_ = proc ? proc->FrameBase() : main.Base();
    slots_ = static_cast<uint32_t>(proc ? proc->FrameSlots() : main.Count());
    top_ = maxTop_ = slots_;
  }

  std::unique_ptr<TsqCode> Build(TsqStatementList& body) {
    try {
      Statements(body);
      Emit(TsqOp::Ret);
    } catch (const TooLarge&) {
      return nullptr;
    }
    code_->lines.resize(code_->code.size(), nullptr);
    const uint32_t consts = static_cast<uint32_t>(code_->constants.size());
    if (maxTop_ + consts > kMaxSlots) return nullptr;
    PlaceConstants();
    SlotsToOffsets();
    code_->constBase = slots_;
    code_->frameSize = maxTop_ + consts;
    code_->stamp = code_->script->ItemsStamp();
    return std::move(code_);
  }

 private:
  struct Loop {
    std::vector<size_t> breaks, continues;  // jumps to patch (field a or Exec's b/c)
    std::vector<size_t> execs;
  };

  // --- emitting -----------------------------------------------------------

  size_t Emit(TsqOp op, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0) {
    if (code_->code.size() >= kMaxInstructions) throw TooLarge{};
    TsqInstr in;
    in.op = op;
    in.a = a;
    in.b = b;
    in.c = c;
    code_->code.push_back(in);
    return code_->code.size() - 1;
  }
  uint16_t Here() const { return static_cast<uint16_t>(code_->code.size()); }
  void PatchA(size_t at) { code_->code[at].a = Here(); }

  // The statement starts at the next instruction (its line-table entry).
  void Mark(TsqStatement* s) {
    if (marked_ == code_->code.size()) Emit(TsqOp::Nop);
    code_->lines.resize(code_->code.size() + 1, nullptr);
    code_->lines[code_->code.size()] = s;
    marked_ = code_->code.size();
  }

  uint16_t Temp() {
    if (top_ >= kMaxSlots) throw TooLarge{};
    const uint16_t t = static_cast<uint16_t>(top_++);
    if (top_ > maxTop_) maxTop_ = top_;
    return t;
  }
  // Constants are numbered from kConstBit while compiling; PlaceConstants
  // gives them the slots after the variables and moves the temporaries up.
  uint16_t Const(const core::Variant& v) {
    if (code_->constants.size() >= kMaxSlots) throw TooLarge{};
    code_->constants.push_back(v);
    return static_cast<uint16_t>(kConstBit | (code_->constants.size() - 1));
  }
  bool IsTemp(uint16_t x) const { return !(x & kConstBit) && x >= slots_; }

  // Calls `f` on every operand of `in` that names a slot, by the opcode
  // table.
  template <class F>
  static void ForEachSlot(TsqInstr& in, F f) {
    const TsqOpInfo& info = OpInfo(in.op);
    if (IsSlotRole(info.a)) f(in.a);
    if (IsSlotRole(info.b)) f(in.b);
    if (IsSlotRole(info.c)) f(in.c);
  }

  void PlaceConstants() {
    const uint32_t consts = static_cast<uint32_t>(code_->constants.size());
    auto slot = [this, consts](uint32_t& x) {
      if (x == kNoSlot) return;
      if (x & kConstBit)
        x = slots_ + (x & ~uint32_t{kConstBit});
      else if (x >= slots_)
        x += consts;
    };
    for (TsqInstr& in : code_->code) ForEachSlot(in, slot);
  }

  // Slots become byte offsets into the frame.
  void SlotsToOffsets() {
    auto offset = [](uint32_t& x) {
      if (x != kNoSlot) x *= sizeof(core::Variant);
    };
    for (TsqInstr& in : code_->code) ForEachSlot(in, offset);
  }

  // --- variables ----------------------------------------------------------

  // Where the variable's value is: a slot of this frame, or the variable's
  // storage reference (variables outside any frame and those of a main
  // frame: it follows the value when a frame takes it in or gives it back).
  // False: only the item itself knows (a local of an enclosing routine, a
  // property).
  bool Locate(TsqCustomVariable* v, uint16_t& slot, core::Variant* const*& addr) {
    addr = nullptr;
    const std::type_info& t = typeid(*v);
    if (t == typeid(TsqVariable) || t == typeid(TsqStringVariable)) {
      auto* var = static_cast<TsqVariable*>(v);
      const TsqFrameSlot& frame = var->FrameSlot();
      if (frame.base == ownBase_) {
        slot = static_cast<uint16_t>(frame.index);
        return true;
      }
      if (!frame.base || frame.global) {
        addr = var->Storage();
        return true;
      }
      return false;
    }
    if (t == typeid(TsqParamItem)) {
      const TsqFrameSlot& frame = static_cast<TsqParamItem*>(v)->FrameSlot();
      if (frame.base && frame.base == ownBase_) {
        slot = static_cast<uint16_t>(frame.index);
        return true;
      }
    }
    return false;
  }
  // The operand holding the variable's value: its slot, or a temporary it
  // is loaded into.
  bool ReadOperand(TsqCustomVariable* v, uint16_t& op) {
    core::Variant* const* addr;
    if (!Locate(v, op, addr)) return false;
    if (addr) {
      op = Temp();
      code_->code[Emit(TsqOp::Load, op)].ref = addr;
    }
    return true;
  }
  // Where a plain store to the variable goes (String variables convert, so
  // they keep their own SetValue).
  bool WriteTarget(TsqCustomVariable* v, uint16_t& slot, core::Variant* const*& addr) {
    if (!v || v->IsReadOnly()) return false;
    const std::type_info& t = typeid(*v);
    if (t != typeid(TsqVariable) && t != typeid(TsqParamItem)) return false;
    return Locate(v, slot, addr);
  }
  void SaveTo(uint16_t slot, core::Variant* const* addr, uint16_t from) {
    if (addr)
      code_->code[Emit(TsqOp::Save, 0, from)].ref = addr;
    else if (slot != from)
      Emit(TsqOp::Move, slot, from);
  }
  // Stores `from` into the variable, through its item when it has no fixed
  // place.
  void StoreVariable(TsqCustomVariable* v, uint16_t from) {
    uint16_t slot = 0;
    core::Variant* const* addr = nullptr;
    if (WriteTarget(v, slot, addr))
      SaveTo(slot, addr, from);
    else
      code_->code[Emit(TsqOp::Store, 0, from)].item = v;
  }
  // --- expressions --------------------------------------------------------

  uint16_t Eval(TsqCustomVariable* item) {
    const uint16_t t = Temp();
    EvalInto(item, t);
    return t;
  }
  void EvalInto(TsqCustomVariable* item, uint16_t dst) {
    code_->code[Emit(TsqOp::Eval, dst)].item = item;
  }

  // The operand holding the value: a variable or literal in place, or a
  // new temporary.
  uint16_t Value(TsqCustomExpression* e) {
    if (auto* x = dynamic_cast<TsqExpression*>(e)) {
      if (!x->Root()) return Const(core::Variant::MakeNull());
      return Value(x->Root());
    }
    if (auto* d = dynamic_cast<TsqVariableDesignator*>(e)) {
      uint16_t op;
      if (ReadOperand(d->Variable(), op)) return op;
    }
    if (auto* sub = dynamic_cast<TsqSubExpression*>(e)) return Value(sub->Part());
    if (auto* c = dynamic_cast<TsqCallDesignator*>(e)) {
      const uint16_t t = Temp();
      if (Call(*c, t)) return t;
      --top_;
    }
    return Eval(e);
  }
  void Into(TsqCustomExpression* e, uint16_t dst) {
    if (auto* x = dynamic_cast<TsqExpression*>(e); x && x->Root()) return Into(x->Root(), dst);
    if (auto* c = dynamic_cast<TsqCallDesignator*>(e); c && Call(*c, dst)) return;
    const uint32_t saved = top_;
    const uint16_t v = Value(e);
    top_ = saved;
    Emit(TsqOp::Move, dst, v);
  }

  // A literal or a variable read in place.
  bool Operand(TsqExpressionNode* n, uint16_t& op) {
    if (IsExpressionOperand(n)) {
      op = Const(n->Value());
      return true;
    }
    auto* d = dynamic_cast<TsqDesignatorNode*>(n);
    auto* vd = d ? dynamic_cast<TsqVariableDesignator*>(d->Designator()) : nullptr;
    return vd && ReadOperand(vd->Variable(), op);
  }

  uint16_t Value(TsqExpressionNode* n) {
    uint16_t op;
    if (Operand(n, op)) return op;
    const uint16_t t = Temp();
    Into(n, t);
    return t;
  }

  // Whether evaluating `n` runs nothing that could change a variable.
  bool Pure(TsqExpressionNode* n) {
    if (!n || IsExpressionOperand(n)) return true;
    if (auto* d = dynamic_cast<TsqDesignatorNode*>(n))
      return dynamic_cast<TsqVariableDesignator*>(d->Designator()) != nullptr;
    if (!dynamic_cast<TsqOperatorNode*>(n)) return false;
    return Pure(n->Left()) && Pure(n->Right());
  }

  static bool IntConstant(TsqExpressionNode* n, int32_t& k) {
    if (!n || !IsExpressionOperand(n)) return false;
    core::Variant v = n->Value();
    if (v.Type() != core::VarType::Integer) return false;
    k = static_cast<int32_t>(v.RawInt());
    return true;
  }

  // Both operands; the left one is copied first when the right one could
  // change it, since every operator reads its left operand first.
  void Operands(TsqExpressionNode* n, uint16_t& l, uint16_t& r) {
    l = Value(n->Left());
    if (!IsTemp(l) && !Pure(n->Right())) {
      const uint16_t t = Temp();
      Emit(TsqOp::Move, t, l);
      l = t;
    }
    r = Value(n->Right());
  }

  void Binary(TsqOp op, TsqExpressionNode* n, uint16_t dst) {
    const uint32_t saved = top_;
    uint16_t l, r;
    Operands(n, l, r);
    top_ = saved;
    Emit(op, dst, l, r);
  }

  // An operation with an immediate right operand when it is an Integer
  // literal (`rr` otherwise).
  void IntBinary(TsqOp rr, TsqOp rk, TsqExpressionNode* n, uint16_t dst) {
    int32_t k = 0;
    // 0 and -1 take the checked path (division by zero, MinInt div -1).
    const bool checked = rk == TsqOp::DivIntIK || rk == TsqOp::ModIK || rk == TsqOp::DivIntK ||
                         rk == TsqOp::ModK;
    if (IntConstant(n->Right(), k) && !(checked && (k == 0 || k == -1))) {
      const uint32_t saved = top_;
      const uint16_t l = Value(n->Left());
      top_ = saved;
      code_->code[Emit(rk, dst, l)].k = k;
      return;
    }
    Binary(rr, n, dst);
  }

  void Into(TsqExpressionNode* n, uint16_t dst) {
    auto* op = dynamic_cast<TsqOperatorNode*>(n);
    if (!op) {
      if (auto* d = dynamic_cast<TsqDesignatorNode*>(n))
        if (auto* c = dynamic_cast<TsqCallDesignator*>(d->Designator()); c && Call(*c, dst)) return;
      if (auto* d = dynamic_cast<TsqDesignatorNode*>(n))
        if (auto* vd = dynamic_cast<TsqVariableDesignator*>(d->Designator())) {
          uint16_t slot = 0;
          core::Variant* const* addr = nullptr;
          if (Locate(vd->Variable(), slot, addr) && addr) {
            code_->code[Emit(TsqOp::Load, dst)].ref = addr;
            return;
          }
        }
      uint16_t v;
      if (Operand(n, v)) {
        Emit(TsqOp::Move, dst, v);
        return;
      }
      return EvalInto(n, dst);
    }
    const bool ints = op->BothInteger();
    switch (op->Op()) {
      case TsqOperator::None:
      case TsqOperator::LeftBracket:
      case TsqOperator::RightBracket:
        if (!n->Left()) {
          Emit(TsqOp::Move, dst, Const(core::Variant::MakeNull()));
          return;
        }
        return Into(n->Left(), dst);
      case TsqOperator::Plus:
        return ints ? IntBinary(TsqOp::AddI, TsqOp::AddIK, n, dst)
                    : IntBinary(TsqOp::Add, TsqOp::AddK, n, dst);
      case TsqOperator::Minus:
        return ints ? IntBinary(TsqOp::SubI, TsqOp::SubIK, n, dst)
                    : IntBinary(TsqOp::Sub, TsqOp::SubK, n, dst);
      case TsqOperator::Mul:
        return ints ? IntBinary(TsqOp::MulI, TsqOp::MulIK, n, dst)
                    : IntBinary(TsqOp::Mul, TsqOp::MulK, n, dst);
      case TsqOperator::DivInt:
        return ints ? IntBinary(TsqOp::DivIntI, TsqOp::DivIntIK, n, dst)
                    : IntBinary(TsqOp::DivInt, TsqOp::DivIntK, n, dst);
      case TsqOperator::Mod:
        return ints ? IntBinary(TsqOp::ModI, TsqOp::ModIK, n, dst)
                    : IntBinary(TsqOp::Mod, TsqOp::ModK, n, dst);
      case TsqOperator::DivFloat:
        return Binary(TsqOp::DivFloat, n, dst);
      case TsqOperator::Less:
        return Binary(TsqOp::Lt, n, dst);
      case TsqOperator::LessEq:
        return Binary(TsqOp::Le, n, dst);
      case TsqOperator::Great:
        return Binary(TsqOp::Gt, n, dst);
      case TsqOperator::GreatEq:
        return Binary(TsqOp::Ge, n, dst);
      case TsqOperator::Eq:
        return Binary(TsqOp::Eq, n, dst);
      case TsqOperator::NonEq:
        return Binary(TsqOp::Ne, n, dst);
      case TsqOperator::Not:
      case TsqOperator::UnMinus: {
        const uint32_t saved = top_;
        const uint16_t v = Value(n->Left());
        top_ = saved;
        Emit(op->Op() == TsqOperator::Not ? TsqOp::Not : TsqOp::Neg, dst, v);
        return;
      }
      case TsqOperator::StrCat:
      case TsqOperator::Or:
      case TsqOperator::Xor:
      case TsqOperator::And:
      case TsqOperator::Shl:
      case TsqOperator::Shr:
      case TsqOperator::In:
      case TsqOperator::Is:
        return EvalInto(n, dst);
    }
  }

  static TsqOp ImmediateForm(TsqOp cmp) {
    return static_cast<TsqOp>(static_cast<int>(cmp) - static_cast<int>(TsqOp::JLt) +
                              static_cast<int>(TsqOp::JLtK));
  }

  // Jumps to the returned instructions' field a when the condition equals
  // `when`; falls through otherwise.
  void Branch(TsqCustomExpression* e, bool when, std::vector<size_t>& jumps) {
    auto* x = dynamic_cast<TsqExpression*>(e);
    if (x && x->Root()) return Branch(x->Root(), when, jumps);
    const uint32_t saved = top_;
    const uint16_t v = Value(e);
    top_ = saved;
    jumps.push_back(Emit(when ? TsqOp::JmpIf : TsqOp::JmpIfNot, 0, v));
  }

  void Branch(TsqExpressionNode* n, bool when, std::vector<size_t>& jumps) {
    auto* op = dynamic_cast<TsqOperatorNode*>(n);
    if (op) {
      TsqOp cmp = TsqOp::Nop;
      switch (op->Op()) {
        case TsqOperator::None:
        case TsqOperator::LeftBracket:
        case TsqOperator::RightBracket:
          if (n->Left()) return Branch(n->Left(), when, jumps);
          break;
        // The three-way comparison makes each test the exact opposite of
        // another: "not (a < b)" is "a >= b".
        case TsqOperator::Less:
          cmp = when ? TsqOp::JLt : TsqOp::JGe;
          break;
        case TsqOperator::LessEq:
          cmp = when ? TsqOp::JLe : TsqOp::JGt;
          break;
        case TsqOperator::Great:
          cmp = when ? TsqOp::JGt : TsqOp::JLe;
          break;
        case TsqOperator::GreatEq:
          cmp = when ? TsqOp::JGe : TsqOp::JLt;
          break;
        case TsqOperator::Eq:
          cmp = when ? TsqOp::JEq : TsqOp::JNe;
          break;
        case TsqOperator::NonEq:
          cmp = when ? TsqOp::JNe : TsqOp::JEq;
          break;
        case TsqOperator::And:
        case TsqOperator::Or:
          if (op->BothBoolean()) {
            // Short circuit: "a and b" jumps when false as soon as a is false.
            const bool isAnd = op->Op() == TsqOperator::And;
            if (isAnd != when) {
              Branch(n->Left(), when, jumps);
              Branch(n->Right(), when, jumps);
              return;
            }
            std::vector<size_t> skip;
            Branch(n->Left(), !when, skip);
            Branch(n->Right(), when, jumps);
            for (size_t s : skip) PatchA(s);
            return;
          }
          break;
        default:
          break;
      }
      int32_t k;
      if (cmp != TsqOp::Nop && IntConstant(n->Right(), k)) {
        const uint32_t saved = top_;
        const uint16_t l = Value(n->Left());
        top_ = saved;
        const size_t j = Emit(ImmediateForm(cmp), 0, l);
        code_->code[j].k = k;
        jumps.push_back(j);
        return;
      }
      if (cmp != TsqOp::Nop) {
        const uint32_t saved = top_;
        uint16_t l, r;
        Operands(n, l, r);
        top_ = saved;
        jumps.push_back(Emit(cmp, 0, l, r));
        return;
      }
    }
    const uint32_t saved = top_;
    const uint16_t v = Value(n);
    top_ = saved;
    jumps.push_back(Emit(when ? TsqOp::JmpIf : TsqOp::JmpIfNot, 0, v));
  }

  // A call of a script routine: arguments go to consecutive slots at the top
  // of the frame, where the callee's frame will start. `dst` kNoSlot: the
  // result is not wanted. False when the call has a shape left to the tree.
  bool Call(TsqCallDesignator& d, uint16_t dst) {
    TsqDesignatorItem& item = d.Items()[0];
    TsqProcVariable* proc = item.proc;
    const size_t argc = item.Args.size();
    if (!proc || item.macro || argc != static_cast<size_t>(proc->ParamCount())) return false;
    const uint32_t saved = top_;
    // With var parameters the result waits while they are written back.
    const uint16_t result = item.varParams ? Temp() : dst;
    const uint16_t base = static_cast<uint16_t>(top_);
    for (size_t k = 0; k < argc; ++k) {
      const uint16_t slot = Temp();
      Into(item.Args[k].get(), slot);
      top_ = slot + 1u;
    }
    const size_t call = Emit(TsqOp::Call, base, result, static_cast<uint16_t>(argc));
    code_->code[call].proc = proc;
    if (item.varParams) {
      for (size_t k = 0; k < argc; ++k) {
        TsqCustomExpression* arg = item.Args[k].get();
        if (!proc->Params(static_cast<int>(k))->IsVarParam() || !arg->IsAssignable()) continue;
        const uint16_t from = static_cast<uint16_t>(base + k);
        uint16_t slot = 0;
        core::Variant* const* addr = nullptr;
        if (WriteTarget(LoneVariable(arg), slot, addr))
          SaveTo(slot, addr, from);
        else
          code_->code[Emit(TsqOp::Store, 0, from)].item = arg;
      }
      if (dst != kNoSlot) Emit(TsqOp::Move, dst, result);
    }
    top_ = saved;
    return true;
  }

  // --- statements ---------------------------------------------------------

  void Statements(TsqStatementList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      [[maybe_unused]] const uint32_t before = top_;
      Statement(*static_cast<TsqStatement*>(list.Items(i)));
      assert(top_ == before && "a statement gives back its temporaries");
    }
  }

  void Exec(TsqStatement& s) {
    const size_t at = Emit(TsqOp::Exec, 0, kNoSlot, kNoSlot);
    code_->code[at].stmt = &s;
    if (!loops_.empty()) loops_.back().execs.push_back(at);
  }

  void Statement(TsqStatement& s) {
    const std::type_info& t = typeid(s);
    if (t == typeid(TsqAssignmentStmt)) return Assignment(static_cast<TsqAssignmentStmt&>(s));
    if (t == typeid(TsqCompoundAssignStmt)) return Compound(static_cast<TsqCompoundAssignStmt&>(s));
    if (t == typeid(TsqCallStmt)) return CallStatement(static_cast<TsqCallStmt&>(s));
    if (t == typeid(TsqIfStmt)) return If(static_cast<TsqIfStmt&>(s));
    if (t == typeid(TsqWhileStmt)) return While(static_cast<TsqWhileStmt&>(s));
    if (t == typeid(TsqRepeatStmt)) return Repeat(static_cast<TsqRepeatStmt&>(s));
    if (t == typeid(TsqForStmt)) return For(static_cast<TsqForStmt&>(s));
    if (t == typeid(TsqVbForStmt)) return VbFor(static_cast<TsqVbForStmt&>(s));
    if (t == typeid(TsqCppForStmt)) return CppFor(static_cast<TsqCppForStmt&>(s));
    if (t == typeid(TsqExitStmt)) {
      Mark(&s);
      Emit(TsqOp::Ret);
      return;
    }
    if ((t == typeid(TsqBreakStmt) || t == typeid(TsqContinueStmt)) && !loops_.empty()) {
      Mark(&s);
      const size_t j = Emit(TsqOp::Jmp);
      (t == typeid(TsqBreakStmt) ? loops_.back().breaks : loops_.back().continues).push_back(j);
      return;
    }
    // The tree statement reports its own line.
    Exec(s);
  }

  void Assignment(TsqAssignmentStmt& s) {
    Mark(&s);
    uint16_t slot = 0;
    core::Variant* const* addr = nullptr;
    const bool fixed = WriteTarget(s.targetVar_, slot, addr);
    if (fixed && !addr) return Into(s.expr_.get(), slot);
    const uint32_t saved = top_;
    const uint16_t v = Value(s.expr_.get());
    top_ = saved;
    if (fixed) return SaveTo(slot, addr, v);
    TsqCustomVariable* target = s.targetVar_;
    if (!target) target = s.target_.get();
    code_->code[Emit(TsqOp::Store, 0, v)].item = target;
  }

  // The right side first, then the target is read, changed and written.
  void Compound(TsqCompoundAssignStmt& s) {
    uint16_t to = 0;
    core::Variant* const* addr = nullptr;
    if (!WriteTarget(s.targetVar_, to, addr)) return Exec(s);
    Mark(&s);
    const uint32_t saved = top_;
    const uint16_t v = Value(s.expr_.get());
    if (addr) {
      to = Temp();
      code_->code[Emit(TsqOp::Load, to)].ref = addr;
    }
    top_ = saved;
    TsqOp op = TsqOp::AddTo;
    switch (s.op_) {
      case TsqCompoundAssignStmt::Plus:
        op = TsqOp::AddTo;
        break;
      case TsqCompoundAssignStmt::Minus:
        op = TsqOp::SubTo;
        break;
      case TsqCompoundAssignStmt::Mul:
        op = TsqOp::MulTo;
        break;
      case TsqCompoundAssignStmt::Div:
        op = TsqOp::DivTo;
        break;
    }
    Emit(op, to, v);
    if (addr) SaveTo(0, addr, to);
  }

  void CallStatement(TsqCallStmt& s) {
    if (s.counter_) {
      uint16_t to = 0;
      core::Variant* const* addr = nullptr;
      if (!WriteTarget(s.counter_, to, addr)) return Exec(s);
      Mark(&s);
      const uint32_t saved = top_;
      if (addr) {
        to = Temp();
        code_->code[Emit(TsqOp::Load, to)].ref = addr;
      }
      code_->code[Emit(TsqOp::Incr, to)].k = s.increment_;
      if (addr) SaveTo(0, addr, to);
      top_ = saved;
      return;
    }
    if (!s.modificator_.empty()) return Exec(s);
    Mark(&s);
    if (auto* c = dynamic_cast<TsqCallDesignator*>(s.designator_.get()); c && Call(*c, kNoSlot))
      return;
    const uint32_t saved = top_;
    Eval(s.designator_.get());
    top_ = saved;
  }

  void If(TsqIfStmt& s) {
    Mark(&s);
    std::vector<size_t> toElse;
    Branch(s.condition_.get(), false, toElse);
    Statements(s.then_);
    if (s.else_.Count() == 0) {
      for (size_t j : toElse) PatchA(j);
      return;
    }
    const size_t toEnd = Emit(TsqOp::Jmp);
    for (size_t j : toElse) PatchA(j);
    Statements(s.else_);
    PatchA(toEnd);
  }

  // Patches the loop's break and continue jumps and the fallback
  // statements' targets.
  void EndLoop(uint16_t continueAt) {
    assert(!loops_.empty() && "a loop ends once");
    Loop loop = std::move(loops_.back());
    loops_.pop_back();
    const uint16_t end = Here();
    for (size_t j : loop.breaks) code_->code[j].a = end;
    for (size_t j : loop.continues) code_->code[j].a = continueAt;
    for (size_t j : loop.execs) {
      code_->code[j].b = end;
      code_->code[j].c = continueAt;
    }
  }

  void While(TsqWhileStmt& s) {
    Mark(&s);
    const size_t toTest = Emit(TsqOp::Jmp);
    const uint16_t body = Here();
    loops_.emplace_back();
    Statements(s.body_);
    PatchA(toTest);
    const uint16_t test = Here();
    std::vector<size_t> back;
    Branch(s.condition_.get(), true, back);
    for (size_t j : back) code_->code[j].a = body;
    EndLoop(test);
  }

  void Repeat(TsqRepeatStmt& s) {
    Mark(&s);
    Emit(TsqOp::Nop);  // the body's first line is not the loop's
    const uint16_t body = Here();
    loops_.emplace_back();
    Statements(s.body_);
    const uint16_t test = Here();
    std::vector<size_t> back;
    // Runs again while the condition is not what ends it.
    Branch(s.condition_.get(), s.inverse_, back);
    for (size_t j : back) code_->code[j].a = body;
    EndLoop(test);
  }

  void SetLoopVariable(TsqCustomVariable* v, uint16_t from) { StoreVariable(v, from); }

  void For(TsqForStmt& s) {
    CountedFor(s, s.variable_, s.start_.get(), s.end_.get(), s.down_, s.body_);
  }

  // A loop over a range fixed before the first round: the count is taken
  // once and the variable set from the counter each round.
  void CountedFor(TsqStatement& s, TsqCustomVariable* variable, TsqCustomExpression* start,
                  TsqCustomExpression* end, bool down, TsqStatementList& body) {
    const uint32_t saved = top_;
    const uint16_t current = Temp(), count = Temp();  // adjacent
    Into(start, current);
    Into(end, count);
    Mark(&s);
    // A variable of the frame is set by the loop instructions themselves.
    uint16_t slot = kNoSlot;
    core::Variant* const* addr = nullptr;
    if (!WriteTarget(variable, slot, addr) || addr) slot = kNoSlot;
    const size_t prep = Emit(TsqOp::ForPrep, current, slot);
    code_->code[prep].k = down ? 1 : 0;
    const uint16_t first = Here();
    loops_.emplace_back();
    if (slot == kNoSlot) SetLoopVariable(variable, current);
    Statements(body);
    const uint16_t step = Here();
    const size_t loop = Emit(TsqOp::ForLoop, current, slot, first);
    code_->code[loop].k = down ? -1 : 1;
    code_->code[prep].c = Here();
    EndLoop(step);
    top_ = saved;
  }

  static bool IntLiteral(TsqCustomExpression* e, int32_t& k) {
    auto* x = dynamic_cast<TsqExpression*>(e);
    return x && IntConstant(x->Root(), k);
  }

  void VbFor(TsqVbForStmt& s) {
    // Integer literal bounds and a step of 1 or -1 compare and step the same
    // as a counted loop.
    int32_t from, to, unit = 1;
    if (IntLiteral(s.start_.get(), from) && IntLiteral(s.end_.get(), to) &&
        (!s.step_ || IntLiteral(s.step_.get(), unit)) && (unit == 1 || unit == -1))
      return CountedFor(s, s.variable_, s.start_.get(), s.end_.get(), unit < 0, s.body_);
    const uint32_t saved = top_;
    const uint16_t current = Temp(), last = Temp(), step = Temp(), negative = Temp();
    Into(s.start_.get(), current);
    Into(s.end_.get(), last);
    if (s.step_)
      Into(s.step_.get(), step);
    else
      Emit(TsqOp::Move, step, Const(core::Variant(int32_t{1})));
    Mark(&s);
    Emit(TsqOp::Lt, negative, step, Const(core::Variant(int32_t{0})));
    const uint16_t test = Here();
    const size_t exit = Emit(TsqOp::VbForTest, current);
    loops_.emplace_back();
    SetLoopVariable(s.variable_, current);
    Statements(s.body_);
    const uint16_t next = Here();
    Emit(TsqOp::VbForStep, current, 0, test);
    code_->code[exit].c = Here();
    EndLoop(next);
    top_ = saved;
  }

  void CppFor(TsqCppForStmt& s) {
    Mark(&s);
    Statements(s.init_);
    const size_t toTest = Emit(TsqOp::Jmp);
    const uint16_t body = Here();
    loops_.emplace_back();
    Statements(s.body_);
    const uint16_t step = Here();
    Statements(s.step_);
    PatchA(toTest);
    if (s.condition_) {
      std::vector<size_t> back;
      Branch(s.condition_.get(), true, back);
      for (size_t j : back) code_->code[j].a = body;
    } else {
      Emit(TsqOp::Jmp, body);
    }
    EndLoop(step);
  }

  std::unique_ptr<TsqCode> code_;
  core::Variant* const* ownBase_ = nullptr;
  uint32_t slots_ = 0, top_ = 0, maxTop_ = 0;
  size_t marked_ = SIZE_MAX;
  std::vector<Loop> loops_;
};

bool TreeOnly() {
  static const bool treeOnly = [] {
    const char* v = std::getenv("SQ_TREE_ONLY");
    return v && *v && std::string_view(v) != "0";
  }();
  return treeOnly;
}

std::unique_ptr<TsqCode> CompileCode(TsqStatementList& body, TsqScript& script,
                                     TsqProcVariable* proc) {
  if (TreeOnly()) return nullptr;
  ++script.codeBuilds_;
  std::unique_ptr<TsqCode> code = TsqCodeCompiler(script, proc).Build(body);
  if (code && VerifyingCode()) CheckCompiledCode(*code);
  return code;
}

}  // namespace sq
