// Where an embedded database named in the settings is opened from.
#pragma once

#include <string>

namespace platform {

// The file an embedded database named `database` is opened from: relative
// names beside `baseDir`, a bare name ("VLK") also as NAME.db. Empty when no
// such file exists.
std::string EmbeddedDatabaseFile(const std::string& database, const std::string& baseDir);

}  // namespace platform
