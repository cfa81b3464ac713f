// The last line of defence of each program's main: an exception that nothing
// else caught becomes a message in words on stderr and an exit status, never
// an abort; unfinished output files are removed on the way out.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

namespace core {

// "PROGRAM: message" for the exception being handled (core::MessageOf's words:
// exhausted memory is "Out of memory"); "unknown error" for a non-standard one.
std::string UncaughtMessage(const char* program, std::exception_ptr error);

// From here on, std::terminate (an exception escaping a thread, a noexcept
// function or an event loop that cannot pass it on) writes UncaughtMessage,
// removes unfinished temporary files and ends the process with `code`.
void InstallTerminateMessage(const char* program, int code);

// A display to open windows on, or a Qt platform chosen explicitly
// (QT_QPA_PLATFORM, e.g. offscreen); without one Qt aborts the process.
bool HasDisplay();

// Runs main's body; an exception escaping it is written as UncaughtMessage
// and gives `code`.
template <class Fn>
int RunGuarded(const char* program, int code, Fn&& body) {
  InstallTerminateMessage(program, code);
  try {
    return body();
  } catch (...) {
    const std::string message = UncaughtMessage(program, std::current_exception());
    std::fputs(message.c_str(), stderr);
    return code;
  }
}

}  // namespace core
