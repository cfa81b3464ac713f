// The bytecode verifier on deliberately broken code, one row per fault: it
// names the instruction and what is wrong. Sound code compiled from every
// language passes, and the test suite runs the verifier after every
// compilation (SQ_VERIFY_CODE).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language_fixture.h"
#include "script/bytecode.h"

namespace {

using sq::TsqCode;
using sq::TsqInstr;
using sq::TsqOp;

// Operands are byte offsets into the frame, so slot n is n × kSlot. An operand that is not a
// multiple, such as 3, is rejected as not a slot offset.
constexpr uint32_t kSlot = sizeof(core::Variant);

// Fills only the a, b and c fields; rows that need the immediate k or a statement set them
// afterwards.
TsqInstr I(TsqOp op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
  TsqInstr in;
  in.op = op;
  in.a = a;
  in.b = b;
  in.c = c;
  return in;
}

// A frame of 2 named slots, 1 constant (slot 2) and 2 temporaries.
TsqCode Code(std::vector<TsqInstr> instrs) {
  // One null line entry per instruction keeps the line table as long as the code.
  TsqCode code;
  code.code = std::move(instrs);
  code.lines.assign(code.code.size(), nullptr);
  code.constants.push_back(core::Variant(int32_t{5}));
  // With constBase 2 and frameSize 5, slots 0 and 1 are named, slot 2 holds the constant 5, and
  // slots 3 and 4 are temporaries.
  code.constBase = 2;
  code.frameSize = 5;
  return code;
}

// Only its address is used, as a non-null statement pointer, so that Exec passes the statement
// check and the jump field is checked.
core::Variant someValue;

struct BrokenCase {
  const char* name;
  std::function<TsqCode()> make;
  const char* problem;  // a line of the verifier's answer; empty: sound
};

// Slot ranges in the messages run up to but not including the end: a Move at slot 5 reports 5..6,
// one slot past a frame of slots 0 to 4. ForPrep uses two slots, and Call uses as many slots from
// a as its field c says: 3 gives 3..6. A jump to 2 in two-instruction code already lies outside.
const BrokenCase kCases[] = {
    {"Sound",
     [] {
       TsqCode c = Code({I(TsqOp::Move, 3 * kSlot, 2 * kSlot), I(TsqOp::JLtK, 0, 3 * kSlot),
                         I(TsqOp::AddTo, 0, 4 * kSlot),
                         I(TsqOp::ForPrep, 3 * kSlot, sq::kNoSlot, 4), I(TsqOp::Ret)});
       c.code[1].k = 7;
       return c;
     },
     ""},
    {"JumpPastTheEnd",
     [] {
       return Code({I(TsqOp::Jmp, 9), I(TsqOp::Ret)});
     },
     "0 Jmp: field a jumps to 9, outside the code of 2 instructions"},
    {"ConditionalJumpPastTheEnd",
     [] {
       return Code({I(TsqOp::JLt, 2, 0, kSlot), I(TsqOp::Ret)});
     },
     "0 JLt: field a jumps to 2, outside the code of 2 instructions"},
    {"SlotOutsideTheFrame",
     [] {
       return Code({I(TsqOp::Move, 5 * kSlot, 0), I(TsqOp::Ret)});
     },
     "0 Move: field a uses slots 5..6, outside the frame of 5 slots"},
    {"ReadOutsideTheFrame",
     [] {
       return Code({I(TsqOp::Add, 0, kSlot, 40 * kSlot), I(TsqOp::Ret)});
     },
     "0 Add: field c uses slots 40..41, outside the frame of 5 slots"},
    {"SpanOutsideTheFrame",
     [] {
       return Code({I(TsqOp::ForPrep, 4 * kSlot, sq::kNoSlot, 1), I(TsqOp::Ret)});
     },
     "0 ForPrep: field a uses slots 4..6, outside the frame of 5 slots"},
    {"WritesAConstant",
     [] {
       return Code({I(TsqOp::Move, 2 * kSlot, 0), I(TsqOp::Ret)});
     },
     "0 Move: field a writes constant slot 2"},
    {"SpanOverAConstant",
     [] {
       return Code({I(TsqOp::VbForStep, kSlot, 0, 0), I(TsqOp::Ret)});
     },
     "0 VbForStep: field a writes constant slot 2"},
    {"NotASlotOffset",
     [] {
       return Code({I(TsqOp::Move, 0, 3), I(TsqOp::Ret)});
     },
     "0 Move: field b is not a slot offset: 3"},
    {"UnusedFieldSet", [] { return Code({I(TsqOp::Ret, 1)}); },
     "0 Ret: field a is unused but holds 1"},
    {"NoReturnAtTheEnd", [] { return Code({I(TsqOp::Nop)}); }, "the code does not end in Ret"},
    {"EmptyCode", [] { return Code({}); }, "the code does not end in Ret"},
    {"LineTableTooShort",
     [] {
       TsqCode c = Code({I(TsqOp::Nop), I(TsqOp::Ret)});
       c.lines.pop_back();
       return c;
     },
     "the line table has 1 entries for 2 instructions"},
    {"ConstantsOutsideTheFrame",
     [] {
       TsqCode c = Code({I(TsqOp::Ret)});
       c.frameSize = 2;
       return c;
     },
     "the constants (slots 2..3) do not fit in the frame of 2 slots"},
    {"UnknownOpcode",
     [] {
       return Code({I(static_cast<TsqOp>(200)), I(TsqOp::Ret)});
     },
     "0 opcode 200: unknown"},
    {"LoadWithoutAddress",
     [] {
       return Code({I(TsqOp::Load, 3 * kSlot), I(TsqOp::Ret)});
     },
     "0 Load: no variable address"},
    {"EvalWithoutItem",
     [] {
       return Code({I(TsqOp::Eval, 3 * kSlot), I(TsqOp::Ret)});
     },
     "0 Eval: no item"},
    {"ExecWithoutStatement",
     [] {
       return Code({I(TsqOp::Exec, 0, sq::kNoSlot, sq::kNoSlot), I(TsqOp::Ret)});
     },
     "0 Exec: no statement"},
    {"ExecBreakPastTheEnd",
     [] {
       TsqCode c = Code({I(TsqOp::Exec, 0, 7, sq::kNoSlot), I(TsqOp::Ret)});
       c.code[0].stmt = reinterpret_cast<sq::TsqStatement*>(&someValue);
       return c;
     },
     "0 Exec: field b jumps to 7, outside the code of 2 instructions"},
    {"CallWithoutRoutine",
     [] {
       return Code({I(TsqOp::Call, 3 * kSlot, sq::kNoSlot, 1), I(TsqOp::Ret)});
     },
     "0 Call: no routine"},
    {"ArgumentsOutsideTheFrame",
     [] {
       return Code({I(TsqOp::Call, 3 * kSlot, sq::kNoSlot, 3), I(TsqOp::Ret)});
     },
     "0 Call: field a uses slots 3..6, outside the frame of 5 slots"},
    {"DividesByImmediateZero",
     [] {
       TsqCode c = Code({I(TsqOp::DivIntIK, 3 * kSlot, 0), I(TsqOp::Ret)});
       c.code[0].k = 0;
       return c;
     },
     "0 DivIntIK: divides by the immediate 0"},
    {"ModByImmediateMinusOne",
     [] {
       TsqCode c = Code({I(TsqOp::ModK, 3 * kSlot, 0), I(TsqOp::Ret)});
       c.code[0].k = -1;
       return c;
     },
     "0 ModK: divides by the immediate -1"},
    {"CountedLoopStep",
     [] {
       TsqCode c = Code({I(TsqOp::ForLoop, 3 * kSlot, sq::kNoSlot, 0), I(TsqOp::Ret)});
       c.code[0].k = 2;
       return c;
     },
     "0 ForLoop: step 2"},
};

// Each row of kCases becomes one test instance.
class BrokenCode : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenCode, VerifierSaysWhatIsWrong) {
  // Problems come back as lines each ending in a newline, and an empty string means sound code. A
  // row passes when its expected text ends one of those lines.
  const std::string problems = sq::VerifyCode(GetParam().make());
  const std::string expected = GetParam().problem;
  if (expected.empty())
    EXPECT_EQ(problems, "");
  else
    EXPECT_NE(problems.find(expected + "\n"), std::string::npos) << problems;
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenCode, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every operand of the table names its role: PlaceConstants moves exactly
// the slot operands, so a constant read by any operand lands on its slot.
TEST(OpTable, OneEntryPerOpcodeWithAName) {
  // Walks every opcode value from 0 to Ret, so Ret must be the last opcode. Each entry must carry
  // its own opcode and a non-empty name.
  for (int op = 0; op <= static_cast<int>(TsqOp::Ret); ++op) {
    const sq::TsqOpInfo& info = sq::OpInfo(static_cast<TsqOp>(op));
    EXPECT_EQ(static_cast<int>(info.op), op);
    EXPECT_TRUE(info.name && *info.name);
  }
}

TEST(Verifier, RunsAfterEveryCompilationInTheTests) {
  // Every test program sets SQ_VERIFY_CODE (tests/verify_code_env.cpp);
  // without it the rows of the language suites would not be verified.
  EXPECT_TRUE(sq::VerifyingCode());
}

TEST(VerifierDeathTest, BrokenCodeStopsWithTheProblemAndTheListing) {
  // The same jump-past-the-end code as the JumpPastTheEnd row.
  TsqCode broken = Code({I(TsqOp::Jmp, 9), I(TsqOp::Ret)});
  // The process must die with the header, the problem line and a listing that shows the jump
  // target as "-> 9".
  EXPECT_DEATH(sq::CheckCompiledCode(broken),
               "compiled code failed verification:\n0 Jmp: field a jumps to 9.*\n.*0  Jmp +-> 9");
}

// Compiled code of each language, main program and routines, passes.
struct SoundCase {
  const char* language;
  const char* text;
};

// Each row sets up its own language before the test body runs.
class SoundCode : public sqtest::LanguageFixture, public ::testing::WithParamInterface<SoundCase> {
 protected:
  void SetUp() override { SetUpLanguage(GetParam().language); }
};

TEST_P(SoundCode, ListingOfEveryRoutinePasses) {
  script_.SetText(GetParam().text);
  ASSERT_TRUE(script_.Compile()) << script_.ErrorMsg();
  // The listing must not mention a statement tree, must begin with the main program's frame and
  // must contain the routine F.
  const std::string listing = sq::ListScriptCode(script_);
  EXPECT_EQ(listing.find("statement tree"), std::string::npos) << listing;
  // rfind at position 0 works as a starts-with test.
  EXPECT_EQ(listing.rfind("main program: frame", 0), 0u) << listing;
  EXPECT_NE(listing.find("\nfunction F: frame"), std::string::npos) << listing;
  ASSERT_NE(script_.CompiledMain(), nullptr);
  // The main program's compiled code also passes the verifier directly.
  EXPECT_EQ(sq::VerifyCode(*script_.CompiledMain()), "");
}

const SoundCase kSound[] = {
    {"VuredeVizivo",
     "function F(n: Integer): Integer; var i: Integer; begin Result := 0; "
     "for i := 1 to n do Result := Result + i end;\r\nbegin Log(F(4)) end."},
    {"D++Azirez",
     "int F(int n) { int r = 0; for (int i = 1; i <= n; i++) r = r + i; return r; }\r\n"
     "{ Log(F(4)); }"},
    {"VazerUdorid",
     "FUNCTION F(n AS Integer) AS Integer\r\n  DIM i AS Integer, r AS Integer\r\n"
     "  FOR i = 1 TO n\r\n    r = r + i\r\n  NEXT\r\n  RETURN r\r\nEND FUNCTION\r\nLog(F(4))"},
};

INSTANTIATE_TEST_SUITE_P(Languages, SoundCode, ::testing::ValuesIn(kSound), [](const auto& info) {
  // The name is cut at the first '+', since "D++Azirez" is not a valid test name. Names without
  // '+' are kept whole, because substr up to npos takes the rest.
  std::string n = info.param.language;
  return n.substr(0, n.find('+'));
});

}  // namespace
