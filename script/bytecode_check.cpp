// Checking and listing compiled code, both driven by the opcode table: the
// verifier holds every operand to its role (slots inside the frame and never
// a constant where written, jumps inside the code), the listing prints each
// operand by its role.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <typeinfo>

#include "script/bytecode.h"
#include "script/custom_expression.h"
#include "script/proc_variable.h"
#include "script/script.h"
#include "script/statement.h"
#include "script/statements.h"
#include "script/variables.h"

namespace sq {

namespace {

// Slot operands hold byte offsets, so a slot index is the offset divided by this size.
constexpr uint32_t kSlotBytes = sizeof(core::Variant);

// These are the opcodes whose immediate k is a divisor.
bool Divisor(TsqOp op) {
  return op == TsqOp::DivIntIK || op == TsqOp::ModIK || op == TsqOp::DivIntK || op == TsqOp::ModK;
}

// How many slots field a covers.
uint32_t SpanOf(const TsqInstr& in) {
  const TsqOpInfo& info = OpInfo(in.op);
  // A span of 0 in the table means field c counts the slots. A Call with c = 3 at slot s covers s,
  // s+1 and s+2.
  return info.span ? info.span : in.c;
}

class Verifier {
 public:
  explicit Verifier(const TsqCode& code) : code_(code) {}

  std::string Run() {
    const size_t n = code_.code.size();
    const size_t consts = code_.constants.size();
    // Problems accumulate rather than stopping at the first, so an empty code reports this and
    // still runs the remaining checks.
    if (n == 0 || code_.code.back().op != TsqOp::Ret) Problem("the code does not end in Ret");
    if (code_.lines.size() != n)
      Problem("the line table has " + std::to_string(code_.lines.size()) + " entries for " +
              std::to_string(n) + " instructions");
    // The constants are copied into constBase.. when a frame starts, so the whole run must fit
    // below frameSize.
    if (code_.constBase + consts > code_.frameSize)
      Problem("the constants (slots " + std::to_string(code_.constBase) + ".." +
              std::to_string(code_.constBase + consts) + ") do not fit in the frame of " +
              std::to_string(code_.frameSize) + " slots");
    // Instructions are all one size: every index is an instruction start, so
    // a jump inside the code lands on one.
    for (at_ = 0; at_ < n; ++at_) Instruction(code_.code[at_]);
    // The result is an empty string when nothing was found.
    return std::move(problems_);
  }

 private:
  void Problem(const std::string& what) { problems_ += what + "\n"; }
  void At(const TsqInstr& in, const std::string& what) {
    const uint8_t op = static_cast<uint8_t>(in.op);
    // An opcode past Ret has no table entry, so it is named by its number rather than by indexing
    // OpInfo out of range.
    const std::string name = op <= static_cast<uint8_t>(TsqOp::Ret)
                                 ? OpInfo(in.op).name
                                 : "opcode " + std::to_string(op);
    Problem(std::to_string(at_) + " " + name + ": " + what);
  }

  void Instruction(const TsqInstr& in) {
    // Without a table entry the roles are unknown, so the fields of such an instruction are not
    // checked.
    if (static_cast<uint8_t>(in.op) > static_cast<uint8_t>(TsqOp::Ret)) return At(in, "unknown");
    const TsqOpInfo& info = OpInfo(in.op);
    // Only field a can span more than one slot. Fields b and c are always checked as single slots.
    Field(in, 'a', in.a, info.a, SpanOf(in));
    Field(in, 'b', in.b, info.b, 1);
    Field(in, 'c', in.c, info.c, 1);
    switch (info.extra) {
      case TsqExtra::None:
      case TsqExtra::Imm:
        break;
      case TsqExtra::Ref:
        if (!in.ref) At(in, "no variable address");
        break;
      case TsqExtra::Item:
        if (!in.item) At(in, "no item");
        break;
      case TsqExtra::Stmt:
        if (!in.stmt) At(in, "no statement");
        break;
      case TsqExtra::Proc:
        if (!in.proc)
          At(in, "no routine");
        else if (static_cast<uint32_t>(in.proc->ParamCount()) != in.c)
          At(in, std::to_string(in.c) + " arguments for " + std::to_string(in.proc->ParamCount()) +
                     " parameters");
        break;
    }
    // Division by an immediate 0 or -1 needs the checked forms.
    if (Divisor(in.op) && (in.k == 0 || in.k == -1))
      At(in, "divides by the immediate " + std::to_string(in.k));
    // ForPrep's k is a flag (1 counts down) and ForLoop's k is a step of plus or minus one. Any
    // other value is reported.
    if ((in.op == TsqOp::ForPrep && in.k != 0 && in.k != 1) ||
        (in.op == TsqOp::ForLoop && in.k != 1 && in.k != -1))
      At(in, "step " + std::to_string(in.k));
  }

  void Field(const TsqInstr& in, char field, uint32_t v, TsqRole role, uint32_t span) {
    const std::string name = std::string("field ") + field;
    switch (role) {
      case TsqRole::None:
        // Unused fields must stay 0, matching the default-constructed instruction.
        if (v != 0) At(in, name + " is unused but holds " + std::to_string(v));
        return;
      case TsqRole::Count:
        // A Count field, such as Call's c, is a number and is not checked here; its span is
        // checked through field a.
        return;
      case TsqRole::Target:
      case TsqRole::TargetOpt:
        // kNoSlot in Exec's break or continue field means there is no enclosing loop.
        if (role == TsqRole::TargetOpt && v == kNoSlot) return;
        if (v >= code_.code.size())
          At(in, name + " jumps to " + std::to_string(v) + ", outside the code of " +
                     std::to_string(code_.code.size()) + " instructions");
        return;
      case TsqRole::WriteOpt:
        // kNoSlot means the result is not wanted. Any other value is checked as an ordinary slot.
        if (v == kNoSlot) return;
        [[fallthrough]];
      case TsqRole::Read:
      case TsqRole::Write:
      case TsqRole::Update:
        break;
    }
    // An offset that is not a whole number of slots would land inside a value.
    if (v % kSlotBytes != 0) return At(in, name + " is not a slot offset: " + std::to_string(v));
    const uint32_t slot = v / kSlotBytes;
    // The whole span must fit. In a frame of 10 slots, a Call at slot 8 with three arguments uses
    // 8..11 and is reported.
    if (slot + span > code_.frameSize)
      return At(in, name + " uses slots " + std::to_string(slot) + ".." +
                        std::to_string(slot + span) + ", outside the frame of " +
                        std::to_string(code_.frameSize) + " slots");
    const uint32_t constEnd = code_.constBase + static_cast<uint32_t>(code_.constants.size());
    // Any written range that overlaps the constants is reported, while reads may touch them. With
    // constBase 4 and two constants, a span of 2 at slot 3 overlaps and reports slot 4.
    if (role != TsqRole::Read && slot < constEnd && slot + span > code_.constBase)
      At(in, name + " writes constant slot " +
                 std::to_string(slot < code_.constBase ? code_.constBase : slot));
  }

  const TsqCode& code_;
  size_t at_ = 0;
  std::string problems_;
};

// --- listing ---------------------------------------------------------------

std::string ValueText(const core::Variant& v) {
  switch (v.Type()) {
    case core::VarType::Empty:
      return "Unassigned";
    case core::VarType::Null:
      return "Null";
    default:
      break;
  }
  // Strings are quoted so they stand apart from numbers in the listing. Arrays are shown only as
  // "array".
  if (v.IsString()) return "'" + v.ToString() + "'";
  if (v.IsArray()) return "array";
  try {
    // Some values may not convert to text; for those the listing prints "value" instead of
    // failing.
    return v.ToString();
  } catch (const std::exception&) {
    return "value";
  }
}

class Lister {
 public:
  Lister(const TsqCode& code, const TsqCodeNames& names) : code_(code), names_(names) {}

  std::string Run() {
    const size_t consts = code_.constants.size();
    // The named count is constBase, since named slots precede the constants. Temporaries are
    // whatever follows the constants.
    out_ += "frame " + std::to_string(code_.frameSize) +
            " slots: " + std::to_string(code_.constBase) + " named, " + std::to_string(consts) +
            " constants, " + std::to_string(code_.frameSize - code_.constBase - consts) +
            " temporaries\n";
    for (size_t i = 0; i < code_.code.size(); ++i) {
      // A line table shorter than the code is tolerated here, though the verifier reports it.
      if (i < code_.lines.size() && code_.lines[i])
        out_ += "  ; statement at " + code_.lines[i]->SourcePos() + "\n";
      Instruction(i, code_.code[i]);
    }
    return std::move(out_);
  }

 private:
  std::string Slot(uint32_t offset) const {
    const uint32_t slot = offset / kSlotBytes;
    const uint32_t constEnd = code_.constBase + static_cast<uint32_t>(code_.constants.size());
    // Slots below constBase print their name when one is known, otherwise sN.
    if (slot < code_.constBase) {
      if (slot < names_.slots.size() && !names_.slots[slot].empty()) return names_.slots[slot];
      return "s" + std::to_string(slot);
    }
    if (slot < constEnd) return ValueText(code_.constants[slot - code_.constBase]);
    // Temporaries are numbered from the end of the constants. With constBase 3 and two constants,
    // slot 6 prints as t1.
    return "t" + std::to_string(slot - constEnd);
  }
  std::string Span(uint32_t offset, uint32_t span) const {
    // A Call with no arguments spans 0 slots and prints as "()".
    if (span == 0) return "()";
    if (span == 1) return Slot(offset);
    return Slot(offset) + ".." + Slot(offset + (span - 1) * kSlotBytes);
  }
  std::string NameOf(const void* p, const char* otherwise) const {
    auto it = names_.objects.find(p);
    return it != names_.objects.end() ? it->second : otherwise;
  }

  void Instruction(size_t at, const TsqInstr& in) {
    std::string line = std::to_string(at);
    // The index is right-aligned in five columns.
    line.insert(0, line.size() < 5 ? 5 - line.size() : 0, ' ');
    const TsqOpInfo& info = OpInfo(in.op);
    line += "  ";
    line += info.name;
    std::vector<std::string> ops;
    const TsqRole roles[] = {info.a, info.b, info.c};
    const uint32_t fields[] = {in.a, in.b, in.c};
    for (int f = 0; f < 3; ++f) {
      const uint32_t v = fields[f];
      switch (roles[f]) {
        case TsqRole::None:
        case TsqRole::Count:
          break;
        case TsqRole::Target:
          ops.push_back("-> " + std::to_string(v));
          break;
        case TsqRole::TargetOpt:
          // Exec's break and continue targets, set inside a loop only.
          if (v != kNoSlot)
            ops.push_back((f == 1 ? "break -> " : "continue -> ") + std::to_string(v));
          break;
        case TsqRole::WriteOpt:
          ops.push_back(v == kNoSlot ? "-" : Slot(v));
          break;
        case TsqRole::Read:
        case TsqRole::Write:
        case TsqRole::Update:
          // Only field a can span several slots, so only it prints as a range.
          ops.push_back(f == 0 ? Span(v, SpanOf(in)) : Slot(v));
          break;
      }
    }
    switch (info.extra) {
      case TsqExtra::None:
        break;
      case TsqExtra::Imm:
        ops.push_back("#" + std::to_string(in.k));
        break;
      case TsqExtra::Ref:
        ops.push_back("&" + NameOf(in.ref, "variable"));
        break;
      case TsqExtra::Item:
        ops.push_back("[" + NameOf(in.item, "expression") + "]");
        break;
      case TsqExtra::Stmt:
        ops.push_back("[statement at " + (in.stmt ? in.stmt->SourcePos() : std::string("?")) + "]");
        break;
      case TsqExtra::Proc:
        ops.push_back(NameOf(in.proc, "routine"));
        break;
    }
    if (!ops.empty()) {
      // Operands start at column 18, or one space after a longer opcode name.
      line.resize(std::max<size_t>(line.size() + 1, 18), ' ');
      for (size_t i = 0; i < ops.size(); ++i) line += (i ? ", " : "") + ops[i];
    }
    out_ += line + "\n";
  }

  const TsqCode& code_;
  const TsqCodeNames& names_;
  std::string out_;
};

bool IsFrameVariable(const std::type_info& t) {
  // typeid compares exact types, so classes derived from these two do not count as frame
  // variables.
  return t == typeid(TsqVariable) || t == typeid(TsqStringVariable);
}

// Names of the slots of `code` and of every item up the script chain.
TsqCodeNames NamesFor(const TsqCode& code) {
  TsqCodeNames names;
  // Only the named slots below constBase get entries.
  names.slots.resize(code.constBase);
  // The walk goes from the code's own script outward. emplace keeps the first name stored for an
  // address, so an inner script's name wins.
  for (const TsqScript* s = code.script; s; s = s->Parent()) {
    for (int i = 0; i < s->Count(); ++i) {
      auto* v = dynamic_cast<TsqCustomVariable*>(s->Items(i));
      if (!v) continue;
      names.objects.emplace(v, v->Name());
      const std::type_info& t = typeid(*v);
      const TsqFrameSlot* frame = nullptr;
      if (IsFrameVariable(t)) {
        auto* var = static_cast<TsqVariable*>(v);
        // Load and Save operands are looked up by this address, the variable's stored reference.
        names.objects.emplace(&var->MutableStored(), v->Name());
        frame = &var->FrameSlot();
      } else if (t == typeid(TsqParamItem)) {
        frame = &static_cast<TsqParamItem*>(v)->FrameSlot();
      }
      // Only the code's own script names slots; variables of outer scripts are reached by
      // reference, not by slot. The first name set for a slot is kept.
      if (s == code.script && frame && frame->base && frame->index < names.slots.size() &&
          names.slots[frame->index].empty())
        names.slots[frame->index] = v->Name();
    }
  }
  return names;
}

void ListRoutines(TsqScript& script, std::string& out) {
  for (int i = 0; i < script.Count(); ++i) {
    auto* proc = dynamic_cast<TsqProcVariable*>(script.Items(i));
    // A routine listed in this script but declared by another is skipped, so each routine is
    // listed once under its declaring script.
    if (!proc || proc->Declaring() != &script) continue;
    out +=
        "\n" + std::string(proc->IsFunction() ? "function " : "procedure ") + proc->Name() + ": ";
    if (const TsqCode* code = proc->Code())
      out += ListCode(*code, NamesFor(*code));
    else
      out += "runs on the statement tree\n";
    // The recursion lists the routines nested inside each routine.
    ListRoutines(proc->LocalScript(), out);
  }
}

}  // namespace

std::string VerifyCode(const TsqCode& code) {
  return Verifier(code).Run();
}

bool VerifyingCode() {
#ifndef NDEBUG
  return true;
#else
  // The static initializer reads the environment variable once per process; later changes to it
  // have no effect.
  static const bool verify = [] {
    const char* v = std::getenv("SQ_VERIFY_CODE");
    return v && *v && std::string_view(v) != "0";
  }();
  return verify;
#endif
}

void CheckCompiledCode(const TsqCode& code) {
  const std::string problems = VerifyCode(code);
  // Passing code returns silently.
  if (problems.empty()) return;
  // Wrong code would read or write outside its frame: stop here, with the
  // listing, rather than run it.
  std::fprintf(stderr, "compiled code failed verification:\n%s%s", problems.c_str(),
               ListCode(code, NamesFor(code)).c_str());
  // Verification failure ends the process after the problems and the listing are written to
  // stderr.
  std::abort();
}

std::string ListCode(const TsqCode& code, const TsqCodeNames& names) {
  return Lister(code, names).Run();
}

std::string ListScriptCode(TsqScript& script) {
  std::string out = "main program: ";
  // Without compiled main code, the main program is reported as running on the statement tree.
  if (const TsqCode* code = script.CompiledMain())
    out += ListCode(*code, NamesFor(*code));
  else
    out += "runs on the statement tree\n";
  ListRoutines(script, out);
  return out;
}

}  // namespace sq
