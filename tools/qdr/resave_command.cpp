// The resave command of qdr.
#include "resave_command.h"

#include <QGuiApplication>
#include <filesystem>
#include <ostream>

#include "core/error.h"
#include "core/file_guards.h"
#include "engine/report_runtime.h"
#include "render_command.h"
#include "report/report.h"

namespace qdr {

const char kResaveUsage[] =
    "usage: qdr resave IN.qr3 OUT.qr3\n"
    "  Loads the template IN, writes every error collected while loading to stderr\n"
    "  and saves the template as OUT (OUT may be IN).\n"
    "  Exit status: 0 saved, 1 IN is not a template that can be read, 3 usage or file error.\n";

// --help or -h is honoured only as the sole argument. Otherwise any argument starting with "--" is
// unknown, and exactly IN and OUT must remain; for example, "IN OUT EXTRA" gives "give only IN and
// OUT".
int RunResaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kResaveUsage;
    return 0;
  }
  std::string problem;
  for (const std::string& a : args)
    if (problem.empty() && a.rfind("--", 0) == 0) problem = "unknown option " + a;
  if (problem.empty() && args.size() != 2)
    problem = args.size() < 2 ? "give the template IN and the file OUT" : "give only IN and OUT";
  if (!problem.empty()) {
    err << "qdr resave: " << problem << "\n" << kResaveUsage;
    return 3;
  }
  const std::string& input = args[0];
  const std::string& output = args[1];
  // OUT may be IN (the template saved in place), never a database.
  if (std::string refusal = core::OutputRefusal(output, {}, core::OutputKinds::kDatabase);
      !refusal.empty()) {
    err << "qdr resave: " << refusal << "\n";
    return 3;
  }
  // IN must be an existing regular file, checked before any GUI application is created; a
  // directory or a missing path exits 3.
  if (!std::filesystem::is_regular_file(input)) {
    err << "qdr: Cannot open file \"" << input << "\"\n";
    return 3;
  }
  auto app = MakeApplication();
  report::TqdrReport report;
  report.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
  // A load that throws prints the errors collected so far before its message and exits 1. A load
  // that completes with errors prints them, and the template is still saved.
  try {
    report.LoadFromFile(input, true);
  } catch (const std::exception& e) {
    for (const std::string& line : report.Errors()) err << line << "\n";
    err << "qdr: " << input << ": " << core::MessageOf(e) << "\n";
    return 1;
  }
  for (const std::string& line : report.Errors()) err << line << "\n";
  try {
    // A failed save exits 3, as a file error rather than an unreadable template.
    report.SaveToFile(output);
  } catch (const std::exception& e) {
    err << "qdr: " << core::MessageOf(e) << "\n";
    return 3;
  }
  return 0;
}

}  // namespace qdr
