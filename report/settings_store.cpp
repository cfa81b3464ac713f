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
    settings->beginGroup(group);
    return settings;
  }
  return std::make_unique<QSettings>(QString::fromStdString(iniFile), QSettings::IniFormat);
}

QString RememberedFolder(const std::string& iniFile, const std::string& kind) {
  const QString folder =
      OpenSettingsStore(iniFile)->value("Folders/" + QString::fromStdString(kind)).toString();
  // A folder since removed or unmounted falls back to the dialog's own start.
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolder(const std::string& iniFile, const std::string& kind, const QString& file) {
  if (file.isEmpty()) return;
  const QString folder = QFileInfo(file).absolutePath();
  OpenSettingsStore(iniFile)->setValue("Folders/" + QString::fromStdString(kind), folder);
}

}  // namespace report
