// Checking the expressions of a memo text before the memo editor closes, the
// way the report evaluates them: names the report answers itself (dataset
// fields, variables, system variables) are looked up, the rest is compiled by
// the report's expression cache with the report's objects registered.
#pragma once

#include <string>

namespace report {
class TqdrReport;
}

namespace designer {

// Empty when every expression between `delimiters` ("[,]") in `text` is
// sound; else the first error's text. `runCopy` is a report prepared for
// running (PreviewCopy), whose script gets the report's objects here.
std::string CheckMemoText(report::TqdrReport& runCopy, const std::string& text,
                          const std::string& delimiters);

}  // namespace designer
