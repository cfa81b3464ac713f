// The script command of qdr.
#include "script_command.h"

#include <ostream>

#include "core/command_line.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "script/bytecode.h"
#include "script/classes_module.h"
#include "script/dialogs_module.h"
#include "script/script.h"
#include "script/system_module.h"

namespace qdr {

const char kScriptUsage[] = "usage: qdr script FILE [--language NAME] [--dump]\n";

// Parses the arguments, reads the script and compiles it, then either lists its code (--dump) or
// executes it. Exit 3 means a usage error or unreadable file, 1 a compile or listing error, 2 an
// exception during execution, and 0 success.
int RunScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The syntax is VuredeVizivo unless --language names another.
  std::string file, language = "VuredeVizivo";
  bool dump = false;
  auto usage = [&err](const std::string& problem) {
    err << "qdr script: " << problem << "\n" << kScriptUsage;
    return 3;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dump") {
      dump = true;
    } else if (args[i] == "--language") {
      // --language writes its value straight into language; a missing value is a usage error.
      if (std::string problem = core::TakeOptionValue(args, i, language); !problem.empty())
        return usage(problem);
    } else if (args[i].rfind("--", 0) == 0) {
      return usage("unknown option " + args[i]);
    } else if (file.empty()) {
      file = args[i];
    } else {
      return usage("one script file only: " + file + ", " + args[i]);
    }
  }
  if (file.empty()) return usage("no script file given");
  std::string text;
  try {
    // Reading is capped at core::kMaxScriptFileBytes, and any read failure exits 3.
    text = core::ReadInputFile(file, core::kMaxScriptFileBytes, "Script");
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }

  // The modules are registered before the script is created and compiled.
  sq::RegisterSystemModule();
  sq::RegisterClassesModule();
  sq::RegisterFormsModule();
  sq::RegisterDialogsModule();
  sq::TsqScript script;
  script.SetSyntaxType(language);
  script.SetExtendedIdentChars(true);
  script.SetText(text);
  try {
    script.AddRTTI();
    if (!script.Compile()) {
      // Prints the error position and message, followed by the unit in parentheses when one is
      // named.
      err << script.ErrorPos() << ": " << script.ErrorMsg();
      if (!script.ErrorUnit().empty()) err << " (" << script.ErrorUnit() << ")";
      err << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    err << core::MessageOf(e) << "\n";
    return 1;
  }
  // --dump stops after compiling: the code is listed to out and never executed.
  if (dump) {
    try {
      out << sq::ListScriptCode(script) << std::flush;
    } catch (const std::exception& e) {
      err << core::MessageOf(e) << "\n";
      return 1;
    }
    return 0;
  }
  try {
    script.Execute();
  } catch (const std::exception& e) {
    err << core::MessageOf(e) << "\n";
    return 2;
  }
  return 0;
}

}  // namespace qdr
