// Uncaught exceptions turned into messages and exit statuses.
#include "core/program_guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "core/unfinished_files.h"

namespace core {

namespace {

const char* gProgram = "";
int gCode = 1;

[[noreturn]] void TerminateWithMessage() {
  // Out of memory may be why we are here: the message is built without
  // allocating when it has to.
  std::exception_ptr error = std::current_exception();
  try {
    const std::string message = UncaughtMessage(gProgram, error);
    std::fputs(message.c_str(), stderr);
  } catch (...) {
    static const char kFallback[] = ": Out of memory\n";
    std::fputs(gProgram, stderr);
    std::fputs(kFallback, stderr);
  }
  std::fflush(stderr);
  RemoveUnfinishedFiles();
  ::_exit(gCode);
}

}  // namespace

std::string UncaughtMessage(const char* program, std::exception_ptr error) {
  std::string text = "unknown error";
  if (!error) {
    text = "internal error";
  } else {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      text = MessageOf(e);
    } catch (...) {
    }
  }
  return std::string(program) + ": " + text + "\n";
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void InstallTerminateMessage(const char* program, int code) {
  gProgram = program;
  gCode = code;
  std::set_terminate(TerminateWithMessage);
}

}  // namespace core
