// TsqCode: a routine (or a main program) compiled from its statement tree to
// a register bytecode. Every operand is a frame slot: parameters or the main
// program's variables, locals, Result, then the code's constants (copied in
// when the frame starts), then temporaries. Variables outside the frame are
// read and written through their storage reference (Load, Save), which
// follows the value when a main frame takes it in or gives it back. Statement
// starts are kept in a line table beside the instructions; a hook is called
// from it only while one reaches the script.
#pragma once

#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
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

// What an operand field (a, b or c) of an instruction holds.
enum class TsqRole : uint8_t {
  None,       // unused, 0
  Read,       // a slot the instruction reads
  Write,      // a slot it writes
  Update,     // a slot it reads and writes
  WriteOpt,   // a slot it writes, or kNoSlot (the value is not wanted)
  Target,     // an instruction index to jump to
  TargetOpt,  // an instruction index, or kNoSlot (no enclosing loop)
  Count,      // a number: how many slots field a spans (Call's arguments)
};

// What the instruction's union holds.
enum class TsqExtra : uint8_t { None, Imm, Ref, Item, Stmt, Proc };

// One opcode's description: the single statement of what its operands are.
// The compiler moves slots by it, the verifier checks by it and the listing
// prints by it. `span` is how many consecutive slots field a covers (0: as
// many as field c says).
struct TsqOpInfo {
  TsqOp op;
  const char* name;
  TsqRole a, b, c;
  TsqExtra extra;
  uint8_t span;
};

namespace op_table {
using R = TsqRole;
using X = TsqExtra;
// clang-format off
inline constexpr TsqOpInfo kOps[] = {
    {TsqOp::Nop,       "Nop",       R::None,   R::None,      R::None,      X::None, 1},
    {TsqOp::Move,      "Move",      R::Write,  R::Read,      R::None,      X::None, 1},
    {TsqOp::Jmp,       "Jmp",       R::Target, R::None,      R::None,      X::None, 1},
    {TsqOp::JmpIf,     "JmpIf",     R::Target, R::Read,      R::None,      X::None, 1},
    {TsqOp::JmpIfNot,  "JmpIfNot",  R::Target, R::Read,      R::None,      X::None, 1},
    {TsqOp::Add,       "Add",       R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Sub,       "Sub",       R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Mul,       "Mul",       R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::DivFloat,  "DivFloat",  R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::DivInt,    "DivInt",    R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Mod,       "Mod",       R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::AddI,      "AddI",      R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::SubI,      "SubI",      R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::MulI,      "MulI",      R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::DivIntI,   "DivIntI",   R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::ModI,      "ModI",      R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::AddIK,     "AddIK",     R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::SubIK,     "SubIK",     R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::MulIK,     "MulIK",     R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::DivIntIK,  "DivIntIK",  R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::ModIK,     "ModIK",     R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::AddK,      "AddK",      R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::SubK,      "SubK",      R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::MulK,      "MulK",      R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::DivIntK,   "DivIntK",   R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::ModK,      "ModK",      R::Write,  R::Read,      R::None,      X::Imm,  1},
    {TsqOp::Lt,        "Lt",        R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Le,        "Le",        R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Gt,        "Gt",        R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Ge,        "Ge",        R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Eq,        "Eq",        R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::Ne,        "Ne",        R::Write,  R::Read,      R::Read,      X::None, 1},
    {TsqOp::JLt,       "JLt",       R::Target, R::Read,      R::Read,      X::None, 1},
    {TsqOp::JLe,       "JLe",       R::Target, R::Read,      R::Read,      X::None, 1},
    {TsqOp::JGt,       "JGt",       R::Target, R::Read,      R::Read,      X::None, 1},
    {TsqOp::JGe,       "JGe",       R::Target, R::Read,      R::Read,      X::None, 1},
    {TsqOp::JEq,       "JEq",       R::Target, R::Read,      R::Read,      X::None, 1},
    {TsqOp::JNe,       "JNe",       R::Target, R::Read,      R::Read,      X::None, 1},
    {TsqOp::JLtK,      "JLtK",      R::Target, R::Read,      R::None,      X::Imm,  1},
    {TsqOp::JLeK,      "JLeK",      R::Target, R::Read,      R::None,      X::Imm,  1},
    {TsqOp::JGtK,      "JGtK",      R::Target, R::Read,      R::None,      X::Imm,  1},
    {TsqOp::JGeK,      "JGeK",      R::Target, R::Read,      R::None,      X::Imm,  1},
    {TsqOp::JEqK,      "JEqK",      R::Target, R::Read,      R::None,      X::Imm,  1},
    {TsqOp::JNeK,      "JNeK",      R::Target, R::Read,      R::None,      X::Imm,  1},
    {TsqOp::Not,       "Not",       R::Write,  R::Read,      R::None,      X::None, 1},
    {TsqOp::Neg,       "Neg",       R::Write,  R::Read,      R::None,      X::None, 1},
    {TsqOp::AddTo,     "AddTo",     R::Update, R::Read,      R::None,      X::None, 1},
    {TsqOp::SubTo,     "SubTo",     R::Update, R::Read,      R::None,      X::None, 1},
    {TsqOp::MulTo,     "MulTo",     R::Update, R::Read,      R::None,      X::None, 1},
    {TsqOp::DivTo,     "DivTo",     R::Update, R::Read,      R::None,      X::None, 1},
    {TsqOp::Load,      "Load",      R::Write,  R::None,      R::None,      X::Ref,  1},
    {TsqOp::Save,      "Save",      R::None,   R::Read,      R::None,      X::Ref,  1},
    {TsqOp::Eval,      "Eval",      R::Write,  R::None,      R::None,      X::Item, 1},
    {TsqOp::Store,     "Store",     R::None,   R::Read,      R::None,      X::Item, 1},
    {TsqOp::Exec,      "Exec",      R::None,   R::TargetOpt, R::TargetOpt, X::Stmt, 1},
    {TsqOp::Call,      "Call",      R::Update, R::WriteOpt,  R::Count,     X::Proc, 0},
    {TsqOp::Incr,      "Incr",      R::Update, R::None,      R::None,      X::Imm,  1},
    {TsqOp::ForPrep,   "ForPrep",   R::Update, R::WriteOpt,  R::Target,    X::Imm,  2},
    {TsqOp::ForLoop,   "ForLoop",   R::Update, R::WriteOpt,  R::Target,    X::Imm,  2},
    {TsqOp::VbForTest, "VbForTest", R::Read,   R::None,      R::Target,    X::None, 4},
    {TsqOp::VbForStep, "VbForStep", R::Update, R::None,      R::Target,    X::None, 3},
    {TsqOp::Ret,       "Ret",       R::None,   R::None,      R::None,      X::None, 1},
};
// clang-format on
constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kOps); ++i)
    if (static_cast<size_t>(kOps[i].op) != i) return false;
  return std::size(kOps) == static_cast<size_t>(TsqOp::Ret) + 1;
}
static_assert(InOrder(), "one entry per opcode, in the order of TsqOp");
}  // namespace op_table

constexpr const TsqOpInfo& OpInfo(TsqOp op) {
  return op_table::kOps[static_cast<uint8_t>(op)];
}
constexpr bool IsSlotRole(TsqRole r) {
  return r == TsqRole::Read || r == TsqRole::Write || r == TsqRole::Update ||
         r == TsqRole::WriteOpt;
}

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

// The problems of compiled code by the opcode table, one line each, or
// empty: every slot operand inside the frame (and no constant written),
// every jump inside the code, every pointer operand set, immediates the
// handlers rely on, the code ending in Ret.
std::string VerifyCode(const TsqCode& code);
// Whether CompileCode verifies what it builds: always in debug builds, and
// when SQ_VERIFY_CODE is set and not "0" (the test suite sets it).
bool VerifyingCode();
// Aborts with the problems and the listing when the code fails VerifyCode.
void CheckCompiledCode(const TsqCode& code);

// Names for a listing: of the frame's named slots (parameters, locals,
// Result, main-program variables) by slot, and of items, variable addresses
// and routines by address.
struct TsqCodeNames {
  std::vector<std::string> slots;
  std::unordered_map<const void*, std::string> objects;
};
// One line per instruction: index, opcode name, operands by role (slots by
// name, constants by value, tN temporaries, -> jump targets, #immediates),
// with the line table's statement starts between them.
std::string ListCode(const TsqCode& code, const TsqCodeNames& names);
// The listing of a compiled script's main program and of each routine,
// compiling them as a run would.
std::string ListScriptCode(TsqScript& script);

// Puts the constants into a new frame.
inline void PrimeFrame(const TsqCode& code, core::Variant* frame) {
  assert(code.constBase + code.constants.size() <= code.frameSize && "constants outside the frame");
  core::Variant* to = frame + code.constBase;
  for (const core::Variant& c : code.constants) *to++ = c;
}

// Runs compiled code on `frame` until it returns.
void RunCode(const TsqCode& code, core::Variant* frame, TsqFrameStack& stack);

}  // namespace sq
