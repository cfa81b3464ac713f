// Guards around the files a run reads and writes: inputs are read only from
// regular files of a bounded size (a device or a pipe would never end), and an
// output may not name one of the run's inputs, a database or a template.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// Largest files read whole. Checked before reading.
constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t{16} << 20;
constexpr std::uintmax_t kMaxScriptFileBytes = std::uintmax_t{16} << 20;
constexpr std::uintmax_t kMaxTemplateFileBytes = std::uintmax_t{256} << 20;
constexpr std::uintmax_t kMaxPreparedFileBytes = std::uintmax_t{2} << 30;

// Throws Error when `name` is not a regular file (following links) or is
// larger than `maxBytes`; `what` names the kind of file in the message
// ("Settings file", "Template"). A missing file says "Cannot open file".
void CheckInputFile(const std::string& name, std::uintmax_t maxBytes, const char* what);
// The whole file after CheckInputFile; a file that grew past the limit while
// it was read fails too.
std::string ReadInputFile(const std::string& name, std::uintmax_t maxBytes, const char* what);

// One file a run reads: its path and how messages name it ("the database").
struct RunInput {
  std::string path;
  std::string what;
};

enum class OutputKinds : unsigned {
  kDatabase = 1,  // refuse an existing SQLite database
  kTemplate = 2,  // refuse an existing report template
  kAll = 3,
};

// Why `output` may not be written by a run that reads `inputs`, or empty when
// it may: it resolves (links followed) to the same file as an input, or it is
// an existing file whose content is one of `refused`. Directories and
// missing files are only compared with the inputs.
std::string OutputRefusal(const std::string& output, const std::vector<RunInput>& inputs,
                          OutputKinds refused = OutputKinds::kAll);

}  // namespace core
