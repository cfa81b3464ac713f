// Event handler procedures in a report script: finding them by name and
// writing a new one, header and empty body, the way the script's language
// writes a procedure with the event's parameters.
#pragma once

#include <string>
#include <vector>

#include "script/routine_text.h"

namespace designer {

// One parameter of an event handler: the engine passes them in this order.
using TqdrEventParam = sq::TsqRoutineParam;
// The parameters the engine or a dialog passes to a handler of `event`
// ("OnBeforePrint", "OnKeyDown"...); `senderClass` types the sender.
std::vector<TqdrEventParam> EventParams(const std::string& event, const std::string& senderClass);

// The procedures and functions declared at the top level of `script`, in
// order (comments and strings passed over). Empty for an unknown language.
std::vector<std::string> ScriptProcedures(const std::string& language, const std::string& script);

// Where a handler is, or was just written.
struct TqdrHandlerPlace {
  std::string script;  // the script, with the new procedure when one was written
  int bodyLine = 0;    // 1-based line inside the procedure's body
  bool added = false;
};
// Finds the procedure `name` in `script`, or writes it: before the main
// block in VuredeVizivo and D++Azirez, at the end in VazerUdorid and JScript.
// Throws for a language without a grammar or a name that is no identifier.
TqdrHandlerPlace EnsureHandler(const std::string& language, const std::string& script,
                               const std::string& name, const std::string& event,
                               const std::string& senderClass);

// The languages a report's script may be written in.
const std::vector<std::string>& ScriptLanguages();
// The empty main program of a language ("begin\r\n\r\nend." in VuredeVizivo,
// braces in D++Azirez, nothing in VazerUdorid and JScript).
std::string EmptyMainProgram(const std::string& language);
// Whether `script` is that empty program (white space aside).
bool IsEmptyMainProgram(const std::string& language, const std::string& script);

}  // namespace designer
