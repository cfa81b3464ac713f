// The survey program: an admin command, batch printing, or (no arguments)
// the window program survey-window beside it. This executable links no widget
// library, so `survey print` runs on machines and sessions without a display.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/admin_commands.h"
#include "app/batch_export.h"
#include "app/batch_print.h"
#include "app/display_check.h"
#include "app/password.h"
#include "core/program_guard.h"

namespace {

// Printed to stdout for --help and to stderr after every usage error.
const char kUsage[] =
    "usage: survey                          start the program (login, main window)\n"
    "       survey print ...                print survey forms without a window (survey print "
    "--help)\n"
    "       survey export ...               write the statistics rows to Excel or CSV (survey "
    "export --help)\n"
    "       survey password encode TEXT     print the scrambled form of TEXT\n"
    "       survey password decode TEXT     print the clear form of a scrambled TEXT\n"
    "       survey settings ...             write the settings file (survey settings --help)\n"
    "       survey check                    say whether the clerk's road works on this desktop\n"
    "       survey --help                   show this text\n";

// Returns 2 for usage errors, apart from the 1 this file returns when the window program cannot
// start.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "survey: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// argv[2] is the mode and argv[3] the text. The mode is checked before the count, so "survey
// password foo" reports the mode, while "survey password encode" reports that one text is needed.
int PasswordCommand(int argc, char** argv) {
  if (argc < 3) return Usage("password needs encode or decode and a text");
  if (std::strcmp(argv[2], "encode") != 0 && std::strcmp(argv[2], "decode") != 0)
    return Usage(std::string("password ") + argv[2] + ": give encode or decode");
  if (argc != 4) return Usage(std::string("password ") + argv[2] + " takes one text");
  std::string out = std::strcmp(argv[2], "encode") == 0 ? app::EncodePassword(argv[3])
                                                        : app::DecodePassword(argv[3]);
  std::printf("%s\n", out.c_str());
  return 0;
}

// Replaces this process with survey-window from the same folder.
int StartWindowProgram(char** argv) {
  // Checked before anything is started, so a session without a display gets the plain message
  // instead of a failure from the window program.
  if (!core::HasDisplay()) {
    std::fputs(app::kNoDisplayMessage, stderr);
    return 1;
  }
  std::error_code error;
  // /proc/self/exe gives the real executable even when the program was started through PATH or a
  // symlink, so survey-window is looked for beside that file.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "survey: cannot find the program's folder: %s\n", error.message().c_str());
    return 1;
  }
  const std::string window = (self.parent_path() / "survey-window").string();
  // The new program receives its own path as argv[0]; window stays alive until execv because it is
  // a local of this call.
  argv[0] = const_cast<char*>(window.c_str());
  // execv returns only on failure; on success, this process image is replaced and nothing after it
  // runs.
  execv(window.c_str(), argv);
  std::fprintf(stderr, "survey: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
  return 1;
}

// Only argv[1] is matched here, and each command gets the full argc and argv and reads the rest
// itself. With no arguments, the window program starts.
int Run(int argc, char** argv) {
  if (argc >= 2) {
    if (std::strcmp(argv[1], "password") == 0) return PasswordCommand(argc, argv);
    if (std::strcmp(argv[1], "print") == 0) return app::RunBatchPrint(argc, argv);
    if (std::strcmp(argv[1], "export") == 0) return app::RunBatchExport(argc, argv);
    if (std::strcmp(argv[1], "settings") == 0) return app::RunSettingsCommand(argc, argv);
    if (std::strcmp(argv[1], "check") == 0) return app::RunCheckCommand(argc, argv);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    return Usage(std::string("unknown command \"") + argv[1] + "\"");
  }
  return StartWindowProgram(argv);
}

}  // namespace

int main(int argc, char** argv) {
  return core::RunGuarded("survey", 1, [&] { return Run(argc, argv); });
}
