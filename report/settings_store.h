// The report library's settings store: a name like "\Software\Morvane" is the
// registry stand-in, one writable INI file in the user's config folder with
// the key path as group; any other name is an INI file of its own.
#pragma once

#include <QSettings>
#include <memory>
#include <string>

namespace report {

std::unique_ptr<QSettings> OpenSettingsStore(const std::string& iniFile);

// The folder a save or open dialog of `kind` last used, the user's documents
// folder (or home) when none yet: never the program's current folder, which
// may be the installed copy; and storing it from the file the user chose.
QString UserDocumentsFolder();
QString RememberedFolder(const std::string& iniFile, const std::string& kind);
void RememberFolder(const std::string& iniFile, const std::string& kind, const QString& file);

}  // namespace report
