// Working folders and template lookup.
#include "app/working_folders.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fstream>
#include <iterator>

#include "app/his_globals.h"
#include "core/atomic_file.h"

#ifndef SURVEY_INSTALLED_DATA
#define SURVEY_INSTALLED_DATA "../share/his-survey"
#endif

namespace app {

namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string CurrentDir() {
  return WithSlash(QDir::currentPath().toUtf8().toStdString());
}

}  // namespace

std::string InstalledDataDir() {
  // Cleaned, so that messages show /usr/share/... rather than /usr/bin/../share/...
  const QString dir = QDir::cleanPath(QString::fromUtf8(Globals().ExeDir) +
                                      QStringLiteral(SURVEY_INSTALLED_DATA));
  return WithSlash(dir.toUtf8().toStdString());
}

std::string InstalledTemplateDir() {
  return InstalledDataDir() + "templates/";
}

std::string UserDataDir() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return WithSlash((base + QStringLiteral("/his-survey")).toUtf8().toStdString());
}

bool FolderWritable(const std::string& dir) {
  return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool IsInstalledCopy() {
  return QFileInfo(QString::fromUtf8(InstalledTemplateDir())).isDir();
}

std::string WorkingFolder(const std::string& name) {
  const std::string& exeDir = Globals().ExeDir;
  // An installed tree stays as installed even for an account that may write
  // to it (an administrator trying the program as root).
  const bool beside = FolderWritable(exeDir) && !IsInstalledCopy();
  return WithSlash((beside ? exeDir : UserDataDir()) + name);
}

void CreateWorkingFolders() {
  for (const char* name : {"Templet", "Backup"}) QDir().mkpath(QString::fromUtf8(WorkingFolder(name)));
}

std::vector<TemplatePlace> PrintTemplatePlaces() {
  return {{CurrentDir() + kPrintTemplate, "当前目录"},
          {UserDataDir() + kPrintTemplate, "用户目录"},
          {InstalledTemplateDir() + kPrintTemplate, "安装目录"}};
}

std::vector<TemplatePlace> DesignTemplatePlaces() {
  return {{Globals().ExeDir + kDesignTemplate, "程序目录"},
          {InstalledTemplateDir() + kDesignTemplate, "安装目录"}};
}

std::string FindTemplate(const std::vector<TemplatePlace>& places) {
  for (const TemplatePlace& place : places)
    if (QFileInfo(QString::fromUtf8(place.path)).isFile()) return place.path;
  return {};
}

std::string FindPrintTemplate() {
  return FindTemplate(PrintTemplatePlaces());
}

std::string FindDesignTemplate() {
  return FindTemplate(DesignTemplatePlaces());
}

namespace {

// Whether a template may be replaced in place: never an installed one (even
// for an account allowed to), else when its file and folder are writable.
bool ReplaceableInPlace(const std::string& path) {
  const QFileInfo info(QString::fromUtf8(path));
  const std::string folder = WithSlash(info.absolutePath().toUtf8().toStdString());
  return folder != InstalledTemplateDir() && FolderWritable(folder) &&
         ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::string DesignTemplateForEditing() {
  const std::string found = FindDesignTemplate();
  if (found.empty() || ReplaceableInPlace(found)) return found;
  const std::string copy = UserDataDir() + kDesignTemplate;
  if (QFileInfo(QString::fromUtf8(copy)).isFile()) return copy;  // the clerk's edits so far
  try {
    std::ifstream in(found, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) return found;
    if (!QDir().mkpath(QString::fromUtf8(UserDataDir()))) return found;
    core::AtomicFile out(copy);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
    return copy;
  } catch (const std::exception&) {
    return found;  // the designer's save then says why it cannot write
  }
}

std::string PrintTemplateTarget(const std::string& found) {
  const std::string user = UserDataDir() + kPrintTemplate;
  if (found.empty()) return FolderWritable(CurrentDir()) ? CurrentDir() + kPrintTemplate : user;
  // The file is replaced by a rename, so its folder must take new files too.
  if (ReplaceableInPlace(found)) return found;
  // A copy in the user's folder is read first only when the one read lies after it.
  return found == InstalledTemplateDir() + kPrintTemplate ? user : std::string();
}

}  // namespace app
