// qdr script FILE [--language NAME] [--dump]: compiles and runs a script file
// with the runtime library, or lists its bytecode.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qdr {

extern const char kScriptUsage[];

// Exit codes: 0 done, 1 compile error (line:column: message on `err`),
// 2 run-time error (its message on `err`), 3 usage or file error. With
// --dump the program is compiled, not run, and the listing of its main
// program and routines goes to `out`.
int RunScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qdr
