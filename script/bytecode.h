// TsqCode: a routine (or a main program) compiled from its statement tree to
// a register bytecode. Every operand is a frame slot: parameters or the main
// program's variables, locals, Result, then the code's constants (copied in
// when the frame starts), then temporaries. Variables outside the frame are
// read and written through their storage reference (Load, Save), which
// follows the value when a main frame takes it in or gives it back. Statement
// starts are kept in a line table beside the instructions; a hook is called
// from it only while one reaches the script.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/variant.h"

namespace sq {

class TsqCustomVariable;
class TsqProcVariable;
class TsqScript;
class TsqStatement;
class TsqStatementList;
class TsqFrameStack;

enum class TsqOp : uint8_t {
  Nop,
  Move,      // a := b
  Jmp,       // to a
  JmpIf,     // to a when b is true
  JmpIfNot,  // to a when b is false
  // Variant arithmetic: a := b op c, Integer and Double inline.
  Add,
  Sub,
  Mul,
  DivFloat,
  DivInt,
  Mod,
  // Declared Integer on both sides: wraps at 32 bits.
  AddI,
  SubI,
  MulI,
  DivIntI,
  ModI,
  // The same with the right operand an immediate k.
  AddIK,
  SubIK,
  MulIK,
  DivIntIK,
  ModIK,
  // Variant arithmetic with the right operand an Integer immediate k.
  AddK,
  SubK,
  MulK,
  DivIntK,
  ModK,
  // a := (b op c) as a Boolean.
  Lt,
  Le,
  Gt,
  Ge,
  Eq,
  Ne,
  // Compare and branch: to a when (b op c) holds.
  JLt,
  JLe,
  JGt,
  JGe,
  JEq,
  JNe,
  // The same against an Integer immediate k.
  JLtK,
  JLeK,
  JGtK,
  JGeK,
  JEqK,
  JNeK,
  Not,
  Neg,
  // a := a op b of a compound assignment (the right side already read).
  AddTo,
  SubTo,
  MulTo,
  DivTo,
  Load,       // a := **ref
  Save,       // **ref := b
  Eval,       // a := item->Value()
  Store,      // item->SetValue(b)
  Exec,       // a statement the bytecode does not express; b, c: break and continue targets
  Call,       // script routine: arguments in a..a+c-1, result to b
  Incr,       // a := a + k (++ and --)
  // Counted loops: a current, a+1 count left; b the loop variable's slot or
  // kNoSlot (then the body sets it).
  ForPrep,    // a: from -> current, a+1: to -> count; to c when empty; k: 1 down; b := a
  ForLoop,    // count down a+1; while some are left a += k, b := a and to c
  VbForTest,  // a current, a+1 last, a+3 descending: to c when past the end
  VbForStep,  // a += a+2 and to c
  Ret,
};

// Slot operands are byte offsets into the frame once the code is built.
struct TsqInstr {
  TsqOp op = TsqOp::Nop;
  uint32_t a = 0, b = 0, c = 0;
  union {
    int32_t k;
    TsqCustomVariable* item;
    TsqStatement* stmt;
    TsqProcVariable* proc;
    core::Variant* const* ref;  // a variable's storage reference (Load, Save)
  };
  TsqInstr() : item(nullptr) {}
};

constexpr uint16_t kNoSlot = 0xFFFF;

class TsqCode {
 public:
  std::vector<TsqInstr> code;
  // Statement starting at each instruction, or null: the line table.
  std::vector<TsqStatement*> lines;
  // Copied into slots constBase.. of each frame before the code runs.
  std::vector<core::Variant> constants;
  uint32_t constBase = 0;
  TsqScript* script = nullptr;  // whose run flags the code obeys
  uint32_t frameSize = 0;       // slots: parameters, locals, constants and temporaries
  // script->ItemsStamp() when compiled: the code holds while it is the same.
  uint64_t stamp = 0;
};

// True when the environment variable SQ_TREE_ONLY is set (and not "0"):
// every routine and main program then runs on its statement tree, so that
// tests can hold the two executors to the same results.
bool TreeOnly();

// Compiles a statement list; null when it holds what the bytecode cannot
// express (then the tree runs it). `proc` is the routine whose frame slots
// the variables name, or null for a main program.
std::unique_ptr<TsqCode> CompileCode(TsqStatementList& body, TsqScript& script,
                                     TsqProcVariable* proc);

// Puts the constants into a new frame.
inline void PrimeFrame(const TsqCode& code, core::Variant* frame) {
  core::Variant* to = frame + code.constBase;
  for (const core::Variant& c : code.constants) *to++ = c;
}

// Runs compiled code on `frame` until it returns.
void RunCode(const TsqCode& code, core::Variant* frame, TsqFrameStack& stack);

}  // namespace sq
