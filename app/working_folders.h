// Where the program's files live on a desktop: the working folders Templet and
// Backup (beside the executable when that folder is writable, else in the
// user's data folder), the installed files found relative to the executable
// (so an install under any prefix works), and the survey templates looked up
// along those places.
#pragma once

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kPrintTemplate = "医院出院病人调查表(病案).qr3";
inline constexpr const char* kDesignTemplate = "医院出院病人调查表.qr3";

// The installed files' folder: ExeDir + the path from the installed programs'
// folder to share/<package>/ fixed at build time. Ends with "/".
std::string InstalledDataDir();
std::string InstalledTemplateDir();
// The user's own folder for this program ($XDG_DATA_HOME/his-survey/). Ends with "/".
std::string UserDataDir();

// Whether the process may create files in `dir`.
bool FolderWritable(const std::string& dir);
// Whether the executable runs from an installed tree (its templates folder exists).
bool IsInstalledCopy();
// "Templet" or "Backup": beside the executable when ExeDir is writable and not
// an installed tree (the demo tree, a portable copy), else in UserDataDir().
// Ends with "/"; not created here.
std::string WorkingFolder(const std::string& name);
// Creates both working folders (all levels); failures are left to the steps
// that write there, which report them.
void CreateWorkingFolders();

// A place a template was looked for, in lookup order.
struct TemplatePlace {
  std::string path;     // the file
  std::string meaning;  // "当前目录", "用户目录", "安装目录", "程序目录"
};
// Print template: the current folder, the user's folder, the installed templates.
std::vector<TemplatePlace> PrintTemplatePlaces();
// Design template: beside the executable, the installed templates.
std::vector<TemplatePlace> DesignTemplatePlaces();
// The first place holding the file, empty when none does.
std::string FindTemplate(const std::vector<TemplatePlace>& places);
std::string FindPrintTemplate();
std::string FindDesignTemplate();
// The design template the designer opens: the one found when it may be
// saved in place (never an installed one), else the clerk's copy in the user's folder (made from the
// found one on first use). Empty when there is none.
std::string DesignTemplateForEditing();
// Where a new print template is written so that printing reads it: over the
// one read (`found`, may be empty) when its folder and file are writable and
// it is not the installed one; when
// none was found, the current folder if writable, else the user's folder; the
// user's folder in place of a read-only installed one. Empty when a read-only
// template would still be read first.
std::string PrintTemplateTarget(const std::string& found);

}  // namespace app
