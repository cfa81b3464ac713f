// Linked into every test program: the bytecode each test compiles goes
// through the verifier (script/bytecode.h, VerifyingCode), whether ctest or
// a person starts the program. Set before main; SQ_VERIFY_CODE=0 turns it off.
#include <cstdlib>

namespace {
const int kVerifyCode = setenv("SQ_VERIFY_CODE", "1", 0);
}  // namespace
