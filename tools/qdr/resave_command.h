// qdr resave IN.qr3 OUT.qr3: loads a template, lists the errors collected
// while loading, and saves it again in the library's own form.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qdr {

extern const char kResaveUsage[];

// Exit codes: 0 saved (collected errors on `err`), 1 not a template the
// library can read, 3 usage or file error. OUT is only replaced when complete.
int RunResaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qdr
