// The files the survey program reads, so that nothing it writes replaces one.
#pragma once

#include <string>
#include <vector>

#include "core/file_guards.h"

namespace app {

// The settings file, the embedded database (when the connection settings
// loaded name one that exists) and the print template of the current folder.
std::vector<core::RunInput> RunInputs();

// Why the program may not write `output` (it is one of RunInputs, a database
// or a template), or empty when it may.
std::string RefuseOutput(const std::string& output);

}  // namespace app
