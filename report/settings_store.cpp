// Settings store path and the remembered dialog folders.
#include "report/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/text_util.h"

namespace report {

std::unique_ptr<QSettings> OpenSettingsStore(const std::string& iniFile) {
  if (core::StartsWithNoCase(iniFile, "\\Software\\")) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    auto settings = std::make_unique<QSettings>(dir + "/his/registry.ini", QSettings::IniFormat);
    QString group = QString::fromStdString(iniFile.substr(1)).replace('\\', '/');
    // beginGroup makes every key the caller later reads or writes relative to that group.
    settings->beginGroup(group);
    return settings;
  }
  return std::make_unique<QSettings>(QString::fromStdString(iniFile), QSettings::IniFormat);
}

QString UserDocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when the platform reports no documents location or that path is
  // not an existing folder.
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString RememberedFolder(const std::string& iniFile, const std::string& kind) {
  // An empty store name means nothing is remembered.
  if (iniFile.empty()) return UserDocumentsFolder();
  const QString folder =
      OpenSettingsStore(iniFile)->value("Folders/" + QString::fromStdString(kind)).toString();
  // A folder since removed or unmounted falls back like a first use.
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : UserDocumentsFolder();
}

void RememberFolder(const std::string& iniFile, const std::string& kind, const QString& file) {
  if (file.isEmpty() || iniFile.empty()) return;
  // The folder of the chosen file is stored, not the file, and it is stored as an absolute path.
  const QString folder = QFileInfo(file).absolutePath();
  OpenSettingsStore(iniFile)->setValue("Folders/" + QString::fromStdString(kind), folder);
}

}  // namespace report
