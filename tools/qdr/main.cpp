// qdr: the report library's command-line tool. Each command is one function.
#include <iostream>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/program_guard.h"
#include "render_command.h"
#include "resave_command.h"
#include "script_command.h"

namespace {

// The first argument selects the command and the rest are passed to it unchanged. A missing or
// unknown command prints all usage texts to stderr and returns 3, while --help or -h prints them
// to stdout and returns 0. The pages command shares the render usage text.
int Run(int argc, char** argv) {
  // Dates read and print as in the program (2011.05.13).
  core::ApplyProcessDateFormats();
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? std::string() : args[0];
  // With no arguments, rest is built from end to end and so is empty.
  const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
  if (command == "script") return qdr::RunScriptCommand(rest, std::cout, std::cerr);
  if (command == "render") return qdr::RunRenderCommand(rest, std::cerr);
  if (command == "pages") return qdr::RunPagesCommand(rest, std::cerr);
  if (command == "resave") return qdr::RunResaveCommand(rest, std::cout, std::cerr);
  const bool help = command == "--help" || command == "-h";
  if (!help)
    std::cerr << "qdr: " << (command.empty() ? "no command given" : "unknown command " + command)
              << "\n";
  (help ? std::cout : std::cerr) << qdr::kScriptUsage << qdr::kRenderUsage << qdr::kResaveUsage;
  return help ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  return core::RunGuarded("qdr", 1, [&] { return Run(argc, argv); });
}
